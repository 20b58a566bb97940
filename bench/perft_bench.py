#!/usr/bin/env python3
"""perft_bench.py - times "perft 6" from the start position in Quillon and "go perft 6" in
Stockfish on this machine, and prints both times and their ratio.

usage: bench/perft_bench.py [ENGINE] [DEPTH] [RUNS]
ENGINE defaults to build/quillon, DEPTH to 6, RUNS (best of) to 3.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

EXPECTED = {1: 20, 2: 400, 3: 8902, 4: 197281, 5: 4865609, 6: 119060324, 7: 3195901860}


def read_until(proc, prefix, timeout):
    end = time.time() + timeout
    while time.time() < end:
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("engine closed its output")
        at = line.find(prefix)  # the console prompt may stand before it
        if at >= 0:
            return line[at:].strip()
    raise RuntimeError("timed out waiting for " + prefix)


def quillon_time(engine, depth, workdir):
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, cwd=workdir)
    try:
        proc.stdin.write("new\n")
        proc.stdin.flush()
        start = time.time()
        proc.stdin.write("perft %d\n" % depth)
        proc.stdin.flush()
        nodes_line = read_until(proc, "Raw nodes for depth", 600)
        wall = time.time() - start
        time_line = read_until(proc, "Time :", 10)
        nodes = int(nodes_line.split(":")[1])
        own = float(time_line.split(":")[1])
        return nodes, wall, own
    finally:
        try:
            proc.stdin.write("quit\n")
            proc.stdin.flush()
        except BrokenPipeError:
            pass
        proc.wait(timeout=10)


def stockfish_time(stockfish, depth):
    proc = subprocess.Popen([stockfish], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        proc.stdin.write("uci\nisready\n")
        proc.stdin.flush()
        read_until(proc, "readyok", 30)
        start = time.time()
        proc.stdin.write("position startpos\ngo perft %d\n" % depth)
        proc.stdin.flush()
        line = read_until(proc, "Nodes searched", 600)
        return int(line.split(":")[1]), time.time() - start
    finally:
        proc.stdin.write("quit\n")
        proc.stdin.flush()
        proc.wait(timeout=10)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    engine = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(root, "build", "quillon")
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    stockfish = shutil.which("stockfish") or "/usr/games/stockfish"
    if not os.path.exists(stockfish):
        sys.exit("stockfish not found (Debian package stockfish)")

    best_q = best_s = None
    with tempfile.TemporaryDirectory() as workdir:
        for _ in range(runs):
            nodes, wall, own = quillon_time(engine, depth, workdir)
            if depth in EXPECTED and nodes != EXPECTED[depth]:
                sys.exit("Quillon counted %d nodes, expected %d" % (nodes, EXPECTED[depth]))
            best_q = wall if best_q is None else min(best_q, wall)
            sf_nodes, sf_wall = stockfish_time(stockfish, depth)
            if sf_nodes != nodes:
                sys.exit("Stockfish counted %d nodes, Quillon %d" % (sf_nodes, nodes))
            best_s = sf_wall if best_s is None else min(best_s, sf_wall)

    print("perft %d from the start position: %d nodes (best of %d runs)" % (depth, nodes, runs))
    print("Quillon:   %.3f s  (%.1f M nodes/s, every leaf made and tested)" %
          (best_q, nodes / best_q / 1e6))
    print("Stockfish: %.3f s  (bulk counting)" % best_s)
    print("Ratio Quillon/Stockfish: %.2f" % (best_q / best_s))


if __name__ == "__main__":
    main()
