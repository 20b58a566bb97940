"""What scripts and GUIs send over UCI, through the real executable: search limits
(nodes, mate, searchmoves), option names and spelling, the answer to an early "stop",
MultiPV output, the closing info line, "bench", FEN counters and extreme numbers."""
import os
import re
import subprocess
import time

import pytest

from conftest import ENGINE

SOURCE = os.environ.get("QUILLON_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


def start_uci(engine, *options):
    e = engine()
    e.expect("Quillon: ")
    e.send("uci")
    e.expect("uciok\n")
    for line in options:
        e.send(line)
    e.read_until("readyok", send="isready")
    return e


def search(e, go, position="position startpos", timeout=60):
    """Sends the position and the go line; returns the lines up to and with "bestmove"."""
    e.send(position, go)
    return e.read_until(r"^bestmove \S+.*$", timeout=timeout)


def infos(lines):
    return [l for l in lines if l.startswith(("info depth", "info multipv"))]


def field(line, name):
    m = re.search(r"\b%s (-?\d+)" % name, line)
    return int(m.group(1)) if m else None


def final_info(lines):
    """The info line just before "bestmove", which must belong to the move answered."""
    assert lines[-1].startswith("bestmove"), lines[-3:]
    best = lines[-1].split()[1]
    last = [l for l in infos(lines) if field(l, "multipv") in (None, 1)][-1]
    pv = last.split(" pv ")[1].split()
    assert pv[0] == best, (last, lines[-1])
    return last, best


# ---------------------------------------------------------------- go nodes / mate

@pytest.mark.parametrize("cpus, limit", [(1, 1), (1, 3000), (1, 150000), (4, 20000), (4, 300000)])
def test_go_nodes_answers_at_the_limit(engine, cpus, limit):
    e = start_uci(engine, "setoption name CPUs value %d" % cpus)
    lines = search(e, "go nodes %d" % limit, "position startpos moves e2e4 c7c5")
    last, _ = final_info(lines)
    searched = field(last, "nodes")
    assert field(last, "depth") >= 1
    if limit > 5000:
        # At least the first iteration is searched; past it the count stops at the limit
        # (a helper adds what it searched since the master last looked).
        assert searched >= limit, last
        assert searched <= (limit + 64 if cpus == 1 else limit * 1.5 + 20000), last
    e.quit()


# Mates Stockfish 16 finds with the moves below: in 2, in 3 (black), in 3 (white).
MATE_IN_2 = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1"
MATE_IN_3_BLACK = "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1"
MATE_IN_3 = "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1"


@pytest.mark.parametrize("fen, go, mate, best", [
    (MATE_IN_2, "go mate 2", 2, "d5f6"),
    (MATE_IN_2, "go mate 5", 2, "d5f6"),
    (MATE_IN_3_BLACK, "go mate 3", 3, "f8c5"),
    (MATE_IN_3, "go mate 3", 3, "f6a6"),
    (MATE_IN_3, "go mate 4 wtime 100000 btime 100000", 3, "f6a6"),
])
def test_go_mate_stops_at_a_proven_mate(engine, fen, go, mate, best):
    e = start_uci(engine)
    t = time.monotonic()
    lines = search(e, go, "position fen " + fen, timeout=60)
    last, answered = final_info(lines)
    assert field(last, "mate") == mate, last
    assert answered == best
    assert time.monotonic() - t < 30
    e.quit()


def test_go_mate_without_such_a_mate_searches_until_stop_or_clock(engine):
    e = start_uci(engine)
    # A mate in 3 exists, none in 1: without a clock the search goes on like "go infinite".
    e.send("position fen " + MATE_IN_3, "go mate 1")
    time.sleep(1.0)
    e.send("isready")
    m = e.expect("readyok", timeout=5)
    assert "bestmove" not in m.string[:m.start()]
    e.send("stop")
    final_info(e.read_until(r"^bestmove \S+.*$"))
    # With a move time, whichever comes first.
    t = time.monotonic()
    final_info(search(e, "go mate 1 movetime 700", "position fen " + MATE_IN_3))
    assert time.monotonic() - t < 5
    e.quit()


# ---------------------------------------------------------------- searchmoves

@pytest.mark.parametrize("setup, go, allowed, lines_wanted", [
    ([], "go depth 6 searchmoves a2a3 h2h3", {"a2a3", "h2h3"}, 1),
    ([], "go searchmoves g1f3 depth 5", {"g1f3"}, 1),
    (["setoption name MultiPV value 4"], "go depth 5 searchmoves a2a3 h2h3 b1c3", {"a2a3", "h2h3", "b1c3"}, 3),
    (["setoption name MultiPV value 2"], "go depth 5 searchmoves e2e4 e7e5 d2d4 zz99", {"e2e4", "d2d4"}, 2),
])
def test_searchmoves_restricts_the_root(engine, setup, go, allowed, lines_wanted):
    e = start_uci(engine, *setup)
    lines = search(e, go)
    assert lines[-1].split()[1] in allowed
    for l in infos(lines):
        if " pv " in l:
            assert l.split(" pv ")[1].split()[0] in allowed, l
    if lines_wanted > 1:
        final = [l for l in infos(lines) if field(l, "depth") == 5]
        assert {field(l, "multipv") for l in final} == set(range(1, lines_wanted + 1))
    if "e7e5" in go:
        assert any("e7e5" in l and l.startswith("info string") for l in lines)
    e.quit()


# ---------------------------------------------------------------- options

def test_threads_is_cpus_and_unknown_options_are_said(engine):
    e = start_uci(engine)
    e.send("uci")
    text = "\n".join(e.read_until("uciok"))
    assert re.search(r"^option name Threads type spin default 1 min 1 max \d+$", text, re.M)
    e.send("setoption name Threads value 2", "uci")
    text = "\n".join(e.read_until("uciok"))
    assert "option name Threads type spin default 2 " in text
    assert "option name CPUs type spin default 2 " in text
    e.send("setoption name CPUs value 1", "uci")
    text = "\n".join(e.read_until("uciok"))
    assert "option name Threads type spin default 1 " in text
    for line, said in [("setoption name Contempt value 20", "Contempt"),
                       ("setoption name  Skill   Level value 3", "Skill Level"),
                       ("setoption name Hash value lots", "Hash")]:
        e.send(line)
        out = e.read_until("readyok", send="isready")
        remarks = [l for l in out if l.startswith("info string")]
        assert len(remarks) == 1 and said in remarks[0], out
        assert remarks[0].endswith(said) or "number" in remarks[0], remarks
    e.quit()


@pytest.mark.parametrize("line", [
    "setoption name Hash value 8",
    "setoption  name Hash value 8",
    "setoption name   Hash   value   8",
    "setoption\tname\tHash\tvalue\t8",
    "  setoption name Hash value 8  ",
    "setoption name hash value 8",
])
def test_setoption_with_any_blanks(engine, line):
    e = start_uci(engine)
    e.send(line, "uci")
    text = "\n".join(e.read_until("uciok"))
    assert "option name Hash type spin default 8 " in text
    assert "No such option" not in text
    e.quit()


def test_setoption_keeps_the_blanks_inside_a_string_value(engine):
    e = start_uci(engine)
    e.send("setoption   name   GaviotaTbPath   value   /tmp/two  blanks", "uci")
    e.expect("option name GaviotaTbPath type string default /tmp/two  blanks\n")
    e.quit()


# ---------------------------------------------------------------- stop, final line

@pytest.mark.parametrize("position, go", [
    ("position startpos", "go infinite"),
    ("position startpos moves e2e4", "go wtime 60000 btime 60000"),
    ("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     "go movetime 5000"),
    ("position fen 8/8/8/4k3/8/8/2KQ4/8 w - - 0 1", "go depth 30"),
])
def test_stop_right_after_go_answers_a_searched_move(engine, position, go):
    e = start_uci(engine)
    for _ in range(3):
        e.send(position, go, "stop")
        lines = e.read_until(r"^bestmove \S+.*$", timeout=10)
        last, best = final_info(lines)
        assert field(last, "depth") >= 1
        assert best != "0000"
        e.read_until("readyok", send="isready")
    e.quit()


@pytest.mark.parametrize("depth", [1, 2, 5, 8])
def test_final_line_has_the_depth_of_the_last_iteration(engine, depth):
    e = start_uci(engine)
    lines = search(e, "go depth %d" % depth,
                   "position fen r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3")
    last, _ = final_info(lines)
    assert field(last, "depth") == depth, last
    assert field(last, "seldepth") >= depth
    e.quit()


def test_multipv_lines_are_printed_once_per_update_with_current_figures(engine):
    e = start_uci(engine, "setoption name MultiPV value 3")
    lines = search(e, "go depth 7", "position startpos moves d2d4 g8f6")
    shown = [l for l in infos(lines) if " pv " in l]
    assert shown and all(l.startswith("info multipv ") for l in shown)
    # Blocks of lines numbered 1..k, each number once; figures never go back in time.
    block, times, counts = [], [], []
    for l in shown:
        n = field(l, "multipv")
        if n == 1 and block:
            assert block == list(range(1, len(block) + 1)), block
            block = []
        block.append(n)
        times.append(field(l, "time"))
        counts.append(field(l, "nodes"))
    assert times == sorted(times) and counts == sorted(counts)
    # The last block: three lines of depth 7, best first, the first being the move played.
    final = shown[-3:]
    assert [field(l, "multipv") for l in final] == [1, 2, 3]
    assert all(field(l, "depth") == 7 for l in final)
    scores = [field(l, "cp") for l in final]
    assert scores == sorted(scores, reverse=True)
    assert final[0].split(" pv ")[1].split()[0] == lines[-1].split()[1]
    assert len({l.split(" pv ")[1].split()[0] for l in final}) == 3
    e.quit()


# ---------------------------------------------------------------- bench

def signature():
    with open(os.path.join(SOURCE, "bench", "signature.txt")) as f:
        return int(f.read().split()[0])


def test_bench_inside_uci_keeps_the_settings(engine):
    e = start_uci(engine, "setoption name Hash value 16", "setoption name Threads value 2",
                  "setoption name MultiPV value 2")
    e.send("bench")
    out = e.read_until("readyok", send="isready", timeout=300)
    text = "\n".join(out)
    m = re.search(r"Nodes searched: (\d+)", text)
    assert m and int(m.group(1)) == signature()
    assert re.search(r"Nodes/second: \d+", text)
    assert "bestmove" not in text
    assert all(l.startswith(("info", "readyok")) for l in out if l.strip()), out
    e.send("uci")
    text = "\n".join(e.read_until("uciok"))
    assert "option name Hash type spin default 16 " in text
    assert "option name Threads type spin default 2 " in text
    lines = search(e, "go depth 4")
    assert {field(l, "multipv") for l in infos(lines) if field(l, "depth") == 4} == {1, 2}
    e.quit()


def test_bench_on_the_command_line(tmp_path):
    run = subprocess.run([ENGINE, "bench", "3"], cwd=tmp_path, capture_output=True, text=True,
                         timeout=120, stdin=subprocess.DEVNULL)
    assert run.returncode == 0
    assert re.search(r"^Nodes searched: \d+$", run.stdout, re.M)
    run = subprocess.run([ENGINE, "bench", "x"], cwd=tmp_path, capture_output=True, text=True,
                         timeout=60, stdin=subprocess.DEVNULL)
    assert "Usage: bench [depth]" in run.stdout


# ---------------------------------------------------------------- FEN counters

@pytest.mark.parametrize("clock, drawn", [(99, True), (98, True), (60, False), (0, False)])
def test_uci_fifty_move_clock_from_the_fen(engine, clock, drawn):
    # K+Q v K: won, unless the clock runs out before a mate can come.
    e = start_uci(engine)
    lines = search(e, "go depth 9", "position fen 8/8/8/4k3/8/8/2KQ4/8 w - - %d 70" % clock)
    last, _ = final_info(lines)
    score = field(last, "cp")
    if drawn:
        # A draw (the tables' draws lean a centipawn towards the side with more material).
        assert score is not None and abs(score) <= 1, last
    else:
        assert field(last, "mate") or score > 500, last
    e.quit()


def test_xboard_fifty_move_claim_from_the_fen(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("xboard", "protover 2")
    e.expect("done=1")
    e.send("new", "force", "setboard 8/8/8/4k3/8/8/2KQ4/8 w - - 99 70", "sd 6", "go")
    e.expect(r"move \S+\n", timeout=30)
    e.expect(r"1/2-1/2 \{Fifty move rule\}", timeout=5)
    # The same position with a fresh clock is played on.
    e.send("new", "force", "setboard 8/8/8/4k3/8/8/2KQ4/8 w - - 0 70", "sd 6", "go")
    e.expect(r"move \S+\n", timeout=30)
    e.send("ping 7")
    m = e.expect("pong 7")
    assert "1/2-1/2" not in m.string[:m.start()]
    e.quit()


# ---------------------------------------------------------------- extreme numbers

EXTREMES = ["-9223372036854775808", "9223372036854775807", "-99999999999999999999",
            "99999999999999999999", "-1", "0", "1"]
GO_WORDS = ["wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate"]
OPTIONS = ["Hash", "GaviotaTbCache", "SyzygyProbeDepth", "MultiPV", "Threads", "CPUs", "Drawscore (centipawns)",
           "Strength", "Maximum Depth", "Selectivity", "Pawn"]


@pytest.mark.parametrize("word", GO_WORDS)
def test_extreme_go_numbers(engine, word):
    e = start_uci(engine)
    for value in EXTREMES:
        clock = "" if word in ("wtime", "btime", "movetime") else " wtime 3000 btime 3000"
        e.send("position startpos moves e2e4", "go %s %s%s" % (word, value, clock))
        time.sleep(0.05)
        e.send("stop")
        lines = e.read_until(r"^bestmove \S+.*$", timeout=30)
        final_info(lines)
        e.read_until("readyok", send="isready")
    # Several at once, the largest everywhere.
    big = " ".join("%s %s" % (w, EXTREMES[1]) for w in GO_WORDS)
    e.send("position startpos", "go " + big)
    time.sleep(0.2)
    e.send("stop")
    final_info(e.read_until(r"^bestmove \S+.*$", timeout=30))
    assert e.quit() == 0


@pytest.mark.parametrize("option", OPTIONS)
def test_extreme_option_numbers(engine, option):
    e = start_uci(engine)
    for value in EXTREMES:
        if option == "Hash" and value in ("9223372036854775807", "99999999999999999999"):
            value = "64"  # the largest table is the machine's memory: not for a shared test host
        e.send("setoption name %s value %s" % (option, value))
        e.read_until("readyok", send="isready", timeout=30)
        lines = search(e, "go depth 3")
        final_info(lines)
    e.send("setoption name MultiPV value 1", "setoption name Threads value 1")
    final_info(search(e, "go depth 2"))
    assert e.quit() == 0
