"""A few real games against Debian engines through the match runner and bench/match.py:
fairymax over xboard and GNU Chess over UCI, one game of each with pondering.
Every fault the runner counts (illegal moves, time losses, crashes, stalls, false claims,
protocol violations, lines outside the protocol) fails the test."""
import os
import re
import shutil
import subprocess
import sys
import time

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
            if re.match(r"(fairymax|gnuchess)\S* +(xboard|uci) +\d", l)]
    assert len(rows) == 4, p.stdout
    for row in rows:
        f = row.split()
        assert f[2] == "1", row                       # the game was played
        assert f[5:12] == ["0"] * 7, row              # no fault of any kind
    assert "result: no fault" in p.stdout
    assert p.returncode == 0


def test_ponder_hit_at_a_fixed_time_per_move_answers_at_once(engine):
    """xboard, "st 1" and "hard": when the opponent plays the expected move, the pondering
    search becomes the search for the move and its answer is played; no second search for
    the full time follows (that took twice the time per move and lost games on time)."""
    e = engine()
    e.expect("Quillon: ")
    # Black has only its king on e5, so the expected reply "Kxy" is "e5xy".
    e.send("xboard", "protover 2", "new", "force", "post", "hard", "st 1",
           "setboard 8/8/8/4k3/8/8/P7/6K1 w - - 0 1", "go")
    m = e.expect(r"\nmove (\S+)\n", timeout=20)
    pvs = re.findall(r"\n *\d+ +-?\d+ +\d+ +\d+ +(\S+) +(K\S+)", m.string[:m.start() + 1])
    assert pvs, m.string
    reply = "e5" + pvs[-1][1].lstrip("K").replace("x", "")[:2]
    e.expect(r"Time for move : 99999999\n")   # pondering on the expected reply
    start = len(e.output)
    e.send(reply)
    m = e.expect(r"\nmove \S+\n", timeout=20)
    after = e.output[start:]
    assert "Illegal" not in after and "Error" not in after, after
    assert not re.search(r"Time for move : (?!99999999)\d+", after), after
    e.quit()


def test_pong_comes_after_the_answer_to_a_ponder_hit(engine):
    """The opponent's move hits the ponder move, then "force", "result" and "ping" follow at
    once (a game ended by the opponent's resignation with its move): any move must come
    before the "pong", which tells the GUI that later moves are real."""
    e = engine()
    e.expect("Quillon: ")
    e.send("xboard", "protover 2", "new", "force", "post", "hard", "level 0 0:10 0.1",
           "setboard 8/8/8/4k3/8/8/P7/6K1 w - - 0 1", "time 1000", "otim 1000", "go")
    m = e.expect(r"^move (\S+)$", timeout=20)
    pvs = re.findall(r"^ *\d+ +-?\d+ +\d+ +\d+ +(\S+) +(K\S+)", m.string[:m.start()], re.M)
    assert pvs, m.string
    reply = "e5" + pvs[-1][1].lstrip("K").replace("x", "")[:2]
    e.expect(r"Time for move : 99999999$")
    time.sleep(0.1)
    e.send("time 900", "otim 900", reply)
    time.sleep(0.001)
    e.send("force", "result 0-1 {White resigns}", "ping 7")
    e.expect(r"^pong 7$", timeout=20)
    e.send("ping 8")
    m = e.expect(r"^pong 8$")
    assert "move " not in m.string[:m.start()], m.string
    e.quit()
