"""Search limits over pipes: a depth limit keeps the capture search below it, a weakened
personality answers a depth-limited search without a clock, the easy move, the Ponder
setting across "go ponder"/"go infinite", and the Hash option's bound."""
import re

import pytest

# White's queen takes a pawn that the other pawn defends: at any depth the capture search
# sees the recapture.
DEFENDED_PAWN = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1"


def uci_engine(engine):
    e = engine()
    e.send("uci")
    e.expect("uciok")
    e.send("isready")
    e.expect("readyok")
    return e


@pytest.mark.parametrize("depth", [1, 2, 3])
def test_depth_limit_does_not_end_the_capture_search(engine, depth):
    e = uci_engine(engine)
    e.send(f"position fen {DEFENDED_PAWN}", f"go depth {depth}")
    m = e.expect(r"^bestmove (\S+)", timeout=30)
    assert m.group(1) != "d1d5"
    assert e.quit() == 0

    e = engine()
    e.expect("Quillon: ")
    e.send("xboard", "protover 2", "post", f"setboard {DEFENDED_PAWN}", f"sd {depth}", "go")
    m = e.expect(r"^move (\S+)", timeout=30)
    assert m.group(1) != "d1d5"
    assert e.quit() == 0


def test_weakened_personality_answers_a_depth_limit_without_a_clock(engine):
    e = uci_engine(engine)
    e.send("setoption name Strength value 50",
           "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
           "go depth 3")
    e.expect(r"^bestmove \S+", timeout=5)
    assert e.quit() == 0


def test_easy_move_shortens_the_move(engine):
    # Only the recapture keeps the material: the easy move halves the time.
    e = engine()
    e.expect("Quillon: ")
    # On a chess server (the whisper goes out only there).
    e.send("xboard", "protover 2", "ics freechess.org", "post", "st 6",
           "setboard rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBq1RK1 w kq - 0 5", "go")
    m = e.expect(r"^move (\S+)", timeout=30)
    assert m.group(1) == "f1d1"
    assert "tellics whisper Easy move" in e.output
    used = int(re.search(r"Used time : (\d+)", e.output).group(1))
    assert used < 300
    assert e.quit() == 0


def final_time(e, go):
    """The time of the last info line of a search."""
    e.send(go)
    m = e.expect(r"^bestmove \S+", timeout=30)
    infos = [l for l in m.string[:m.end()].splitlines() if " time " in l]
    return int(re.search(r" time (\d+)", infos[-1]).group(1))


def test_ponder_setting_survives_ponder_and_infinite_searches(engine):
    # A weakened personality waits for half its allotment, which makes the allotment
    # visible: with Ponder on, 30 s + 0.1 s gives 30 / 11 + 0.1 s (1.41 s of waiting);
    # with it off 30 / 16 + 0.1 s (0.99 s).
    fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
    go = "go depth 1 wtime 30000 btime 30000 winc 100 binc 100"
    e = uci_engine(engine)
    e.send("setoption name Ponder value true", "setoption name Strength value 50",
           f"position fen {fen}")
    first = final_time(e, go)
    assert first >= 1300
    for open_ended in ("go infinite", "go ponder"):
        e.send(open_ended)
        e.expect(r"^info depth", timeout=10)
        e.send("stop")
        e.expect(r"^bestmove", timeout=10)
        assert final_time(e, go) >= 1300
    assert e.quit() == 0


def test_hash_is_bounded_by_half_the_memory(engine):
    total_kb = int(re.search(r"MemTotal:\s+(\d+)", open("/proc/meminfo").read()).group(1))
    e = engine()
    e.send("uci")
    m = e.expect(r"option name Hash type spin default \d+ min 1 max (\d+)")
    assert abs(int(m.group(1)) - total_kb // 2048) <= 1
    e.expect("uciok")
    e.send("setoption name Hash value 0", "isready")
    e.expect("info string Hash 0 MB cut to 1 MB")
    e.expect("readyok")
    assert e.quit() == 0
