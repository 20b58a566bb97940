"""xboard transcripts through the real executable."""
import os
import re
import time

import pytest

DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin"  # the default Polyglot book
FEATURES = [
    "feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1 draw=0",
    "feature sigint=0 sigterm=0 reuse=1 analyze=1 colors=1 ics=1 name=0 pause=0",
    "feature nps=0 debug=1 memory=1 smp=1",
    'feature egt="syzygy,gaviota"',
    'feature myname="Quillon 1.6" variants="normal"',
    'feature option="Personality -file "',
    'feature option="Drawscore -spin 0 -75 75"',
    'feature option="Anti Human mode -check 0"',
    'feature option="MultiPV -spin 1 1 60"',
    'feature option="OwnBook -check 1"',
    'feature option="BookFile -file %s"' % (DEBIAN_BOOK if os.path.exists(DEBIAN_BOOK) else ""),
    'feature option="Limit strength -check 0"',
    'feature option="Elo -spin 2330 1390 2330"',
    'feature option="Store brain -button"',
    'feature option="Load brain -button"',
    'feature option="Clear Hash -button"',
    "feature done=1",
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
    # Comments ("# No configuration file!") may come between; every other line is a feature.
    lines = [l for l in m.string[:m.start()].split("\n") if l.strip() and not l.startswith("#")]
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
    tail = m.string[m.string.index("feature done=1"):m.start()]
    for line in tail.split("\n")[1:]:
        if line.strip():
            assert line.startswith("#"), line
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


# --- the handshake against xboard's own protocol document -----------------------------------

INTERFACE_DOC = "/usr/share/doc/xboard/engine-intf.html"


def documented_features():
    """Feature names and types as the document's list defines them ("ping (boolean, ...")."""
    import html
    text = html.unescape(re.sub(r"<[^>]+>", "", open(INTERFACE_DOC, errors="replace").read()))
    section = text[text.index("Here are the features that are currently defined."):]
    section = section[:section.index("setup FEN")]
    return dict(re.findall(r"^(\w+) \((boolean|string|integer)\b", section, re.M))


def handshake_pairs(e):
    e.send("protover 2")
    m = e.expect(r"feature done=1\n")
    lines = [l for l in m.string[:m.end()].split("\n") if l.startswith("feature ")]
    pairs = []
    for line in lines:
        pairs += re.findall(r'(\w+)=("[^"]*"|\S+)', line[len("feature "):])
        # Nothing but NAME=VALUE pairs on a feature line.
        assert re.fullmatch(r'(\s*\w+=("[^"]*"|\S+))+\s*', line[len("feature "):]), line
    return pairs


@pytest.mark.skipif(not os.path.exists(INTERFACE_DOC), reason="xboard is not installed")
def test_handshake_uses_only_documented_features(engine):
    documented = documented_features()
    assert {"ping", "done", "myname", "memory", "smp", "egt", "option", "debug"} <= set(documented)
    e = start_xboard(engine)
    pairs = handshake_pairs(e)
    for name, value in pairs:
        assert name in documented, name
        kind = documented[name]
        if kind == "boolean":
            assert value in ("0", "1"), (name, value)
        elif kind == "string":
            assert value.startswith('"') and value.endswith('"'), (name, value)
        else:
            assert re.fullmatch(r"\d+", value), (name, value)
    names = [n for n, _ in pairs]
    assert names[-1] == "done" and pairs[-1][1] == "1" and names.count("done") == 1
    assert dict(pairs)["myname"] == '"Quillon 1.6"'
    # Each option string has one of the document's forms.
    for name, value in pairs:
        if name == "option":
            assert re.fullmatch(r'"[A-Za-z][A-Za-z ]* -(button|save|reset|check [01]|string .*|'
                                r'spin -?\d+ -?\d+ -?\d+|file .*|path .*)"', value), value
    e.quit()


# --- commands that stop the engine's own search ---------------------------------------------

def start_thinking(engine, fen=None):
    """A game in which the engine is on move with an hour on its clock."""
    e = start_xboard(engine)
    e.send("protover 2", "new", "post", "level 0 60 0", "time 360000", "otim 360000")
    if fen:
        e.send("force", "setboard " + fen)
    e.send("go")
    e.expect(r"^ *\d+ +-?\d+ +\d+ +\d+ ", timeout=10)      # the search runs
    time.sleep(0.3)
    return e


START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


@pytest.mark.parametrize("lines", [
    ["force"],
    ["new"],
    ["result 1-0 {White resigns}"],
    ["undo"],
    ["remove"],
    ["setboard " + START],
    ["edit", "."],
])
def test_commands_that_end_the_game_drop_the_move(engine, lines):
    e = start_thinking(engine)
    e.send(*lines)
    e.send("force", "ping 1")
    m = e.expect("pong 1", timeout=10)
    assert "\nmove " not in e.output, lines
    # The engine's board is the GUI's: White is still to move from the start position.
    e.send("e2e4", "e7e5", "ping 2")
    m = e.expect("pong 2")
    assert "Illegal move" not in m.string[:m.start()]
    e.quit()


def test_quit_while_thinking_sends_no_move(engine):
    e = start_thinking(engine)
    e.send("quit")
    assert e.wait(10) == 0
    e.drain(0.2)
    assert "\nmove " not in e.output


def hinted_ponder_move(e):
    """After the engine's move, the move it ponders on (asked with "hint")."""
    time.sleep(0.3)
    e.send("hint")
    return e.expect(r"Hint: (\S+)\n", timeout=5).group(1)


def test_force_after_a_ponder_hit_sends_no_move(engine):
    e = start_thinking(engine)
    e.send("hard", "?")
    e.expect(r"\nmove \S+\n", timeout=5)
    expected = hinted_ponder_move(e)
    before = e.output.count("\nmove ")
    e.send(expected, "force", "ping 3")
    e.expect("pong 3", timeout=10)
    assert e.output.count("\nmove ") == before
    # The opponent's move is on the board, the engine's answer is not.
    e.send("undo", "undo", "undo", "e2e4", "ping 4")
    m = e.expect("pong 4")
    assert "Illegal move" not in m.string[:m.start()]
    e.quit()


def test_other_commands_wait_for_the_move(engine):
    # Display switches, "easy", "computer" and a ping arrive while the engine thinks: the
    # search goes on, and the pong follows the move.
    e = start_thinking(engine)
    e.send("nopost", "post", "easy", "computer", "ping 5")
    time.sleep(0.5)
    assert "pong 5" not in e.output
    e.send("?")
    m = e.expect(r"\nmove \S+\n", timeout=5)
    e.expect("pong 5", timeout=5)
    e.quit()


def test_easy_ends_pondering_at_once(engine):
    e = start_thinking(engine)
    e.send("hard", "?")
    e.expect(r"\nmove \S+\n", timeout=5)
    e.expect(r"Time for move : 99999999", timeout=5)     # the ponder search
    time.sleep(0.3)
    e.send("easy", "ping 6")
    e.expect("pong 6", timeout=5)
    ponder = e.output[e.output.rindex("Time for move : 99999999"):e.output.rindex("pong 6")]
    assert re.search(r"Used time : \d+", ponder), ponder
    quiet = e.drain(0.8)
    assert not re.search(r"^ *\d+ +-?\d+ +\d+ +\d+ ", quiet, re.M), quiet


def test_clocks_sent_with_the_ponder_hit_set_its_time(engine):
    # An hour on the clock when the ponder search starts; the move arrives with three
    # seconds left: the answer must come within those, not after the hour's share.
    e = start_thinking(engine)
    e.send("hard", "?")
    e.expect(r"\nmove \S+\n", timeout=5)
    expected = hinted_ponder_move(e)
    before = e.output.count("\nmove ")
    e.send("time 300", "otim 300", expected)
    e.expect(r"\nmove \S+\n", timeout=5)
    assert e.output.count("\nmove ") == before + 1
    e.quit()


# --- time per move ---------------------------------------------------------------------------

@pytest.mark.parametrize("st, most", [("0.5", 50), ("0.25", 25), ("1.5", 150), ("2", 200)])
def test_st_with_fractions(engine, st, most):
    e = start_xboard(engine)
    e.send("protover 2", "new", "st " + st, "go")
    allotted = int(e.expect(r"Time for move : (\d+)").group(1))
    assert 0 < allotted <= most and allotted >= most * 0.8, (st, allotted)
    e.expect(r"\nmove \S+\n", timeout=10)
    e.quit()


# --- settings from the GUI --------------------------------------------------------------------

def uci_options(e):
    e.send("uci")
    m = e.expect("uciok")
    return dict(re.findall(r"option name (.+?) type \w+ default (\S+)", m.string[:m.start()]))


GAVIOTA = "/usr/share/gaviotatb/gtb4"


def test_memory_cores_and_options_set_the_engine(engine, tmp_path):
    per = tmp_path / "quiet.per"
    per.write_text("Drawscore=-40\n")
    e = start_xboard(engine)
    e.send("protover 2", "memory 8", "cores 2", "option Anti Human mode=1", "option MultiPV=3",
           "option Store brain", "option Load brain", "option Clear Hash",
           "option Drawscore=25", "option Limit strength=1", "option Elo=99999", "ping 1")
    m = e.expect("pong 1", timeout=20)
    assert "Error" not in m.string[m.string.index("done=1"):m.start()]
    # A new handshake shows the values, and so does the UCI list.
    e.send("protover 2")
    m = e.expect("done=1")
    assert 'option="MultiPV -spin 3 1 60"' in m.string
    assert 'option="Drawscore -spin 25 -75 75"' in m.string
    assert 'option="Anti Human mode -check 1"' in m.string
    assert 'option="Limit strength -check 1"' in m.string
    assert 'option="Elo -spin 2330 1390 2330"' in m.string  # clamped
    e.send("option Elo=1500", "option Limit strength=0", "protover 2")
    m = e.expect("done=1")
    assert 'option="Limit strength -check 0"' in m.string
    assert 'option="Elo -spin 1500 1390 2330"' in m.string
    e.send("option Personality=%s" % per, "ping 2")
    m = e.expect("pong 2")
    assert "# Loading Personality: %s" % per in m.string
    opts = uci_options(e)
    # The memory is shared with the Gaviota cache when tables were found.
    cache = int(opts.get("GaviotaTbCache", "0"))
    assert int(opts["Hash"]) in (8, 8 - cache) and opts["CPUs"] == "2"
    assert opts["Drawscore (centipawns)"] == "-40"
    e.quit()


@pytest.mark.parametrize("line, answer", [
    ("option Nonsense=1", "Error (unknown option): option Nonsense=1"),
    ("option MultiPV=many", "Error (bad value): option MultiPV=many"),
    ("option Anti Human mode=7", "Error (bad value): option Anti Human mode=7"),
    ("option Elo=strong", "Error (bad value): option Elo=strong"),
    ("egtpath nalimov /tmp", "Error (unsupported tablebase kind): nalimov"),
    ("memory lots", "Error (bad number): memory lots"),
    ("bk", "Error (unknown command): bk"),
    ("variant crazyhouse", "Error (unsupported variant): variant crazyhouse"),
])
def test_refused_settings(engine, line, answer):
    e = start_xboard(engine)
    e.send("protover 2", line, "ping 1")
    m = e.expect("pong 1")
    assert answer in m.string[:m.start()]
    e.quit()


@pytest.mark.skipif(not os.path.exists(GAVIOTA + "/kqk.gtb.cp4"), reason="gaviotatb is not installed")
def test_egtpath_gaviota_loads_the_tables(engine):
    e = start_xboard(engine)
    e.send("protover 2", "egtpath gaviota " + GAVIOTA, "ping 1")
    m = e.expect("pong 1")
    text = m.string[m.string.index("done=1"):m.start()]
    assert "Error" not in text
    assert re.search(r"# [34] piece endgame tablebases found", text), text
    # The tables answer in the search: KQK is a mate.
    e.send("new", "force", "post", "st 1", "setboard 8/8/8/2k5/8/8/8/3QK3 w - - 0 1", "go")
    m = e.expect(r"\nmove \S+\n", timeout=10)
    assert re.search(r"^ *\d+ +1000\d\d ", m.string, re.M), m.string[-1500:]
    e.quit()


# --- no legal move -----------------------------------------------------------------------------

@pytest.mark.parametrize("fen, status, result", [
    ("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "0 -100000 0 0 (checkmate)", "1-0 {White Mates}"),
    ("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "0 0 0 0 (stalemate)", "1/2-1/2 {Stalemate}"),
])
def test_no_legal_move_answers_at_once(engine, fen, status, result):
    e = start_xboard(engine)
    e.send("protover 2", "new", "force", "post", "setboard " + fen, "analyze")
    e.expect(re.escape(status), timeout=5)
    e.send(".")
    e.expect(r"stat01: 0 0 0 0 0", timeout=5)
    e.send("exit", "go")
    e.expect(re.escape(result), timeout=5)
    e.send("ping 1")
    e.expect("pong 1")
    assert e.output.count(status) == 1
    e.quit()


# --- chess server lines -----------------------------------------------------------------------

@pytest.mark.parametrize("ics, tellics", [(None, False), ("ics -", False),
                                           ("ics freechess.org", True)])
def test_tellics_only_on_a_chess_server(engine, ics, tellics):
    e = start_xboard(engine)
    e.send("protover 2")
    if ics:
        e.send(ics)
    e.send("new", "post", "st 0.3", "go")
    e.expect(r"\nmove \S+\n", timeout=10)
    e.send("force", "ping 1")
    e.expect("pong 1")
    assert ("\ntellics " in e.output) == tellics
    e.quit()


# --- numbers out of range -----------------------------------------------------------------------

HUGE = "99999999999999999999999999"


@pytest.mark.parametrize("line", [
    "time " + HUGE, "time -" + HUGE, "otim " + HUGE, "otim -" + HUGE,
    "level %s %s %s" % (HUGE, HUGE, HUGE), "level -%s -%s:-%s -%s" % (HUGE, HUGE, HUGE, HUGE),
    "level 0 1e308 1e308", "level 0 nan nan", "level 40 5:%s 0" % HUGE,
    "st " + HUGE, "st -" + HUGE, "st 1e400", "st nan", "st inf",
    "sd " + HUGE, "sd -" + HUGE, "memory -" + HUGE, "memory 0", "cores -" + HUGE, "cores 0",
    "rating %s -%s" % (HUGE, HUGE), "operatortime " + HUGE, "losttime -" + HUGE,
    "option MultiPV=" + HUGE, "option Drawscore=-" + HUGE,
])
def test_extreme_numbers_are_brought_into_range(engine, line):
    e = start_xboard(engine)
    e.send("protover 2", "new", line, "ping 1")
    e.expect("pong 1", timeout=20)
    # The engine still plays: a short fixed time, then its move.
    e.send("new", "sd 60", "st 0.2", "level 0 5 0", "st 0.2", "go")
    e.expect(r"\nmove \S+\n", timeout=10)
    e.send("force", "ping 2")
    e.expect("pong 2")
    assert "runtime error" not in e.output
    e.quit()


@pytest.mark.parametrize("n", [HUGE, "-" + HUGE, "2147483648", "-2147483649", "0", "17"])
def test_ping_echoes_any_number(engine, n):
    e = start_xboard(engine)
    e.send("protover 2", "ping " + n)
    e.expect(r"^pong %s\n" % re.escape(n))
    e.quit()
