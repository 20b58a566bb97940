"""The opening book through the real engine: the "book" menu (PGN build, text and FBK imports,
clearing, weeding, compaction) with its prompts and reports, the book file read back with a
reader of our own, damaged books, two engines sharing a book, and book moves in a UCI game
checked against the opening lines with chess.js as the referee.

Real data: the opening lines of Scid's ECO file (Debian's scid-data) and engine games played
with the match tool (tests/data/book/match_games.pgn)."""
import json
import os
import re
import shutil
import struct
import subprocess
import threading

import pytest

SOURCE = os.environ.get("QUILLON_SOURCE") or os.path.join(os.path.dirname(__file__), "..", "..")
DATA = os.path.join(SOURCE, "tests", "data", "book")
ECO_FILE = "/usr/share/scid/data/scid.eco"
SHARED = os.environ.get("QUILLON_SHARED") or os.path.join(SOURCE, "..", "shared")
CHESS_JS = os.path.join(SHARED, "tools", "match", "node_modules", "chess.js")

MENU = ("Book options: \n  1) Create book from PGN database\n  2) Import data from textbook\n"
        "  3) Import data from FBK (old Fritz book)\n  4) Clear (some) book data\n"
        "  5) Weed book moves\n  6) Compact book\n->")


# ---- A reader of the book format of our own ----
def read_book(path):
    with open(path, "rb") as f:
        data = f.read()
    slots = struct.unpack_from("<i", data, 0)[0]
    assert len(data) == 4 + 24 * slots, (len(data), slots)
    entries = []
    for i in range(slots):
        key_lo, key_hi, learn, w3, w4, w5 = struct.unpack_from("<IIiIII", data, 4 + 24 * i)
        if key_lo or key_hi:
            entries.append(dict(slot=i, key=(key_hi << 32) | key_lo, learn=learn,
                                played=w3 & 0xffffff, flag=(w3 >> 24) & 7, lost=(w3 >> 27) & 1,
                                reserved3=w3 >> 28, wins=w4 & 0xffffff, pct=(w4 >> 24) & 127,
                                reserved4=w4 >> 31, losses=w5 & 0xffffff, reserved5=w5 >> 24))
    return slots, entries


def eco_lines():
    """The move lines of Scid's ECO file, as lists of SAN moves."""
    if not os.path.exists(ECO_FILE):
        pytest.skip("scid-data is not installed")
    with open(ECO_FILE, encoding="latin-1") as f:
        text = "".join(l for l in f if not l.startswith("#"))
    lines = []
    for chunk in text.split("*"):
        m = re.search(r'"[^"]*"(.*)$', chunk, re.S)
        if not m:
            continue
        sans = []
        for w in m.group(1).split():
            w = re.sub(r"^\d+\.+", "", w)
            if w:
                sans.append(w)
        lines.append(sans)
    return lines


def eco_pgn(path):
    """Writes the ECO lines as a PGN collection (no Result tags, "*" results); returns count."""
    lines = eco_lines()
    with open(path, "w") as f:
        for n, sans in enumerate(lines):
            text = []
            for i, san in enumerate(sans):
                if i % 2 == 0:
                    text.append(f"{i // 2 + 1}.")
                text.append(san)
            f.write(f'[Event "ECO {n}"]\n\n' + " ".join(text) + " *\n\n")
    return len(lines)


def menu(e, *answers):
    """Runs the book menu with the answers; returns the text up to the next prompt."""
    e.send("book", *answers)
    e.expect(re.escape(MENU))
    return e.read_until(r"^Quillon: ", timeout=120)


def console(engine, **kw):
    e = engine(**kw)
    e.expect("Entering Master loop")
    e.send("d")   # no diagram
    e.expect("Quillon: ")
    return e


