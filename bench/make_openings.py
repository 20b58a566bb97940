#!/usr/bin/python3
"""Make the opening sets bench/openings/*.epd from the ends of GNU Chess book lines.

    bench/make_openings.py [--book /usr/share/games/gnuchess/book.bin] [--out bench/openings]
                           [--tune 400] [--heldout 200] [--max-cp 60] [--depth 12] [--seed 19]

PolyGlot (`polyglot dump-book`) writes every line of the book for each colour; a line is
cut where it ends or at a ply between 16 and 20, whichever comes first (lines shorter than
12 plies are skipped), and pgn-extract gives the position reached. Stockfish (one thread,
--depth) keeps only positions within --max-cp centipawns of equality whose side to move is
not in check and whose best move is no capture, so a game does not start in the middle of
an exchange. Positions that share their first 8 plies form one family; a family goes wholly
into one set, so "tune.epd" (for tuning and SPRT runs) and "heldout.epd" (for final checks)
never hold relatives of each other. The result is repeatable for a given seed and programs.
Needs the Debian packages polyglot, gnuchess-book, pgn-extract and stockfish.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def book_lines(book, tmp):
    """Every line of the book as a list of SAN moves, for both colours."""
    lines = []
    for colour in ("white", "black"):
        out = os.path.join(tmp, colour + ".txt")
        subprocess.run(["/usr/games/polyglot", "dump-book", "-bin", book, "-color", colour,
                        "-out", out], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(out) as f:
            next(f)  # title line
            for line in f:
                body = line.split(":", 1)[1]
                body = re.sub(r"\{[^}]*\}", " ", body)
                lines.append([t for t in body.split() if not re.fullmatch(r"\d+\.+", t)])
    return lines


def fens_of(games, tmp):
    """Final positions of move lists through pgn-extract -F (in order)."""
    src = os.path.join(tmp, "cut.pgn")
    with open(src, "w") as f:
        for i, moves in enumerate(games):
            text = " ".join((f"{k // 2 + 1}. " if k % 2 == 0 else "") + m
                            for k, m in enumerate(moves))
            f.write(f'[Event "{i}"]\n[Result "*"]\n\n{text} *\n\n')
    out = subprocess.run(["/usr/games/pgn-extract", "-F", "-s", "--nofauxep", src],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    fens = {}
    for m in re.finditer(r'\[Event "(\d+)"\].*?\{\s*"([^"]+)"\s*\}', out, re.S):
        fens[int(m.group(1))] = m.group(2)
    return [fens.get(i) for i in range(len(games))]


class Stockfish:
    def __init__(self, depth):
        self.depth = depth
        self.p = subprocess.Popen(["/usr/games/stockfish"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")

    def send(self, s):
        self.p.stdin.write(s + "\n")

    def wait(self, word):
        out = []
        for line in self.p.stdout:
            out.append(line)
            if line.startswith(word):
                return out
        raise RuntimeError("stockfish ended")

    def judge(self, fen):
        """(score in cp for the side to move or None for a mate, in check, the best move
        captures)."""
        self.send("ucinewgame")
        self.send(f"position fen {fen}")
        self.send("d")
        d = "".join(self.wait("Checkers"))
        checkers = d.rsplit("Checkers:", 1)[1].strip()
        self.send(f"go depth {self.depth}")
        out = self.wait("bestmove")
        score = None
        for line in out:
            m = re.search(r" score (cp|mate) (-?\d+)", line)
            if m:
                score = int(m.group(2)) if m.group(1) == "cp" else None
        best = out[-1].split()[1]
        board = fen.split()[0]
        target = best[2:4]
        return score, bool(checkers), square_occupied(board, target)

    def close(self):
        self.send("quit")
        self.p.wait()


def square_occupied(board, sq):
    rows = board.split("/")
    row = rows[8 - int(sq[1])]
    col = ord(sq[0]) - ord("a")
    i = 0
    for ch in row:
        if ch.isdigit():
            i += int(ch)
            if i > col:
                return False
        else:
            if i == col:
                return True
            i += 1
    return False


def judge_all(fens, depth, workers):
    chunks = [fens[i::workers] for i in range(workers)]

    def run(chunk):
        sf = Stockfish(depth)
        try:
            return {f: sf.judge(f) for f in chunk}
        finally:
            sf.close()

    res = {}
    with concurrent.futures.ThreadPoolExecutor(workers) as ex:
        for r in ex.map(run, chunks):
            res.update(r)
    return res


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--book", default="/usr/share/games/gnuchess/book.bin")
    ap.add_argument("--out", default=os.path.join(HERE, "openings"))
    ap.add_argument("--tune", type=int, default=400)
    ap.add_argument("--heldout", type=int, default=200)
    ap.add_argument("--max-cp", type=int, default=60)
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--seed", type=int, default=19)
    ap.add_argument("--workers", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    args = ap.parse_args()
    if not os.path.exists(args.book):
        sys.exit(f"{args.book} not found (Debian package gnuchess-book)")
    rnd = random.Random(args.seed)
    with tempfile.TemporaryDirectory(prefix="quillon-openings-") as tmp:
        cut = {}
        for moves in book_lines(args.book, tmp):
            if len(moves) < 12:
                continue
            moves = moves[:rnd.randint(16, 20)]
            cut.setdefault(" ".join(moves), moves)
        games = sorted(cut.values(), key=lambda m: " ".join(m))
        rnd.shuffle(games)
        games = games[:(args.tune + args.heldout) * 5]
        fens = fens_of(games, tmp)
    families = collections.OrderedDict()
    seen = set()
    for moves, fen in zip(games, fens):
        if fen is None:
            continue
        key = " ".join(fen.split()[:4])
        if key in seen:
            continue
        seen.add(key)
        families.setdefault(" ".join(moves[:8]), []).append(fen)
    print(f"{len(seen)} positions in {len(families)} families; judging with stockfish depth "
          f"{args.depth}", flush=True)
    verdict = judge_all([f for fs in families.values() for f in fs],
                        args.depth, args.workers)
    good = collections.OrderedDict()
    for fam, fs in families.items():
        ok = []
        for f in fs:
            score, check, capture = verdict[f]
            if score is not None and abs(score) <= args.max_cp and not check and not capture:
                ok.append(f)
        if ok:
            good[fam] = ok
    keys = list(good)
    rnd.shuffle(keys)
    sets = {"tune": [], "heldout": []}
    for k in keys:
        name = "tune" if len(sets["tune"]) < args.tune else "heldout"
        if len(sets[name]) >= getattr(args, name):
            if name == "heldout":
                break
            continue
        sets[name].extend(good[k][:getattr(args, name) - len(sets[name])])
    os.makedirs(args.out, exist_ok=True)
    for name, fs in sets.items():
        path = os.path.join(args.out, name + ".epd")
        with open(path, "w") as f:
            for fen in fs:
                score = verdict[fen][0]
                f.write(" ".join(fen.split()[:4]) + f' c0 "sf d{args.depth} {score:+d}";\n')
        print(f"{path}: {len(fs)} positions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
