#!/usr/bin/python3
"""Parallel search speed: time to a fixed depth on 30 positions with 1 process
against 2, 4 and 8 processes in the same run.

usage: smp_bench.py ENGINE [--depth N] [--cpus 1,2,4,8] [--positions N] [--hash MB] [--each]
                    [--repeat N] [--against ENGINE2]
       smp_bench.py ENGINE --calibrate SECONDS

Every position has its own fixed depth (the table below), chosen so that one
process needs a few seconds for it: searches of some milliseconds measure the
start of a search, not the search.  --depth N searches every position to N
instead.  --calibrate prints, for every position, the first depth from 12 that takes
one process at least SECONDS (the table was made with 3, with the default 256 MB
table, on a 15-core machine doing about 2.1 million nodes per second).

Prints per process count the total time, nodes, nodes per second per process,
the split statistics, and the speedups against one process (median and
geometric mean over the positions, the ratio of the total times, and the
nodes searched against one process's).  With --against a second build is
searched alongside, position by position, and the time ratios of the two
builds at each process count are printed too, and the median ratio of their
nodes per second (a change to the parallel search is judged against the build
before it in the same run)."""

import argparse
import atexit
import math
import os
import re
import select
import shutil
import statistics
import subprocess
import tempfile
import time

POSITIONS = [
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", 12),
    ("4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19", 12),
    ("r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15", 12),
    ("r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13", 12),
    ("r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16", 12),
    ("4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17", 12),
    ("2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11", 12),
    ("r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16", 12),
    ("3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22", 12),
    ("r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18", 12),
    ("4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22", 14),
    ("3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26", 14),
    ("6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1", 16),
    ("8/8/1p1r1k2/p1pPN1p1/P3KnP1/1P6/8/3R4 b - - 0 1", 16),
    ("2K5/p7/7P/5pR1/8/5k2/r7/8 w - - 0 1", 15),
    ("8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w - - 0 1", 15),
    ("7k/3p2pp/4q3/8/4Q3/5Kp1/P6b/8 w - - 0 1", 16),
    ("8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w - - 0 1", 20),
    ("8/1p3pp1/7p/5P1P/2k3P1/8/2K2P2/8 w - - 0 1", 18),
    ("8/pp2r1k1/2p1p3/3pP2p/1P1P1P1P/P5KR/8/8 w - - 0 1", 17),
    ("8/3p4/p1bk3p/Pp6/1Kp1PpPp/2P2P1P/2P5/5B2 b - - 0 1", 18),
    ("5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1", 15),
    ("6k1/6p1/P6p/r1N5/5p2/7P/1b3PP1/4R1K1 w - - 0 1", 14),
    ("1r3k2/4q3/2Pp3b/3Bp3/2Q2p2/1p1P2P1/1P2KP2/3N4 w - - 0 1", 12),
    ("6k1/4pp1p/3p2p1/P1pPb3/R7/1r2P1PP/3B1P2/6K1 w - - 0 1", 14),
    ("8/3p3B/5p2/5P2/p7/PP5b/k7/6K1 w - - 0 1", 18),
    ("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 12),
    ("rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4", 13),
    ("r2q1rk1/pp2ppbp/2np1np1/8/2PNP3/2N1BP2/PP1Q2PP/R3KB1R w KQ - 3 10", 12),
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 13),
]


