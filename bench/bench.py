#!/usr/bin/env python3
"""Fixed-depth searches over a fixed list of positions: prints each position's node count,
the total as "Nodes searched: N" (the bench signature) and the speed in nodes per second.

    bench/bench.py ENGINE [DEPTH]

One engine process in a fresh temporary directory (no configuration file), UCI mode,
"new" before every position, no input while a search runs. These are the positions, the
depth and the table size of the engine's own "quillon bench" (engine/driver/bench.cpp): the
two totals are equal, and a test checks both against bench/signature.txt.
"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

DEPTH = 8

POSITIONS = [
    # Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3",
    # Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 7 12",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 8",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "rnb2rk1/pp2qppp/2pb1n2/3p4/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 1 8",
    "r1bqr1k1/pp3pbp/2pp1np1/4n3/3NP3/2N1BP2/PPPQB1PP/2KR3R w - - 2 11",
    "3r1rk1/p1q2ppp/1pn1p3/2p5/2PP4/P1Q1PN2/5PPP/R4RK1 w - - 0 17",
    # Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/1R3PK1/r7 w - - 0 40",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
    "8/8/1p1k4/p1p5/P1P5/1P1K4/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/3k4/8/8/8/2B5/1K3N2/8 w - - 0 1",
    "2r3k1/5pp1/7p/8/8/6P1/5P1P/3R2K1 w - - 0 30",
    "8/6k1/8/5P2/5K2/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/2KQ4/8 w - - 0 1",
]


def run(engine, depth):
    workdir = tempfile.mkdtemp(prefix="quillon_bench_")
    atexit.register(shutil.rmtree, workdir, True)
    p = subprocess.Popen([os.path.abspath(engine)], cwd=workdir, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)

    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    def wait_for(prefix):
        lines = []
        while True:
            line = p.stdout.readline()
            if not line:
                raise SystemExit("engine ended unexpectedly (status %s) after:\n%s"
                                 % (p.wait(), "\n".join(lines[-20:])))
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines

    send("uci")
    wait_for("uciok")
    # The signature does not depend on the tablebases a machine has installed.
    send("setoption name GaviotaTbPath value <empty>")
    total_nodes = 0
    total_ms = 0
    for i, fen in enumerate(POSITIONS, 1):
        send("new")
        send("position fen " + fen)
        send("isready")
        wait_for("readyok")
        start = time.monotonic()
        send("go depth %d" % depth)
        lines = wait_for("bestmove")
        elapsed = time.monotonic() - start
        infos = [l for l in lines if l.startswith("info depth") and " nodes " in l]
        nodes = int(re.search(r" nodes (\d+)", infos[-1]).group(1)) if infos else 0
        total_nodes += nodes
        total_ms += elapsed * 1000
        print("Position %2d: %10d nodes  %s" % (i, nodes, lines[-1]))
    send("quit")
    p.wait(timeout=10)
    return total_nodes, total_ms


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else DEPTH
    nodes, ms = run(sys.argv[1], depth)
    print("=" * 40)
    print("Total time (ms) : %d" % ms)
    print("Nodes searched  : %d" % nodes)
    print("Nodes/second    : %d" % (nodes * 1000 / ms if ms else 0))
    print("Nodes searched: %d" % nodes)


if __name__ == "__main__":
    main()