def test_build_from_eco_lines(engine, tmp_path):
    games = eco_pgn(tmp_path / "eco.pgn")
    assert games > 10000
    e = console(engine)
    e.send("book", "1", "eco.pgn", "3", "8")
    e.expect(re.escape(MENU))
    m = e.expect(r"\nName of PGN book: Min number of games: Size of KeyCache \(MegaBytes\): "
                 r"Freeing hash and eval cache\n(?:.*\n)*?Allocating keycache\nBuilding((?:.|\n)*?)\n"
                 r"Weeding book moves\.\nWeeded (\d+) moves\.\nDone\.\n", timeout=120)
    # "." every 50 games, "o" when the table grows; a few of Scid's lines carry wrong check
    # marks or needless disambiguation ("Nbd2" with one knight able to go there), and their
    # games end there
    progress = re.sub(r"No move match! -[^-\n]*-\n", "", m.group(1).replace("\r", ""))
    assert set(progress) <= {".", "o"}, progress
    assert progress.count(".") == games // 50
    assert progress.count("o") >= 2
    mismatches = re.findall(r"No move match! -([^-\n]*)-", m.group(1))
    assert 0 < len(mismatches) < 20 and "Nbd2" in mismatches
    weeded = int(m.group(2))
    assert e.quit() == 0
    slots, entries = read_book(tmp_path / "quillon.bok")
    assert slots > 2048 and len(entries) > 1000
    for x in entries:
        # "*" games count neither as won nor lost; min 3 weeded the rest
        assert x["played"] >= 3 and x["wins"] == 0 and x["losses"] == 0
        assert x["flag"] == 0 and x["pct"] == 101 and x["learn"] == 0 and x["lost"] == 0
        assert x["reserved3"] == 0 and x["reserved4"] == 0 and x["reserved5"] == 0
        assert (x["key"] & 0xffffffff) % slots <= x["slot"] < (x["key"] & 0xffffffff) % slots + 32
    assert weeded > 0
    assert not (tmp_path / "quillon.tmp").exists()
    # the most played position is the one after 1.e4 or 1.d4: thousands of lines pass it
    assert max(x["played"] for x in entries) > 2000


def test_build_from_match_games_and_maintenance(engine, tmp_path):
    # Each of the six games three times: the third sighting enters every position.
    with open(os.path.join(DATA, "match_games.pgn")) as f:
        games = f.read()
    (tmp_path / "games.pgn").write_text(games * 3)
    results = re.findall(r'\[Result "([^"]*)"\]', games)
    e = console(engine)
    out = "\n".join(menu(e, "1", "games.pgn", "1", "1"))
    assert "No move match" not in out
    slots, entries = read_book(tmp_path / "quillon.bok")
    assert slots == 2048
    # each game adds at most 60 positions, each seen three times: played 2
    assert 100 < len(entries) <= 6 * 60
    assert all(x["played"] >= 2 for x in entries)
    decisive = sum(1 for r in results if r in ("1-0", "0-1"))
    assert sum(x["wins"] for x in entries) > 0 and decisive > 0
    for x in entries:
        assert x["wins"] + x["losses"] <= x["played"] - 1

    # weeding with a minimum below 1 weeds nothing; with 3 only repeated positions stay
    out = menu(e, "5", "-5")
    assert "Minimum times played: Weeded 0 moves." in out
    assert "Done." in out
    out = "\n".join(menu(e, "5", "3"))
    kept = [x for x in read_book(tmp_path / "quillon.bok")[1] if x["played"] >= 3]
    assert f"Weeded {len(entries) - len(kept)} moves." in out

    # compaction: 1.2 times the live entries, never below 32 slots
    out = "\n".join(menu(e, "6"))
    live = len(kept)
    assert f"{live} live book entries" in out
    m = re.search(r"Dropped (\d+) uninteresting entries \((\d+\.\d{3})%\)", out)
    assert m, out
    slots, after = read_book(tmp_path / "quillon.bok")
    assert slots == max(32, int(live * 1.2))
    assert len(after) == live - int(m.group(1))

    # clearing: nothing learned yet; imported data counts every entry
    out = menu(e, "4", "1")
    assert out[:4] == ["Clear: ", "  1) Learning data", "  2) Imported data",
                       "->Done clearing 0 positions."]
    out = "\n".join(menu(e, "4", "2"))
    assert f"Done clearing {len(after)} positions." in out
    assert e.quit() == 0


