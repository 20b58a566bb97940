"""Endgame tablebases over pipes: start-up messages, bad paths and caches, mate distances
against the Gaviota library's own answers (called here through ctypes), draws, the root
rule, the counters, the UCI options, and a KRK ending played out against Stockfish."""
import ctypes
import os
import random
import re
import resource
import shutil
import subprocess

import pytest

from conftest import ENGINE

TABLES = "/usr/share/gaviotatb/gtb4"
STOCKFISH = "/usr/games/stockfish"

needs_tables = pytest.mark.skipif(not os.path.exists(TABLES + "/kqk.gtb.cp4"),
                                  reason="gaviotatb is not installed")


def rc(cache_mb=1, path=TABLES):
    # hash MB, tablebase cache MB, tablebase path, log, log file, learning, processes
    return "16\n%d\n%s\n0\nquillon.log\n0\n1\n" % (cache_mb, path)


# --- the library's own answers --------------------------------------------------------------

class Library:
    def __init__(self):
        lib = ctypes.CDLL("libgaviotatb.so.1")
        lib.tbpaths_init.restype = ctypes.c_void_p
        lib.tbpaths_add.restype = ctypes.c_void_p
        lib.tbpaths_add.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        lib.tb_init.restype = ctypes.c_char_p
        lib.tb_init.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
        lib.tbcache_init.argtypes = [ctypes.c_size_t, ctypes.c_int]
        paths = lib.tbpaths_add(lib.tbpaths_init(), TABLES.encode())
        lib.tb_init(0, 4, paths)
        lib.tbcache_init(1 << 20, 0)
        self.lib = lib

    def mate(self, fen):
        """UCI mate distance for the side to move (negative when it is mated), 0 for a draw,
        None for a position that cannot arise (the side not to move in check)."""
        squares, pieces = {0: [], 1: []}, {0: [], 1: []}
        placement, side = fen.split()[:2]
        for row, text in enumerate(placement.split("/")):
            f = 0
            for c in text:
                if c.isdigit():
                    f += int(c)
                    continue
                colour = 0 if c.isupper() else 1
                squares[colour].append(8 * (7 - row) + f)
                pieces[colour].append(" pnbrqk".index(c.lower()))
                f += 1
        arrays = []
        for colour in (0, 1):
            sq = (ctypes.c_uint * 6)(*(squares[colour] + [64]))
            pc = (ctypes.c_ubyte * 6)(*(pieces[colour] + [0]))
            arrays += [sq, pc]
        info, plies = ctypes.c_uint(), ctypes.c_uint()
        stm = 0 if side == "w" else 1
        ok = self.lib.tb_probe_hard(stm, 64, 0, arrays[0], arrays[2], arrays[1], arrays[3],
                                    ctypes.byref(info), ctypes.byref(plies))
        assert ok, fen
        if info.value not in (0, 1, 2):
            return None
        if info.value == 0:
            return 0
        wins = (info.value == 1) == (stm == 0)
        return (plies.value + 1) // 2 if wins else -(plies.value // 2)


