"""UCI transcripts through the real executable."""
import os
import re

import pytest
import resource

def start_uci(engine, rc=None):
    e = engine(rc=rc)
    e.expect("Quillon: ")
    e.send("uci")
    m = e.expect("uciok\n")
    return e, m.string[:m.end()]


def option_lines(text):
    return [l for l in text.split("\n") if l.startswith("option ")]


def test_uci_reply(engine):
    e, text = start_uci(engine)
    assert "\nid name Quillon 1.6\nid author Brenwick\n" in text
    opts = option_lines(text)
    names = [re.match(r"option name (.+?) type", l).group(1) for l in opts]
    assert names == ["Hash", "SyzygyPath", "SyzygyProbeDepth", "Syzygy50MoveRule",
                     "GaviotaTbPath", "GaviotaTbCache", "Ponder", "MultiPV", "CPUs", "Threads",
                     "Drawscore (centipawns)", "Anti Human mode", "Personality", "OwnBook",
                     "BookFile", "UCI_LimitStrength", "UCI_Elo", "Store brain",
                     "Load brain", "Clear Hash"]
    hash_line = re.match(r"option name Hash type spin default (\d+) min 1 max (\d+)", opts[0])
    assert 1 <= int(hash_line.group(1)) <= int(hash_line.group(2))
    assert opts[1:5] == ["option name SyzygyPath type string default <empty>",
                         "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                         "option name Syzygy50MoveRule type check default true",
                         "option name GaviotaTbPath type string default TB"]
    assert opts[6] == "option name Ponder type check default true"
    assert opts[7] == "option name MultiPV type spin default 1 min 1 max 60"
    assert re.match(r"option name CPUs type spin default 1 min 1 max [1-8]$", opts[8])
    assert opts[9] == opts[8].replace("CPUs", "Threads")
    assert opts[12] == "option name Personality type string default <empty>"
    assert opts[13] == "option name OwnBook type check default true"
    assert re.match(r"option name BookFile type string default \S+$", opts[14])
    assert opts[15] == "option name UCI_LimitStrength type check default false"
    assert re.match(r"option name UCI_Elo type spin default (\d+) min (\d+) max \1$", opts[16])
    assert opts[17:] == ["option name Store brain type button", "option name Load brain type button",
                        "option name Clear Hash type button"]
    e.quit()


def test_uci_matches_exactly_and_ucinewgame_prints_nothing(engine):
    e, _ = start_uci(engine)
    e.send("ucinewgame", "isready")
    m = e.expect("readyok")
    assert "uciok" not in m.string[:m.start()]
    e.quit()


@pytest.mark.skipif("ASAN_OPTIONS" in os.environ,
                    reason="AddressSanitizer cannot start under an address-space limit")
def test_setoption_hash_and_clamping(engine):
    e, _ = start_uci(engine)
    # Half of a 2 GB address space bounds the table here, whatever the machine has.
    resource.prlimit(e.proc.pid, resource.RLIMIT_AS, (2 << 30, 2 << 30))
    e.send("setoption name Hash value 64", "uci")
    e.expect(r"option name Hash type spin default 64 min 1 max 1024\n")
    e.send("setoption name Hash value 0", "uci")
    e.expect(r"option name Hash type spin default 1 ")
    e.send("setoption name Hash value 1000000000000", "uci")
    e.expect("info string Hash 1000000000000 MB cut to 1024 MB")
    m = e.expect(r"option name Hash type spin default (\d+) min 1 max (\d+)")
    assert m.group(1) == m.group(2) == "1024"
    e.quit()