def test_text_book_import(engine, tmp_path):
    # Expected by hand: new entries after 1.e4 (good), 1.e4 e5 2.Nf3 Nc6 (good),
    # 1.d4 d5 2.c4 (good), 1.d4 d5 2.c4 e6 3.Nc3 Nf6 (drawish), 1.e4 c5 2.Nf3 (bad, then
    # loser on the second "?": flagged), 1.e4 e5 (good), 1.e4 c5 (good); the line "e4 e5?"
    # contradicts the good mark (flagged, mark kept).
    text = ("e4! e5 Nf3 Nc6! Bb5 a6\n"
            "d4 d5 c4! e6 Nc3 Nf6=\n"
            "e4 c5 Nf3??\n"
            "e4 e5!\n"
            "e4 e5?\n"
            "{ a comment } e4 /c/ c5!\r\n")
    (tmp_path / "rep.txt").write_text(text)
    e = console(engine)
    out = menu(e, "2", "rep.txt")
    assert out[0] == "Name of bookfile: Book contains contradiction!"
    assert out[1] == "Flagged 2 book moves"
    slots, entries = read_book(tmp_path / "quillon.bok")
    flags = sorted(x["flag"] for x in entries)
    assert flags == sorted([3, 3, 3, 5, 1, 3, 3])
    assert all(x["played"] == 1 and x["wins"] == 0 and x["losses"] == 0 for x in entries)

    # the FBK tree of tests/data/book/small.fbk: 1.e4 (good) e5 (loser) 2.Nf3 (risky), 1.d4
    # (risky); the position after 1.e4 e5 is already there
    shutil.copy(os.path.join(DATA, "small.fbk"), tmp_path / "small.fbk")
    out = menu(e, "3", "small.fbk")
    assert out[:3] == ["Name of FBK bookfile: Importing FBK book...", "Set 4 move flags.",
                       "Added 2 moves."]
    slots, entries = read_book(tmp_path / "quillon.bok")
    assert len(entries) == 9
    assert sorted(x["flag"] for x in entries) == sorted([3, 3, 3, 5, 1, 3, 1, 6, 6])

    # files that cannot be read
    for choice in ("2", "3"):
        e.send("book", choice, "no-such-file")
        e.expect("Error reading file.\n")
    out = menu(e, "4", "9")
    assert any("Done clearing 0 positions." in l for l in out)
    assert e.quit() == 0


def test_missing_pgn_ends_the_engine(engine, tmp_path):
    e = console(engine)
    e.send("book", "1", "missing.pgn")
    e.expect("PGN book not found!")
    assert e.wait() == 1


@pytest.mark.parametrize("name,data", [
    ("empty", b""),
    ("three bytes", b"\x01\x02\x03"),
    ("zero slots", struct.pack("<i", 0)),
    ("negative slots", struct.pack("<i", -3) + bytes(72)),
    ("truncated", struct.pack("<i", 2048) + bytes(2400)),
    ("garbage", bytes((i * 89 + 5) & 255 for i in range(5000))),
])
def test_damaged_book_is_refused(engine, tmp_path, name, data):
    (tmp_path / "quillon.bok").write_bytes(data)
    e = console(engine)
    for answers in (("6",), ("5", "3"), ("4", "1")):
        out = "\n".join(menu(e, *answers))
        assert "is damaged" in out and "playing without a book" in out
    (tmp_path / "t.txt").write_text("e4! \n")
    out = "\n".join(menu(e, "2", "t.txt"))
    assert "is damaged" in out
    assert (tmp_path / "quillon.bok").read_bytes() == data
    assert e.quit() == 0


