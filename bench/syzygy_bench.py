#!/usr/bin/python3
"""Syzygy figures.

    bench/syzygy_bench.py [ENGINE] [TABLES]

1. Win-draw-loss probe rates over random 3- and 4-piece positions: the Fathom library
   alone and the engine's probe of the position on the board (builds
   bench/syzygy_probe_bench.cpp against build/libquillon_core.a).
2. The search with and without the tables: the same fixed-depth UCI searches of 4- and
   5-piece endings with SyzygyPath set and empty (Gaviota tables off in both), with
   nodes, time, nodes per second and tbhits of each.
TABLES defaults to tests/data/syzygy (the test set); /work/shared/data/syzygy or any
complete 3-4 piece set gives the same positions more tables to reach.
"""
import os
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("QUILLON_BUILD", os.path.join(SOURCE, "build"))
ENGINE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(BUILD, "quillon"))
TABLES = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE, "tests", "data", "syzygy"))
DEPTH = int(os.environ.get("SYZYGY_BENCH_DEPTH", "14"))

POSITIONS = {
    4: ["2Q5/8/3r4/4k3/8/8/8/4K3 w - - 0 1",      # KQKR
        "8/8/4k3/8/2K5/3P4/4p3/8 b - - 0 1",      # KPKP
        "8/1k6/8/8/3p4/8/5R2/5K2 w - - 0 1",      # KRKP
        "8/8/8/3pP3/8/8/8/K6k w - d6 0 1"],       # KPKP, en passant
    5: ["8/8/3k4/8/2QP4/8/3r4/4K3 w - - 0 1",     # KQPKR
        "8/5k2/8/3R4/2P5/8/3r4/5K2 w - - 0 1",    # KRPKR
        "8/8/4k3/3p4/2P5/3K4/2P5/8 w - - 0 1"],   # KPPKP
}


def probe_rates():
    library = os.path.join(BUILD, "libquillon_core.a")
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "syzygy_probe_bench")
        subprocess.run(["g++", "-O2", "-std=c++20", "-no-pie", "-I", os.path.join(SOURCE, "engine"),
                        os.path.join(SOURCE, "bench", "syzygy_probe_bench.cpp"), library,
                        "-lgaviotatb", "-lfathom", "-lpthread", "-lrt", "-lm", "-o", exe], check=True)
        out = subprocess.run([exe, TABLES, "10"], cwd=tmp, capture_output=True, text=True, timeout=300)
        for line in out.stdout.splitlines():
            if "probes/s" in line or line.startswith("positions") or line.startswith("no "):
                print("  " + line)


def searches(path):
    """Per position: nodes, seconds, tbhits of a fixed-depth search."""
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.Popen([ENGINE], cwd=tmp, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, bufsize=1)

        def send(line):
            p.stdin.write(line + "\n")
            p.stdin.flush()

        def wait_for(prefix):
            last = ""
            for line in p.stdout:
                if line.startswith("info depth") and " nodes " in line:
                    last = line
                if line.startswith(prefix):
                    return last
            raise SystemExit("engine ended")

        send("uci")
        wait_for("uciok")
        send("setoption name GaviotaTbPath value <empty>")
        send("setoption name SyzygyPath value %s" % (path or "<empty>"))
        results = {}
        for pieces, fens in POSITIONS.items():
            for fen in fens:
                send("ucinewgame")
                send("position fen " + fen)
                send("isready")
                wait_for("readyok")
                start = time.monotonic()
                send("go depth %d" % DEPTH)
                last = wait_for("bestmove")
                seconds = time.monotonic() - start
                words = last.split()
                nodes = int(words[words.index("nodes") + 1])
                hits = int(words[words.index("tbhits") + 1]) if "tbhits" in words else 0
                results[fen] = (pieces, nodes, seconds, hits)
        send("quit")
        p.wait(timeout=10)
        return results


def main():
    print("Syzygy WDL probes (%s):" % TABLES)
    probe_rates()
    print("Search, depth %d, with and without the tables:" % DEPTH)
    off, on = searches(None), searches(TABLES)
    for pieces in sorted(POSITIONS):
        totals = {"off": [0, 0.0, 0], "on": [0, 0.0, 0]}
        for fen in POSITIONS[pieces]:
            for mode, r in (("off", off), ("on", on)):
                _, nodes, seconds, hits = r[fen]
                totals[mode][0] += nodes
                totals[mode][1] += seconds
                totals[mode][2] += hits
        for mode in ("off", "on"):
            nodes, seconds, hits = totals[mode]
            print("  %d pieces, tables %-3s: nodes %9d  time %6.2f s  nps %8.0f  tbhits %d"
                  % (pieces, mode, nodes, seconds, nodes / seconds if seconds else 0, hits))


if __name__ == "__main__":
    main()
