#!/usr/bin/env python3
"""Book building speed: builds "quillon.bok" through the engine's "book" menu from

  1. the 10,360 opening lines of Scid's ECO file (Debian's scid-data), as a PGN collection;
  2. 15,000 full games of 80 plies played by Stockfish at depth 1 with one random legal move
     in three (random results), written in SAN by pgn-extract and cached between runs;
  3. those games three times over, so that every position reaches the book (about 4 million
     slots, 100 MB);

and prints games per second, the book's slot count and size, and the time of PolyGlot's
"make-book" on the same files as a peer, each the best of three runs side by side.

    bench/book_build_bench.py [ENGINE] [--against ENGINE2]     (default build/quillon)

With --against, ENGINE2 builds the same books too: its times are printed beside, and the
two books are compared byte for byte.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ARGS = sys.argv[1:]
AGAINST = None
if "--against" in ARGS:
    i = ARGS.index("--against")
    AGAINST = os.path.abspath(ARGS[i + 1])
    del ARGS[i:i + 2]
ENGINE = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, "build", "quillon"))
RUNS = 3
ECO_FILE = "/usr/share/scid/data/scid.eco"


def eco_lines():
    with open(ECO_FILE, encoding="latin-1") as f:
        text = "".join(l for l in f if not l.startswith("#"))
    lines = []
    for chunk in text.split("*"):
        m = re.search(r'"[^"]*"(.*)$', chunk, re.S)
        if m:
            lines.append([w for w in (re.sub(r"^\d+\.+", "", w) for w in m.group(1).split()) if w])
    return lines


def movetext(sans):
    out = []
    for i, san in enumerate(sans):
        if i % 2 == 0:
            out.append(f"{i // 2 + 1}.")
        out.append(san)
    return " ".join(out)


def write_eco_pgn(path):
    lines = eco_lines()
    with open(path, "w") as f:
        for n, sans in enumerate(lines):
            f.write(f'[Event "ECO {n}"]\n[Result "*"]\n\n{movetext(sans)} *\n\n')
    return len(lines)


def stockfish_games(count, plies, seed, worker):
    """Games in coordinate notation: each move is Stockfish's depth-1 choice or, one time in
    three, a random legal move (from "go perft 1"), so that games share their openings and
    then part."""
    exe = shutil.which("stockfish") or "/usr/games/stockfish"
    proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            bufsize=1)
    rng = random.Random(seed * 1000 + worker)
    games = []

    def ask(command, end):
        proc.stdin.write(command + "\n")
        lines = []
        while True:
            line = proc.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            lines.append(line.strip())
            if line.startswith(end):
                return lines

    ask("uci", "uciok")
    for _ in range(count):
        moves = []
        while len(moves) < plies:
            proc.stdin.write("position startpos moves " + " ".join(moves) + "\n")
            if rng.random() < 0.67:
                best = ask("go depth 1", "bestmove")[-1].split()[1]
                if best == "(none)":
                    break
                moves.append(best)
            else:
                legal = [l.split(":")[0] for l in ask("go perft 1", "Nodes searched")
                         if re.match(r"^[a-h][1-8][a-h][1-8][nbrq]?: ", l)]
                if not legal:
                    break
                moves.append(rng.choice(legal))
        games.append((moves, rng.choice(["1-0", "0-1", "1/2-1/2"])))
    proc.stdin.write("quit\n")
    proc.wait()
    return games


def write_full_games(path, count, plies=80, seed=2026, workers=8):
    """Full games played by Stockfish with random deviations, converted to SAN by
    pgn-extract; kept in a cache directory between runs."""
    cache_dir = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                             "quillon-bench")
    cached = os.path.join(cache_dir, f"games-{count}-{plies}-{seed}.pgn")
    if not os.path.exists(cached):
        os.makedirs(cache_dir, exist_ok=True)
        results = [None] * workers
        share = [count // workers + (1 if w < count % workers else 0) for w in range(workers)]

        def run(w):
            results[w] = stockfish_games(share[w], plies, seed, w)

        threads = [threading.Thread(target=run, args=(w,)) for w in range(workers)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        raw = cached + ".coord"
        with open(raw, "w") as f:
            n = 0
            for part in results:
                for moves, result in part:
                    f.write(f'[Event "Stockfish {n}"]\n[Result "{result}"]\n\n'
                            f"{movetext(moves)} {result}\n\n")
                    n += 1
        exe = shutil.which("pgn-extract") or "/usr/games/pgn-extract"
        with open(cached + ".part", "w") as out:
            subprocess.run([exe, "-s", raw], stdout=out, stderr=subprocess.DEVNULL, check=True,
                           timeout=600)
        os.replace(cached + ".part", cached)
        os.remove(raw)
    shutil.copy(cached, path)
    with open(path) as f:
        return f.read().count("[Event ")


def build(directory, pgn_name, min_games=2, cache_mb=16, engine=None):
    """Runs the menu build in a fresh directory; returns (seconds, output)."""
    for name in ("quillon.bok", "standard.lrn"):
        p = os.path.join(directory, name)
        if os.path.exists(p):
            os.remove(p)
    proc = subprocess.Popen([engine or ENGINE], cwd=directory, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    start = time.monotonic()
    out, _ = proc.communicate(f"d\nbook\n1\n{pgn_name}\n{min_games}\n{cache_mb}\nquit\n",
                              timeout=900)
    seconds = time.monotonic() - start
    return seconds, out


def polyglot_seconds(directory, pgn_name):
    if shutil.which("polyglot") is None and not os.path.exists("/usr/games/polyglot"):
        return None
    exe = shutil.which("polyglot") or "/usr/games/polyglot"
    start = time.monotonic()
    subprocess.run([exe, "make-book", "-pgn", pgn_name, "-bin", "peer.bin", "-max-ply", "60"],
                   cwd=directory, capture_output=True, timeout=900)
    return time.monotonic() - start


def report(label, directory, pgn_name, games):
    times, peers, other = [], [], []
    for _ in range(RUNS):
        seconds, out = build(directory, pgn_name)
        if "Done." not in out:
            print(out[-2000:])
            sys.exit(f"{label}: the build did not finish")
        times.append(seconds)
        with open(os.path.join(directory, "quillon.bok"), "rb") as f:
            book = f.read()
        peer = polyglot_seconds(directory, pgn_name)
        if peer:
            peers.append(peer)
        if AGAINST:
            seconds2, out2 = build(directory, pgn_name, engine=AGAINST)
            other.append(seconds2)
            with open(os.path.join(directory, "quillon.bok"), "rb") as f:
                book2 = f.read()
    seconds = min(times)
    size = len(book)
    slots = (size - 4) // 24
    summary = re.search(r"Read (\d+) games, skipped (\d+)", out)
    skipped = (f"{summary.group(2)} games skipped" if summary
               else f"{out.count('No move match!')} games ended early on a move that matched nothing")
    print(f"{label}: {games} games in {seconds:.2f} s (best of {RUNS}, engine start-up included): "
          f"{games / seconds:.0f} games/s; book {slots} slots, {size} bytes; {skipped}")
    if peers:
        print(f"  PolyGlot make-book (60 plies) on the same file: {min(peers):.2f} s "
              f"(ratio quillon/polyglot {seconds / min(peers):.2f})")
    if AGAINST:
        print(f"  {AGAINST}: {min(other):.2f} s (ratio {min(other) / seconds:.2f} of this build's time); "
              f"books {'identical' if book == book2 else 'DIFFER'}")


def main():
    if not os.path.exists(ECO_FILE):
        sys.exit("needs Debian's scid-data for " + ECO_FILE)
    with tempfile.TemporaryDirectory(prefix="book_bench_") as directory:
        n = write_eco_pgn(os.path.join(directory, "eco.pgn"))
        report("ECO lines", directory, "eco.pgn", n)
        t = time.monotonic()
        m = write_full_games(os.path.join(directory, "games.pgn"), 15000)
        print(f"  ({m} full games of 80 plies by Stockfish with random deviations, "
              f"ready in {time.monotonic() - t:.1f} s)")
        report("Full games", directory, "games.pgn", m)
        # Each game three times: every position of the first 60 plies passes the key cache,
        # and the book grows to millions of slots.
        with open(os.path.join(directory, "games.pgn")) as f:
            games = f.read()
        with open(os.path.join(directory, "games3.pgn"), "w") as f:
            f.write(games * 3)
        report("Full games three times", directory, "games3.pgn", 3 * m)


if __name__ == "__main__":
    main()
