"""A protocol fuzzer: random and mutated command lines, long lines, binary bytes and
commands in the wrong state, for both protocols and the console. The engine must neither
crash nor hang, must still answer "isready"/"ping", and every move it plays in a position
sent between the fuzzed lines must be legal there (Stockfish's perft is the judge).

make check runs a few seconds per protocol. A long run by hand, against any build:
    python3 tests/integration/test_fuzz.py ENGINE SECONDS [SEED]
prints the lines sent, the probes judged and any fault per protocol."""
import os
import random
import re
import time

import pytest

STOCKFISH = "/usr/games/stockfish"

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


# Positions a probe sends: with moves to castle, take en passant and promote.
PROBES = [
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 c7c5 g1f3 d7d6 d2d4"),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "a2a4"),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "e2e4"),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", ""),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", ""),
    ("8/P7/8/8/8/8/7k/K7 w - - 0 1", ""),
    ("4k3/8/8/8/8/8/4p3/R5KR b - - 0 1", "e2e1q"),
    ("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", ""),
]


class Oracle:
    """The legal moves of a position, from Stockfish's perft (one process for a run)."""

    def __init__(self):
        import subprocess
        self.proc = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        self.known = {}

    def legal(self, fen, moves):
        if (fen, moves) not in self.known:
            self.proc.stdin.write(f"position fen {fen}" + (f" moves {moves}" if moves else "") +
                                  "\ngo perft 1\n")
            self.proc.stdin.flush()
            found = set()
            for line in self.proc.stdout:
                if line.startswith("Nodes searched"):
                    break
                m = re.match(r"^([a-h][1-8][a-h][1-8][qrbn]?): 1$", line.strip())
                if m:
                    found.add(m.group(1))
            self.known[(fen, moves)] = found
        return self.known[(fen, moves)]

    def close(self):
        self.proc.kill()
        self.proc.wait()


# Lines that switch protocol are left out of sessions whose probes need a known protocol,
# and so is "isready", whose answer a probe could not tell from its own.
SWITCHES = {"uci", "xboard", "quit", "exit", "isready"}


def fuzz_line(rng, mode, probing):
    r = rng.random()
    if r < 0.05:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))) + b"\n"
    if r < 0.07:
        return b"position startpos moves " + b"e2e4 " * rng.randrange(1, 30000) + b"\n"
    if r < 0.08:
        return b"x" * rng.randrange(60000, 300000) + b"quit\n"
    line = mutate(rng, rng.choice(WORDS))
    word = line.strip().lower()
    if word in ("quit", "exit") and mode == "console":
        return None
    if mode == "console" and ("999" in line or "maximum depth" in line.lower()):
        return None
    if probing and (word.split(" ")[0] in SWITCHES or "isready" in word):
        return None
    return (line + "\n").encode("latin-1", "replace")


def expect_move(e, pattern, now):
    # A fuzzed option may have slowed the engine to a few nodes a second (strength): after
    # a while the probe asks for the move at once.
    try:
        return e.expect(pattern, timeout=5).group(1)
    except AssertionError:
        e.send(now)
        return e.expect(pattern, timeout=30).group(1)


def probe(e, mode, rng, oracle, stats):
    """Brings the engine back to a known state, sends a position, and judges its move."""
    fen, moves = rng.choice(PROBES)
    e.drain(0.05)
    if mode == "uci":
        e.send("stop", "isready")
        e.expect("^readyok", timeout=30)
        e.send(f"position fen {fen}" + (f" moves {moves}" if moves else ""), "go depth 2")
        played = expect_move(e, r"^bestmove (\S+)", "stop")
    else:
        stats["pings"] += 1
        tag = 700000 + stats["pings"]
        e.send("stop", ".", "exit", "force", f"ping {tag}")
        e.expect(f"^pong {tag}", timeout=30)
        e.send("new", "force", f"setboard {fen}", *moves.split(), "sd 2", "go")
        played = expect_move(e, r"^move (\S+)", "?")
        e.send("force")
    stats["probes"] += 1
    legal = oracle.legal(fen, moves)
    assert played in legal, f"{mode}: {played} is not legal after {fen} moves {moves}"