def test_two_engines_build_into_one_book(engine, tmp_path):
    with open(os.path.join(DATA, "match_games.pgn")) as f:
        games = f.read()
    (tmp_path / "a.pgn").write_text(games * 3)
    (tmp_path / "b.pgn").write_text(games * 3)
    engines = [console(engine, cwd=tmp_path) for _ in range(2)]
    for e, name in zip(engines, ("a.pgn", "b.pgn")):
        e.send("book", "1", name, "1", "1")
    for e in engines:
        e.expect(r"Done\.\n", timeout=60)
    for e in engines:
        assert e.quit() == 0
    slots, entries = read_book(tmp_path / "quillon.bok")
    # the second build adds to the first: every position is counted by both
    assert all(x["played"] >= 3 for x in entries)
    assert len(set(x["key"] for x in entries)) == len(entries)


# ---- Book moves in a UCI game ----
def chess_positions(lines):
    """Placement and side to move of every position along the SAN lines, computed by
    chess.js (the lines are walked as a tree, each move made once)."""
    script = r"""
const { Chess } = require(process.argv[1]);
const lines = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const root = {};
for (const line of lines) {
  let node = root;
  for (const san of line) node = node[san] = node[san] || {};
}
const seen = {};
const c = new Chess();
(function walk(node) {
  for (const san of Object.keys(node)) {
    let m = null;
    try { m = c.move(san); } catch (e) {}
    if (!m) continue;
    seen[c.fen().split(' ').slice(0, 2).join(' ')] = 1;
    walk(node[san]);
    c.undo();
  }
})(root);
process.stdout.write(JSON.stringify(Object.keys(seen)));
"""
    out = subprocess.run(["node", "-e", script, CHESS_JS], input=json.dumps(lines),
                         capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    return set(json.loads(out.stdout))


def positions_along(moves):
    """Placement and side to move after each prefix of a list of coordinate moves."""
    script = r"""
const { Chess } = require(process.argv[1]);
const c = new Chess();
const out = [];
for (const u of JSON.parse(process.argv[2])) {
  c.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] || 'q' });
  out.push(c.fen().split(' ').slice(0, 2).join(' '));
}
process.stdout.write(JSON.stringify(out));
"""
    out = subprocess.run(["node", "-e", script, CHESS_JS, json.dumps(moves)],
                         capture_output=True, text=True, timeout=30)
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout)


def engine_has_search():
    return os.path.exists(os.path.join(SOURCE, "engine", "search", "think.cpp"))


@pytest.mark.skipif(not engine_has_search(), reason="the move decision is not built yet")
def test_uci_game_plays_book_moves(engine, tmp_path):
    if not os.path.isdir(CHESS_JS) or shutil.which("node") is None:
        pytest.skip("chess.js or node missing")
    eco_pgn(tmp_path / "eco.pgn")
    e = console(engine)
    menu(e, "1", "eco.pgn", "3", "8")
    assert e.quit() == 0
    book_positions = chess_positions(eco_lines())

    e = engine(cwd=tmp_path)
    e.send("uci")
    e.expect("uciok")
    e.send("ucinewgame", "isready")
    e.expect("readyok")
    moves = []
    book_moves = 0
    for ply in range(30):
        e.send("position startpos" + (" moves " + " ".join(moves) if moves else ""),
               "go wtime 10000 btime 10000")
        m = e.expect(r"^bestmove (\S+)", timeout=60)
        lines = m.string[:m.start()].splitlines()
        moves.append(m.group(1))
        if any(l.startswith("info depth") for l in lines):
            break   # searched: out of the book
        book_moves += 1
    assert e.quit() == 0
    # each book move came at once and led into a position of the book's lines
    assert 4 <= book_moves < 30, moves
    reached = positions_along(moves)
    for i in range(book_moves):
        assert reached[i] in book_positions, moves[:i + 1]
