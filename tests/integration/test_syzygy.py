"""Syzygy tables over pipes: start-up messages and configuration (quillon.rc, UCI, xboard
egtpath), the tables out of the box, and endings played out: KRK and KQKR won by mate
within the 50-move rule and a KPK draw held, with fathom (Debian's command-line prober
of the same tables) checking every move when it is installed."""
import os
import re
import shutil
import subprocess

import pytest

SOURCE = os.environ.get("QUILLON_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
TABLES = os.path.abspath(os.path.join(SOURCE, "tests", "data", "syzygy"))
GAVIOTA = "/usr/share/gaviotatb"
FATHOM = "/usr/games/fathom"

needs_gaviota = pytest.mark.skipif(not os.path.exists(GAVIOTA + "/gtb4/kqk.gtb.cp4"),
                                   reason="gaviotatb is not installed")


def rc(syzygy=None, gaviota="TB", cache_mb=1):
    # hash MB, Gaviota cache MB, Gaviota path, log, log file, learning, processes,
    # personality, and the Syzygy path when given
    text = "16\n%d\n%s\n0\nquillon.log\n0\n1\nnone.per\n" % (cache_mb, gaviota)
    return text + ("%s\n" % syzygy if syzygy is not None else "")


def uci_engine(engine, **kw):
    e = engine(rc=rc(**kw)) if kw else engine()
    e.send("uci")
    e.expect("uciok")
    e.send("isready")
    e.expect("readyok", timeout=30)
    return e


def search(e, fen, moves=(), depth=6):
    """(bestmove, last thinking line) of a fixed-depth search."""
    e.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""),
           "go depth %d" % depth)
    lines = e.read_until(r"^bestmove \S+", timeout=60)
    thinking = [l for l in lines if l.startswith("info depth")]
    return lines[-1].split()[1], thinking[-1] if thinking else ""


# --- a small board for the transcripts ------------------------------------------------------

class Board:
    """Placement, side and 50-move count of a pawnless or pawn ending (no castling)."""

    def __init__(self, fen):
        placement, side = fen.split()[:2]
        self.cells = {}
        for row, text in enumerate(placement.split("/")):
            f = 0
            for c in text:
                if c.isdigit():
                    f += int(c)
                else:
                    self.cells[(f, 7 - row)] = c
                    f += 1
        self.white = side == "w"
        self.fifty = int(fen.split()[4])

    def play(self, move):
        fr = (ord(move[0]) - 97, int(move[1]) - 1)
        to = (ord(move[2]) - 97, int(move[3]) - 1)
        piece = self.cells.pop(fr)
        zeroing = piece in "Pp" or to in self.cells
        if len(move) == 5:
            piece = move[4].upper() if piece.isupper() else move[4]
        self.cells[to] = piece
        self.fifty = 0 if zeroing else self.fifty + 1
        self.white = not self.white

    def fen(self):
        rows = []
        for r in range(7, -1, -1):
            text, empty = "", 0
            for f in range(8):
                c = self.cells.get((f, r))
                if c is None:
                    empty += 1
                    continue
                text += (str(empty) if empty else "") + c
                empty = 0
            rows.append(text + (str(empty) if empty else ""))
        return "%s %s - - %d 1" % ("/".join(rows), "w" if self.white else "b", self.fifty)


def fathom_wdl(fen):
    out = subprocess.run([FATHOM, "--path=" + TABLES, fen], capture_output=True, text=True,
                         timeout=30).stdout
    m = re.search(r'\[WDL "(\w+)"\]', out)
    return m.group(1) if m else None


def play_out(e, start, plies):
    """The engine plays both sides from start. Returns the moves, the board, how the game
    ended ("no move", "fifty" or "plies") and fathom's verdict after each move (when
    fathom is installed; None for a position it has no table for)."""
    board, moves, verdicts = Board(start), [], []
    for _ in range(plies):
        best, _ = search(e, start, moves)
        if best in ("0000", "(none)"):
            return moves, board, "no move", verdicts
        moves.append(best)
        board.play(best)
        if os.path.exists(FATHOM):
            verdicts.append(fathom_wdl(board.fen()))
        if board.fifty >= 100:
            return moves, board, "fifty", verdicts
    return moves, board, "plies", verdicts


# --- start-up and configuration --------------------------------------------------------------

def test_startup_lines_with_an_rc_syzygy_line(engine):
    e = engine(rc=rc(syzygy=TABLES, cache_mb=0))
    e.expect(r"Initializing EGTB\n4 piece Syzygy tablebases found\n")
    e.expect("Entering Master loop")
    assert e.quit() == 0


def test_an_rc_file_of_eight_lines_keeps_working(engine):
    e = engine(rc=rc(gaviota="/nonexistent"))
    e.expect(r"Initializing EGTB\n0 piece endgame tablebases found\n")
    assert "Syzygy" not in e.output
    assert e.quit() == 0


