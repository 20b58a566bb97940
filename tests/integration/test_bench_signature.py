"""The bench signature: the total node count of bench/bench.py's fixed-depth searches must
equal bench/signature.txt. A change of search or evaluation updates both together."""
import os
import re
import subprocess
import sys

from conftest import ENGINE

SOURCE = os.environ.get("QUILLON_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


def test_bench_node_count_matches_the_signature():
    bench = os.path.join(SOURCE, "bench", "bench.py")
    with open(os.path.join(SOURCE, "bench", "signature.txt")) as f:
        expected = int(f.read().split()[0])
    run = subprocess.run([sys.executable, bench, ENGINE], capture_output=True, text=True,
                         timeout=600)
    out = run.stdout
    m = re.search(r"^Nodes searched: (\d+)$", out, re.M)
    assert m, f"status {run.returncode}\n{out[-2000:]}\n{run.stderr[-2000:]}"
    assert int(m.group(1)) == expected, out[-2000:]