def test_setoption_string_values_keep_case(engine):
    e, _ = start_uci(engine)
    # The Nalimov names of older GUIs set the same Gaviota settings.
    e.send("setoption name NalimovPath value /home/Ann/Hash Tables", "uci")
    e.expect("option name GaviotaTbPath type string default /home/Ann/Hash Tables\n")
    e.send("setoption name nalimovcache value 4", "uci")
    e.expect("option name GaviotaTbCache type spin default 4 ")
    e.send("setoption name GaviotaTbCache value -5", "uci")
    e.expect("option name GaviotaTbCache type spin default 1 ")
    e.send("setoption name GaviotaTbPath value /home/Ann/Gaviota", "uci")
    e.expect("option name GaviotaTbPath type string default /home/Ann/Gaviota\n")
    e.send("setoption name SyzygyPath value /home/Ann/Syzygy:/mnt/TB Five", "uci")
    e.expect("option name SyzygyPath type string default /home/Ann/Syzygy:/mnt/TB Five\n")
    e.quit()


def test_debug_and_isready(engine):
    e, _ = start_uci(engine)
    e.send("debug on", "isready")
    e.expect("info string I have no bugs ;\\)\nreadyok")
    e.quit()


def test_non_protocol_output_is_info_string(engine):
    e, _ = start_uci(engine)
    e.send("help", "isready")
    m = e.expect("readyok")
    for line in m.string[:m.start()].split("\n"):
        if line.strip():
            assert line.startswith("info") or line.startswith("option") or line.startswith("id"), line
    e.quit()


def test_exit_is_ignored_under_uci(engine):
    e, _ = start_uci(engine)
    e.send("exit", "isready")
    e.expect("readyok")
    e.quit()


def test_no_legal_move_answers_0000(engine):
    e, _ = start_uci(engine)
    for fen in ("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"):
        e.send("position fen " + fen, "go wtime 1000 btime 1000")
        e.expect("bestmove 0000\n")
        e.send("position fen " + fen, "go infinite")
        e.send("isready")
        m = e.expect("readyok")
        assert "bestmove" not in m.string[:m.start()]
        e.send("stop")
        e.expect("bestmove 0000\n")
    e.quit()


def test_refused_position_answers_0000(engine):
    e, _ = start_uci(engine)
    e.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1")
    e.expect("info string Illegal position")
    e.send("go depth 1")
    e.expect("bestmove 0000\n")
    e.quit()


def test_bad_move_in_position(engine):
    e, _ = start_uci(engine)
    e.send("position startpos moves e2e4 e7e6x e7e5", "isready")
    m = e.expect("readyok")
    assert "info string no move match" in m.string[:m.start()]
    e.quit()


@pytest.mark.parametrize("go", ["go infinite", "go", "go searchmoves e7e5 d7d5"])
def test_isready_during_a_search_and_one_bestmove_after_stop(engine, go):
    import time
    e, _ = start_uci(engine)
    # A clock from an earlier move: a "go" with no limit of its own still runs until "stop".
    e.send("position startpos", "go wtime 300 btime 300")
    e.expect(r"bestmove \S+")
    e.send("position startpos moves e2e4", go)
    time.sleep(0.5)
    e.send("isready")
    m = e.expect("readyok", timeout=5)
    assert "bestmove" not in m.string[:m.start()]
    e.send("stop")
    e.expect(r"bestmove \S+")
    e.send("isready")
    m = e.expect("readyok")
    assert "bestmove" not in m.string[:m.start()]
    e.quit()


def test_infinite_search_holds_its_move_even_at_mate(engine):
    import time
    e, _ = start_uci(engine)
    # Mate in one: the search ends at once, yet the move waits for "stop".
    e.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go infinite")
    time.sleep(1.0)
    e.send("isready")
    m = e.expect("readyok", timeout=5)
    assert "bestmove" not in m.string[:m.start()]
    e.send("stop")
    e.expect(r"bestmove a1a8")
    e.send("isready")
    m = e.expect("readyok")
    assert "bestmove" not in m.string[:m.start()]
    e.quit()


def test_ponder_and_ponderhit(engine):
    import time
    e, _ = start_uci(engine)
    e.send("position startpos moves e2e4 e7e5", "go ponder wtime 2000 btime 2000")
    time.sleep(0.5)
    e.send("isready")
    m = e.expect("readyok", timeout=5)
    assert "bestmove" not in m.string[:m.start()]
    e.send("ponderhit")
    e.expect(r"bestmove \S+", timeout=10)
    e.quit()


