"""The personality's search switches keep their meaning: turning futility pruning off
searches more nodes to the same depth, and the selectivity scales the reductions (0 none,
2 twice the default)."""
import re

import pytest

POSITION = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"


def nodes_to_depth(engine, option):
    e = engine()
    e.send("uci")
    e.expect("uciok")
    if option:
        e.send(f"setoption name {option}")
    e.send("isready")
    e.expect("readyok")
    e.send(f"position fen {POSITION}", "go depth 7")
    m = e.expect(r"^bestmove \S+", timeout=60)
    infos = [l for l in m.string[:m.end()].splitlines() if l.startswith("info depth 7 ")]
    assert e.quit() == 0
    return int(re.search(r" nodes (\d+)", infos[-1]).group(1))


@pytest.mark.parametrize("smaller, larger", [
    ("Selectivity value 1", "Futility Pruning value false"),
    ("Selectivity value 1", "Selectivity value 0"),
    ("Selectivity value 2", "Selectivity value 1"),
])
def test_switch_changes_the_tree(engine, smaller, larger):
    assert nodes_to_depth(engine, smaller) < nodes_to_depth(engine, larger)
