#!/usr/bin/python3
"""Time to depth and effective branching factor of Quillon against Toga II.

    bench/depth_bench.py [ENGINE] [--toga /usr/games/toga2] [--depths 8-14] [--hash 64]
                         [--epd FILE] [--count N] [--limit 300] [--jobs 1] [--json FILE]

Both engines search the same positions with `go depth N` for every N of --depths, one thread
each, the same hash size, the table cleared (`ucinewgame`) before every search, one search
at a time (--jobs N searches N positions at once, each on its own pair of engines; only on
a machine with N idle cores). Time to depth is the wall time from `go` to `bestmove`; nodes are the last count
the engine reports. The positions are bench/bench.py's openings and middlegames (endgames
reach these depths in no time), or --count positions of an EPD file.

Per depth the table shows the geometric mean over the positions of each engine's time and
nodes, the geometric mean of the per-position time ratio Quillon / Toga, and each engine's
branching factor from the depth before (the ratio of the mean times, and of the mean
nodes). The last lines give the effective branching factor over the whole range,
(T(last) / T(first)) ^ (1 / (last - first)), by time and by nodes. A search still running
after --limit seconds is stopped; its depth is then left out for both engines.
"""
import argparse
import json
import math
import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench import POSITIONS  # noqa: E402


class Uci:
    """One UCI engine in its own temporary directory."""

    def __init__(self, cmd, options):
        self.dir = tempfile.TemporaryDirectory(prefix="quillon-depth-")
        self.p = subprocess.Popen(cmd, cwd=self.dir.name, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                  bufsize=1)
        self.name = cmd[0]
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.send("uci")
        lines = self.wait("uciok", 30)
        self.name = next((l.split(None, 2)[2].strip() for l in lines
                          if l.startswith("id name")), cmd[0])
        self.known = {re.sub(r"\s+type\s.*", "", l[len("option name "):]).strip().lower()
                      for l in lines if l.startswith("option name ")}
        for k, v in options.items():
            if k.lower() in self.known:
                self.send(f"setoption name {k} value {v}")
        self.ready()

    def send(self, s):
        self.p.stdin.write(s + "\n")

    def _read(self):
        for line in self.p.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def wait(self, prefix, limit):
        """Lines up to the one starting with prefix; None when limit seconds pass first."""
        out, end = [], time.monotonic() + limit
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                if prefix == "bestmove":
                    return None
                sys.exit(f"{self.name}: no {prefix} in {limit} s")
            if line is None:
                sys.exit(f"{self.name} ended")
            out.append(line)
            if line.startswith(prefix):
                return out

    def ready(self):
        self.send("isready")
        self.wait("readyok", 60)

    def search(self, fen, depth, limit):
        """(seconds, nodes, finished) of `go depth` from a cleared table."""
        self.send("ucinewgame")
        self.send(f"position fen {fen}")
        self.ready()
        t0 = time.monotonic()
        self.send(f"go depth {depth}")
        lines = self.wait("bestmove", limit)
        secs = time.monotonic() - t0
        done = lines is not None
        if not done:
            self.send("stop")
            lines = self.wait("bestmove", 30) or []
        nodes = 0
        for l in lines:
            m = re.search(r"\bnodes (\d+)", l)
            if m:
                nodes = int(m.group(1))
        return secs, nodes, done

    def close(self):
        self.send("quit")
        try:
            self.p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.p.kill()
        self.dir.cleanup()


def geomean(xs):
    xs = [max(x, 1e-6) for x in xs]
    return math.exp(sum(math.log(x) for x in xs) / len(xs)) if xs else float("nan")


