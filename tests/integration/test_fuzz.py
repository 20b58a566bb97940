"""A bounded protocol fuzzer: random and mutated command lines, long lines, binary bytes
and commands in the wrong state, for a few seconds per protocol. The engine must neither
crash nor hang, and must still answer "isready"/"ping" at the end."""
import os
import random
import time

WORDS = [
    "new", "force", "go", "white", "black", "undo", "remove", "post", "nopost", "hard", "easy",
    "random", "?", ".", "d", "diagram", "edit", "#", "c", "Pe4", "Ke1", "ke8", "xe4", "Qd8", "help",
    "nps", "nps 1000", "sd 3", "sd 0", "sd -5", "sd 999", "st 1", "st 0", "st -1", "level 40 5 0",
    "level 0 2:30 12", "level", "level x y z", "time 100", "time -5", "otim 100", "time 99999999999",
    "operatortime 2", "losttime 3", "rating 2400 2600", "rating", "variant normal", "result 1-0",
    "result 1/2-1/2 {Draw}", "ping", "ping 5", "fritz", "reset", "setboard", "setboard xyz",
    "setboard 8/8/8/8/8/8/8/8 w - -", "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "setboard 88888888/8/8 w", "perft 1", "perft 2", "perft 0", "perft -1", "perft 1000",
    "protover 2", "accepted", "rejected", "uci", "ucinewgame", "debug", "isready", "stop",
    "ponderhit", "setoption name Hash value 0", "setoption name Hash value 16",
    "setoption name Hash value -3", "setoption name MultiPV value 0", "setoption name MultiPV value 500",
    "setoption name CPUs value 0", "setoption name CPUs value -4", "setoption name CPUs value 100",
    "setoption name NalimovCache value -1", "setoption name NalimovCache value 99999999",
    "setoption name Style value offensive", "setoption name Style", "setoption name",
    "setoption name Personality value none.per", "setoption name Clear Hash", "setoption name Ponder value false",
    "setoption name strength value -100", "setoption name maximum depth value 999",
    "setoption name pawn value 100000", "setoption value 5", "position", "position startpos",
    "position startpos moves e2e4 e7e5", "position startpos moves e2e5", "position startpos moves",
    "position startpos moves e2e4 zzzz e7e5", "position fen", "position fen garbage moves e2e4",
    "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2",
    "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 1", "go depth 2", "go movetime 30",
    "go wtime 100 btime 100", "go wtime -5 btime -5", "go nodes 100", "go mate 2", "go infinite",
    "go ponder", "e2e4", "e7e5", "g1f3", "a7a8q", "e1g1", "h2h1", "z9z9", "analyze", "exit",
    "save", "resume", "eval", "", "   ", "\t", "xboard",
]


def mutate(rng, line):
    # A mutated perft depth could ask for hours of counting: perft lines stay as they are.
    if line.startswith("perft"):
        return line
    choice = rng.random()
    if choice < 0.15:
        return line.upper()
    if choice < 0.3 and line:
        i = rng.randrange(len(line))
        return line[:i] + chr(rng.randrange(32, 127)) + line[i + 1:]
    if choice < 0.4:
        return line + " " + str(rng.choice([0, -1, 2 ** 31, 10 ** 12, rng.randrange(-100, 100)]))
    if choice < 0.45:
        return "  " + line + "  \r"
    return line


def fuzz_session(engine, mode, seconds, seed, directory=None):
    rng = random.Random(seed)
    if mode == "console":
        # Console input never interrupts a search, so the console session keeps every
        # search shallow: a personality of depth 2 (which "new" restores), and no line that
        # raises the depth.
        with open(os.path.join(directory, "shallow.per"), "w") as f:
            f.write("maximum depth=2\n")
        e = engine(rc="16\n1\nTB\n0\nq.log\n1\n1\nshallow.per\n")
    else:
        e = engine()
    e.expect("Quillon: ")
    if mode == "xboard":
        e.send("xboard", "protover 2")
    elif mode == "uci":
        e.send("uci")
        e.expect("uciok")
    else:
        e.send("d")
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        r = rng.random()
        if r < 0.05:
            data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))) + b"\n"
        elif r < 0.07:
            data = b"position startpos moves " + b"e2e4 " * rng.randrange(1, 30000) + b"\n"
        elif r < 0.08:
            data = b"x" * rng.randrange(60000, 300000) + b"quit\n"
        else:
            line = mutate(rng, rng.choice(WORDS))
            if line.strip().lower() in ("quit", "exit") and mode == "console":
                continue
            if mode == "console" and ("999" in line or "maximum depth" in line.lower()):
                continue
            data = (line + "\n").encode("latin-1", "replace")
        e.send(raw=data)
        if rng.random() < 0.2:
            e.drain(0.02)
        assert e.proc.poll() is None, f"engine ended during the {mode} fuzz (seed {seed})"
    # Leave any search or edit mode, then ask.
    if mode == "uci":
        e.send("stop", "isready")
        e.expect("readyok", timeout=20)
    else:
        # A session that wandered into UCI holds an infinite search's bestmove until "stop".
        e.send("stop", ".", *([] if mode == "console" else ["exit"]), "force", "ping 424242")
        e.expect("pong 424242", timeout=20)
    assert e.quit(timeout=20) == 0


def test_fuzz_console(engine, tmp_path):
    fuzz_session(engine, "console", 3, 1, str(tmp_path))


def test_fuzz_xboard(engine):
    fuzz_session(engine, "xboard", 4, 2)


def test_fuzz_uci(engine):
    fuzz_session(engine, "uci", 4, 3)
