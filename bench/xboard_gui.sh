#!/bin/bash
# Games under the real xboard GUI (Debian xboard under Xvfb), with the engine traffic logged
# by -debug, then a scan of the logs for what a GUI user would see go wrong: illegal move
# complaints, "Error" lines, false claims, time forfeits, engine exits.
#
#   bench/xboard_gui.sh [QUILLON] [GAMES] [OUTDIR]
#
# Three matches of GAMES games each (default 2), at 20 s + 0.2 s per move, pondering on, with
# the GUI setting the engines' memory, cores and tablebase path from its command line
# (-defaultHashSize, -defaultCacheSizeEGTB, -smpCores, -egtFormats; the UCI side gets them
# through polyglot):
#   xb:  Quillon over xboard against phalanx (or $XB_OPPONENT)
#   uci: Quillon over UCI through polyglot (-fUCI) against fairymax (or $UCI_OPPONENT)
#   mix: Quillon over xboard against Quillon over UCI (polyglot)
# OUTDIR (default a fresh temporary directory) keeps the debug logs, the PGN and a screenshot
# of the last match.  Exit status 0 when no log shows a fault of Quillon.
set -u
QUILLON=$(readlink -f "${1:-$(dirname "$0")/../build/quillon}")
GAMES=${2:-2}
OUT=${3:-$(mktemp -d /tmp/quillon-xboard-XXXXXX)}
mkdir -p "$OUT"
export PATH=$PATH:/usr/games
TC=(-tc 0:20 -inc 0.2)
TABLES=${XB_TABLES:-/usr/share/gaviotatb/gtb4}
SETTINGS=(-defaultHashSize 32 -defaultCacheSizeEGTB 4 -smpCores 2
          -egtFormats "gaviota:$TABLES,nalimov:$TABLES")
COMMON=("${SETTINGS[@]}" -mg "$GAMES" -debug -popupExitMessage false -autoCallFlag true -testClaims true
        -checkMates true -ponder -size small -hideThinkingFromHuman false
        -matchPause 500 -timeDelay 0
        -adapterCommand 'polyglot -noini -log true -lf "%fd/polyglot.log" -ec "%fcp" -ed "%fd"')

