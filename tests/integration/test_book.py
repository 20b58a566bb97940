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
                 r"Freeing hash and eval cache\n(?:.*\n)*?Allocating keycache\nBuilding((?:.|\n)*?)"
                 r"Read (\d+) games, skipped (\d+)\.\n(?:.*\n)*?"
                 r"Weeding book moves\.\nWeeded (\d+) moves\.\nDone\.\n", timeout=120)
    # "." every 50 games, "o" when the table grows. Scid's lines with needless
    # disambiguation ("Nbd2" with one knight able to go there) or wrong check marks are read
    # as the import form allows: every line is read.
    progress = m.group(1).replace("\r", "")
    assert set(progress) <= {".", "o", "\n"}, progress
    assert progress.count(".") == games // 50
    assert progress.count("o") >= 2
    assert int(m.group(2)) == games and int(m.group(3)) == 0
    weeded = int(m.group(4))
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
    # A model of the build: the key cache of 1 MB (third sighting), 60 plies, the mover's
    # result; keys computed here.
    have_node = os.path.isdir(CHESS_JS) and shutil.which("node")
    if have_node:
        cache, model = {}, {}
        parsed = [(result, positions_along(sans[:60])) for result, sans in pgn_games(games)]
        for result, fens in parsed * 3:
            for ply, fen in enumerate(fens):
                key = book_key_of(fen)
                cell = (key & 0xffffffff) % (1 << 20)
                if cache.get(cell, 0) < 2:
                    cache[cell] = cache.get(cell, 0) + 1
                    continue
                white_moved = ply % 2 == 0
                won = (result == "1-0" and white_moved) or (result == "0-1" and not white_moved)
                lost = (result == "1-0" and not white_moved) or (result == "0-1" and white_moved)
                p, w, l = model.get(key, (1, 0, 0))
                model[key] = (p + 1, w + won, l + lost)
        got = {x["key"]: (x["played"], x["wins"], x["losses"]) for x in entries}
        assert got == model
    decisive = sum(1 for r in results if r in ("1-0", "0-1"))
    assert sum(x["wins"] for x in entries) > 0 and decisive > 0

    # weeding with a minimum below 1 weeds nothing; with 3 only repeated positions stay
    out = menu(e, "5", "-5")
    assert "Minimum times played: Weeded 0 moves." in out
    assert "Done." in out
    out = "\n".join(menu(e, "5", "3"))
    kept = [x for x in read_book(tmp_path / "quillon.bok")[1] if x["played"] >= 3]
    assert f"Weeded {len(entries) - len(kept)} moves." in out

    # compaction: 1.2 times the live entries (or a little more where an entry would not fit
    # its window), never below 32 slots, and every live entry kept
    out = "\n".join(menu(e, "6"))
    live = len(kept)
    assert f"{live} live book entries" in out
    assert "Dropped 0 uninteresting entries (0.000%)" in out, out
    slots, after = read_book(tmp_path / "quillon.bok")
    assert max(32, int(live * 1.2)) <= slots < max(32, int(live * 1.2)) * 1.3
    assert sorted((x["key"], x["played"]) for x in after) == sorted(
        (x["key"], x["played"]) for x in kept)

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


def test_missing_pgn_is_reported_and_the_engine_goes_on(engine, tmp_path):
    e = console(engine)
    e.send("book", "1", "missing.pgn")
    e.expect("PGN book not found!")
    e.send("perft 1")
    e.expect("Raw nodes for depth 1: 20")
    assert e.quit() == 0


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
    (tmp_path / "t.txt").write_text("e4! \n")
    e = console(engine)
    # Every action asks its questions, then offers a new book; "n" leaves the file alone.
    for answers in (("6",), ("5", "3"), ("4", "1"), ("2", "t.txt")):
        out = "\n".join(menu(e, *answers, "n"))
        assert "is damaged" in out
        assert "Start a new book, keeping the damaged file as quillon.bok.damaged (y/n)? " in out
        assert "The book is left as it was." in out
    assert (tmp_path / "quillon.bok").read_bytes() == data
    assert not (tmp_path / "quillon.bok.damaged").exists()
    # nothing typed went to the move parser: the board is still the start position
    e.send("perft 1")
    e.expect("Raw nodes for depth 1: 20")
    assert "Illegal" not in e.output and "Error" not in e.output
    assert e.quit() == 0