class Engine:
    def __init__(self, path, cpus, hash_mb):
        self.dir = tempfile.mkdtemp(prefix="quillon-smpbench-")
        atexit.register(shutil.rmtree, self.dir, True)
        with open(os.path.join(self.dir, "quillon.rc"), "w") as f:
            f.write(f"{hash_mb}\n0\nTB\n0\nquillon.log\n0\n{cpus}\nnone.per\n")
        self.proc = subprocess.Popen([os.path.abspath(path)], cwd=self.dir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buffer = b""
        for line in ("xboard", "protover 2", "easy", "post"):
            self.send(line)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def read_until(self, pattern, timeout=600):
        regex = re.compile(pattern)
        lines = []
        deadline = time.time() + timeout
        while True:
            while b"\n" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\n", 1)
                line = raw.decode(errors="replace").rstrip("\r")
                lines.append(line)
                if regex.search(line):
                    return lines
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0.0, deadline - time.time()))
            if not ready:
                raise RuntimeError("engine timed out")
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("engine ended")
            self.buffer += chunk

    def search(self, fen, depth):
        """Seconds to finish depth, nodes, and the split statistics of the search."""
        self.send("new")
        self.send("force")
        self.send(f"setboard {fen}")
        self.send(f"sd {depth}")
        self.send("st 36000")
        self.send("ping 1")
        self.read_until(r"^pong 1")
        start = time.time()
        self.send("go")
        lines = self.read_until(r"^move ")
        seconds = time.time() - start
        lines += self.read_until(r"SMP splits", timeout=10) if not any(
            "SMP splits" in l for l in lines) else []
        # The last thinking line was printed when the last new best move was
        # found, often well before the iteration ended; the whole search's
        # count comes from its statistics (nodes per second times the time
        # used, in hundredths), the last thinking line's only without them.
        nodes = 0
        nps = used = None
        stats = (0, 0, 0)
        for line in lines:
            f = line.split()
            if len(f) >= 4 and f[0].isdigit() and re.fullmatch(r"-?\d+", f[1]):
                nodes = int(f[3])
            m = re.search(r"NPS: (\d+)", line)
            nps = int(m.group(1)) if m else nps
            m = re.search(r"Used time : (\d+)", line)
            used = int(m.group(1)) if m else used
            m = re.search(r"SMP splits: (\d+)\s+semi-bad: (\d+)\s+bad: (\d+)", line)
            stats = tuple(int(x) for x in m.groups()) if m else stats
        if nps is not None and used:
            nodes = nps * used // 100
        return seconds, nodes, stats

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