run() { # name, then xboard arguments
    local name=$1; shift
    local dir="$OUT/$name"
    mkdir -p "$dir/e1" "$dir/e2"
    echo "== $name: xboard $*" >&2
    # A settings file of its own: xboard loads and saves ~/.xboardrc (of the user's home in
    # the password file), which would carry one run's settings, the PGN file among them,
    # into another's.
    (cd "$dir" && timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" \
        xboard -settingsFile "$dir/xboardrc" -saveSettingsFile "$dir/xboardrc" \
        "${COMMON[@]}" "${TC[@]}" -nameOfDebugFile "$dir/xboard.debug" \
        -saveGameFile "$dir/games.pgn" "$@" >"$dir/xboard.out" 2>&1)
    echo "   exit $?; results: $(grep -o '^\[Result "[^"]*"' "$dir/games.pgn" 2>/dev/null |
        cut -d'"' -f2 | tr '\n' ' ')" >&2
}

run xb  -fcp "$QUILLON" -fd "$OUT/xb/e1" -scp "${XB_OPPONENT:-phalanx}" -sd "$OUT/xb/e2"
run uci -fcp "$QUILLON" -fd "$OUT/uci/e1" -fUCI -scp "${UCI_OPPONENT:-fairymax}" -sd "$OUT/uci/e2"
run mix -fcp "$QUILLON" -fd "$OUT/mix/e1" -scp "$QUILLON" -sd "$OUT/mix/e2" -sUCI

/usr/bin/python3 - "$OUT" <<'PYEOF'
import os, re, sys
out = sys.argv[1]
KNOWN = re.compile(r"^(#|feature |move |pong |tellics |tellall |telluser |tellopponent |"
                   r" *\d+\.? +[-+]?\d+ +\d+ +\d+|1-0|0-1|1/2-1/2|resign|offer draw|Error \(|"
                   r"id |option |uciok|readyok|bestmove |info |copyprotection|registration|$)")
UCI = re.compile(r"^(id |option |uciok|readyok|bestmove \S+( ponder \S+)?$|info |copyprotection|registration)")
BAD_END = re.compile(r"illegal|false|forfeit|on time|exit|invalid|crash|died|kill|stall|Error writing to first",
                     re.I)
status = 0
settings = []
for name, sides in (("xb", ("first",)), ("uci", ("first",)), ("mix", ("first", "second"))):
    log = os.path.join(out, name, "xboard.debug")
    pgn = os.path.join(out, name, "games.pgn")
    if not os.path.exists(log):
        print(f"{name}: no debug log"); status = 1; continue
    results = re.findall(r'^\[Result "([^"]*)"', open(pgn, errors="replace").read(), re.M) \
        if os.path.exists(pgn) else []
    faults, errors, unknown, claims, ends, opponent = [], [], [], [], [], []
    started = {s: False for s in sides}
    for line in open(log, errors="replace"):
        line = line.rstrip("\n")
        m = re.match(r"^\d+ <(first|second) *: ?(.*)$", line)
        if m and m.group(1) in sides:
            side, text = m.groups()
            if re.match(r"(feature .*done=1|uciok)", text):
                started[side] = True   # banner lines before the handshake are not protocol
            if re.match(r"(Illegal move|tellusererror)", text):
                faults.append(f"{side}: {text}")
            elif text.startswith("Error"):
                errors.append(f"{side}: {text}")
            elif re.match(r"(1-0|0-1|1/2-1/2|resign)", text):
                claims.append(f"{side}: {text}")
            elif started[side] and not KNOWN.match(text):
                unknown.append(f"{side}: {text}")
        g = re.match(r"^GameEnds\(\d+, (.*), \d+\)$", line)
        if g and g.group(1) != "(null)":
            ends.append(g.group(1))
            # A program that could not be written to is Quillon when it is the first, or
            # the second in the mix match.
            lost = re.search(r"(first|second) chess program", g.group(1))
            if lost and not (lost.group(1) in sides):
                opponent.append(g.group(1))
            elif BAD_END.search(g.group(1)) and not re.search(r"wins on time", g.group(1)):
                faults.append("game end: " + g.group(1))
    # A loss on time counts against Quillon only when Quillon had the flag (the PGN says
    # who played which colour).
    if os.path.exists(pgn):
        for game in open(pgn, errors="replace").read().split("[Event ")[1:]:
            tag = lambda t: (re.search(r'^\[%s "([^"]*)"\]' % t, game, re.M) or [None, ""])[1]
            end = re.search(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$", game)
            if end and re.search(r"wins on time", end.group(1)):
                loser = tag("Black") if end.group(1).startswith("White") else tag("White")
                (faults if "Quillon" in loser else opponent).append(
                    f"{end.group(1)} ({loser} lost on time)")
    # The UCI side's own traffic, from polyglot's log.
    for d in ("e1", "e2"):
        plog = os.path.join(out, name, d, "polyglot.log")
        if not os.path.exists(plog):
            continue
        text_all = open(plog, errors="replace").read()
        uci_settings = re.findall(r"Adapter->Engine: (setoption name (?:Hash|CPUs|Threads|NalimovPath|GaviotaTbPath|SyzygyPath) .*)",
                                  text_all)
        settings.append(f"{name} {d} (uci): " + "; ".join(dict.fromkeys(uci_settings)))
        started = False
        for line in open(plog, errors="replace"):
            m = re.match(r"^[\d.]+ Engine->Adapter: ?(.*)$", line.rstrip("\n"))
            if not m:
                continue
            text = m.group(1)
            if text == "uciok":
                started = True
            elif started and text != "EOF" and not UCI.match(text):
                unknown.append(f"uci {d}: {text}")
    # The GUI's settings reached every native xboard side, none was refused.
    sent = {s: "" for s in sides}
    for line in open(log, errors="replace"):
        m = re.match(r"^\d+ >(first|second) *: ?(.*)$", line.rstrip("\n"))
        if m and m.group(1) in sides:
            sent[m.group(1)] += m.group(2) + "\n"
    for side in sides:
        if name == "uci" or (name == "mix" and side == "second"):
            continue
        for want in (r"^memory \d+$", r"^cores 2$", r"^egtpath gaviota \S+$"):
            if not re.search(want, sent[side], re.M):
                faults.append(f"{side}: the GUI never sent {want}")
        for refused in re.findall(r"^rejected .*$", sent[side], re.M):
            faults.append(f"{side}: the GUI answered {refused}")
    settings.append(f"{name}: " + ", ".join(
        f"{side} {' '.join(re.findall(r'^(?:memory|cores|egtpath) .*$', sent[side], re.M))}"
        for side in sides))
    ends = list(dict.fromkeys(ends))
    print(f"{name:<4} results: {' '.join(results) or '-'}; endings: {'; '.join(ends) or '-'}")
    print(f"     faults {len(faults)}, Error lines {len(errors)}, unknown lines {len(unknown)}, "
          f"claims {len(claims)}")
    for title, lst in (("fault", faults), ("error", errors), ("unknown", unknown),
                       ("claim", claims), ("opponent's fault", opponent)):
        for x in list(dict.fromkeys(lst))[:8]:
            print(f"     {title}: {x}")
    if faults or unknown or len(results) == 0:
        status = 1
for line in settings:
    print("settings", line)
print("logs in", out)
print("result:", "no fault" if status == 0 else "FAULTS")
sys.exit(status)
PYEOF