def random_fen(rng, piece, white_to_move):
    while True:
        wk, bk, pc = rng.sample(range(64), 3)
        if piece in "Pp" and pc // 8 in (0, 7):
            continue
        if abs(wk % 8 - bk % 8) <= 1 and abs(wk // 8 - bk // 8) <= 1:
            continue
        cells = {wk: "K", bk: "k", pc: piece}
        rows = []
        for r in range(7, -1, -1):
            text, empty = "", 0
            for f in range(8):
                c = cells.get(8 * r + f)
                if c is None:
                    empty += 1
                    continue
                text += (str(empty) if empty else "") + c
                empty = 0
            rows.append(text + (str(empty) if empty else ""))
        yield "%s %s - - 0 1" % ("/".join(rows), "w" if white_to_move else "b")


# --- helpers ------------------------------------------------------------------------------

def uci_engine(engine, **kw):
    e = engine(rc=rc(**kw))
    e.send("uci")
    e.expect("uciok")
    e.send("isready")
    e.expect("readyok")
    return e


def uci_search(e, fen, depth=4):
    """Returns (last score text, tbhits of the last line, all lines) of a fixed-depth search."""
    e.send("ucinewgame", "position fen " + fen, "go depth %d" % depth)
    lines = e.read_until(r"^bestmove \S+", timeout=60)
    scores = [l for l in lines if " score " in l]
    assert scores, lines
    last = scores[-1]
    m = re.search(r"score (mate -?\d+|cp -?\d+)", last)
    hits = re.search(r"tbhits (\d+)", last)
    return m.group(1), int(hits.group(1)) if hits else None, lines


# --- start-up -----------------------------------------------------------------------------

@needs_tables
def test_startup_messages(engine):
    e = engine(rc=rc())
    e.expect(r"Initializing EGTB\n3 piece endgame tablebases found\n"
             r"Allocated 1Kb for indices and tables\.\n")
    e.expect("Entering Master loop")
    assert e.quit() == 0


def test_cache_zero_prints_nothing(engine):
    e = engine(rc=rc(cache_mb=0))
    e.expect(r"Initializing EGTB\nEntering Master loop")
    assert "endgame tablebases" not in e.output
    assert e.quit() == 0


@pytest.mark.parametrize("path", ["/nonexistent/tb", "/tmp", "c:\\tb\\"])
def test_path_without_tables(engine, path):
    e = engine(rc=rc(path=path))
    e.expect(r"Initializing EGTB\n0 piece endgame tablebases found\n"
             r"Allocated 0Kb for indices and tables\.\n")
    assert e.quit() == 0


@needs_tables
def test_broken_table_files(engine, tmp_path):
    bad = tmp_path / "bad"
    bad.mkdir()
    (bad / "kqk.gtb.cp4").write_bytes(open(TABLES + "/kqk.gtb.cp4", "rb").read()[:3000])
    (bad / "krk.gtb.cp4").write_bytes(b"garbage" * 100)
    e = engine(rc=rc(path=str(bad)))
    e.expect(r"not a sound table file.*\n")
    e.expect(r"0 piece endgame tablebases found\n")
    e.send("setboard 8/8/8/8/8/2k5/8/K6Q w - - 0 1", "sd 3", "go")
    e.expect(r"EGTB Hits: 0  EGTB Probes: 0", timeout=60)
    assert e.quit() == 0


@needs_tables
@pytest.mark.parametrize("damaged", ["gtb4", "gtb4 gtb3", "gtb4 gtb3 gtb2"])
def test_a_damaged_scheme_falls_back_to_the_next_complete_one(engine, tmp_path, damaged):
    # The tables' root as Debian lays it out (a directory per compression scheme) with one
    # truncated file in each damaged scheme's set: the next complete scheme is used.
    root = tmp_path / "root"
    installed = os.path.dirname(TABLES)
    for scheme in ("gtb1", "gtb2", "gtb3", "gtb4"):
        shutil.copytree(os.path.join(installed, scheme), root / scheme)
        if scheme in damaged.split():
            name = root / scheme / ("kqk.gtb.cp" + scheme[3])
            name.write_bytes(name.read_bytes()[:3000])
    e = uci_engine(engine, path=str(root))
    assert "3 piece endgame tablebases found" in e.output
    assert "not a sound table file" in e.output
    score, hits, _ = uci_search(e, "8/8/8/8/8/2k5/8/K6Q w - - 0 1", 3)
    assert score.startswith("mate ") and hits > 0
    assert e.quit() == 0


@needs_tables
def test_cache_that_cannot_be_had(tmp_path):
    (tmp_path / "quillon.rc").write_text(rc(cache_mb=2000))
    limit = 1 << 30

    def small_memory():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    p = subprocess.Popen([ENGINE], cwd=str(tmp_path), stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         preexec_fn=small_memory)
    out, _ = p.communicate(b"setboard 8/8/8/8/8/2k5/8/K6Q w - - 0 1\nsd 2\ngo\nquit\n", timeout=60)
    text = out.decode("latin-1")
    assert "Initializing EGTB\nCould not allocate EGTB buffer.\n" in text
    assert "endgame tablebases found" not in text
    assert "EGTB Hits: 0  EGTB Probes: 0" in text
    assert p.returncode == 0


# --- searching with the tables ------------------------------------------------------------

@needs_tables
def test_mate_distances_at_once(engine):
    library = Library()
    rng = random.Random(8)
    e = uci_engine(engine)
    checked = 0
    for piece in "QRqr":
        for white in (True, False):
            generator = random_fen(rng, piece, white)
            done = 0
            while done < 3:
                fen = next(generator)
                want = library.mate(fen)
                if not want:
                    continue  # impossible, or a draw (the lone piece falls): not a mate test
                score, hits, lines = uci_search(e, fen, depth=3)
                if any(re.search(r"^info depth 1 .*nodes 1 ", l) for l in lines):
                    continue  # a single legal move is played without a search
                assert score == "mate %d" % want, fen
                assert hits and hits > 0, fen
                done += 1
                checked += 1
    assert checked == 24
    assert e.quit() == 0


@needs_tables
def test_kpk_wins_and_draws(engine):
    library = Library()
    rng = random.Random(9)
    e = uci_engine(engine)
    wins = draws = 0
    for piece in "Pp":
        for white in (True, False):
            generator = random_fen(rng, piece, white)
            done = 0
            while done < 4:
                fen = next(generator)
                want = library.mate(fen)
                if want is None:
                    continue
                score, _, lines = uci_search(e, fen, depth=3)
                if any(re.search(r"^info depth 1 .*nodes 1 ", l) for l in lines):
                    continue
                done += 1
                if want:
                    assert score == "mate %d" % want, fen
                    wins += 1
                else:
                    kind, value = score.split()
                    assert kind == "cp" and abs(int(value)) <= 1, (fen, score)
                    draws += 1
    assert wins and draws
    assert e.quit() == 0


@needs_tables
def test_counters_in_console_and_uci(engine):
    e = engine(rc=rc())
    e.send("setboard 8/8/8/8/8/2k5/8/K6Q w - - 0 1", "sd 4", "go")
    m = e.expect(r"EGTB Hits: (\d+)  EGTB Probes: (\d+)", timeout=60)
    hits, probes = int(m.group(1)), int(m.group(2))
    assert 0 < hits <= probes
    assert e.quit() == 0


@needs_tables
def test_root_rule_switches_probing_off(engine, tmp_path):
    def probes(fen, where):
        where.mkdir()
        e = engine(rc=rc(), cwd=where)
        e.send("new", "setboard " + fen, "sd 6", "go")
        m = e.expect(r"EGTB Hits: (\d+)  EGTB Probes: (\d+)", timeout=60)
        assert e.quit() == 0
        return int(m.group(2))

    # Black to move can take the last white piece: that root move leads out of the tables
    # (no table holds two bare kings), so probing stops for the rest of the decision.
    out_probes = probes("8/8/8/8/8/8/3kQ3/K7 b - - 0 1", tmp_path / "out")
    # The same defence without the capture: probing goes on.
    in_probes = probes("8/8/8/8/8/8/3k4/K6Q b - - 0 1", tmp_path / "in")
    assert out_probes < 40 < in_probes, (out_probes, in_probes)


@needs_tables
def test_a_new_position_probes_again_after_the_root_rule(engine, tmp_path):
    e = engine(rc=rc())
    counts = []
    for fen in ("8/8/8/8/8/8/3kQ3/K7 b - - 0 1", "8/8/8/8/8/8/3k4/K6Q b - - 0 1"):
        e.send("force", "setboard " + fen, "sd 6", "go")
        m = e.expect(r"EGTB Hits: (\d+)  EGTB Probes: (\d+)", timeout=60)
        counts.append(int(m.group(2)))
    assert counts[0] < 40 < counts[1], counts
    assert e.quit() == 0


@needs_tables
def test_uci_options_reinitialise(engine):
    e = uci_engine(engine)
    fen = "8/8/8/8/8/2k5/8/K6Q w - - 0 1"
    _, hits, _ = uci_search(e, fen, depth=3)
    assert hits > 0
    e.send("setoption name NalimovPath value /nonexistent", "isready")
    e.expect("readyok")
    _, hits, _ = uci_search(e, fen, depth=3)
    assert hits == 0
    e.send("setoption name NalimovPath value " + TABLES, "isready")
    e.expect("readyok")
    _, hits, _ = uci_search(e, fen, depth=3)
    assert hits > 0
    e.send("setoption name NalimovCache value 2", "isready")
    e.expect("readyok")
    _, hits, _ = uci_search(e, fen, depth=3)
    assert hits > 0
    # A change while searching: never a crash, and the engine answers afterwards.
    e.send("position fen " + fen, "go infinite")
    e.expect("info depth", timeout=20)
    e.send("setoption name NalimovPath value /nonexistent")
    e.send("stop")
    e.send("isready")
    e.expect("readyok", timeout=20)
    assert e.quit() == 0


@needs_tables
@pytest.mark.skipif(not os.path.exists(STOCKFISH), reason="stockfish is not installed")
@pytest.mark.parametrize("start", ["8/8/8/4k3/8/8/8/1R2K3 w - - 0 1",
                                   "8/8/8/4k3/8/8/8/1Q2K3 w - - 0 1",
                                   "4k3/8/8/8/8/4K3/4P3/8 w - - 0 1"])
def test_won_endings_played_out_against_stockfish(engine, start):
    library = Library()
    e = uci_engine(engine)
    sf = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, bufsize=1)
    try:
        sf.stdin.write("uci\nisready\n")
        for line in sf.stdout:
            if line.startswith("readyok"):
                break
        moves = []
        mate_in = library.mate(start)
        assert mate_in > 0
        for move_number in range(mate_in + 2):
            e.send("position fen %s moves %s" % (start, " ".join(moves)), "go movetime 300")
            m = e.expect(r"^bestmove (\S+)", timeout=30)
            moves.append(m.group(1))
            sf.stdin.write("position fen %s moves %s\ngo depth 8\n" % (start, " ".join(moves)))
            reply, mated = None, False
            for line in sf.stdout:
                if "score mate 0" in line:
                    mated = True
                if line.startswith("bestmove"):
                    reply = line.split()[1]
                    break
            if mated or reply == "(none)":
                assert mated, "stalemate after %s" % moves
                break
            moves.append(reply)
        else:
            pytest.fail("no mate within %d moves: %s" % (mate_in + 2, moves))
        assert len(moves) // 2 + 1 <= mate_in + 2
    finally:
        sf.kill()
        sf.wait()
    assert e.quit() == 0


