#!/usr/bin/env python3
"""The engine's layering, read from its #include lines.

Prints every include arrow between the folders of engine/ with its count and the files
behind it, then checks the two rules the code keeps:
  - no file of a lower module (board, game, eval, search, book, parallel, tests) includes
    a driver header;
  - the folders form no include circle.
Exit status 0 when both hold, 1 otherwise (the offending arrows are printed).

    python3 bench/layering.py [--files] [ENGINE_DIR]
"""
import os
import re
import sys

LOWER = ("board", "game", "eval", "parallel", "search", "book", "tests")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def folder_arrows(root):
    arrows = {}  # (from, to) -> set of files
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if target != folder and os.path.isdir(os.path.join(root, target)):
                    arrows.setdefault((folder, target), set()).add(f"{folder}/{name}")
    return arrows


def find_circle(arrows):
    """One circle of folders as a list, or None."""
    graph = {}
    for a, b in arrows:
        graph.setdefault(a, set()).add(b)
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    show_files = "--files" in sys.argv
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                             "engine")
    arrows = folder_arrows(root)
    for (a, b), files in sorted(arrows.items()):
        print(f"{a:9} -> {b:9} {len(files):3} file(s)" +
              (": " + " ".join(sorted(files)) if show_files else ""))
    faults = 0
    for (a, b), files in sorted(arrows.items()):
        if a in LOWER and b == "driver":
            print(f"FAULT: {a} includes the driver: {' '.join(sorted(files))}")
            faults += 1
    circle = find_circle(arrows)
    if circle:
        print("FAULT: include circle " + " -> ".join(circle))
        faults += 1
    print("layering: " + ("ok" if not faults else f"{faults} fault(s)"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