def test_damaged_book_replaced_by_a_new_one(engine, tmp_path):
    damaged = bytes((i * 89 + 5) & 255 for i in range(5000))
    (tmp_path / "quillon.bok").write_bytes(damaged)
    (tmp_path / "quillon.bok.damaged").write_bytes(b"an earlier damaged book")
    with open(os.path.join(DATA, "match_games.pgn")) as f:
        (tmp_path / "games.pgn").write_text(f.read() * 3)
    e = console(engine)
    out = "\n".join(menu(e, "1", "games.pgn", "1", "1", "y"))
    assert "The damaged book is kept as quillon.bok.damaged.2; a new book is started." in out
    assert "Read 18 games, skipped 0." in out
    assert (tmp_path / "quillon.bok.damaged.2").read_bytes() == damaged
    assert (tmp_path / "quillon.bok.damaged").read_bytes() == b"an earlier damaged book"
    slots, entries = read_book(tmp_path / "quillon.bok")
    assert slots == 2048 and len(entries) > 100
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
# ---- Position keys of our own: MT19937 (1998 seeding, 31657), 17 x 144 keys ----
def zobrist_table():
    mt = [0] * 624
    mt[0] = 31657
    for i in range(1, 624):
        mt[i] = (69069 * mt[i - 1]) & 0xffffffff
    index = 624
    out = []

    def next32():
        nonlocal index
        if index >= 624:
            for k in range(624):
                y = (mt[k] & 0x80000000) | (mt[(k + 1) % 624] & 0x7fffffff)
                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ (0x9908b0df if y & 1 else 0)
            index = 0
        y = mt[index]
        index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9d2c5680
        y ^= (y << 15) & 0xefc60000
        y ^= y >> 18
        return y

    for _ in range(17 * 144):
        high = next32()
        out.append((high << 32) | next32())
    return out


ZOBRIST = None
START_KEY = 0x8bd9140fa596afa9   # the start position (White to move)
PIECE_CODE = {"P": 1, "p": 2, "N": 3, "n": 4, "K": 5, "k": 6, "R": 7, "r": 8, "Q": 9, "q": 10,
              "B": 11, "b": 12}


def book_key_of(fen):
    """The book key of a position: placement key, bit 0 flipped when Black is to move."""
    global ZOBRIST
    if ZOBRIST is None:
        ZOBRIST = zobrist_table()
    placement, side = fen.split()[:2]
    key = 0xdeadbeefdeadbeef
    for row, text in enumerate(placement.split("/")):
        rank, file = 7 - row, 0
        for ch in text:
            if ch.isdigit():
                file += int(ch)
            else:
                key ^= ZOBRIST[PIECE_CODE[ch] * 144 + 26 + file + 12 * rank]
                file += 1
    return key ^ (1 if side == "b" else 0)


def positions_along(moves):
    """Placement and side to move after each prefix of a list of moves (coordinate or SAN)."""
    script = r"""
const { Chess } = require(process.argv[1]);
const c = new Chess();
const out = [];
for (const u of JSON.parse(require('fs').readFileSync(0, 'utf8'))) {
  if (/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(u))
    c.move({ from: u.slice(0, 2), to: u.slice(2, 4), promotion: u[4] || 'q' });
  else
    c.move(u);
  out.push(c.fen().split(' ').slice(0, 2).join(' '));
}
process.stdout.write(JSON.stringify(out));
"""
    out = subprocess.run(["node", "-e", script, CHESS_JS], input=json.dumps(moves),
                         capture_output=True, text=True, timeout=30)
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout)


def pgn_games(text):
    """(result tag, SAN moves) of each game of a PGN text without variations."""
    games = []
    for chunk in text.split("[Event ")[1:]:
        result = re.search(r'\[Result "([^"]*)"\]', chunk)
        body = re.sub(r"\{[^}]*\}", " ", chunk.split("\n\n", 1)[1])
        sans = [w for w in (re.sub(r"^\d+\.+", "", w) for w in body.split())
                if w and w not in ("1-0", "0-1", "1/2-1/2", "*")]
        games.append((result.group(1) if result else None, sans))
    return games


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
    book = {x["key"]: x for x in read_book(tmp_path / "quillon.bok")[1]}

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
    # each book move came at once and led into a position of the book (keys computed here)
    assert 4 <= book_moves < 30, moves
    reached = positions_along(moves)
    for i in range(book_moves):
        assert book_key_of(reached[i]) in book, moves[:i + 1]
    # the start position's key is the design's golden value
    assert book_key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w") == START_KEY


def test_xboard_result_teaches_the_book(engine, tmp_path):
    """The engine answers 1.e4 from the book, loses, and the book position after its move
    learns: learn = trunc(played * -0.7) at equal ratings, and the lost bit is set."""
    eco_pgn(tmp_path / "eco.pgn")
    e = console(engine)
    menu(e, "1", "eco.pgn", "3", "8")
    assert e.quit() == 0
    before = {x["key"]: x for x in read_book(tmp_path / "quillon.bok")[1]}

    e = engine(cwd=tmp_path)
    e.send("xboard", "protover 2", "new", "e2e4")
    m = e.expect(r"^move (\S+)", timeout=30)
    assert "(Book Move)" in m.string[:m.start()]
    e.send("force", "result 1-0 {White wins}", "ping 7")
    m = e.expect(r"Learning opening, played (\d+), old value 0, new value (-?\d+)", timeout=30)
    played, value = int(m.group(1)), int(m.group(2))
    assert value == int(played * -0.7)
    e.expect("pong 7")
    assert e.quit() == 0
    after = read_book(tmp_path / "quillon.bok")[1]
    changed = [x for x in after if x != before.get(x["key"])]
    assert len(changed) == 1
    x = changed[0]
    assert x["played"] == played and x["learn"] == value and x["lost"] == 1