def read_epd(path, count):
    out = []
    for line in open(path):
        f = line.split()
        if len(f) >= 4 and f[0].count("/") == 7:
            out.append(" ".join(f[:4]) + " 0 1")
        if len(out) == count:
            break
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("engine", nargs="?", default=os.path.join(HERE, "..", "build", "quillon"))
    ap.add_argument("--toga", default="/usr/games/toga2")
    ap.add_argument("--depths", default="8-14", help="FIRST-LAST")
    ap.add_argument("--hash", type=int, default=64, help="MB, both engines")
    ap.add_argument("--epd", help="positions from this EPD file instead")
    ap.add_argument("--count", type=int, default=20, help="positions taken from --epd")
    ap.add_argument("--limit", type=float, default=300, help="seconds per search at most")
    ap.add_argument("--jobs", type=int, default=1,
                    help="positions searched at once, each on its own pair of engines (only "
                    "with as many idle cores)")
    ap.add_argument("--json", help="write the measurements to this file")
    args = ap.parse_args()
    if args.jobs < 1:
        sys.exit("--jobs must be at least 1")
    first, last = (int(x) for x in args.depths.split("-"))
    if not 1 <= first < last:
        sys.exit("--depths must be FIRST-LAST with FIRST < LAST")
    for exe in (args.engine, args.toga):
        if not os.access(exe, os.X_OK):
            sys.exit(f"{exe} is not an executable" + (" (Debian package toga2)"
                                                     if exe == args.toga else ""))
    fens = read_epd(args.epd, args.count) if args.epd else POSITIONS[:20]
    depths = list(range(first, last + 1))
    res = {"quillon": {}, "toga": {}}  # res[engine][(position, depth)] = (secs, nodes, done)
    names = {}

    def start():
        return {"quillon": Uci([os.path.abspath(args.engine)], {"Hash": args.hash}),
                "toga": Uci([args.toga], {"Hash": args.hash, "OwnBook": "false"})}

    def position(engines, i):
        row = []
        for d in depths:
            for k, e in engines.items():
                res[k][(i, d)] = e.search(fens[i], d, args.limit)
            q, t = res["quillon"][(i, d)], res["toga"][(i, d)]
            row.append(f"d{d} {q[0]:.2f}/{t[0]:.2f}" + ("" if q[2] and t[2] else "*"))
        print(f"{i + 1:>3} {' '.join(row)}", flush=True)

    def worker(todo):
        engines = start()
        names.update({k: e.name for k, e in engines.items()})
        try:
            while True:
                try:
                    i = todo.get_nowait()
                except queue.Empty:
                    return
                position(engines, i)
        finally:
            for e in engines.values():
                e.close()

    todo = queue.Queue()
    for i in range(len(fens)):
        todo.put(i)
    print(f"{os.path.abspath(args.engine)} against {args.toga}: {len(fens)} positions, depths "
          f"{first}-{last}, hash {args.hash} MB, one thread each, {args.jobs} position(s) at "
          "once", flush=True)
    threads = [threading.Thread(target=worker, args=(todo,)) for _ in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if len(res["quillon"]) != len(fens) * len(depths):
        sys.exit("a search failed")
    print(f"{names['quillon']} against {names['toga']}")

    print("\ntime to depth (geometric means over the positions; ratio = Quillon / Toga)")
    fmt = "{:>5} {:>10} {:>10} {:>7} {:>12} {:>12} {:>8} {:>8} {:>8} {:>8} {:>4}"
    print(fmt.format("depth", "Q s", "Toga s", "ratio", "Q nodes", "Toga nodes", "Q bf t",
                     "T bf t", "Q bf n", "T bf n", "n"))
    table, prev = [], None
    for d in depths:
        ok = [i for i in range(len(fens)) if res["quillon"][(i, d)][2] and res["toga"][(i, d)][2]]
        if not ok:
            continue
        qt = geomean([res["quillon"][(i, d)][0] for i in ok])
        tt = geomean([res["toga"][(i, d)][0] for i in ok])
        qn = geomean([res["quillon"][(i, d)][1] for i in ok])
        tn = geomean([res["toga"][(i, d)][1] for i in ok])
        ratio = geomean([res["quillon"][(i, d)][0] / max(res["toga"][(i, d)][0], 1e-6)
                         for i in ok])
        r = {"depth": d, "positions": len(ok), "quillon_s": qt, "toga_s": tt, "ratio": ratio,
             "quillon_nodes": qn, "toga_nodes": tn}
        bf = ["-"] * 4
        if prev and prev["depth"] == d - 1:
            r["bf"] = [qt / prev["quillon_s"], tt / prev["toga_s"], qn / prev["quillon_nodes"],
                       tn / prev["toga_nodes"]]
            bf = [f"{x:.2f}" for x in r["bf"]]
        print(fmt.format(d, f"{qt:.3f}", f"{tt:.3f}", f"{ratio:.2f}", f"{qn:.0f}", f"{tn:.0f}",
                         *bf, len(ok)))
        table.append(r)
        prev = r
    if len(table) >= 2:
        a, b = table[0], table[-1]
        k = b["depth"] - a["depth"]
        ebf = {key: (b[key] / a[key]) ** (1.0 / k)
               for key in ("quillon_s", "toga_s", "quillon_nodes", "toga_nodes")}
        print(f"\neffective branching factor, depth {a['depth']} to {b['depth']}: "
              f"Quillon {ebf['quillon_s']:.2f} (time) {ebf['quillon_nodes']:.2f} (nodes); "
              f"Toga II {ebf['toga_s']:.2f} (time) {ebf['toga_nodes']:.2f} (nodes)")
        print(f"time to depth {b['depth']}: Quillon / Toga II = {b['ratio']:.2f} "
              f"(geometric mean over {b['positions']} positions)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"engine": os.path.abspath(args.engine), "hash": args.hash,
                       "positions": fens, "table": table,
                       "raw": {k: {f"{i}:{d}": v for (i, d), v in r.items()}
                               for k, r in res.items()}}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
