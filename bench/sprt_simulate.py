#!/usr/bin/python3
"""How often bench/sprt.py's test errs: simulated tests at a known true Elo difference.

    bench/sprt_simulate.py --elo 0 [--elo0 0] [--elo1 5] [--tests 200] [--seed 1]
                           [--penta 21,67,117,64,31] [--cap 10000]

Pairs of games are drawn from a pentanomial distribution (--penta: counts of pairs scoring
0, 1/2, 1, 3/2, 2 points, by default those of a self-play run at 3 s + 0.03 s), tilted to
the expected score of --elo, and tested as sprt.py does (every 4 pairs) until a bound or
--cap pairs. Prints how many tests accepted H1, H0 or neither, and the mean pairs a test.
With alpha = beta = 0.05, H1 should be accepted in about 5% of the tests or fewer at
--elo elo0, and H0 in about 5% or fewer at --elo elo1.
"""
import argparse
import math
import random
import sys

import elostats


def tilted(counts, elo):
    """The pentanomial p_i e^(t a_i), normalised, whose expected score is that of elo."""
    p = [c / sum(counts) for c in counts]
    target = elostats.score_of_elo(elo)
    lo, hi = -50.0, 50.0
    for _ in range(100):
        t = (lo + hi) / 2
        q = [pi * math.exp(t * a) for pi, a in zip(p, elostats.PENTA_SCORES)]
        mean = sum(qi * a for qi, a in zip(q, elostats.PENTA_SCORES)) / sum(q)
        lo, hi = (t, hi) if mean < target else (lo, t)
    return [qi / sum(q) for qi in q]


def one_test(p, args, rnd):
    lower, upper = elostats.bounds(args.alpha, args.beta)
    counts = [0] * 5
    for n in range(1, args.cap + 1):
        counts[rnd.choices(range(5), weights=p)[0]] += 1
        if n % 4 == 0:
            llr = elostats.llr(counts, args.elo0, args.elo1)
            if llr >= upper:
                return "H1", n
            if llr <= lower:
                return "H0", n
    return None, args.cap


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--elo", type=float, required=True, help="the true difference")
    ap.add_argument("--elo0", type=float, default=0.0)
    ap.add_argument("--elo1", type=float, default=5.0)
    ap.add_argument("--alpha", type=float, default=0.05)
    ap.add_argument("--beta", type=float, default=0.05)
    ap.add_argument("--tests", type=int, default=200)
    ap.add_argument("--cap", type=int, default=10000, help="pairs a test at most")
    ap.add_argument("--penta", default="21,67,117,64,31")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    counts = [int(x) for x in args.penta.split(",")]
    if len(counts) != 5 or min(counts) < 0 or not sum(counts):
        sys.exit("--penta takes five counts")
    p = tilted(counts, args.elo)
    rnd = random.Random(args.seed)
    res = [one_test(p, args, rnd) for _ in range(args.tests)]
    h1 = sum(r[0] == "H1" for r in res)
    h0 = sum(r[0] == "H0" for r in res)
    print(f"true Elo {args.elo:+g}, bounds {args.elo0:g} and {args.elo1:g}: H1 accepted "
          f"{h1}/{args.tests} ({100.0 * h1 / args.tests:.1f}%), H0 {h0}/{args.tests} "
          f"({100.0 * h0 / args.tests:.1f}%), no decision {args.tests - h1 - h0}; "
          f"{sum(r[1] for r in res) / args.tests:.0f} pairs a test on average")
    return 0


if __name__ == "__main__":
    sys.exit(main())
