"""Round trip between the personality editor and the engine: a file saved by traitpad loads
into quillon through quillon.rc line 8, and a file in the engine's own style is read back by
traitpad. traitpad runs headless (--resave IN OUT [--set KEY=VALUE]...: open IN in the window,
change the values, save it as OUT)."""
import os
import re
import subprocess

import pytest

from conftest import Engine

BUILD = os.environ.get("QUILLON_BUILD") or os.path.join(
    os.environ.get("QUILLON_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")),
    "build")
TRAITPAD = os.path.join(BUILD, "editor", "traitpad")

pytestmark = pytest.mark.skipif(not os.path.exists(TRAITPAD), reason="traitpad is not built")


def resave(directory, source, target, sets=()):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=str(directory))
    args = [TRAITPAD, "--resave", source, target]
    for s in sets:
        args += ["--set", s]
    r = subprocess.run(args, cwd=directory, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    return r.returncode, r.stderr.decode("latin-1")


@pytest.fixture(scope="module")
def header(tmp_path_factory):
    """The header line traitpad writes: it names the version the engine's banner names."""
    e = Engine(str(tmp_path_factory.mktemp("banner")))
    try:
        e.expect("Entering Master loop")
        version = re.search(r"^Quillon (\S+)\r?$", e.output, re.M).group(1)
        assert e.quit() == 0
    finally:
        e.kill()
    return b"# Quillon " + version.encode() + b" personality"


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


def loading_output(engine, directory, name):
    """What the engine says while it loads the personality name from directory."""
    e = engine(rc=rc_loading(name), cwd=directory)
    e.expect("Entering Master loop")
    out = e.output
    assert e.quit() == 0
    assert "Loading Personality: " + name in out
    return out


def parse_errors(out):
    return re.findall(r"info string Error parsing [^\n]*", out)


def test_editor_file_loads_into_engine(engine, tmp_path, header):
    # Non-default values on every tab, plus the engine's own keys the editor does not show.
    source = (
        b"pawn=150\nknight=50\nbishop=80\nrook=110\nqueen=90\nbishop pair=50\n"
        b"mobility=200\nattraction=300\npawnstructure=70\npassed pawns=130\nkingsafety=40\n"
        b"piece placement=160\nmaximum depth=7\nstrength=100\nselectivity=2\n"
        b"extra tactics=True\nlimit extensions=True\nlazy evaluation=False\n"
        b"futility pruning=True\nforward pruning=False\nsingular extensions=False\n"
        b"nullmove=aggressive\nstyle=offensive\ntactical search=sometimes\n"
        b"drawscore=25\nanti human mode=true\n")
    (tmp_path / "in.per").write_bytes(source)
    code, err = resave(tmp_path, "in.per", "saved.per")
    assert code == 0, err
    # Every line where it was, with its own line end; the header (naming the version the
    # engine's banner names) goes first.
    assert (tmp_path / "saved.per").read_bytes() == header + b"\n" + source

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
    # The knight at 50 % and the rook at 110 % of their base values 380 and 670.
    assert pieces - base_pieces == (380 * 50 // 100 - 380) + (670 * 110 // 100 - 670)
    assert anti and not base_anti


def test_engine_style_file_reads_back_in_editor(engine, tmp_path, header):
    # The engine's reading: capitals, blanks around "=", LF ends, keys in any order.
    original = [b"# my personality", b"PAWN = 130", b"Maximum Depth = 4", b"style = defensive",
                b"drawscore = -15", b"nullmove = mixed", b"Futility Pruning = true"]
    (tmp_path / "engine.per").write_bytes(b"".join(l + b"\n" for l in original))
    assert parse_errors(loading_output(engine, tmp_path, "engine.per")) == []

    code, err = resave(tmp_path, "engine.per", "back.per")
    assert code == 0, err
    back = (tmp_path / "back.per").read_bytes().split(b"\n")
    assert back[0] == header and back[-1] == b""
    # The file's own lines stay as they were and in their order; the values it did not set
    # are added in the editor's spelling, so that the engine gets what the editor showed.
    assert [l for l in back if l in original] == original
    added = [l for l in back[1:-1] if l not in original]
    assert sorted(added) == sorted([
        b"bishop=100", b"knight=100", b"rook=100", b"queen=100", b"bishop pair=100",
        b"mobility=100", b"attraction=100", b"pawnstructure=100", b"passed pawns=100",
        b"kingsafety=100", b"piece placement=100", b"strength=100", b"selectivity=1",
        b"extra tactics=False", b"limit extensions=False", b"lazy evaluation=True",
        b"forward pruning=True", b"singular extensions=True", b"tactical search=always"])

    # And the editor's file still loads cleanly.
    assert parse_errors(loading_output(engine, tmp_path, "back.per")) == []

    # Read again by the editor, it is what the editor wrote.
    code, err = resave(tmp_path, "back.per", "again.per")
    assert code == 0, err
    assert (tmp_path / "again.per").read_bytes() == (tmp_path / "back.per").read_bytes()


def full_file(end, pawn=b"pawn=150", extra=()):
    """A file of every key with one pawn line; extra is (index, line) pairs put in before the
    key at that index (24: at the end)."""
    keys = [pawn, b"bishop=100", b"knight=100", b"rook=100", b"queen=100", b"bishop pair=100",
            b"mobility=100", b"attraction=100", b"pawnstructure=100", b"passed pawns=100",
            b"kingsafety=100", b"piece placement=100", b"maximum depth=60", b"strength=100",
            b"selectivity=1", b"extra tactics=False", b"limit extensions=False",
            b"lazy evaluation=True", b"futility pruning=False", b"forward pruning=True",
            b"singular extensions=True", b"nullmove=dynamic", b"style=balanced",
            b"tactical search=always"]
    lines = []
    for i, k in enumerate(keys + [None]):
        lines += [l for at, l in extra if at == i]
        if k is not None:
            lines.append(k)
    return b"".join(l + end for l in lines)


# name, file (HEADER stands for this version's header), --set values, the file saved (None:
# the file itself), the pawn value the engine then uses
ROUND_TRIPS = [
    ("comments at top, middle and end, CR LF",
     full_file(b"\r\n", extra=[(0, b"# blitz"), (0, b"HEADER"), (6, b""), (6, b"# weights"),
                               (24, b"# end")]),
     (), None, 150),
    ("the engine's keys and unknown lines, LF",
     full_file(b"\n", extra=[(0, b"HEADER"), (0, b"drawscore=25"), (12, b"anti human mode=true"),
                             (24, b"something else")]),
     (), None, 150),
    ("malformed values of known keys",
     full_file(b"\r\n", pawn=b"PAWN = 120", extra=[(0, b"HEADER"), (0, b"pawn="),
                                                   (3, b"knight ="), (22, b"style=neutral")]),
     (), None, 120),
    ("a changed value: its line rewritten in place, the comment kept",
     full_file(b"\r\n", pawn=b"Pawn = 150 # strong pawns", extra=[(0, b"# top"), (0, b"HEADER"),
                                                                  (24, b"# end")]),
     ("pawn=60",),
     full_file(b"\r\n", pawn=b"pawn=60 # strong pawns", extra=[(0, b"# top"), (0, b"HEADER"),
                                                               (24, b"# end")]),
     60),
    ("an older header and a missing pawn line",
     full_file(b"\r\n", pawn=b"pawn=", extra=[(0, b"# Quillon 1.0 personality")]),
     (), full_file(b"\r\n", pawn=b"pawn=", extra=[(0, b"HEADER"), (1, b"pawn=100")]), 100),
]


@pytest.mark.parametrize("name,text,sets,expected,pawn", ROUND_TRIPS,
                         ids=[c[0] for c in ROUND_TRIPS])
def test_files_round_trip_in_place(engine, tmp_path, header, name, text, sets, expected, pawn):
    text = text.replace(b"HEADER", header)
    expected = text if expected is None else expected.replace(b"HEADER", header)
    (tmp_path / "in.per").write_bytes(text)
    code, err = resave(tmp_path, "in.per", "out.per", sets)
    assert code == 0, err
    assert (tmp_path / "out.per").read_bytes() == expected

    # The engine reads the saved file as the editor showed it: the same complaints about the
    # lines the editor keeps, and the pawn value the editor wrote.
    errors_before = parse_errors(loading_output(engine, tmp_path, "in.per"))
    errors_after = parse_errors(loading_output(engine, tmp_path, "out.per"))
    assert errors_after == errors_before
    (tmp_path / "quillon.rc").unlink()
    base, _ = material_and_anti_human(tmp_path, engine, None, PAWNS_UP)
    pawns, _ = material_and_anti_human(tmp_path, engine, rc_loading("out.per"), PAWNS_UP)
    assert pawns - base == 8 * (pawn - 100)


def test_editor_refuses_a_broken_file(tmp_path):
    # A value that is not an integer stops reading: traitpad --resave reports it and saves
    # nothing, so no file is written from a half-read personality.
    (tmp_path / "broken.per").write_bytes(b"pawn=120\nknight=abc\nrook=50\n")
    code, err = resave(tmp_path, "broken.per", "out.per")
    assert code == 1
    assert "'abc' is not a valid integer value" in err
    assert not (tmp_path / "out.per").exists()
