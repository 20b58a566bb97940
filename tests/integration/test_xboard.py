"""xboard transcripts through the real executable."""
import re

FEATURES = [
    "feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1",
    "feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1",
    'feature myname="Quillon 1.6"',
    'feature variants="normal"',
    "feature colors=1 ics=0 name=0 pause=0 done=1",
]


def start_xboard(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("xboard")
    e.expect("\n")
    return e


def test_protover_prints_exactly_the_features(engine):
    e = start_xboard(engine)
    e.send("protover 2", "ping 1")
    m = e.expect(r"pong 1\n")
    lines = [l for l in m.string[:m.start()].split("\n") if l.strip()]
    assert lines == FEATURES
    e.quit()


def test_ping_while_forced(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "ping 7")
    e.expect("pong 7")
    e.quit()


def test_nps_is_refused_and_exit_ignored(engine):
    e = start_xboard(engine)
    e.send("protover 2", "nps 5000", "exit", "ping 4")
    m = e.expect("pong 4")
    assert "Error (unknown command): nps" in m.string
    assert e.proc.poll() is None
    e.quit()


def test_rating_sets_the_draw_score(engine):
    # The draw score shows in the UCI option list.
    for ratings, expected in (("2400 2600", 20), ("2000 2900", 75), ("0 0", 0), ("2600 2400", -20)):
        e = start_xboard(engine)
        e.send("protover 2", "rating " + ratings, "uci")
        m = e.expect(r"option name Drawscore \(centipawns\) type spin default (-?\d+) min -75 max 75")
        assert int(m.group(1)) == expected, ratings
        e.quit()


def test_output_lines_are_protocol_lines(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "help", "ping 3")
    m = e.expect("pong 3")
    tail = m.string[m.string.index("feature colors"):m.start()]
    for line in tail.split("\n")[1:]:
        if line.strip():
            assert line.startswith("#") or line.startswith("tellics"), line
    e.quit()
