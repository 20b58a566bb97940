#!/usr/bin/python3
"""Tablebase figures.

    bench/tb_bench.py [ENGINE]

1. Probe rates with a warm cache over random 3-piece positions: the Gaviota library
   alone, the engine's adapter, and the engine's probe of the position on the board
   (builds bench/tb_probe_bench.cpp against build/libquillon_core.a).
2. The cost of having tables where none applies: the same fixed-depth UCI searches of
   middlegame positions with the 3-piece tables on and off (best of several runs each).
"""
import os
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("QUILLON_BUILD", os.path.join(SOURCE, "build"))
ENGINE = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QUILLON", os.path.join(BUILD, "quillon"))
TABLES = "/usr/share/gaviotatb/gtb4"

POSITIONS = [
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP3PP/R2Q1R1K w - - 0 14",
    "2r2rk1/1bqnbppp/pp1ppn2/8/2PNP3/1PN1BB2/P3QPPP/2RR2K1 w - - 0 15",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
]
DEPTH = int(os.environ.get("TB_BENCH_DEPTH", "9"))
RUNS = int(os.environ.get("TB_BENCH_RUNS", "3"))


def probe_rates():
    library = os.path.join(BUILD, "libquillon_core.a")
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "tb_probe_bench")
        # The engine library is built position-dependent, so the probe program is too.
        subprocess.run(["g++", "-O2", "-std=c++20", "-no-pie", "-I", os.path.join(SOURCE, "engine"),
                        os.path.join(SOURCE, "bench", "tb_probe_bench.cpp"), library,
                        "-lgaviotatb", "-lpthread", "-lrt", "-lm", "-o", exe], check=True)
        out = subprocess.run([exe, TABLES, "10"], cwd=tmp, capture_output=True, text=True, timeout=300)
        for line in out.stdout.splitlines():
            if "probes/s" in line or line.startswith("positions"):
                print(line)


def search_seconds(rc):
    """Wall time of the fixed-depth searches of all positions, the engine's processor time
    for the whole session (steadier on a busy machine), and the node counts."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "quillon.rc"), "w") as f:
            f.write(rc)
        p = subprocess.Popen([ENGINE], cwd=tmp, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, bufsize=1)
        p.stdin.write("uci\nisready\n")
        p.stdin.flush()
        for line in p.stdout:
            if line.startswith("readyok"):
                break
        total = 0.0
        nodes = []
        for fen in POSITIONS:
            p.stdin.write("ucinewgame\nposition fen %s\nisready\n" % fen)
            p.stdin.flush()
            for line in p.stdout:
                if line.startswith("readyok"):
                    break
            start = time.monotonic()
            p.stdin.write("go depth %d\n" % DEPTH)
            p.stdin.flush()
            last_nodes = 0
            for line in p.stdout:
                words = line.split()
                if "nodes" in words:
                    last_nodes = int(words[words.index("nodes") + 1])
                if line.startswith("bestmove"):
                    break
            total += time.monotonic() - start
            nodes.append(last_nodes)
        p.stdin.write("quit\n")
        p.stdin.flush()
        _, _, usage = os.wait4(p.pid, 0)
        p.returncode = 0
        return total, usage.ru_utime + usage.ru_stime, nodes


def main():
    print("Tablebase probes, warm cache (3-piece Gaviota tables, %s)" % TABLES)
    probe_rates()
    # quillon.rc: hash MB, tablebase cache MB, tablebase path, log, log file, learning,
    # processes, personality.
    on = "16\n4\n%s\n0\nquillon.log\n0\n1\n" % TABLES
    off = "16\n0\n%s\n0\nquillon.log\n0\n1\n" % TABLES
    wall = {"on": [], "off": []}
    cpu = {"on": [], "off": []}
    nodes = {}
    for _ in range(RUNS):
        for mode, text in (("off", off), ("on", on)):
            t, c, n = search_seconds(text)
            wall[mode].append(t)
            cpu[mode].append(c)
            nodes[mode] = n
    print("Search, depth %d, %d middlegame positions (no table applies), best of %d:"
          % (DEPTH, len(POSITIONS), RUNS))
    for mode in ("off", "on"):
        print("  tables %-3s: wall %.3f s, processor %.3f s, nodes %s"
              % (mode, min(wall[mode]), min(cpu[mode]), nodes[mode]))
    print("  slowdown with tables: wall %+.2f%%, processor %+.2f%% (load average %.1f)"
          % (100.0 * (min(wall["on"]) / min(wall["off"]) - 1.0),
             100.0 * (min(cpu["on"]) / min(cpu["off"]) - 1.0), os.getloadavg()[0]))


if __name__ == "__main__":
    main()
