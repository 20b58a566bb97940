#!/usr/bin/env python3
"""The strength setting's table: one gauntlet per setting, one Elo per setting.

    python3 bench/calibrate.py --quillon build/quillon --strengths 20,35,50,65,80,95,100

plays each setting (the UCI option `strength`) against Fairy-Max and Phalanx through
bench/gauntlet.py (40 games a peer at 5 s + 0.05 s on the held-out openings, unless told
otherwise) and prints a row per setting: each peer's W-D-L, score and Elo difference, and the
setting's Elo on a scale that takes Fairy-Max 5.0b as 1900 and Phalanx XXV as 2200. The
setting's Elo is the peers' figures weighted by their variances (from the 95% intervals); a
peer scored 0 or 100% against gives no figure and is left out. `--from-json` prints the table
from earlier runs' files (calib_S.json in the directory) without playing.
"""
import argparse
import json
import math
import os
import subprocess
import sys

import elostats

HERE = os.path.dirname(os.path.abspath(__file__))
ANCHORS = {"fairymax": 1900, "phalanx": 2200}


def setting_elo(rows):
    """(Elo, half-width of its 95% interval) from the gauntlet rows, or None."""
    num = den = 0.0
    for r in rows:
        iv = r.get("elo")
        if r.get("peer") not in ANCHORS or not iv:
            continue
        elo, lo, hi = iv
        if not all(math.isfinite(x) for x in (elo, lo, hi)) or hi <= lo:
            continue
        var = ((hi - lo) / (2 * elostats.Z95)) ** 2
        num += (ANCHORS[r["peer"]] + elo) / var
        den += 1 / var
    if den == 0:
        return None
    return num / den, elostats.Z95 / math.sqrt(den)


def cell(r):
    iv = r.get("elo")
    text = f"{r['wins']}-{r['draws']}-{r['losses']}, {r['score']:.1f}%"
    if iv and all(math.isfinite(x) for x in iv):
        text += f" ({iv[0]:+.0f} [{iv[1]:+.0f}, {iv[2]:+.0f}])"
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quillon", default=os.path.join(HERE, "..", "build", "quillon"))
    ap.add_argument("--strengths", default="20,35,50,65,80,95,100")
    ap.add_argument("--games", type=int, default=40)
    ap.add_argument("--tc", default="5+0.05")
    ap.add_argument("--concurrency", type=int, default=14)
    ap.add_argument("--seed", type=int, default=3)
    ap.add_argument("--openings", default=os.path.join(HERE, "openings", "heldout.epd"))
    ap.add_argument("--dir", default=".", help="where the calib_S.json files go")
    ap.add_argument("--from-json", action="store_true", help="only print the table")
    args = ap.parse_args()

    table = []
    for s in [int(x) for x in args.strengths.split(",")]:
        path = os.path.join(args.dir, f"calib_{s}.json")
        if not args.from_json:
            subprocess.run([sys.executable, os.path.join(HERE, "gauntlet.py"), "--quillon",
                            args.quillon, "--peers", ",".join(ANCHORS), "--games",
                            str(args.games), "--tc", args.tc, "--concurrency",
                            str(args.concurrency), "--openings", args.openings,
                            "--quillon-proto", "uci", "--option", f"strength={s}", "--seed",
                            str(args.seed), "--json", path], check=False)
        if not os.path.exists(path):
            print(f"strength {s}: no result ({path})")
            continue
        with open(path) as f:
            rows = [r for r in json.load(f)["rows"] if "error" not in r]
        table.append((s, rows, setting_elo(rows)))

    print("| strength | " + " | ".join(f"against {p}" for p in ANCHORS) + " | Elo |")
    print("|---|" + "---|" * len(ANCHORS) + "---|")
    for s, rows, elo in table:
        by_peer = {r["peer"]: r for r in rows}
        cells = [cell(by_peer[p]) if p in by_peer else "not played" for p in ANCHORS]
        e = f"{elo[0]:.0f} ± {elo[1]:.0f}" if elo else "no figure"
        print(f"| {s} | " + " | ".join(cells) + f" | {e} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
