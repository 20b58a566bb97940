"""Round trip between the personality editor and the engine: a file saved by traitpad loads
into quillon through quillon.rc line 8, and a file in the engine's own style is read back by
traitpad. traitpad runs headless (--resave IN OUT: open IN in the window, save it as OUT)."""
import os
import re
import subprocess

import pytest

BUILD = os.environ.get("QUILLON_BUILD") or os.path.join(
    os.environ.get("QUILLON_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")),
    "build")
TRAITPAD = os.path.join(BUILD, "editor", "traitpad")

pytestmark = pytest.mark.skipif(not os.path.exists(TRAITPAD), reason="traitpad is not built")

HEADER = b"# Quillon 1.0 personality\r\n"


def resave(directory, source, target):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=str(directory))
    r = subprocess.run([TRAITPAD, "--resave", source, target], cwd=directory, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    return r.returncode, r.stderr.decode("latin-1")


def rc_loading(name):
    # hash MB, tablebase cache MB, tablebase path, log, log file, book learning, cpus, personality
    return f"16\n1\nTB\n0\nquillon.log\n1\n1\n{name}\n"


# Positions whose material line in the "eval" report moves with one piece value: a rook and a
# knight up (pawns even), and eight pawns against none.
PIECES_UP = "4k3/pppppppp/8/8/8/8/PPPPPPPP/RN2K3 w - - 0 1"
PAWNS_UP = "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1"


def material_and_anti_human(directory, engine, rc, fen):
    e = engine(rc=rc, cwd=directory)
    e.expect("Quillon: ")
    e.send("setboard " + fen, "eval")
    m = e.expect(r"material and imbalance\s+([+-]\d+)")
    t = e.expect(r"total\s+[+-]\d+")
    anti_human = "anti-human" in t.string[:t.start()]
    assert e.quit() == 0
    return int(m.group(1)), anti_human


def test_editor_file_loads_into_engine(engine, tmp_path):
    # Non-default values on every tab, plus the engine's own keys the editor does not show.
    (tmp_path / "in.per").write_bytes(
        b"pawn=150\nknight=50\nbishop=80\nrook=110\nqueen=90\nbishop pair=50\n"
        b"mobility=200\nattraction=300\npawnstructure=70\npassed pawns=130\nkingsafety=40\n"
        b"piece placement=160\nmaximum depth=7\nstrength=100\nselectivity=2\n"
        b"extra tactics=True\nlimit extensions=True\nlazy evaluation=False\n"
        b"futility pruning=True\nforward pruning=False\nsingular extensions=False\n"
        b"nullmove=aggressive\nstyle=offensive\ntactical search=sometimes\n"
        b"drawscore=25\nanti human mode=true\n")
    code, err = resave(tmp_path, "in.per", "saved.per")
    assert code == 0, err
    saved = (tmp_path / "saved.per").read_bytes()
    assert saved.startswith(HEADER)
    assert b"\r\npawn=150\r\n" in saved and b"\r\nstyle=offensive\r\n" in saved
    assert saved.endswith(b"tactical search=sometimes\r\ndrawscore=25\r\nanti human mode=true\r\n")
    assert saved.count(b"\n") == saved.count(b"\r\n") == 27

    e = engine(rc=rc_loading("saved.per"))
    e.expect("Entering Master loop")
    out = e.output
    # Loaded at once while reading the configuration, before the banner; every line parsed.
    assert "Loading Personality: saved.per" in out
    assert out.index("Loading Personality: saved.per") < out.index("Quillon 1.6")
    assert "Error parsing" not in out
    assert e.quit() == 0

    # Its effect: the piece values in the evaluation, and the kept "anti human mode"
    # line switches on the anti-human term; without a configuration all stay at their defaults.
    (tmp_path / "quillon.rc").unlink()
    base_pawns, base_anti = material_and_anti_human(tmp_path, engine, None, PAWNS_UP)
    base_pieces, _ = material_and_anti_human(tmp_path, engine, None, PIECES_UP)
    rc = rc_loading("saved.per")
    pawns, anti = material_and_anti_human(tmp_path, engine, rc, PAWNS_UP)
    pieces, _ = material_and_anti_human(tmp_path, engine, rc, PIECES_UP)
    assert pawns - base_pawns == 8 * 50              # eight pawns at 150 instead of 100
    # The knight at 50 % and the rook at 110 % of their base values 420 and 650.
    assert pieces - base_pieces == (420 * 50 // 100 - 420) + (650 * 110 // 100 - 650)
    assert anti and not base_anti


def test_engine_style_file_reads_back_in_editor(engine, tmp_path):
    # The engine's reading: capitals, blanks around "=", LF ends, keys in any order.
    (tmp_path / "engine.per").write_bytes(
        b"# my personality\nPAWN = 130\nMaximum Depth = 4\nstyle = defensive\n"
        b"drawscore = -15\nnullmove = mixed\nFutility Pruning = true\n")
    e = engine(rc=rc_loading("engine.per"))
    e.expect("Entering Master loop")
    assert "Loading Personality: engine.per" in e.output
    assert "Error parsing" not in e.output
    assert e.quit() == 0

    code, err = resave(tmp_path, "engine.per", "back.per")
    assert code == 0, err
    back = (tmp_path / "back.per").read_bytes()
    for line in (b"pawn=130", b"maximum depth=4", b"style=defensive", b"nullmove=mixed",
                 b"futility pruning=True", b"knight=100"):
        assert b"\r\n" + line + b"\r\n" in back, line
    assert back.endswith(b"\r\n# my personality\r\ndrawscore = -15\r\n")

    # And the editor's file still loads cleanly.
    e = engine(rc=rc_loading("back.per"), cwd=tmp_path)
    e.expect("Entering Master loop")
    assert "Loading Personality: back.per" in e.output
    assert "Error parsing" not in e.output
    assert e.quit() == 0


def test_editor_refuses_a_broken_file(tmp_path):
    # A value that is not an integer stops reading: traitpad --resave reports it and saves
    # nothing, so no file is written from a half-read personality.
    (tmp_path / "broken.per").write_bytes(b"pawn=120\nknight=abc\nrook=50\n")
    code, err = resave(tmp_path, "broken.per", "out.per")
    assert code == 1
    assert "'abc' is not a valid integer value" in err
    assert not (tmp_path / "out.per").exists()
