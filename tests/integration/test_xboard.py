"""xboard transcripts through the real executable."""
import re

FEATURES = [
    "feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1",
    "feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1",
    'feature myname="Quillon 1.6"',
    'feature variants="normal"',
    'feature egt="syzygy,gaviota"',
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


def test_time_correction(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force")
    e.send(*(["g1f3", "g8f6", "f3g1", "f6g8"] * 5))
    e.send("operatortime 2", "losttime 3", "time 6000", "ping 8")
    m = e.expect("pong 8")
    text = m.string[:m.start()]
    assert "original time_left: 1 minutes 0 seconds" in text
    assert "corrected time_left: 0 minutes 37 seconds" in text
    e.quit()


def test_edit_mode_sets_up_castling(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "edit", "#", "Ke1", "c", "Ke8", "Ra8", ".")
    e.send("e1d1", "e8c8", "ping 6")
    m = e.expect("pong 6")
    assert "Illegal move" not in m.string[:m.start()]
    e.quit()


def test_edit_mode_refuses_a_position_without_kings(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "edit", "#", "Ke1", ".", "ping 2")
    m = e.expect("pong 2")
    assert "tellusererror Illegal position" in m.string[:m.start()]
    e.send("e1e2", "ping 3")
    m = e.expect("pong 3")
    assert "Illegal move: e1e2" in m.string[:m.start()]
    e.send("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", "ping 4")
    m = e.expect("pong 4")
    assert "Illegal move" not in m.string[:m.start()]
    e.quit()


def test_refused_setboard(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "setboard 8/8/8/8/8/8/8/8 w - -", "ping 5")
    m = e.expect("pong 5")
    assert "tellusererror Illegal position" in m.string[:m.start()]
    e.quit()


def test_crlf_moves(engine):
    e = start_xboard(engine)
    e.send(raw=b"protover 2\r\nnew\r\nforce\r\ne2e4\r\nping 9\r\n")
    m = e.expect("pong 9")
    assert "Illegal move" not in m.string[:m.start()]
    e.quit()


def test_analyze_status_ping_and_exit(engine):
    import time
    e = start_xboard(engine)
    e.send("protover 2", "new", "post", "analyze")
    time.sleep(0.5)
    e.send(".")
    e.expect(r"stat01: \d+ \d+ \d+ \d+ \d+", timeout=5)
    e.send("ping 5")
    e.expect("pong 5", timeout=5)
    e.send("exit", "force", "ping 6")
    e.expect("pong 6", timeout=10)
    e.quit()


def test_move_now_and_ping_while_pondering(engine):
    import time
    e = start_xboard(engine)
    e.send("protover 2", "new", "hard", "level 0 60 0", "time 360000", "otim 360000", "e2e4")
    time.sleep(0.4)
    e.send("?")
    e.expect(r"\nmove \S+\n", timeout=5)
    time.sleep(0.3)                     # now pondering on our reply
    e.send("ping 7")
    m = e.expect("pong 7", timeout=5)
    assert "\nmove " not in m.string[:m.start()]
    e.send("force", "ping 8")
    e.expect("pong 8", timeout=10)
    e.quit()


def test_finished_game_reopens_after_undo_and_go(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "st 1", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go")
    e.expect(r"move a1a8\n", timeout=10)
    e.expect(r"1-0 \{White Mates\}", timeout=5)
    e.send("force", "undo", "go")
    e.expect(r"move \S+\n", timeout=10)
    e.quit()


def test_no_false_draw_claim_in_kn_v_kn(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "st 1", "setboard 4k3/8/3n4/8/8/3N4/8/4K3 w - - 0 1", "go")
    m = e.expect(r"move \S+\n", timeout=10)
    e.send("force", "ping 3")
    m = e.expect("pong 3")
    assert "1/2-1/2" not in m.string[:m.start()]
    e.quit()


def test_bare_kings_are_claimed(engine):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "st 1", "setboard 4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "go")
    e.expect(r"move e1d2\n", timeout=10)
    e.expect(r"1/2-1/2 \{Draw\}", timeout=5)
    e.quit()
