#!/usr/bin/python3
"""Writes tuned tables into engine/eval/eval_tables.cpp.

    bench/tuner/apply_tables.py TUNED.txt [engine/eval/eval_tables.cpp]

TUNED.txt is what quillon_tuner --out writes: base-table declarations in the source's own
format. Each declaration ("static constexpr ... NAME[...] = { ... };", or a single weight
"static constexpr int NAME = N;") replaces the declaration of the same name in the source
file; the rest of the file (a comment after a single weight, too) is kept. Run clang-format
on the file afterwards (the tables sit inside "clang-format off" blocks).
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DECL = re.compile(r"^static constexpr [\w:]+ (\w+)\[[^\n]*?= \{.*?\};\n", re.M | re.S)
SCALAR = re.compile(r"^static constexpr [\w:]+ (\w+) = -?\d+;", re.M)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    target = sys.argv[2] if len(sys.argv) == 3 else os.path.join(HERE, "..", "..", "engine",
                                                                   "eval", "eval_tables.cpp")
    text = open(sys.argv[1]).read()
    tuned = {m.group(1): m.group(0) for m in DECL.finditer(text)}
    tuned.update({m.group(1): m.group(0) for m in SCALAR.finditer(text)})
    source = open(target).read()
    done = set()

    def swap(m):
        name = m.group(1)
        if name in tuned:
            done.add(name)
            return tuned[name]
        return m.group(0)

    source = SCALAR.sub(swap, DECL.sub(swap, source))
    missing = sorted(set(tuned) - done)
    if missing:
        sys.exit("not in " + target + ": " + ", ".join(missing))
    open(target, "w").write(source)
    print(f"{len(done)} declarations written to {target}")


if __name__ == "__main__":
    main()
