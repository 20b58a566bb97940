#!/usr/bin/env python3
"""Latency figures of the engine's input handling during a search.

    bench/latency.py ENGINE [rounds]

Prints median and worst times, in milliseconds, from
  - UCI "stop" during "go infinite" to "bestmove",
  - UCI "isready" during "go infinite" to "readyok",
  - xboard "?" during the engine's own search to "move",
  - "go movetime 1000": the time used beyond the second (negative: under),
  - start-up (no quillon.rc) to the first prompt.
Runs in a fresh temporary directory; no figure is checked."""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time


class Pipe:
    def __init__(self, engine, cwd):
        self.p = subprocess.Popen([engine], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        self.buf = b""

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()

    def wait_for(self, text, timeout=30.0):
        deadline = time.monotonic() + timeout
        key = text.encode()
        while key not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(text)
            r, _, _ = select.select([self.p.stdout], [], [], left)
            if r:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError(text)
                self.buf += chunk
        i = self.buf.index(key) + len(key)
        self.buf = self.buf[i:]
        return time.monotonic()

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=10)
        except Exception:
            self.p.kill()


def report(name, values):
    values = [v * 1000 for v in values]
    print(f"{name:40s} median {statistics.median(values):7.2f} ms   worst {max(values):7.2f} ms   "
          f"({len(values)} rounds)")


def main():
    engine = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/quillon")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with tempfile.TemporaryDirectory() as cwd:
        starts = []
        for _ in range(rounds):
            t0 = time.monotonic()
            e = Pipe(engine, cwd)
            starts.append(e.wait_for("Quillon: ") - t0)
            e.close()
        report("start-up to prompt", starts)

        e = Pipe(engine, cwd)
        e.send("uci")
        e.wait_for("uciok")
        stop, ready = [], []
        for i in range(rounds):
            e.send("position startpos moves e2e4 e7e5" if i % 2 else "position startpos")
            e.send("go infinite")
            time.sleep(0.3)
            t0 = time.monotonic()
            e.send("isready")
            ready.append(e.wait_for("readyok") - t0)
            time.sleep(0.2)
            t0 = time.monotonic()
            e.send("stop")
            stop.append(e.wait_for("bestmove") - t0)
        e.close()
        report("UCI isready during go infinite", ready)
        report("UCI stop to bestmove", stop)

        # Time use at a fixed time per move: "go movetime 1000" to "bestmove".
        e = Pipe(engine, cwd)
        e.send("uci")
        e.wait_for("uciok")
        used = []
        for i in range(max(3, rounds // 4)):
            e.send("position startpos moves e2e4" if i % 2 else "position startpos")
            t0 = time.monotonic()
            e.send("go movetime 1000")
            used.append(e.wait_for("bestmove") - t0 - 1.0)
        e.close()
        report("go movetime 1000: time beyond 1 s", used)

        e = Pipe(engine, cwd)
        e.send("xboard")
        e.send("protover 2")
        e.wait_for("done=1")
        now = []
        for i in range(rounds):
            e.send("new")
            e.send("level 0 60 0")
            e.send("time 600000")
            e.send("e2e4")
            time.sleep(0.4)
            t0 = time.monotonic()
            e.send("?")
            now.append(e.wait_for("\nmove ") - t0)
            e.send("force")
        e.close()
        report("xboard ? to move", now)


if __name__ == "__main__":
    main()
