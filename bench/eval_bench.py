#!/usr/bin/env python3
"""Evaluation speed: the engine's "speed" figures on a few positions, and the pawn-hash hit
rate over a search-like walk (from the unit-test binary's disabled bench case).

usage: bench/eval_bench.py [ENGINE [UNIT_BINARY]]   (defaults: build/quillon, build/quillon_unit)
Prints figures only; nothing is checked.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENGINE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "quillon")
UNIT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "quillon_unit")

POSITIONS = [
    ("initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("middlegame 1", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"),
    ("middlegame 2", "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12"),
    ("middlegame 3", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"),
    ("pawn ending", "8/5pk1/6p1/3P4/2K5/6P1/5P2/8 w - - 0 40"),
    ("rook ending", "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 30"),
]


def speed(fen):
    with tempfile.TemporaryDirectory() as work:
        text = "setboard %s\nspeed\nquit\n" % fen
        out = subprocess.run([ENGINE], input=text, capture_output=True, text=True,
                             cwd=work, timeout=300).stdout
    for line in out.splitlines():
        if "Eval speed:" in line:
            return int(line.split(":")[-1].strip().rstrip("/s"))
    return None


def main():
    print("Eval speed from the engine's speed command (10,000,000 evaluations, warm pawn hash):")
    for name, fen in POSITIONS:
        rate = speed(fen)
        print("  %-13s %12s evals/s" % (name, "%d" % rate if rate is not None else "?"))
    if os.path.exists(UNIT):
        out = subprocess.run([UNIT, "--gtest_also_run_disabled_tests", "--gtest_filter=eval_bench.*"],
                             capture_output=True, text=True, timeout=600).stdout
        print("In-process figures:")
        for line in out.splitlines():
            if line.startswith("eval_bench:"):
                print("  " + line[len("eval_bench: "):])


if __name__ == "__main__":
    main()