@needs_tables
def test_uci_path_with_capitals_and_spaces(engine, tmp_path):
    tables = tmp_path / "My Tables" / "GTB"
    tables.mkdir(parents=True)
    for name in os.listdir(TABLES):
        (tables / name).write_bytes(open(os.path.join(TABLES, name), "rb").read())
    e = uci_engine(engine, path="/nonexistent")
    fen = "8/8/8/4k3/8/8/8/1R2K3 w - - 0 1"
    e.send("setoption name NalimovPath value %s" % tables, "isready")
    e.expect("readyok")
    score, hits, _ = uci_search(e, fen, depth=3)
    assert hits > 0 and score == "mate 15"
    assert e.quit() == 0


class Oracle:
    """Stockfish as a board: the position after some moves, and its legal moves."""

    def __init__(self):
        self.sf = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def ask(self, commands, until):
        self.sf.stdin.write(commands + "\n")
        lines = []
        for line in self.sf.stdout:
            lines.append(line.strip())
            if line.startswith(until):
                return lines

    def fen_after(self, fen, moves):
        lines = self.ask("position fen %s moves %s\nd" % (fen, " ".join(moves)), "Checkers")
        return next(l[5:] for l in lines if l.startswith("Fen: "))

    def legal(self, fen):
        lines = self.ask("position fen %s\ngo perft 1" % fen, "Nodes searched")
        return [l.split(":")[0] for l in lines if re.match(r"^[a-h][1-8][a-h][1-8][qrbn]?: 1$", l)]

    def close(self):
        self.sf.kill()
        self.sf.wait()


@needs_tables
@pytest.mark.skipif(not os.path.exists(STOCKFISH), reason="stockfish is not installed")
def test_tablebase_positions_keep_their_best_move(engine):
    # The table entry of a tablebase position carries the move that keeps its value: the
    # reply shown after the first move of the line is the defence that the library says
    # lasts longest.
    library, oracle = Library(), Oracle()
    rng = random.Random(5)
    e = uci_engine(engine)
    checked = 0
    try:
        for piece in "QR":
            generator = random_fen(rng, piece, True)
            done = 0
            while done < 4:
                fen = next(generator)
                want = library.mate(fen)
                if not want or want < 3:
                    continue
                score, hits, lines = uci_search(e, fen, depth=3)
                pv = [l for l in lines if " pv " in l][-1].split(" pv ")[1].split()
                assert len(pv) >= 2, lines
                after = oracle.fen_after(fen, pv[:1])
                lasting = {reply: library.mate(oracle.fen_after(after, [reply]))
                           for reply in oracle.legal(after)}
                assert lasting[pv[1]] == max(lasting.values()), (fen, pv, lasting)
                done += 1
                checked += 1
    finally:
        oracle.close()
    assert checked == 8
    assert e.quit() == 0
