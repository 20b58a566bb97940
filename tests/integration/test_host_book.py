"""The host book manager over pipes: messages without and with a configuration, and book
moves from Debian's gnuchess book, each checked with a Polyglot reader of this test's own
(keys from the format document's 781 numbers)."""
import html
import os
import re
import struct
import time

import pytest

from conftest import Engine

BOOK = "/usr/share/games/gnuchess/book.bin"
FORMAT = "/usr/share/doc/polyglot/book_format.html"
ENTRY = "Veltrana/Tessaline 5.0/{6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}"


# --- an independent Polyglot reader -------------------------------------------------------

def _random64():
    text = html.unescape(re.sub(r"<[^>]+>", "", open(FORMAT).read()))
    start = text.index("Random64[781]")
    values = re.findall(r"U64\(0x([0-9A-Fa-f]{16})\)", text[start:text.index("};", start)])
    assert len(values) == 781
    return [int(v, 16) for v in values]


class Board:
    """Just enough chess to follow a game given in coordinate moves."""

    def __init__(self):
        rows = ["RNBQKBNR", "P" * 8, "", "", "", "", "p" * 8, "rnbqkbnr"]
        self.sq = {}
        for r, row in enumerate(rows):
            for f, c in enumerate(row):
                self.sq[(f, r)] = c
        self.white = True
        self.castle = set("KQkq")
        self.ep = None  # (file, row) skipped by a double step

    def play(self, move):
        f1, r1, f2, r2 = ord(move[0]) - 97, int(move[1]) - 1, ord(move[2]) - 97, int(move[3]) - 1
        piece = self.sq.pop((f1, r1))
        if piece in "Pp" and f1 != f2 and (f2, r2) not in self.sq:
            self.sq.pop((f2, r1), None)  # en passant
        if piece in "Kk" and abs(f2 - f1) == 2:
            rook_from, rook_to = ((7, 5) if f2 == 6 else (0, 3))
            self.sq[(rook_to, r1)] = self.sq.pop((rook_from, r1))
        if len(move) > 4:
            piece = move[4].upper() if piece == "P" else move[4].lower()
        self.sq[(f2, r2)] = piece
        self.ep = ((f1, (r1 + r2) // 2) if piece in "Pp" and abs(r2 - r1) == 2 else None)
        for square, right in (((4, 0), "KQ"), ((7, 0), "K"), ((0, 0), "Q"),
                              ((4, 7), "kq"), ((7, 7), "k"), ((0, 7), "q")):
            if square in ((f1, r1), (f2, r2)):
                self.castle -= set(right)
        self.white = not self.white

    def key(self, rnd):
        kinds = "pPnNbBrRqQkK"
        k = 0
        for (f, r), c in self.sq.items():
            k ^= rnd[64 * kinds.index(c) + 8 * r + f]
        for i, right in enumerate("KQkq"):
            if right in self.castle:
                k ^= rnd[768 + i]
        if self.ep:
            f, _ = self.ep
            row, own = (4, "P") if self.white else (3, "p")
            if any(self.sq.get((f + d, row)) == own for d in (-1, 1)):
                k ^= rnd[772 + f]
        if self.white:
            k ^= rnd[780]
        return k


def book_moves(path, key):
    """Coordinate moves the book holds for a key (castling as the king's two-square step)."""
    data = open(path, "rb").read()
    lo, hi = 0, len(data) // 16
    while lo < hi:
        mid = (lo + hi) // 2
        if struct.unpack(">Q", data[16 * mid:16 * mid + 8])[0] < key:
            lo = mid + 1
        else:
            hi = mid
    moves = []
    i = lo
    while i < len(data) // 16:
        k, m, weight, _ = struct.unpack(">QHHI", data[16 * i:16 * i + 16])
        if k != key:
            break
        tf, tr, ff, fr, pr = m & 7, (m >> 3) & 7, (m >> 6) & 7, (m >> 9) & 7, (m >> 12) & 7
        text = "%c%d%c%d" % (97 + ff, fr + 1, 97 + tf, tr + 1) + ("", "n", "b", "r", "q")[pr]
        text = {"e1h1": "e1g1", "e1a1": "e1c1", "e8h8": "e8g8", "e8a8": "e8c8"}.get(text, text)
        moves.append(text)
        i += 1
    return moves


# --- helpers ------------------------------------------------------------------------------

needs_book = pytest.mark.skipif(not (os.path.exists(BOOK) and os.path.exists(FORMAT)),
                                reason="gnuchess-book or polyglot not installed")


def start(tmp_path, key_text=None, leaf="Quillon 1.6"):
    config = tmp_path / "config"
    entry = config / ENTRY
    entry.mkdir(parents=True)
    if key_text is not None:
        (entry / leaf).write_text(key_text)
    run = tmp_path / "run"
    run.mkdir()
    env = dict(os.environ, XDG_CONFIG_HOME=str(config))
    return Engine(str(run), env=env)


def good_key(extra=""):
    return "UserBook1=%s\nbkDistribution=100\nbkPrioritySelect=0\n%s" % (BOOK, extra)


# --- tests --------------------------------------------------------------------------------

@pytest.mark.parametrize("key_text,book_answers", [
    (None, os.path.exists(BOOK)),   # no entry: Debian's book when installed, and no error
    ("UserBook1=\n", False),        # an empty book name: no book at all
])
def test_without_configuration(tmp_path, key_text, book_answers):
    e = start(tmp_path, key_text)
    try:
        e.send("new", "sd 2", "go")
        e.expect(r"Book: moves: raw: 0 cut : 0", timeout=30)   # the own book, empty, first
        e.expect(r"Quillon: ", timeout=30)                      # the engine moved
        assert "No Book To Open" not in e.output and "TL opening book" not in e.output
        assert ("Primary Book: %s" % BOOK in e.output) == book_answers, e.output
        e.send("quit")
        e.wait(30)
    finally:
        e.kill()


@needs_book
@pytest.mark.parametrize("key_text,expected", [
    ("UserBook1=%s\nbkPrioritySelect=0\n" % BOOK,
     r"Loading Book Manager\.\.\.Book Open OK\nPrimary Book: %s\nError loading book parameters!\n"
     % re.escape(BOOK)),
    ("UserBook1=%s\nbkDistribution=100\n" % BOOK,
     r"Loading Book Manager\.\.\.Book Open OK\nPrimary Book: .*\nError loading book parameters!\n"),
    ("UserBook1=/nonexistent/book.bin\nbkDistribution=100\nbkPrioritySelect=0\n",
     r"Loading Book Manager\.\.\.No Book To Open Found!\n"),
    ("UserBook1=/etc/passwd\nbkDistribution=100\nbkPrioritySelect=0\n",
     r"Loading Book Manager\.\.\.No Book To Open Found!\n"),
    ("UserBook1=/%s.bin\nbkDistribution=100\nbkPrioritySelect=0\n" % ("x" * 300),
     r"Loading Book Manager\.\.\.No Book To Open Found!\n"),
    ("UserBook1=%s\nbkDistribution=%s\nbkPrioritySelect=0\n" % (BOOK, "9" * 300),
     r"Primary Book: .*\nError loading book parameters!\n"),
])
def test_bad_configurations_fall_back_to_the_own_book(tmp_path, key_text, expected):
    e = start(tmp_path, key_text)
    try:
        e.send("new", "sd 2", "go")
        e.expect(expected)
        e.expect(r"Error initializing TL opening book!\n")
        e.expect(r"Book: moves: raw: 0 cut : 0", timeout=30)
        e.send("quit")
        e.wait(30)
    finally:
        e.kill()


@needs_book
def test_truncated_primary_book(tmp_path):
    cut = tmp_path / "cut.bin"
    cut.write_bytes(open(BOOK, "rb").read()[:16 * 1000 + 5])
    e = start(tmp_path, "UserBook1=%s\nbkDistribution=100\nbkPrioritySelect=0\n" % cut)
    try:
        e.send("new", "sd 2", "go")
        e.expect(r"Loading Book Manager\.\.\.No Book To Open Found!\nError initializing TL opening book!\n")
        e.send("quit")
        e.wait(30)
    finally:
        e.kill()


@needs_book
def test_uci_book_moves_at_once_and_in_the_book(tmp_path):
    rnd = _random64()
    e = start(tmp_path, good_key(), leaf="Quillon")  # the fallback key
    try:
        e.send("uci")
        e.expect("uciok")
        e.send("ucinewgame", "isready")
        e.expect("readyok")
        board = Board()
        moves = []
        for ply in range(8):
            expected = book_moves(BOOK, board.key(rnd))
            assert expected, "the book should know the position after %s" % moves
            e.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
            began = time.monotonic()
            e.send("go wtime 60000 btime 60000")
            m = e.expect(r"bestmove (\S+)", timeout=20)
            assert time.monotonic() - began < 3.0
            assert "info depth" not in m.string[:m.start()], "searched instead of a book move"
            move = m.group(1)
            assert move in expected, (moves, move, expected)
            moves.append(move)
            board.play(move)
        assert "Primary Book: " in e.output
        assert "info string Primary Book: %s" % BOOK in e.output
        e.send("quit")
        assert e.wait(30) == 0
    finally:
        e.kill()


@needs_book
def test_game_sent_in_progress_gets_book_moves(tmp_path):
    # The first "go" of the engine's life comes three plies into the game: the manager is
    # opened then, and answers from the book.
    rnd = _random64()
    e = start(tmp_path, good_key(), leaf="Quillon")
    try:
        e.send("uci")
        e.expect("uciok")
        e.send("ucinewgame", "isready")
        e.expect("readyok")
        board = Board()
        moves = ["e2e4", "e7e5", "g1f3"]
        for move in moves:
            board.play(move)
        expected = book_moves(BOOK, board.key(rnd))
        assert expected
        e.send("position startpos moves " + " ".join(moves), "go wtime 60000 btime 60000")
        m = e.expect(r"bestmove (\S+)", timeout=20)
        assert "info depth" not in m.string[:m.start()], "searched instead of a book move"
        assert m.group(1) in expected, (m.group(1), expected)
        assert "Primary Book: %s" % BOOK in e.output
        e.send("quit")
        assert e.wait(30) == 0
    finally:
        e.kill()


@needs_book
def test_xboard_game_from_the_book(tmp_path):
    rnd = _random64()
    e = start(tmp_path, good_key())
    try:
        e.send("xboard", "protover 2")
        e.expect("done=1")
        e.send("new", "level 0 5 0", "white", "go")
        board = Board()
        for ply in range(3):
            expected = book_moves(BOOK, board.key(rnd))
            m = e.expect(r"^move (\S+)", timeout=20)
            assert m.group(1) in expected, (m.group(1), expected)
            board.play(m.group(1))
            # Answer with the book's first move for the opponent.
            reply = book_moves(BOOK, board.key(rnd))
            assert reply
            e.send(reply[0])
            board.play(reply[0])
        assert "Found book move: " in e.output
        e.send("quit")
        e.wait(30)
    finally:
        e.kill()


@needs_book
def test_book_text_without_a_legal_move_gives_no_book_move(tmp_path):
    # A book whose only entry for the start position is no legal move (e2e5): the manager
    # has nothing to offer, the engine searches, and its own book is not asked.
    rnd = _random64()
    key = Board().key(rnd)
    move = (4 | 4 << 3) | (4 << 6 | 1 << 9)  # e2e5
    book = tmp_path / "odd.bin"
    book.write_bytes(struct.pack(">QHHI", key, move, 100, 0))
    e = start(tmp_path, "UserBook1=%s\nbkDistribution=0\nbkPrioritySelect=0\n" % book)
    try:
        e.send("new", "sd 2", "go")
        e.expect(r"Book Open OK\n")
        e.expect(r"^EGTB Hits", timeout=30)
        e.expect(r"^[a-h][1-8][a-h][1-8][qrbn]?$", timeout=30)
        assert "Found book move" not in e.output
        assert "Book: moves:" not in e.output
        e.send("quit")
        e.wait(30)
    finally:
        e.kill()


@needs_book
@pytest.mark.parametrize("options,book_answers", [
    ([], True),                                            # no entry: Debian's book
    (["setoption name OwnBook value false"], False),       # switched off
    (["setoption name BookFile value <empty>"], False),    # no book named
    (["setoption name BookFile value %s" % BOOK], True),   # named explicitly
])
def test_uci_book_options(tmp_path, options, book_answers):
    e = start(tmp_path)
    try:
        e.send("uci", *options, "isready")
        e.expect("readyok")
        e.send("position startpos", "go wtime 60000 btime 60000")
        e.expect(r"bestmove \S+", timeout=30)
        assert ("info string Primary Book: %s" % BOOK in e.output) == book_answers, e.output
        assert ("info depth" in e.output) != book_answers, e.output   # a book move is no search
        e.send("quit")
        e.wait(30)
    finally:
        e.kill()


@needs_book
@pytest.mark.parametrize("options,book_answers", [
    ([], True),
    (["option OwnBook=0"], False),
    (["option BookFile=<empty>"], False),
])
def test_xboard_book_options(tmp_path, options, book_answers):
    e = start(tmp_path)
    try:
        e.send("xboard", "protover 2", *options, "new", "level 0 1 0", "post", "go")
        e.expect(r"^move \S+", timeout=30)
        assert ("# Primary Book: %s" % BOOK in e.output) == book_answers, e.output
        e.send("quit")
        e.wait(30)
    finally:
        e.kill()