@needs_gaviota
def test_out_of_the_box_debian_gaviota_tables(engine):
    e = engine()
    e.expect(r"Initializing EGTB\nNo tablebase path set: using Debian's Gaviota tables in "
             r"/usr/share/gaviotatb\n3 piece endgame tablebases found\n")
    e.send("uci")
    e.expect("uciok")
    _, line = search(e, "8/8/8/8/8/2k5/8/K6Q w - - 0 1", depth=3)
    assert int(re.search(r"tbhits (\d+)", line).group(1)) > 0
    assert "score mate" in line
    assert e.quit() == 0


def test_uci_syzygy_path_and_hits(engine):
    e = uci_engine(engine, gaviota="/nonexistent")
    fen = "2Q5/8/3r4/4k3/8/8/8/4K3 w - - 0 1"
    _, line = search(e, fen, depth=4)
    assert "tbhits 0" in line
    e.send("setoption name SyzygyPath value /nonexistent:" + TABLES, "isready")
    e.expect("readyok", timeout=30)
    _, line = search(e, fen, depth=4)
    assert int(re.search(r"tbhits (\d+)", line).group(1)) > 0
    e.send("setoption name SyzygyPath value <empty>", "isready")
    e.expect("readyok", timeout=30)
    _, line = search(e, fen, depth=4)
    assert "tbhits 0" in line
    assert e.quit() == 0


def test_xboard_egtpath_keeps_the_case_of_the_path(engine, tmp_path):
    tables = tmp_path / "My Syzygy"
    shutil.copytree(TABLES, tables)
    e = engine(rc=rc(gaviota="/nonexistent"))
    e.send("xboard", "protover 2")
    e.expect('feature egt="syzygy,gaviota"')
    e.send("egtpath syzygy %s" % tables, "egtpath nalimov /x", "ping 1")
    e.expect(r"Error \(unsupported tablebase kind\): nalimov\n")
    e.expect("pong 1")
    e.send("new", "force", "setboard 2Q5/8/3r4/4k3/8/8/8/4K3 w - - 0 1", "post", "sd 4", "go")
    e.expect(r"move \S+", timeout=60)
    assert e.quit() == 0
    # Thinking lines of xboard carry no counter; the console's totals do.
    c = engine(rc=rc(gaviota="/nonexistent"))
    c.send("egtpath syzygy %s" % tables, "setboard 2Q5/8/3r4/4k3/8/8/8/4K3 w - - 0 1",
           "sd 4", "go")
    m = c.expect(r"EGTB Hits: (\d+)  EGTB Probes: (\d+)", timeout=60)
    assert int(m.group(1)) > 0
    assert c.quit() == 0


def test_a_damaged_table_never_crashes(engine, tmp_path):
    bad = tmp_path / "bad"
    shutil.copytree(TABLES, bad)
    with open(bad / "KQvKR.rtbw", "r+b") as f:
        f.seek(4)
        f.write(b"\xff" * 64)
    e = uci_engine(engine, gaviota="/nonexistent")
    e.send("setoption name SyzygyPath value %s" % bad, "isready")
    e.expect(r"info string Syzygy: not a sound table file, its directory is not used: ")
    e.expect("readyok", timeout=30)
    best, _ = search(e, "2Q5/8/3r4/4k3/8/8/8/4K3 w - - 0 1", depth=4)
    assert best != "0000"
    assert e.quit() == 0


# --- endings played out -----------------------------------------------------------------------

@pytest.mark.parametrize("start", [
    "8/8/8/4k3/8/8/8/1R2K3 w - - 0 1",     # KRK
    "2Q5/8/3r4/4k3/8/8/8/4K3 w - - 0 1",   # KQKR, 51 plies to the capture of the rook
    "8/8/8/4k3/8/8/8/1R2K3 w - - 60 1",    # KRK with 60 plies of the count gone
])
def test_won_endings_are_mated_within_the_50_move_rule(engine, start):
    e = uci_engine(engine, syzygy=TABLES, gaviota="/nonexistent")
    moves, board, how, verdicts = play_out(e, start, 200)
    assert how == "no move", (how, board.fen(), moves)
    # Black, to move, has no move: the engine reports the mate.
    assert not board.white, moves
    e.send("position fen %s moves %s" % (start, " ".join(moves)), "go depth 1")
    lines = e.read_until(r"^bestmove \S+", timeout=30)
    assert "info depth 0 score mate 0" in lines, lines
    assert lines[-1] == "bestmove 0000", lines
    if os.path.exists(FATHOM):
        # Each position after a move of the winner stays a loss for the defender under
        # the 50-move rule (never a blessed loss or a draw).
        after_white = verdicts[0::2]
        assert all(w == "Loss" for w in after_white[:-1]), (after_white, moves)
    assert e.quit() == 0


def test_a_kpk_draw_is_held(engine):
    start = "8/8/8/8/8/4k3/4P3/4K3 w - - 0 1"
    e = uci_engine(engine, syzygy=TABLES, gaviota="/nonexistent")
    moves, board, how, verdicts = play_out(e, start, 60)
    assert how in ("plies", "no move"), (how, moves)
    assert "Q" not in board.cells.values(), moves
    if os.path.exists(FATHOM):
        # Every position after a defender's move is still a draw.
        after_black = verdicts[1::2]
        assert all(w in ("Draw", None) for w in after_black), (after_black, moves)
    assert e.quit() == 0
