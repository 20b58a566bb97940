"""The files the engine writes and reads, attacked from its working directory: a symbolic
link planted under the name of every file it writes must never be written through, a FIFO
under the name of every file it reads must be refused at once (not block the engine), and
every file it creates is private (0600)."""
import os
import re
import stat

import pytest

from conftest import Engine

PRECIOUS = "precious\n"
SUITE = "8/8/8/8/8/8/8/8 w - - bm Kb1; id \"refused\";\n"
TEXT_BOOK = "e4! e5 Nf3 Nc6\nd4 d5 c4\n"
RC_LOG = "16\n1\nTB\n1\nquillon.log\n"


def uci_store_brain(e):
    e.send("uci")
    e.expect("uciok")
    e.read_until("readyok", send="isready")
    e.send("setoption name Store brain", "isready")
    e.expect("readyok")


def xboard_resume_and_save(e):
    e.send("xboard", "protover 2", "resume", "save", "ping 7")
    e.expect("pong 7")


def run_suite(e):
    e.expect("Quillon: ")
    e.send("test", "suite.epd", "0.1")
    e.expect(r"Solved: \d+/1\n", timeout=30)


def import_text_book(e):
    e.expect("Quillon: ")
    e.send("book", "2", "book.txt", "ping 8")
    e.expect("pong 8", timeout=30)


def book_compaction(e):
    import_text_book(e)
    e.send("book", "6", "ping 9")
    e.expect("pong 9", timeout=30)


def uci_ready(e):
    e.send("uci")
    e.expect("uciok")
    e.read_until("readyok", send="isready")


# name planted as a link, quillon.rc, what makes the engine write it, the remark expected.
LINK_CASES = [
    ("quillon.log", RC_LOG, uci_ready, r"Refusing log file quillon.log: it is a symbolic link"),
    ("standard.lrn", None, uci_ready, r"Refusing standard.lrn: it is a symbolic link"),
    ("brain.tmp", None, uci_store_brain, None),
    ("brain.dat", None, xboard_resume_and_save, r"# Refusing brain.dat: it is a symbolic link"),
    ("miss.epd", None, run_suite, r"Refusing miss.epd: it is a symbolic link"),
    ("run.log", None, "batch", r"Refusing log file run.log: it is a symbolic link"),
    ("quillon.bok", None, import_text_book, r"Refusing quillon.bok: it is a symbolic link"),
    ("quillon.tmp", None, book_compaction, None),
]


def prepare(directory):
    (directory / "suite.epd").write_text(SUITE)
    (directory / "book.txt").write_text(TEXT_BOOK)


@pytest.mark.parametrize("name,rc,action,remark", LINK_CASES, ids=[c[0] for c in LINK_CASES])
def test_planted_links_are_never_written_through(tmp_path, name, rc, action, remark):
    run = tmp_path / "run"
    run.mkdir()
    prepare(run)
    victim = tmp_path / "victim"
    victim.write_text(PRECIOUS)
    victim.chmod(0o644)
    os.symlink(victim, run / name)
    if rc is not None:
        (run / "quillon.rc").write_text(rc)
    # The unattended suite run: suite, seconds per position, its log.
    e = Engine(str(run), ("suite.epd", "0.1", "run.log") if action == "batch" else ())
    try:
        if action == "batch":
            assert e.wait(timeout=60) == 0
            e.drain(0.3)
        else:
            action(e)
            assert e.quit() == 0
    finally:
        e.kill()
    if remark:
        assert re.search(remark, e.output), e.output[-2000:]
    assert victim.read_text() == PRECIOUS
    assert stat.S_IMODE(victim.stat().st_mode) == 0o644
    # The link is left alone, or replaced by a file of the engine's own (never a link to
    # the victim under another of the engine's names).
    for entry in run.iterdir():
        if entry.is_symlink():
            assert entry.name == name, entry.name


def make_fifo(path):
    os.mkfifo(path)
    return path


def personality_rc(directory):
    make_fifo(directory / "style.per")
    return "16\n1\nTB\n0\nq.log\n1\n1\nstyle.per\n"


# The book manager's settings under $XDG_CONFIG_HOME.
HOST_ENTRY = "Veltrana/Tessaline 5.0/{6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}"


def host_book_settings(directory):
    entry = directory / "config" / HOST_ENTRY
    entry.mkdir(parents=True)
    make_fifo(entry / "Quillon 1.6")
    return None


def polyglot_book(directory):
    entry = directory / "config" / HOST_ENTRY
    entry.mkdir(parents=True)
    make_fifo(directory / "fifo.bin")
    (entry / "Quillon 1.6").write_text(
        "UserBook1=%s\nbkDistribution=100\nbkPrioritySelect=0\n" % (directory / "fifo.bin"))
    return None


def play_a_move(e):
    # The book is read when the engine is to move; the ping after it waits for the move.
    e.expect("Quillon: ")
    e.send("new", "sd 1", "go")


def started(e):
    e.expect("Quillon: ")