def sanitizer_report(text):
    for mark in ("runtime error:", "AddressSanitizer", "LeakSanitizer"):
        if mark in text:
            return text[text.index(mark) - 200:text.index(mark) + 2000]
    return None


def fuzz_session(engine, mode, seconds, seed, directory=None, oracle=None, probe_every=0.0):
    """Fuzzes one engine for the time; probes with the given share of the lines (needs an
    oracle). Returns the counts of the session."""
    rng = random.Random(seed)
    stats = {"lines": 0, "bytes": 0, "probes": 0, "pings": 0}
    probing = oracle is not None and probe_every > 0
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
        if probing and rng.random() < probe_every:
            probe(e, mode, rng, oracle, stats)
            continue
        data = fuzz_line(rng, mode, probing)
        if data is None:
            continue
        e.send(raw=data)
        stats["lines"] += 1
        stats["bytes"] += len(data)
        if rng.random() < 0.2:
            e.drain(0.02)
        assert e.proc.poll() is None, f"engine ended during the {mode} fuzz (seed {seed})"
    # Leave any search or edit mode, then ask.
    if probing:
        probe(e, mode, rng, oracle, stats)
    if mode == "uci":
        e.send("stop", "isready")
        e.expect("readyok", timeout=20)
    else:
        # A session that wandered into UCI holds an infinite search's bestmove until "stop".
        e.send("stop", ".", *([] if mode == "console" else ["exit"]), "force", "ping 424242")
        e.expect("pong 424242", timeout=20)
    assert e.quit(timeout=20) == 0
    report = sanitizer_report(e.output)
    assert report is None, report
    return stats


needs_oracle = pytest.mark.skipif(not os.path.exists(STOCKFISH), reason="stockfish not installed")


def test_fuzz_console(engine, tmp_path):
    fuzz_session(engine, "console", 3, 1, str(tmp_path))


@pytest.mark.parametrize("mode,seed", [("xboard", 2), ("uci", 3)])
def test_fuzz_switching_protocols(engine, mode, seed):
    fuzz_session(engine, mode, 3, seed)


@needs_oracle
@pytest.mark.parametrize("mode,seed", [("xboard", 4), ("uci", 5)])
def test_fuzz_moves_stay_legal(engine, mode, seed):
    oracle = Oracle()
    try:
        stats = fuzz_session(engine, mode, 4, seed, oracle=oracle, probe_every=0.02)
    finally:
        oracle.close()
    assert stats["probes"] >= 1


def main(argv):
    """Long run by hand: ENGINE SECONDS [SEED], the seconds shared by the three protocols,
    a fresh engine (and directory) every minute."""
    import tempfile
    import conftest
    conftest.ENGINE = os.path.abspath(argv[1])
    seconds = float(argv[2])
    seed = int(argv[3]) if len(argv) > 3 else 1
    oracle = Oracle()
    totals = {}
    started = time.monotonic()
    session = 0
    try:
        for mode in ("uci", "xboard", "console"):
            left = seconds / 3
            while left > 0:
                chunk = min(60.0, left)
                left -= chunk
                session += 1
                with tempfile.TemporaryDirectory(prefix="quillon-fuzz-") as directory:
                    made = []

                    def start(rc=None, args=(), cwd=None):
                        if rc is not None:
                            with open(os.path.join(directory, "quillon.rc"), "w") as f:
                                f.write(rc)
                        made.append(conftest.Engine(directory, args))
                        return made[-1]
                    try:
                        stats = fuzz_session(start, mode, chunk, seed * 1000 + session, directory,
                                             oracle if mode != "console" else None, 0.02)
                    finally:
                        for e in made:
                            e.kill()
                t = totals.setdefault(mode, {"sessions": 0})
                t["sessions"] += 1
                for k, v in stats.items():
                    t[k] = t.get(k, 0) + v
                print(mode, "session", session, stats, flush=True)
    finally:
        oracle.close()
    print(f"{time.monotonic() - started:.0f} s, no fault:", totals)


if __name__ == "__main__":
    import sys
    sys.exit(main(sys.argv))