def average(runs):
    """The mean time and node count of several searches of one position."""
    k = len(runs)
    return (sum(r[0] for r in runs) / k, sum(r[1] for r in runs) // k,
            tuple(sum(r[2][i] for r in runs) // k for i in range(3)))


def calibrate(args, positions):
    """The first depth from 12 on that takes one process args.calibrate seconds."""
    engine = Engine(args.engine, 1, args.hash)
    try:
        for k, (fen, _) in enumerate(positions):
            depth = 12
            while True:
                seconds, nodes, _ = engine.search(fen, depth)
                if seconds >= args.calibrate or depth >= 40:
                    break
                depth += 1
            print(f"{k:2d}  depth {depth:2d}  {seconds:7.3f} s {nodes:10d}  {fen}", flush=True)
    finally:
        engine.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("engine")
    ap.add_argument("--depth", type=int, default=0, help="one depth for every position")
    ap.add_argument("--calibrate", type=float, default=0.0, metavar="SECONDS")
    ap.add_argument("--cpus", default="1,2,4,8")
    ap.add_argument("--positions", type=int, default=len(POSITIONS))
    # 256 MB: eight processes search 20 to 50 million nodes of a position at
    # these depths; a 64 MB table is overwritten during such a search, and the
    # nodes that costs the larger process counts are not the sharing's.
    ap.add_argument("--hash", type=int, default=256)
    ap.add_argument("--each", action="store_true", help="print every position's times")
    ap.add_argument("--against", metavar="ENGINE2",
                    help="a second build searched alongside (same positions, counts and "
                    "repeats, interleaved); its time and speed ratios against ENGINE are "
                    "printed")
    ap.add_argument("--repeat", type=int, default=1,
                    help="search every position N times per process count; times and nodes "
                    "are averaged (the parallel search is not deterministic)")
    args = ap.parse_args()
    counts = [int(c) for c in args.cpus.split(",")]
    positions = POSITIONS[: args.positions]
    if args.calibrate:
        calibrate(args, positions)
        return
    depths = [args.depth or depth for _, depth in positions]
    print(f"{len(positions)} positions, depth "
          f"{args.depth or f'{min(depths)} to {max(depths)} (by position)'}, "
          f"{os.cpu_count()} processors online, load average {os.getloadavg()[0]:.2f}")

    # One engine per build and process count, all started at once; every
    # position is searched by each of them in turn, so that a machine whose
    # speed drifts during the run (other work, clock changes) slows all alike.
    # Idle engines sleep between their searches.
    builds = [args.engine] + ([args.against] if args.against else [])
    # Keyed by the build's place, so that a build can be run against itself
    # (the noise of the comparison).
    keys = [(b, cpus) for cpus in counts for b in range(len(builds))]
    engines = {key: Engine(builds[key[0]], key[1], args.hash) for key in keys}
    results = {key: [] for key in keys}
    try:
        for (fen, _), depth in zip(positions, depths):
            for key in keys:
                runs = [engines[key].search(fen, depth) for _ in range(max(args.repeat, 1))]
                results[key].append(average(runs))
            if args.each:
                k = len(results[keys[0]]) - 1
                print(f"{k:2d}  " + "  ".join(
                    f"{key[1]}{'b' if key[0] else ''}: "
                    f"{results[key][k][0]:7.3f} s {results[key][k][1]:10d}"
                    for key in keys), flush=True)
    finally:
        for engine in engines.values():
            engine.close()

    for b, build in enumerate(builds):
        if args.against:
            print(build)
        report(b, counts, results)
    if args.against:
        # The second build against the first at each process count: above 1
        # the second is faster.
        for cpus in counts:
            mine, theirs = results[(0, cpus)], results[(1, cpus)]
            median, geo, total = ratios(mine, theirs)
            nodes = sum(r[1] for r in theirs) / max(sum(r[1] for r in mine), 1)
            # Time follows the nodes each search happened to need; the speed of
            # each position's search shows the cost per node (and idle time)
            # apart from that luck.
            speed = statistics.median((t[1] / max(t[0], 1e-6)) / max(m[1] / max(m[0], 1e-6), 1e-9)
                                      for m, t in zip(mine, theirs))
            print(f"{args.against} against {args.engine}, {cpus} processes: time ratio "
                  f"median {median:.3f}  geometric mean {geo:.3f}  total {total:.3f}  "
                  f"nodes {nodes:.3f} x  nodes per second {speed:.3f} x (median)")
    print(f"load average at the end {os.getloadavg()[0]:.2f}")


def ratios(base, rows):
    """Median, geometric mean and total-time ratio of base's times over rows'."""
    each = [b[0] / max(r[0], 1e-6) for b, r in zip(base, rows)]
    geo = math.exp(sum(math.log(x) for x in each) / len(each))
    total = sum(b[0] for b in base) / max(sum(r[0] for r in rows), 1e-6)
    return statistics.median(each), geo, total


def report(place, counts, results):
    """The figures of the build at place (0 the first, 1 the --against one)."""
    for cpus in counts:
        rows = results[(place, cpus)]
        seconds = sum(r[0] for r in rows)
        nodes = sum(r[1] for r in rows)
        splits = [sum(r[2][i] for r in rows) for i in range(3)]
        print(f"cpus {cpus}: {seconds:8.2f} s  {nodes:12d} nodes  "
              f"{nodes / max(seconds, 1e-9) / cpus:10.0f} nps per process  "
              f"splits {splits[0]}  semi-bad {splits[1]}  bad {splits[2]}", flush=True)

    if 1 in counts:
        base = results[(place, 1)]
        base_nodes = max(sum(b[1] for b in base), 1)
        for cpus in counts:
            if cpus == 1:
                continue
            rows = results[(place, cpus)]
            median, geo, total = ratios(base, rows)
            print(f"speedup {cpus} processes: median {median:.2f}  "
                  f"geometric mean {geo:.2f}  total time {total:.2f}  "
                  f"nodes {sum(r[1] for r in rows) / base_nodes:.2f} x one process")


if __name__ == "__main__":
    main()
