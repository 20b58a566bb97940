#!/usr/bin/python3
"""A build against the Debian peers: score and Elo with its 95% interval per peer, and faults.

    bench/gauntlet.py [--quillon build/quillon] [--peers phalanx,gnuchess,glaurung,toga2]
                      [--games 80] [--tc 10+0.1] [--openings bench/openings/tune.epd]
                      [--concurrency CORES-1] [--option NAME=VALUE ...] [--seed 1]
                      [--pgn DIR] [--log DIR] [--json FILE] [--match-dir DIR]

Each peer plays --games games (rounded up to whole pairs) from the opening set, every
opening twice with the colours swapped, through bench/match.py's runner. Quillon speaks UCI
to the UCI peers (gnuchess --uci, glaurung with Threads 1, toga2) and xboard to phalanx.
The Elo is from Quillon's point of view, from the pairs of games (pentanomial); "faults"
are Quillon's (illegal moves, time losses, crashes, stalls, false claims, protocol
violations, unknown output lines), "peer faults" the opponent's. Tune on
bench/openings/tune.epd, check on bench/openings/heldout.epd. Exit status 0 when Quillon had
no fault.
"""
import argparse
import json
import os
import sys

import elostats
import match

HERE = os.path.dirname(os.path.abspath(__file__))
FAULTS = ("ill", "time", "crash", "stall", "claim", "proto", "unkn")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--quillon", default=os.path.join(match.ROOT, "build", "quillon"))
    ap.add_argument("--peers", default="phalanx,gnuchess,glaurung,toga2",
                    help="comma-separated, from: " + ",".join(match.PAIRINGS))
    ap.add_argument("--games", type=int, default=80, help="games per peer")
    ap.add_argument("--tc", default="10+0.1")
    ap.add_argument("--openings", default=os.path.join(HERE, "openings", "tune.epd"))
    match.add_runner_arguments(ap, pgn="directory for one PGN file per peer")
    ap.add_argument("--quillon-proto", choices=("uci", "xboard"),
                    help="Quillon's protocol (default: the peer's); uci for options that"
                         " only UCI has, such as UCI_Elo")
    ap.add_argument("--json", help="write the rows to this file")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    args.quillon = os.path.abspath(args.quillon)
    args.match = match.find_match_tool(args.match_dir)
    match.interrupt_on_signals()
    args.st = None
    if not os.path.isfile(args.openings):
        sys.exit(f"opening set {args.openings} not found")
    if not os.access(args.quillon, os.X_OK):
        sys.exit(f"{args.quillon} is not an executable")
    peers = args.peers.split(",")
    for p in peers:
        if p not in match.PAIRINGS:
            sys.exit(f"unknown peer {p}; known: {', '.join(match.PAIRINGS)}")
    games = args.games + args.games % 2

    fmt = ("{:<12} {:>5} {:>11} {:>6} {:>24} " + " ".join(["{:>5}"] * len(FAULTS))
           + " {:>6} {:>10}")
    head = fmt.format("peer", "games", "W-D-L", "score", "Elo [95%]", *FAULTS, "avg ms",
                      "peer faults")
    rows, bad = [], False
    for p in peers:
        s, rc, text, results = match.run_pairing(args, p, games, False, args.openings, p)
        if s is None or s.get("error"):
            print(f"{p}: the runner failed (exit {rc})" + (f": {s['error']}" if s else ""))
            rows.append({"peer": p, "error": s and s.get("error") or f"exit {rc}"})
            bad = True
            continue
        sm = s["summary"]
        e, o = sm["engines"]["A"], sm["engines"]["B"]
        pairs = match.pairs_of(results)
        iv = elostats.elo_interval(elostats.pentanomial(pairs))
        faults = [e[k] for k in match.FIELDS]
        row = {"peer": p, "opponent": o["name"], "games": sm["games"], "wins": sm["wins"],
               "draws": sm["draws"], "losses": sm["losses"], "score": sm["scorePct"],
               "elo": iv, "pairs": len(pairs), "faults": dict(zip(FAULTS, faults)),
               "peer_faults": match.opp_faults(o), "avg_ms": e["avgMoveMs"]}
        rows.append(row)
        bad |= bool(e["faults"])
        for k in ("illegalSamples", "claimSamples", "violationSamples", "unknownSamples"):
            for sample in e.get(k, [])[:5]:
                print(f"  {p} {k}: {sample}")
        print(fmt.format(p, sm["games"], f"{sm['wins']}-{sm['draws']}-{sm['losses']}",
                         f"{sm['scorePct']:.1f}%", elostats.fmt_elo(iv), *faults,
                         e["avgMoveMs"], row["peer_faults"]), flush=True)

    print(f"\n{args.quillon} against Debian peers, tc {args.tc}, openings "
          f"{os.path.relpath(args.openings)}, seed {args.seed}, concurrency {args.concurrency}"
          + (", options " + " ".join(args.option) if args.option else ""))
    print(head)
    for r in rows:
        if "error" in r:
            print(f"{r['peer']:<12} runner failed: {r['error']}")
            continue
        print(fmt.format(r["peer"], r["games"], f"{r['wins']}-{r['draws']}-{r['losses']}",
                         f"{r['score']:.1f}%", elostats.fmt_elo(r["elo"]),
                         *r["faults"].values(), r["avg_ms"], r["peer_faults"]))
    names = "; ".join(f"{r['peer']} = {r['opponent']}" for r in rows if "opponent" in r)
    print(f"peers: {names}")
    print("result:", "FAULTS" if bad else "no fault")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"quillon": args.quillon, "tc": args.tc, "openings": args.openings,
                       "seed": args.seed, "options": args.option, "rows": rows}, f, indent=1)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
