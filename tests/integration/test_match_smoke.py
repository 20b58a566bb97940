"""A few real games against Debian engines through the match runner and bench/match.py:
fairymax over xboard and GNU Chess over UCI, one game of each with pondering.
Every fault the runner counts (illegal moves, time losses, crashes, stalls, false claims,
protocol violations, lines outside the protocol) fails the test."""
import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import ENGINE

SOURCE = os.environ.get("QUILLON_SOURCE",
                        os.path.join(os.path.dirname(__file__), "..", ".."))
MATCH = os.path.join(SOURCE, "..", "shared", "tools", "match", "match.mjs")
SCRIPT = os.path.join(SOURCE, "bench", "match.py")


def node_ok():
    node = shutil.which("node")
    if not node:
        return False
    out = subprocess.run([node, "--version"], capture_output=True, text=True).stdout
    m = re.match(r"v(\d+)", out)
    return bool(m) and int(m.group(1)) >= 20


@pytest.mark.skipif(not os.path.exists(MATCH), reason="match runner not present")
@pytest.mark.skipif(not node_ok(), reason="needs Node.js 20 or later")
def test_games_against_debian_engines(tmp_path):
    path = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/games"
    for exe in ("fairymax", "gnuchess"):
        if not shutil.which(exe, path=path):
            pytest.skip(exe + " not installed")
    p = subprocess.run([sys.executable, SCRIPT, "--quillon", ENGINE, "--games", "2",
                        "--tc", "1+0.05", "--ponder-half", "--concurrency", "1",
                        "--pairings", "fairymax,gnuchess",
                        "--log", str(tmp_path / "logs")],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       timeout=240, cwd=tmp_path)
    print(p.stdout)
    rows = [l for l in p.stdout.splitlines()
            if re.match(r"(fairymax|gnuchess)\S* +(xboard|uci) ", l)]
    assert len(rows) == 4, p.stdout
    for row in rows:
        f = row.split()
        assert f[2] == "1", row                       # the game was played
        assert f[5:12] == ["0"] * 7, row              # no fault of any kind
    assert "result: no fault" in p.stdout
    assert p.returncode == 0
