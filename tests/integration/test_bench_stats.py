"""The arithmetic of the strength table (bench/calibrate.py): each peer's Elo difference
moved to the scale, the peers weighted by their variances, a 0 or 100% score left out."""
import math
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench"))
import calibrate  # noqa: E402


def row(peer, elo, lo, hi):
    return {"peer": peer, "elo": [elo, lo, hi]}


@pytest.mark.parametrize("rows, elo, half", [
    # One peer: its anchor plus the difference, its own interval.
    ([row("fairymax", -100, -200, 0)], 1800, 100),
    # Two peers of equal spread: the mean; the interval narrows by the square root of two.
    ([row("fairymax", 100, 0, 200), row("phalanx", -100, -200, 0)], 2050, 100 / math.sqrt(2)),
    # A narrow figure outweighs a wide one four to one.
    ([row("fairymax", 300, 200, 400), row("phalanx", 0, -100, 100)], 2200, 100 / math.sqrt(2)),
    ([row("fairymax", 0, -100, 100), row("phalanx", -200, -400, 0)], 1900 + 100 / 5,
     200 / math.sqrt(5)),
    # A whitewash has no finite figure and is left out; a peer off the scale too.
    ([row("fairymax", math.inf, 400, math.inf), row("phalanx", -50, -150, 50)], 2150, 100),
    ([row("glaurung", 0, -100, 100), row("phalanx", 0, -100, 100)], 2200, 100),
])
def test_setting_elo_weights_the_peers_by_their_variances(rows, elo, half):
    got = calibrate.setting_elo(rows)
    assert got == pytest.approx((elo, half))


def test_no_usable_peer_gives_no_figure():
    assert calibrate.setting_elo([row("fairymax", -math.inf, -math.inf, -400)]) is None
    assert calibrate.setting_elo([{"peer": "phalanx", "elo": None}]) is None
