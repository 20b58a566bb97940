#!/usr/bin/python3
"""Sequential probability ratio test: a new build against an old one, until a bound or a cap.

    bench/sprt.py --new build/quillon --old OLD_BUILD [--elo0 0] [--elo1 5]
                  [--alpha 0.05] [--beta 0.05] [--tc 10+0.1] [--games 20000]
                  [--concurrency CORES-1] [--openings bench/openings/tune.epd] [--seed N]
                  [--proto uci|xboard] [--option NAME=VALUE] [--new-option NAME=VALUE]
                  [--old-option NAME=VALUE] [--every 10] [--pgn FILE] [--match-dir DIR]

The two builds play through the match runner (../shared/tools/match/match.mjs beside the
repository, or --match-dir): each opening of the set twice, the colours swapped, the
openings shuffled with --seed. The executables are copied first, so a rebuild during the
run does not change them. As games end, the script prints the games, the score, the
pentanomial counts of the finished pairs, the log-likelihood ratio with its bounds, and the
Elo with its 95% interval; at a bound it stops the runner and says which hypothesis was
accepted, otherwise it ends at --games.

The test is the generalized SPRT over the pentanomial (pairs of games), with elo0/elo1 in
logistic Elo, as fishtest computes it; see elostats.py. H0: the new build
is elo0 stronger; H1: it is elo1 stronger. Bounds log(beta/(1-alpha)) and
log((1-beta)/alpha) (-2.94 and +2.94 for alpha = beta = 0.05).

Exit status: 0 H1 accepted (a gain), 1 H0 accepted, 2 no decision at the cap, 3 bad usage,
the match could not be run or an engine had faults, 130 interrupted.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

import elostats
import match

HERE = os.path.dirname(os.path.abspath(__file__))


class Test:
    def __init__(self, args):
        self.args = args
        self.results = {}
        self.lower, self.upper = elostats.bounds(args.alpha, args.beta)
        self.verdict = None
        self.started = time.time()
        self.shown = 0

    def state(self):
        pairs = match.pairs_of(self.results)
        counts = elostats.pentanomial(pairs)
        return counts, elostats.llr(counts, self.args.elo0, self.args.elo1)

    def line(self):
        counts, llr = self.state()
        pts = sum(self.results.values())
        n = len(self.results)
        w = sum(1 for v in self.results.values() if v == 1.0)
        l = sum(1 for v in self.results.values() if v == 0.0)
        return (f"games {n:>5}  +{w} ={n - w - l} -{l}  score {100.0 * pts / n:5.1f}%  "
                f"penta {counts}  LLR {llr:+.2f} [{self.lower:+.2f}, {self.upper:+.2f}]  "
                f"Elo {elostats.fmt_elo(elostats.elo_interval(counts))}  "
                f"{time.time() - self.started:.0f} s")

    def on_game(self, n, pts):
        self.results[n] = pts
        done = len(self.results)
        partner = n + 1 if n % 2 else n - 1
        if partner not in self.results:
            return False
        counts, llr = self.state()
        if llr >= self.upper:
            self.verdict = "H1"
        elif llr <= self.lower:
            self.verdict = "H0"
        if self.verdict or done - self.shown >= self.args.every:
            self.shown = done
            print(self.line(), flush=True)
        return self.verdict is not None


def run():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--new", default=os.path.join(match.ROOT, "build", "quillon"),
                    help="the build under test (engine A)")
    ap.add_argument("--old", required=True, help="the build it is measured against")
    ap.add_argument("--elo0", type=float, default=0.0)
    ap.add_argument("--elo1", type=float, default=5.0)
    ap.add_argument("--alpha", type=float, default=0.05)
    ap.add_argument("--beta", type=float, default=0.05)
    ap.add_argument("--tc", default="10+0.1", help="time control base[+inc] in seconds")
    ap.add_argument("--games", type=int, default=20000, help="cap on the games")
    ap.add_argument("--openings", default=os.path.join(HERE, "openings", "tune.epd"))
    ap.add_argument("--proto", default="uci", choices=("uci", "xboard"))
    match.add_runner_arguments(ap, seed=None, pgn="PGN file of the games")
    ap.add_argument("--new-option", action="append", default=[],
                    help="option NAME=VALUE of the new build only")
    ap.add_argument("--old-option", action="append", default=[],
                    help="option NAME=VALUE of the old build only")
    ap.add_argument("--every", type=int, default=10, help="print a line every N games")
    args = ap.parse_args()
    if not 0 < args.alpha < 0.5 or not 0 < args.beta < 0.5:
        sys.exit("alpha and beta must lie between 0 and 0.5")
    if args.elo1 <= args.elo0:
        sys.exit("elo1 must be greater than elo0")
    if args.games < 2:
        sys.exit("--games must be at least 2")
    if not os.path.isfile(args.openings):
        sys.exit(f"opening set {args.openings} not found")
    mjs = match.find_match_tool(args.match_dir)
    match.interrupt_on_signals()
    if args.seed is None:
        args.seed = int(time.time()) % 1000000
    try:
        load = os.getloadavg()[0]
    except OSError:
        load = 0.0
    if load + args.concurrency > (os.cpu_count() or 2):
        print(f"warning: load average {load:.1f} and {args.concurrency} games at once exceed "
              f"the {os.cpu_count()} cores; engines short of a core lose on time",
              file=sys.stderr)

    with tempfile.TemporaryDirectory(prefix="quillon-sprt-") as tmp:
        exe = {}
        for side in ("new", "old"):
            src = getattr(args, side)
            if not (os.path.isfile(src) and os.access(src, os.X_OK)):
                sys.exit(f"--{side}: {src} is not an executable")
            exe[side] = os.path.join(tmp, f"quillon-{side}")
            shutil.copy2(src, exe[side])
        a = ["--engine", f"cmd={exe['new']}", f"proto={args.proto}", "name=New",
             *(f"option.{o}" for o in args.option + args.new_option)]
        b = ["--engine", f"cmd={exe['old']}", f"proto={args.proto}", "name=Old",
             *(f"option.{o}" for o in args.option + args.old_option)]
        test = Test(args)
        games = args.games + args.games % 2
        print(f"SPRT new {os.path.abspath(args.new)} against old {os.path.abspath(args.old)}: "
              f"elo0 {args.elo0:g}, elo1 {args.elo1:g}, alpha {args.alpha:g}, beta "
              f"{args.beta:g}, tc {args.tc}, at most {games} games, {args.concurrency} at once, "
              f"openings {os.path.relpath(args.openings)} (seed {args.seed})", flush=True)
        try:
            summary, rc, text, _ = match.run_match(
                mjs, a, b, ["--tc", args.tc], games, args.concurrency, args.openings,
                args.seed, extra=args.runner_arg, log=args.log, pgn=args.pgn,
                on_game=test.on_game, echo=False)
        except KeyboardInterrupt:
            if test.results and test.shown != len(test.results):
                print(test.line())
            print("interrupted: no decision")
            return 130
    if summary is None or summary.get("error"):
        print(text)
        print("the match could not be run" + (f": {summary['error']}" if summary else ""))
        return 3
    if test.shown != len(test.results) and test.results:
        print(test.line())
    if rc == 130:
        print("interrupted: no decision")
        return 130
    counts, llr = test.state()
    verdict = {"H1": f"H1 accepted: Elo {args.elo1:+g} rather than {args.elo0:+g} (LLR {llr:+.2f} >= {test.upper:+.2f})",
               "H0": f"H0 accepted: Elo {args.elo0:+g} rather than {args.elo1:+g} (LLR {llr:+.2f} <= {test.lower:+.2f})",
               None: f"no decision after {len(test.results)} games (LLR {llr:+.2f})"}
    print(f"result: {verdict[test.verdict]}; Elo "
          f"{elostats.fmt_elo(elostats.elo_interval(counts))} (95%), "
          f"{sum(counts)} pairs, pentanomial {counts}")
    sm = summary["summary"]
    faults = []
    for side, e in (("new", sm["engines"]["A"]), ("old", sm["engines"]["B"])):
        if e["faults"]:
            faults.append(f"{side}: " + ", ".join(f"{e[k]} {k}" for k in match.FIELDS if e[k]))
    if faults:
        print("faults: " + "; ".join(faults))
        return 3
    print("faults: none")
    return {"H1": 0, "H0": 1, None: 2}[test.verdict]


def main():
    """run(), with every failure (bad usage, a missing program) as exit status 3."""
    try:
        return run()
    except SystemExit as e:
        if e.code in (0, None):
            raise
        if isinstance(e.code, str):
            print(e.code, file=sys.stderr)
        return 3


if __name__ == "__main__":
    sys.exit(main())
