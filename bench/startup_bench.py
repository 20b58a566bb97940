#!/usr/bin/env python3
"""Start-up time: the whole process, start + "uci" + "quit", against a peer, side by side.

    python3 bench/startup_bench.py build/quillon [--peer /usr/games/toga2] [--runs 50]

The two programs run in turn (A B A B ...) in one empty working directory each, so a drift of
the machine's speed hits both alike; prints each one's median and quartiles in milliseconds
and the median of the pairwise ratios.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import threading
import time


def one_run(program, cwd):
    # A blocking wait: with a timeout, Python polls for the child's end at growing
    # intervals (0.5 ms, 1.5 ms, 3.5 ms, 7.5 ms, ...) and the times come out in those steps.
    # The watchdog stands in for the timeout.
    start = time.perf_counter()
    child = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, cwd=cwd)
    watchdog = threading.Timer(30, child.kill)
    watchdog.start()
    child.communicate(b"uci\nquit\n")
    elapsed = (time.perf_counter() - start) * 1000.0
    watchdog.cancel()
    return elapsed


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], statistics.median(values), q[2]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("engine")
    ap.add_argument("--peer", default="/usr/games/toga2")
    ap.add_argument("--runs", type=int, default=50)
    args = ap.parse_args()
    engine = os.path.abspath(args.engine)
    times = {engine: [], args.peer: []}
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        for program, cwd in ((engine, a), (args.peer, b)):
            one_run(program, cwd)  # warm-up: files cached, the engine's own files made
        for _ in range(args.runs):
            for program, cwd in ((engine, a), (args.peer, b)):
                times[program].append(one_run(program, cwd))
    for program, values in times.items():
        lo, med, hi = quartiles(values)
        print(f"{program:40} median {med:7.2f} ms   quartiles {lo:6.2f} .. {hi:6.2f} ms")
    ratios = [x / y for x, y in zip(times[engine], times[args.peer])]
    print(f"ratio engine/peer: median {statistics.median(ratios):.2f} over {args.runs} pairs")


if __name__ == "__main__":
    main()
