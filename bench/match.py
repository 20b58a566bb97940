#!/usr/bin/python3
"""Real games against Debian engines through ../shared/tools/match/match.mjs.

    bench/match.py [--quillon build/quillon] [--games 50] [--tc 5+0.1 | --st 1]
                   [--pairings fairymax,phalanx,gnuchess,toga2] [--ponder | --ponder-half]
                   [--concurrency 12] [--option NAME=VALUE ...] [--init LINE ...]
                   [--log DIR] [--pgn DIR]

Each pairing plays --games games from a shuffled set of short openings (colours swapped on
each opening). Quillon speaks xboard against the xboard engines (fairymax, phalanx,
gnuchess-xb) and UCI against the UCI ones (gnuchess, toga2). --ponder-half plays half of the
games of each pairing with pondering on. The script prints one row per pairing: the score
and every fault the runner counts, and for fixed time per move (--st) the longest move
against the allotment + 50 ms. Exit status 0 when Quillon had no fault at all.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEFAULT_MATCH_DIR = os.path.join("..", "shared", "tools", "match")


def find_match_tool(option=None):
    """match.mjs in the directory given, else in ../shared/tools/match beside the repository
    (for a git worktree, beside the main repository as well); exits with a clear message
    when it is not there."""
    if option:
        tries = [os.path.abspath(option)]
    else:
        roots = [ROOT]
        try:
            common = subprocess.run(["git", "-C", ROOT, "rev-parse", "--git-common-dir"],
                                    capture_output=True, text=True).stdout.strip()
            if common:
                roots.append(os.path.dirname(os.path.abspath(os.path.join(ROOT, common))))
        except OSError:
            pass
        tries = [os.path.normpath(os.path.join(r, DEFAULT_MATCH_DIR)) for r in roots]
    for d in tries:
        if os.path.isfile(os.path.join(d, "match.mjs")):
            return os.path.join(d, "match.mjs")
    sys.exit("the match tool (match.mjs) is not there; looked in: " + ", ".join(tries)
             + "\n(give its directory with --match-dir)")

# Opponents: (command, protocol of the opponent, protocol Quillon speaks in the pairing,
# options of the opponent). Engines with threads get one, as every game has one core.
PAIRINGS = {
    "fairymax": ("fairymax", "xboard", "xboard", ()),
    "phalanx": ("phalanx", "xboard", "xboard", ()),
    "gnuchess": ("gnuchess --uci", "uci", "uci", ()),
    "gnuchess-xb": ("gnuchess --xboard", "xboard", "xboard", ()),
    "glaurung": ("glaurung", "uci", "uci", ("Threads=1",)),
    "toga2": ("toga2", "uci", "uci", ()),
    "stockfish": ("stockfish", "uci", "uci", ("Threads=1", "Hash=16")),
}

# Short, well-known openings; every one is played twice with the colours swapped.
OPENINGS = """\
e4 e5 Nf3 Nc6 Bb5 a6
e4 e5 Nf3 Nc6 Bc4 Bc5
e4 e5 Nf3 Nf6 Nxe5 d6
e4 e5 Nc3 Nf6 f4 d5
e4 e5 f4 exf4 Nf3 g5
e4 e5 Nf3 Nc6 d4 exd4
e4 c5 Nf3 d6 d4 cxd4
e4 c5 Nf3 Nc6 d4 cxd4
e4 c5 Nc3 Nc6 g3 g6
e4 c5 c3 Nf6 e5 Nd5
e4 e6 d4 d5 Nc3 Bb4
e4 e6 d4 d5 e5 c5
e4 c6 d4 d5 Nc3 dxe4
e4 c6 d4 d5 e5 Bf5
e4 d5 exd5 Qxd5 Nc3 Qa5
e4 d6 d4 Nf6 Nc3 g6
e4 Nf6 e5 Nd5 d4 d6
e4 g6 d4 Bg7 Nc3 d6
d4 d5 c4 e6 Nc3 Nf6
d4 d5 c4 c6 Nf3 Nf6
d4 d5 c4 dxc4 Nf3 Nf6
d4 Nf6 c4 e6 Nc3 Bb4
d4 Nf6 c4 g6 Nc3 Bg7
d4 Nf6 c4 g6 Nc3 d5
d4 Nf6 c4 c5 d5 b5
d4 Nf6 c4 e6 Nf3 b6
d4 f5 g3 Nf6 Bg2 g6
d4 d5 Bf4 Nf6 e3 c5
c4 e5 Nc3 Nf6 Nf3 Nc6
c4 c5 Nc3 Nc6 g3 g6
Nf3 d5 g3 Nf6 Bg2 c6
Nf3 Nf6 c4 b6 g3 Bb7
f4 d5 Nf3 g6 e3 Bg7
b3 e5 Bb2 Nc6 e3 d5
g3 d5 Bg2 e5 d3 Nf6
e4 e5 Nf3 Nc6 Bb5 Nf6 O-O Nxe4
e4 c5 Nf3 e6 d4 cxd4 Nxd4 a6
d4 Nf6 Bg5 Ne4 Bf4 c5
e4 e5 Nf3 d6 d4 exd4
e4 Nc6 d4 d5 Nc3 dxe4
"""


def spare_cores():
    """Games to play at once by default: one fewer than the cores."""
    return max(1, (os.cpu_count() or 2) - 1)


def add_runner_arguments(ap, concurrency=None, seed=1, pgn="directory for the PGN files"):
    """The options every script over the match runner takes."""
    ap.add_argument("--concurrency", type=int, default=concurrency or spare_cores(),
                    help="games at once (default %(default)s)")
    ap.add_argument("--option", action="append", default=[], help="engine option NAME=VALUE")
    ap.add_argument("--seed", type=int, default=seed, help="opening order")
    ap.add_argument("--runner-arg", action="append", default=[],
                    help="one more argument for match.mjs (repeatable: --runner-arg=--max-moves"
                    " --runner-arg=40)")
    ap.add_argument("--log", help="directory for the game transcripts")
    ap.add_argument("--pgn", help=pgn)
    ap.add_argument("--match-dir", help="directory of match.mjs (default: "
                    + DEFAULT_MATCH_DIR + " beside the repository)")


def interrupt_on_signals():
    """TERM, HUP and INT (also when the shell started the script with INT ignored) raise
    KeyboardInterrupt, so that run_match stops the runner, which ends its engines."""
    def handler(signum, frame):
        raise KeyboardInterrupt

    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, handler)


GAME_LINE = re.compile(r"game +(\d+)/\d+: .* (1-0|0-1|1/2-1/2|\*) \{")


def run_match(match, a, b, limits, games, concurrency, openings, seed, extra=(), log=None,
              pgn=None, on_game=None, echo=True):
    """One match.mjs run, A = engine tokens a, B = b. Games 2k-1 and 2k share an opening, A
    has White in the odd ones. on_game(n, points of A) is called as each game ends; when it
    returns True the match is stopped (the runner ends the games in progress, which do not
    count). Returns (summary or None, exit status, runner text, {n: points of A})."""
    argv = ["node", match, *a, *b, *limits, "--games", str(games),
            "--concurrency", str(concurrency), "--openings", openings,
            "--random-openings", "--seed", str(seed), "--json", *extra]
    if log:
        os.makedirs(log, exist_ok=True)
        argv += ["--log", log]
    if pgn:
        os.makedirs(os.path.dirname(os.path.abspath(pgn)), exist_ok=True)
        argv += ["--pgn", pgn]
    env = dict(os.environ)
    env["PATH"] = env.get("PATH", "/usr/bin:/bin") + ":/usr/games"
    if echo:
        print("+ " + " ".join(argv[:2] + [f"'{x}'" if " " in x else x for x in argv[2:]]),
              flush=True)
    # Its own session: a Ctrl-C reaches the runner once, through the handler below.
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         env=env, bufsize=1, start_new_session=True)
    summary, text, results, stopped = None, [], {}, False
    try:
        for line in p.stdout:
            line = line.rstrip("\n")
            if line.startswith('{"summary"'):
                summary = json.loads(line)
                continue
            m = GAME_LINE.match(line)
            if not m:
                text.append(line)
                continue
            n, res = int(m.group(1)), m.group(2)
            if res == "*" or stopped:
                continue
            a_white = n % 2 == 1
            pts = 0.5 if res == "1/2-1/2" else float((res == "1-0") == a_white)
            results[n] = pts
            if on_game and on_game(n, pts):
                stopped = True
                p.send_signal(signal.SIGINT)
    except BaseException:
        p.send_signal(signal.SIGINT)
        try:
            p.wait(timeout=10)
        except BaseException:
            p.kill()
        raise
    finally:
        p.wait()
    rc = p.returncode
    if stopped and rc == 130:
        rc = 1 if summary and summary["summary"]["engines"]["A"]["faults"] else 0
    return summary, rc, "\n".join(text), results


def pairs_of(results):
    """(points of game 2k-1, points of game 2k) for every opening whose two games ended."""
    return [(results[n], results[n + 1]) for n in sorted(results)
            if n % 2 == 1 and n + 1 in results]


def run_pairing(args, key, games, ponder, openings, tag):
    cmd, bproto, aproto, bopts = PAIRINGS[key]
    aproto = getattr(args, "quillon_proto", None) or aproto
    a = ["--engine", f"cmd={args.quillon}", f"proto={aproto}", "name=Quillon"]
    for opt in args.option:
        a.append(f"option.{opt}")
    for line in getattr(args, "init", []):
        a.append(f"initstr={line}")
    if ponder:
        a.append("ponder=on")
    b = ["--engine", f"cmd={cmd}", f"proto={bproto}", *(f"option.{o}" for o in bopts)]
    limits = ["--st", str(args.st)] if args.st else ["--tc", args.tc]
    summary, rc, text, results = run_match(
        args.match, a, b, limits, games, args.concurrency, openings, args.seed,
        extra=args.runner_arg, log=args.log and os.path.join(args.log, tag),
        pgn=args.pgn and os.path.join(args.pgn, tag + ".pgn"))
    if args.verbose or summary is None or summary.get("error"):
        print(text)
    return summary, rc, text, results


class Leftovers:
    """Watches the processes of the engine under test (found by their executable, so give
    the script a copy of the engine that nobody else runs) and the shared-memory objects they
    map; afterwards reports processes still alive and objects that outlived their engines."""

    def __init__(self, exe):
        self.exe = os.path.realpath(exe)
        self.names, self.pids, self.most = set(), set(), 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def procs(self):
        out = {}
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                exe = os.readlink(f"/proc/{pid}/exe").removesuffix(" (deleted)")
                if exe != self.exe:
                    continue
                maps = open(f"/proc/{pid}/maps").read()
            except OSError:
                continue
            out[int(pid)] = set(re.findall(r"/dev/shm/(Quillon\S*)", maps))
        return out

    def _watch(self):
        while not self.done.wait(0.5):
            p = self.procs()
            self.most = max(self.most, len(p))
            self.pids.update(p)
            for names in p.values():
                self.names.update(names)

    def report(self):
        self.done.set()
        self.thread.join()
        time.sleep(2)
        alive = self.procs()
        mapped = set().union(*alive.values()) if alive else set()
        # Names mapped by any live process (other engines may reuse an instance number).
        for pid in os.listdir("/proc"):
            if pid.isdigit() and int(pid) not in alive:
                try:
                    mapped.update(re.findall(r"/dev/shm/(Quillon\S*)",
                                             open(f"/proc/{pid}/maps").read()))
                except OSError:
                    pass
        left = sorted(n for n in self.names if os.path.exists("/dev/shm/" + n) and n not in mapped)
        print(f"leftovers: {len(self.pids)} engine processes seen (at most {self.most} at once),"
              f" {len(self.names)} shared-memory objects seen;"
              f" still running: {len(alive)} {sorted(alive)[:10]};"
              f" objects left behind: {len(left)} {left[:10]}")
        return bool(alive or left)


def ponder_hits(logdir):
    """xboard transcripts: ponder hits (the pondering search goes on after the opponent's
    move arrived) answered at once, and those followed by a new timed search (after a mate
    score, by design; anything else wastes the time already spent)."""
    at_once = again = 0
    for name in sorted(os.listdir(logdir)):
        if "-A-" not in name:
            continue
        state, moved = None, None
        for line in open(os.path.join(logdir, name), errors="replace"):
            m = re.match(r"\[ *([\d.]+)\] ([<>]) ?(.*)", line.rstrip())
            if not m:
                continue
            ts, d, t = float(m.group(1)), m.group(2), m.group(3)
            if d == ">" and re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", t):
                moved = ts
            elif d == "<" and t.startswith("# Time for move : 99999999"):
                state, moved = "ponder", None
            elif d == "<" and state == "ponder" and t.startswith("# Used time"):
                state = "hit" if moved is not None and ts - moved > 0.05 else None
            elif d == "<" and state == "hit" and t.startswith("# Time for move :"):
                again += 1
                state = None
            elif d == "<" and t.startswith("move "):
                at_once += state == "hit"
                state = None
    return at_once, again


FIELDS = ["illegalMoves", "timeLosses", "crashes", "stalls", "falseClaims", "violations",
          "unknownLines"]


def opp_faults(e):
    """The opponent's faults, e.g. "1 crash"."""
    names = {"illegalMoves": "illegal", "timeLosses": "time", "crashes": "crash",
             "stalls": "stall", "falseClaims": "claim", "violations": "proto",
             "unknownLines": "unkn"}
    out = [f"{e[k]} {v}" for k, v in names.items() if e.get(k)]
    return ",".join(out) if out else "0"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--quillon", default=os.path.join(ROOT, "build", "quillon"))
    ap.add_argument("--games", type=int, default=50, help="games per pairing")
    ap.add_argument("--tc", default="5+0.1")
    ap.add_argument("--st", type=float, default=None, help="fixed seconds per move")
    ap.add_argument("--pairings", default="fairymax,phalanx,gnuchess,toga2")
    ap.add_argument("--ponder", action="store_true", help="Quillon ponders in every game")
    ap.add_argument("--ponder-half", action="store_true",
                    help="Quillon ponders in half of each pairing's games")
    add_runner_arguments(ap, concurrency=8)
    ap.add_argument("--init", action="append", default=[],
                    help='a line Quillon gets after the handshake, e.g. "cores 4" (repeatable)')
    ap.add_argument("--check-leftovers", action="store_true",
                    help="report engine processes and /dev/shm objects left behind")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    args.quillon = os.path.abspath(args.quillon)
    args.match = find_match_tool(args.match_dir)

    fd, openings = tempfile.mkstemp(suffix=".txt", prefix="quillon-openings-")
    with os.fdopen(fd, "w") as f:
        f.write(OPENINGS)
    rows, bad = [], False
    watch = Leftovers(args.quillon) if args.check_leftovers else None
    try:
        for key in args.pairings.split(","):
            if key not in PAIRINGS:
                sys.exit(f"unknown pairing {key}; known: {', '.join(PAIRINGS)}")
            plan = [(args.games, args.ponder)]
            if args.ponder_half:
                plan = [(args.games - args.games // 2, False), (args.games // 2, True)]
            for games, ponder in plan:
                if games <= 0:
                    continue
                tag = key + ("-ponder" if ponder else "")
                s, rc, text, _ = run_pairing(args, key, games, ponder, openings, tag)
                if s is None or s.get("error"):
                    rows.append((tag, None, rc))
                    bad = True
                    continue
                rows.append((tag, s["summary"], rc))
                e = s["summary"]["engines"]["A"]
                if e["faults"]:
                    bad = True
                    for k in ("illegalSamples", "claimSamples", "violationSamples",
                              "unknownSamples"):
                        for sample in e.get(k, [])[:5]:
                            print(f"  {tag} {k}: {sample}")
                if args.st and e["maxMoveMs"] > args.st * 1000 + 50:
                    bad = True
    finally:
        os.unlink(openings)

    lim = f"st {args.st}s" if args.st else f"tc {args.tc}"
    print(f"\nQuillon ({args.quillon}) vs Debian engines, {lim}, concurrency {args.concurrency}")
    head = ("pairing", "proto", "games", "W-D-L", "score", "ill", "time", "crash", "stall",
            "claim", "proto", "unkn", "avg ms", "max ms", "min clock", "opp faults")
    fmt = "{:<20} {:<6} {:>5} {:>11} {:>6} {:>4} {:>4} {:>5} {:>5} {:>5} {:>5} {:>4} {:>6} {:>6} {:>9} {:>10}"
    print(fmt.format(*head))
    tot = [0] * 4 + [0] * len(FIELDS)
    for tag, s, rc in rows:
        if s is None:
            print(f"{tag:<20} runner failed (exit {rc})")
            continue
        e = s["engines"]["A"]
        key = tag.replace("-ponder", "")
        vals = [e[k] for k in FIELDS]
        tot[0] += s["games"]; tot[1] += s["wins"]; tot[2] += s["draws"]; tot[3] += s["losses"]
        for i, v in enumerate(vals):
            tot[4 + i] += v
        print(fmt.format(tag, PAIRINGS[key][2], s["games"],
                         f"{s['wins']}-{s['draws']}-{s['losses']}", f"{s['scorePct']:.1f}%",
                         *vals, e["avgMoveMs"], e["maxMoveMs"],
                         "-" if e["minClockLeftMs"] is None else e["minClockLeftMs"],
                         opp_faults(s["engines"]["B"])))
    g = tot[0]
    pct = 100.0 * (tot[1] + 0.5 * tot[2]) / g if g else 0.0
    print(fmt.format("total", "", g, f"{tot[1]}-{tot[2]}-{tot[3]}", f"{pct:.1f}%",
                     *tot[4:], "", "", "", ""))
    if args.st:
        print(f"time use: allotment {args.st * 1000:.0f} ms + 50 ms; longest move per pairing "
              "in the 'max ms' column")
    if args.log:
        for tag, s_, rc in rows:
            d = os.path.join(args.log, tag)
            if tag.endswith("-ponder") and PAIRINGS[tag[:-7]][2] == "xboard" and os.path.isdir(d):
                a, b = ponder_hits(d)
                print(f"{tag}: xboard ponder hits answered at once {a}, followed by a new search {b}")
    if watch and watch.report():
        bad = True
    print("result:", "FAULTS" if bad else "no fault")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