def test_limits_belong_to_their_go(engine):
    import time
    e, _ = start_uci(engine)
    e.send("position startpos", "go depth 3")
    m = e.expect(r"bestmove \S+", timeout=30)
    depths = [int(d) for d in re.findall(r"info depth (\d+)", m.string[:m.start()])]
    assert depths and max(depths) <= 3
    # A later clock search is not held to depth 3 nor to any earlier movetime.
    e.send("go movetime 300")
    e.expect(r"bestmove \S+", timeout=10)
    e.send("position startpos", "go wtime 4000 btime 4000")
    m = e.expect(r"bestmove \S+", timeout=10)
    depths = [int(d) for d in re.findall(r"info depth (\d+)", m.string[:m.start()])]
    assert max(depths) > 3
    e.quit()


STRENGTH_FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"


def depth_search_nodes(e, depth=6):
    """Clears the table, searches the position to the depth and gives the nodes of the
    final line; a weakened search must answer too."""
    e.send("setoption name Clear Hash", f"position fen {STRENGTH_FEN}", f"go depth {depth}")
    m = e.expect(r"bestmove (\S+)", timeout=60)
    assert m.group(1) != "0000"
    lines = re.findall(rf"info depth {depth} .*? nodes (\d+)", m.string[:m.start()])
    assert lines, m.string[-500:]
    return int(lines[-1])


def test_uci_limit_strength_and_elo(engine, tmp_path):
    (tmp_path / "weak.per").write_text("# Quillon 1.0 personality\nstrength=30\n")
    e, text = start_uci(engine)
    elo = re.search(r"option name UCI_Elo type spin default (\d+) min (\d+) max (\d+)", text)
    top, low, high = (int(g) for g in elo.groups())
    assert low < top == high
    full = depth_search_nodes(e)
    assert depth_search_nodes(e) == full  # the same search again, so a change shows

    # Accepted and clamped, and a word that is no number is refused with the value kept.
    for value, shown in [(str(low + 1), low + 1), ("-5", low), ("99999", high),
                         ("lots", high), (str(low), low)]:
        e.send(f"setoption name UCI_Elo value {value}", "uci")
        m = e.expect(r"option name UCI_Elo type spin default (\d+) ")
        assert int(m.group(1)) == shown, value
    # Set but not switched on: full strength.
    assert depth_search_nodes(e) == full
    e.send("setoption name UCI_LimitStrength value true", "uci")
    e.expect("option name UCI_LimitStrength type check default true")
    assert depth_search_nodes(e) != full
    # At the top of the range the limit is full strength; switched off, the personality's
    # own strength is back.
    e.send(f"setoption name UCI_Elo value {high}")
    assert depth_search_nodes(e) == full
    e.send(f"setoption name UCI_Elo value {low}", "setoption name UCI_LimitStrength value false")
    assert depth_search_nodes(e) == full

    # A weak personality stays weak under the limit's switch: loaded while limited, it
    # comes back when the limit goes off; the strength option under the limit likewise.
    e.send("setoption name UCI_LimitStrength value true", f"setoption name UCI_Elo value {high}",
           f"setoption name Personality value {tmp_path / 'weak.per'}")
    assert depth_search_nodes(e) == full
    e.send("setoption name UCI_LimitStrength value false")
    assert depth_search_nodes(e) != full
    e.send("setoption name UCI_LimitStrength value true", "setoption name strength value 100")
    assert depth_search_nodes(e) == full
    e.send("setoption name UCI_LimitStrength value false")
    assert depth_search_nodes(e) == full
    e.quit()


def test_reduced_strength_answers_a_depth_search(engine):
    e, _ = start_uci(engine)
    for strength in (0, 60, 99):
        e.send(f"setoption name strength value {strength}")
        depth_search_nodes(e, depth=8)
    e.send("setoption name strength value 40", f"position fen {STRENGTH_FEN}", "go nodes 20000")
    e.expect(r"bestmove \S+", timeout=30)
    e.quit()