# what is a FIFO, how to set it up (returns quillon.rc), what reads it, the answer expected.
FIFO_CASES = [
    ("quillon.rc", lambda d: make_fifo(d / "quillon.rc") and None, started,
     r"Refusing quillon.rc: it is not a regular file"),
    ("personality", personality_rc, started, r"Refusing style.per: it is not a regular file"),
    ("quillon.bok", lambda d: make_fifo(d / "quillon.bok") and None, play_a_move,
     r"Refusing quillon.bok: it is not a regular file"),
    ("host book settings", host_book_settings, play_a_move,
     r"Refusing .*/Quillon 1\.6: it is not a regular file"),
    ("polyglot book", polyglot_book, play_a_move, r"No Book To Open Found!"),
    ("quillon.log", lambda d: make_fifo(d / "quillon.log") and RC_LOG, started,
     r"Refusing log file quillon.log: it is not a regular file"),
    ("standard.lrn", lambda d: make_fifo(d / "standard.lrn") and None, started,
     r"Refusing standard.lrn: it is not a regular file"),
    ("brain.dat", lambda d: make_fifo(d / "brain.dat") and None,
     lambda e: e.send("resume"), r"Refusing brain.dat: it is not a regular file"),
    ("PGN to build from", lambda d: make_fifo(d / "fifo.pgn") and None,
     lambda e: e.send("book", "1", "fifo.pgn"), r"Refusing fifo.pgn: it is not a regular file"),
    ("text book to import", lambda d: make_fifo(d / "fifo.txt") and None,
     lambda e: e.send("book", "2", "fifo.txt"), r"Refusing fifo.txt: it is not a regular file"),
    ("EPD suite", lambda d: make_fifo(d / "fifo.epd") and None,
     lambda e: e.send("test", "fifo.epd", "1"), r"Refusing fifo.epd: it is not a regular file"),
]


@pytest.mark.parametrize("what,setup,action,answer", FIFO_CASES, ids=[c[0] for c in FIFO_CASES])
def test_fifos_are_refused_without_blocking(tmp_path, what, setup, action, answer):
    run = tmp_path / "run"
    run.mkdir()
    rc = setup(run)
    if rc is not None:
        (run / "quillon.rc").write_text(rc)
    env = dict(os.environ, XDG_CONFIG_HOME=str(run / "config"))
    e = Engine(str(run), env=env)
    try:
        action(e)
        e.send("ping 5")
        e.expect("pong 5", timeout=30)
        assert e.quit() == 0
    finally:
        e.kill()
    assert re.search(answer, e.output), e.output[-2000:]


def test_created_files_are_private(tmp_path):
    prepare(tmp_path)
    (tmp_path / "quillon.rc").write_text(RC_LOG)
    old = os.umask(0o022)
    try:
        e = Engine(str(tmp_path))
    finally:
        os.umask(old)
    try:
        import_text_book(e)
        e.send("save", "ping 3")
        e.expect("pong 3")
        assert e.quit() == 0
    finally:
        e.kill()
    for name in ("quillon.log", "standard.lrn", "brain.dat", "quillon.bok"):
        mode = stat.S_IMODE((tmp_path / name).stat().st_mode)
        assert mode == 0o600, (name, oct(mode))


# protocol, brain.dat before (None: none), lines sent, remark expected (None: no message),
# whether brain.dat holds an image afterwards.
BRAIN_CASES = [
    ("uci", None, ["setoption name Load brain"], r"^info string Error opening brain.dat$", False),
    ("uci", b"\x05\x00\x00\x00" + b"\x00" * 32, ["setoption name Load brain"],
     r"^info string Transposition table size mismatch\.$", False),
    ("uci", None, ["setoption name Store brain", "setoption name Load brain"], None, True),
    ("xboard", None, ["resume"], r"^# Error opening brain.dat$", False),
    ("xboard", None, ["saved", "save game.pgn", "resumed"], None, False),
    ("xboard", None, ["save", "resume"], None, True),
    ("xboard", b"", ["resume"], r"^# Transposition table size mismatch\.$", False),
]


@pytest.mark.parametrize("protocol,before,lines,remark,image", BRAIN_CASES)
def test_brain_messages_are_remarks_and_only_exact_words_act(engine, tmp_path, protocol, before,
                                                            lines, remark, image):
    if before is not None:
        (tmp_path / "brain.dat").write_bytes(before)
    e = engine()
    if protocol == "uci":
        uci_ready(e)
        e.send(*lines, "isready")
        out = e.read_until("^readyok")
    else:
        e.send("xboard", "protover 2", *lines, "ping 4")
        out = e.read_until("^pong 4")
    assert e.quit() == 0
    # The handshake's option buttons name the brain too.
    brainy = [l for l in out if ("brain" in l or "mismatch" in l) and not l.startswith("feature ")]
    if remark is None:
        assert brainy == []
    else:
        assert len(brainy) == 1 and re.match(remark, brainy[0]), brainy
    path = tmp_path / "brain.dat"
    assert (path.exists() and path.stat().st_size > 4 + 32 * 1000) == image
