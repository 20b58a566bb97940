"""The search through the real executable: mates found by depth, legal moves only, game ends
at the root, thinking-line formats (console, xboard, UCI, MultiPV), the table's image file,
table sizes from quillon.rc, fixed time, bad limits and determinism."""
import os
import re
import shutil
import time
import subprocess

import pytest

# (FEN, first move, moves to mate), checked with Stockfish.
MATES = [
    ("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 0", "d5f6", 2),
    ("r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "f8c5", 3),
    ("2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "b1g6", 3),
    ("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "f6a6", 3),
    ("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 1),
    ("6rk/6pp/8/6N1/8/8/8/6RK w - - 0 1", "g5f7", 1),
]

# Positions for the legality check: checks, pins, promotions, en passant, castling,
# few legal moves.
POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/P7/8/8/8/8/8/k1K5 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/8/8/8/8/5k2/6q1/7K w - - 0 1",
]

STOCKFISH = shutil.which("stockfish") or "/usr/games/stockfish"


def legal_moves(fen):
    """Legal moves in coordinate notation, from Stockfish's perft 1."""
    out = subprocess.run([STOCKFISH], input=f"position fen {fen}\ngo perft 1\nquit\n",
                         capture_output=True, text=True, timeout=30).stdout
    return set(re.findall(r"^([a-h][1-8][a-h][1-8][qrbn]?): 1$", out, re.M))


def uci_engine(engine, rc=None):
    e = engine(rc=rc)
    e.send("uci")
    e.expect("uciok")
    e.send("isready")
    e.expect("readyok")
    return e


def uci_search(e, fen, go):
    e.send(f"position fen {fen}", go)
    m = e.expect(r"^bestmove (\S+)(?: ponder (\S+))?\s*$", timeout=60)
    lines = m.string[:m.end()].splitlines()
    return m.group(1), lines


@pytest.mark.parametrize("fen,move,mate", MATES)
def test_mates_are_found_by_depth(engine, fen, move, mate):
    e = uci_engine(engine)
    best, lines = uci_search(e, fen, f"go depth {2 * mate + 2}")
    assert best == move
    final = [l for l in lines if l.startswith("info depth")][-1]
    assert f"score mate {mate} " in final
    assert e.quit() == 0


def test_moves_are_always_legal_and_never_null(engine):
    if not os.path.exists(STOCKFISH):
        pytest.skip("stockfish is not installed")
    e = uci_engine(engine)
    for fen in POSITIONS:
        legal = legal_moves(fen)
        for go in ("go depth 1", "go depth 4", "go movetime 50"):
            best, lines = uci_search(e, fen, go)
            if not legal:
                assert best == "0000", (fen, go, best)
                continue
            assert best in legal, (fen, go, best)
            # One complete info line always comes before bestmove.
            last_info = [l for l in lines if l.startswith("info depth")][-1]
            assert re.search(r" score (cp|mate) -?\d+", last_info), last_info
            assert " pv " in last_info or "nodes 1 " in last_info, last_info
    assert e.quit() == 0


def test_uci_final_info_line_after_a_shallow_search(engine):
    e = uci_engine(engine)
    best, lines = uci_search(e, POSITIONS[0], "go depth 1")
    assert lines[-2].startswith("info depth 1 ")
    assert re.match(r"info depth 1 seldepth \d+ time \d+ nodes \d+ score cp -?\d+ tbhits \d+ pv \S+",
                    lines[-2]), lines[-2]
    assert lines[-2].split(" pv ")[1].split()[0] == best
    assert e.quit() == 0


def test_uci_pv_and_mate_formats(engine):
    e = uci_engine(engine)
    best, lines = uci_search(e, MATES[4][0], "go depth 4")
    pv_lines = [l for l in lines if l.startswith("info depth") and " pv " in l]
    assert pv_lines
    for l in pv_lines:
        assert re.match(r"info depth \d+ seldepth \d+ time \d+ nodes \d+ score (cp -?\d+|mate -?\d+)"
                        r"( lowerbound| upperbound)? tbhits \d+ (multipv 1 )?pv [a-h1-8qrbn ]+$", l), l
    assert "score mate 1 " in pv_lines[-1]
    # The PV printer's own line comes after the current-move line.
    cur = [i for i, l in enumerate(lines) if l.startswith("info currmove")]
    assert cur
    assert re.match(r"info currmove \S+ currmovenumber \d+$", lines[cur[0]])
    assert e.quit() == 0


def test_multipv_lines_are_sorted_and_numbered(engine):
    e = uci_engine(engine)
    e.send("setoption name MultiPV value 3")
    best, lines = uci_search(e, POSITIONS[1], "go depth 4")
    blocks = []
    for l in lines:
        m = re.match(r"info multipv (\d+) depth (\d+) seldepth \d+ time \d+ nodes \d+ "
                     r"score (cp|mate) (-?\d+) tbhits \d+ pv (\S+)", l)
        if m:
            blocks.append((int(m.group(1)), int(m.group(2)), int(m.group(4)), m.group(5)))
    assert blocks, "\n".join(lines[-20:])
    # Every printed block is numbered 1.. and sorted by score, best first.
    i = 0
    while i < len(blocks):
        assert blocks[i][0] == 1
        j = i + 1
        while j < len(blocks) and blocks[j][0] == blocks[j - 1][0] + 1:
            j += 1
        scores = [b[2] for b in blocks[i:j]]
        assert scores == sorted(scores, reverse=True)
        assert j - i <= 3
        i = j
    assert e.quit() == 0


CONSOLE_PV = re.compile(r"^([ \d]\d) ([ -]{0,6}-?\d+) ([ \d]{4}\d) ([ \d]{7}\d)  (.*)$")


def test_console_thinking_lines(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("post", f"setboard {POSITIONS[1]}", "sd 5", "go")
    e.expect(r"Used time : \d+", timeout=60)
    lines = [l for l in e.output.splitlines() if CONSOLE_PV.match(l)]
    assert lines
    for l in lines:
        m = CONSOLE_PV.match(l)
        assert 3 <= int(m.group(1)) <= 5
        # Console lines end with the split count in brackets.
        assert re.search(r"\(\d+\)$", m.group(5)) or m.group(5).endswith("!!") or \
            m.group(5).endswith("??")
    assert "Opening phase." in e.output or "Middlegame phase." in e.output
    assert re.search(r"^Time for move : \d+$", e.output, re.M)
    assert e.quit() == 0


def test_xboard_mate_scores_and_ics(engine):
    e = engine()
    e.send("xboard", "protover 2", "post", "sd 6", "force", f"setboard {MATES[0][0]}", "go")
    e.expect(r"^move d5f6$", timeout=60)
    scores = [int(m.group(1)) for m in re.finditer(r"^ ?\d+ +(-?\d+) +\d+ +\d+  ", e.output, re.M)]
    assert 100002 in scores
    assert e.quit() == 0


def test_mate_and_stalemate_at_the_root_end_the_game(engine):
    e = engine()
    e.expect("Quillon: ")
    # White to move is mated.
    e.send("setboard 7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "go")
    e.expect(r"0-1 \{Black Mates\}", timeout=20)
    e.send("new", "setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go")
    e.expect(r"1/2-1/2 \{Stalemate\}", timeout=20)
    assert e.quit() == 0


def test_mate_in_one_is_played_and_claimed(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send(f"setboard {MATES[5][0]}", "go")
    e.expect(r"\ng5f7\n", timeout=20)
    e.expect(r"1-0 \{White Mates\}", timeout=20)
    assert e.quit() == 0


def test_bad_limits_give_a_sensible_answer(engine):
    e = engine()
    e.expect("Quillon: ")
    for cmd in ("sd 999", "sd -5", "sd 0"):
        e.send("new", cmd, "st 1", "go")
        e.expect(r"\n[a-h][1-8][a-h][1-8][qrbn]?\n", timeout=20)
    e.send("new", "sd 4", "st -1", "go")
    e.expect(r"\n[a-h][1-8][a-h][1-8][qrbn]?\n", timeout=20)
    e.send("new", "sd 4", "st 99999999", "go")
    e.expect(r"\n[a-h][1-8][a-h][1-8][qrbn]?\n", timeout=30)
    assert e.quit() == 0


def test_fixed_time_is_an_upper_bound(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send(f"setboard {POSITIONS[1]}", "st 1", "go")
    m = e.expect(r"Used time : (\d+)", timeout=20)
    assert int(m.group(1)) <= 100
    m = re.search(r"Time for move : (\d+)", e.output)
    assert int(m.group(1)) < 100
    assert e.quit() == 0


def test_uci_movetime_is_an_upper_bound(engine):
    e = uci_engine(engine)
    e.send(f"position fen {POSITIONS[1]}", "go movetime 300")
    m = e.expect(r"^bestmove ", timeout=20)
    infos = [l for l in m.string[:m.end()].splitlines() if l.startswith("info depth")]
    times = [int(re.search(r" time (\d+)", l).group(1)) for l in infos if " time " in l]
    assert max(times) <= 300
    assert e.quit() == 0


def test_allocation_line_and_table_size_from_configuration(engine):
    e = engine(rc="16\n1\nTB\n0\nq.log\n1\n1\nnone.per\n")
    e.expect(r"Allocated 524288 hash entries, totalling 16777216 bytes, in shared memory\.")
    assert e.quit() == 0


def test_zero_megabytes_keep_a_working_table(engine):
    e = engine(rc="0\n1\nTB\n0\nq.log\n1\n1\nnone.per\n")
    m = e.expect(r"Allocated (\d+) hash entries, totalling (\d+) bytes")
    assert int(m.group(1)) > 0 and int(m.group(2)) == 32 * int(m.group(1))
    e.expect("Quillon: ")
    e.send("sd 4", "go")
    e.expect(r"\n[a-h][1-8][a-h][1-8][qrbn]?\n", timeout=20)
    assert e.quit() == 0


def test_absurd_table_size_is_refused(engine):
    e = engine(rc="100000000\n1\nTB\n0\nq.log\n1\n1\nnone.per\n")
    m = e.expect(r"Allocated (\d+) hash entries")
    assert int(m.group(1)) == 300000
    assert e.quit() == 0


def test_brain_save_and_resume(engine, tmp_path):
    e = engine()
    e.expect("Quillon: ")
    e.send("sd 5", "go")
    e.expect(r"\n[a-h][1-8][a-h][1-8][qrbn]?\n", timeout=30)
    e.send("save")
    path = tmp_path / "brain.dat"
    for _ in range(100):
        if path.exists() and path.stat().st_size == 4 + 32 * 300000:
            break
        time.sleep(0.05)
    e.send("resume")
    e.send("d")
    e.drain(0.5)
    assert path.stat().st_size == 4 + 32 * 300000
    assert not (tmp_path / "brain.tmp").exists()
    assert "Transposition table size mismatch." not in e.output
    assert e.quit() == 0
    # Another table size refuses the image.
    e = engine(rc="16\n1\nTB\n0\nq.log\n1\n1\nnone.per\n", cwd=tmp_path)
    e.expect("Quillon: ")
    e.send("resume", "d")
    e.expect("Transposition table size mismatch.")
    assert e.quit() == 0
    # A truncated image is refused too.
    with open(path, "r+b") as f:
        f.truncate(1000)
    e = engine(cwd=tmp_path)
    e.expect("Quillon: ")
    e.send("resume")
    e.expect("Transposition table size mismatch.")
    assert e.quit() == 0


def test_same_nodes_after_new(engine):
    e = engine()
    e.expect("Quillon: ")
    counts = []
    e.send("post")
    for _ in range(2):
        e.output = ""
        e.send("new", f"setboard {POSITIONS[1]}", "sd 6", "st 1000", "go")
        e.expect(r"Used time : \d+", timeout=60)
        last = [l for l in e.output.splitlines() if CONSOLE_PV.match(l)][-1]
        counts.append(last)
    assert CONSOLE_PV.match(counts[0]).group(4) == CONSOLE_PV.match(counts[1]).group(4)
    assert e.quit() == 0


def shm_tables(pid):
    """The transposition-table objects mapped by a process: {name: mapped bytes}."""
    found = {}
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            m = re.search(r"^([0-9a-f]+)-([0-9a-f]+) .*/dev/shm/(QuillonMapFile_Hash\d+)", line)
            if m:
                found[m.group(3)] = found.get(m.group(3), 0) + int(m.group(2), 16) - int(m.group(1), 16)
    return found


def test_resizing_keeps_the_instance_and_unlinks_the_old_object(engine):
    e = uci_engine(engine)
    before = shm_tables(e.proc.pid)
    assert len(before) == 1
    name = next(iter(before))
    e.send("setoption name Hash value 32", "isready")
    e.expect("readyok")
    after = shm_tables(e.proc.pid)
    assert after == {name: 32 * 1048576}
    assert os.path.getsize("/dev/shm/" + name) == 32 * 1048576
    # The option's smallest size, again under the same name.
    e.send("setoption name Hash value 0", "isready")
    e.expect("readyok")
    assert shm_tables(e.proc.pid) == {name: 1048576}
    best, lines = uci_search(e, POSITIONS[0], "go depth 3")
    assert re.match(r"[a-h][1-8][a-h][1-8]$", best)
    assert e.quit() == 0
    assert not os.path.exists("/dev/shm/" + name)
