"""Increments reach the time allocation in centiseconds, fractions of a second included."""
import re

import pytest


def allotted(e):
    m = e.expect(r"Time for move : (\d+)", timeout=20)
    return int(m.group(1))


# Sudden death, 2 minutes on both clocks, pondering on: the clock over 21 without an
# increment; with one, the clock over 11 plus the increment.
@pytest.mark.parametrize("level,expected", [
    ("level 0 2 0", 12000 // 21),
    ("level 0 2 0.5", int(12000 / 11 + 50)),
    ("level 0 2 2", int(12000 / 11 + 200)),
])
def test_xboard_level_increment(engine, level, expected):
    e = engine()
    e.send("xboard", "protover 2", "new", level, "time 12000", "otim 12000", "sd 2", "go")
    assert allotted(e) == expected
    assert e.quit() == 0

