"""The bench signature: the total node count of the built-in "quillon bench" must equal
bench/signature.txt, and so must bench/bench.py, which drives the same searches over UCI.
A change of search or evaluation updates the signature."""
import os
import re
import subprocess
import sys

import pytest

from conftest import ENGINE

SOURCE = os.environ.get("QUILLON_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


def expected():
    with open(os.path.join(SOURCE, "bench", "signature.txt")) as f:
        return int(f.read().split()[0])


@pytest.mark.parametrize("how", ["built-in", "bench.py"])
def test_bench_node_count_matches_the_signature(tmp_path, how):
    if how == "built-in":
        command = [ENGINE, "bench"]
    else:
        command = [sys.executable, os.path.join(SOURCE, "bench", "bench.py"), ENGINE]
    run = subprocess.run(command, cwd=tmp_path, capture_output=True, text=True, timeout=600,
                         stdin=subprocess.DEVNULL)
    out = run.stdout
    m = re.search(r"^Nodes searched: (\d+)$", out, re.M)
    assert m, f"status {run.returncode}\n{out[-2000:]}\n{run.stderr[-2000:]}"
    assert int(m.group(1)) == expected(), out[-2000:]
    assert run.returncode == 0
    assert re.search(r"^Nodes/second *: \d+$", out, re.M)
