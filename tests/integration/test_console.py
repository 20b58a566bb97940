"""Console dialogue through the real executable: start-up, configuration, log, help,
diagram toggle, input line handling and end of input."""
import os
import time

HELP_LINES = [
    "diagram/d:       toggle diagram display",
    "exit/quit:       terminate Quillon",
    "go:              make Quillon play the side to move",
    "new:             start a new game",
    "level <x>:       the xboard style command to set time",
    "  <x> should be in the form: <a> <b> <c> where:",
    "  a -> moves to TC (0 if using an ICS style TC)",
    "  b -> minutes per game",
    "  c -> increment in seconds",
    "nps:             outputs Quillon's NPS in search",
    "perft <x>:       compute raw nodes to depth x",
    "post:            toggles thinking output",
    "xboard:          put Quillon into xboard mode",
    "test:            run an EPD testsuite",
    "speed:           test movegen and evaluation speed",
    "sd <x>:          limit thinking to depth x",
    "st <x>:          limit thinking to x centiseconds",
    "setboard <FEN>:  set board to a specified FEN string",
    "undo:            back up a half move",
    "remove:          back up a full move",
    "force:           disable computer moving",
    "book:            opening book functions",
    "save             saves hashtables to disk",
    "resume           loads hashtables from disk",
]
DASHES = "-" * 49


def test_start_without_configuration(engine):
    e = engine()
    m = e.expect(r"Entering Master loop, (\d+) cpus ready")
    assert m.group(1) == "1"
    # Through a pipe the remark waits for the first command (at a terminal it comes at once).
    assert "No configuration file!" not in e.output
    e.expect("Quillon: ")
    e.send("help")
    e.expect("No configuration file!")
    assert e.quit() == 0
    assert not os.path.exists(os.path.join(e.cwd, "quillon.log"))


def test_log_holds_output_and_input(engine):
    e = engine(rc="# hash\n16\n1\nTB\n1\nmy.log\n1\n1\nnone.per\n")
    e.expect("Quillon: ")
    e.send("help")
    e.expect("resume           loads")
    assert e.quit() == 0
    log = open(os.path.join(e.cwd, "my.log")).read()
    assert "No configuration file!" not in e.output
    assert "< help\n" in log and "< quit\n" in log
    assert "Entering Master loop, 1 cpus ready" in log
    assert "diagram/d:       toggle diagram display" in log


def test_configuration_stops_at_a_bad_line(engine):
    # Line 4 is not a number: the log stays off, the rest keep their defaults.
    e = engine(rc="8\n1\nTB\nyes\nx.log\n")
    e.expect("Entering Master loop, 1 cpus ready")
    assert e.quit() == 0
    assert not os.path.exists(os.path.join(e.cwd, "x.log"))
    assert not os.path.exists(os.path.join(e.cwd, "quillon.log"))


def test_help_text_exactly(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("help")
    e.expect("resume           loads hashtables from disk\n" + DASHES + "\n")
    text = e.output
    block = text[text.index("\n" + DASHES + "\n\n"):]
    lines = block.split("\n")
    assert lines[1] == DASHES and lines[2] == ""
    assert lines[3:3 + len(HELP_LINES)] == HELP_LINES
    assert lines[3 + len(HELP_LINES)] == DASHES
    # "help" switches the diagram off: the next prompt comes without a board.
    e.send("nopost")
    after = e.expect("Quillon: ")
    assert "+----" not in after.string[:after.start()]
    e.quit()


def test_d_twice_restores_the_diagram(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("d")
    m = e.expect("Quillon: ")
    assert "+----" not in m.string[:m.start()]
    e.send("d")
    m = e.expect("Quillon: ")
    assert "+----" in m.string[:m.start()]
    e.quit()


def test_crlf_and_blanks(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send(raw=b"  help  \r\n")
    e.expect("resume           loads")
    e.send(raw=b"ping 5\r\n")
    e.expect("pong 5")
    e.send(raw=b"quit\r\n")
    assert e.wait() == 0


def test_unknown_and_binary_lines(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send(raw=b"\x01\x02\xff\xfe garbage\x00tail\n")
    e.expect("Illegal move: ")
    e.send("ping 9")
    e.expect("pong 9")
    e.quit()


def test_long_line_is_cut_and_never_read_as_a_command(engine):
    e = engine()
    e.expect("Quillon: ")
    # 200 KB of "x" ending in "quit": the tail must not quit the engine.
    e.send(raw=b"x" * 200000 + b"quit\n")
    e.send("ping 1")
    e.expect("pong 1", timeout=20)
    assert e.proc.poll() is None
    e.quit()


def test_end_of_input_exits_cleanly(engine):
    e = engine()
    e.expect("Quillon: ")
    e.close_input()
    assert e.wait(timeout=10) == 0


def test_exit_quits_at_the_console_only(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("xboard", "exit", "ping 2")
    e.expect("pong 2")
    e.send("exit")
    e.send("ping 3")
    e.expect("pong 3")
    e.quit()
    e2 = engine()
    e2.expect("Quillon: ")
    e2.send("exit")
    assert e2.wait() == 0


def test_start_up_is_quick(engine):
    t0 = time.monotonic()
    e = engine()
    e.expect("Quillon: ")
    elapsed = time.monotonic() - t0
    e.quit()
    # A generous bound: the figure itself is reported by bench/latency.py.
    assert elapsed < 2.0


def test_perft_lines_and_refusals(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("perft 3")
    e.expect(r"Raw nodes for depth 3: 8902\nTime : \d+\.\d\d\n")
    for bad in ("perft", "perft 0", "perft -2", "perft 99", "perft x"):
        e.send(bad)
        e.expect("Usage: perft")
    e.send("setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "perft 2")
    e.expect(r"Raw nodes for depth 2: 2039\n")
    e.quit()


def test_illegal_move_keeps_the_position(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("force", "e2e5")
    m = e.expect(r"Illegal move: e2e5\n")
    e.expect(r"2 \|  P \|  P \|  P \|  P \|  P \|")
    e.send("perft 1")
    e.expect("Raw nodes for depth 1: 20\n")
    e.quit()


def test_undo_and_remove(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("force", "undo", "remove", "perft 1")
    e.expect("Raw nodes for depth 1: 20\n")
    e.send("e2e4", "remove", "perft 2")       # one half-move: remove does nothing
    e.expect("Raw nodes for depth 2: 600\n")
    e.send("undo", "perft 2")
    e.expect("Raw nodes for depth 2: 400\n")
    e.send("e2e4", "e7e5", "g1f3", "remove", "perft 2")
    e.expect("Raw nodes for depth 2: 600\n")   # back to 1.e4, black to move
    e.quit()


def test_refused_fen_keeps_the_position(engine):
    e = engine()
    e.expect("Quillon: ")
    for fen in ("8/8/8/8/8/8/8/K7 w - -", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                "xyz", "4k3/8/8/8/8/8/4Q3/4K3 w - -"):
        e.send("setboard " + fen)
        e.expect("Illegal position")
    e.send("perft 1")
    e.expect("Raw nodes for depth 1: 20\n")
    e.quit()


def test_history_arrays_refuse_a_too_long_game(engine):
    # Knights shuffle: a legal game of 12,000 half-moves fills the history.
    e = engine()
    e.expect("Quillon: ")
    cycle = ["g1f3", "g8f6", "f3g1", "f6g8"]
    e.send("force", "d")
    e.send(*(cycle * 3000))
    e.send("g1f3")
    e.expect("Illegal move \\(game too long\\): g1f3", timeout=60)
    e.send("ping 1")
    e.expect("pong 1")
    e.quit()
