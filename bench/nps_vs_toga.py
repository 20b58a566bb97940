#!/usr/bin/env python3
"""Nodes per second of Quillon against Toga II (Debian's toga2) on the bench positions.

    bench/nps_vs_toga.py ENGINE [MILLISECONDS_PER_POSITION]

Each engine searches every position of bench/bench.py for the same fixed time in one UCI
process with its default settings (one thread, default hash); the speed is the sum of the
nodes over the sum of the times each engine reports. Installs toga2 when it is missing.
"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import POSITIONS  # noqa: E402


def find_toga():
    for name in ("toga2", "/usr/games/toga2"):
        path = shutil.which(name)
        if path:
            return path
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "toga2"],
                   check=False)
    return shutil.which("toga2") or "/usr/games/toga2"


def measure(command, movetime, newgame):
    workdir = tempfile.mkdtemp(prefix="quillon_nps_")
    atexit.register(shutil.rmtree, workdir, True)
    p = subprocess.Popen(command, cwd=workdir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)

    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    def wait_for(prefix):
        lines = []
        while True:
            line = p.stdout.readline()
            if not line:
                raise SystemExit("%s ended unexpectedly" % command[0])
            lines.append(line)
            if line.startswith(prefix):
                return lines

    send("uci")
    wait_for("uciok")
    nodes = 0
    millis = 0
    for fen in POSITIONS:
        send(newgame)
        send("position fen " + fen)
        send("isready")
        wait_for("readyok")
        send("go movetime %d" % movetime)
        lines = wait_for("bestmove")
        best_nodes, best_time = 0, 0
        for line in lines:
            n = re.search(r" nodes (\d+)", line)
            t = re.search(r" time (\d+)", line)
            if n and t and int(n.group(1)) >= best_nodes:
                best_nodes, best_time = int(n.group(1)), int(t.group(1))
        nodes += best_nodes
        millis += best_time
    send("quit")
    p.wait(timeout=10)
    return nodes, millis


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    movetime = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    ours = measure([os.path.abspath(sys.argv[1])], movetime, "new")
    toga = measure([find_toga()], movetime, "ucinewgame")
    ours_nps = ours[0] * 1000 / max(ours[1], 1)
    toga_nps = toga[0] * 1000 / max(toga[1], 1)
    print("Quillon : %12d nodes in %7d ms  %10.0f nodes/s" % (ours[0], ours[1], ours_nps))
    print("Toga II : %12d nodes in %7d ms  %10.0f nodes/s" % (toga[0], toga[1], toga_nps))
    print("Ratio Quillon / Toga II: %.2f" % (ours_nps / toga_nps if toga_nps else 0))


if __name__ == "__main__":
    main()
