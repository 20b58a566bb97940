"""Installation: cmake --install into a temporary DESTDIR, make install/uninstall with PREFIX
and DESTDIR, the Debian package built by CPack (read with dpkg-deb, checked by lintian), and
xboard finding the installed engine through its plugin file and playing a game with it.
Every installed engine is run through a short UCI exchange."""
import os
import re
import shutil
import stat
import struct
import subprocess
import tempfile
import textwrap

import pytest

from conftest import Engine

SOURCE = os.path.abspath(os.environ.get("QUILLON_SOURCE") or
                         os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(os.environ.get("QUILLON_BUILD") or os.path.join(SOURCE, "build"))
HAVE_EDITOR = os.path.exists(os.path.join(BUILD, "editor", "traitpad"))

pytestmark = pytest.mark.skipif(not os.path.exists(os.path.join(BUILD, "cmake_install.cmake")),
                                reason="no configured build directory")

# Path below the prefix: mode.
ENGINE_FILES = {
    "games/quillon": 0o755,
    "share/man/man6/quillon.6.gz": 0o644,
    "share/games/plugins/xboard/quillon.eng": 0o644,
    "share/games/plugins/logos/quillon.png": 0o644,
    "share/doc/quillon/README.md": 0o644,
    "share/doc/quillon/changelog.gz": 0o644,
}
EDITOR_FILES = {
    "games/traitpad": 0o755,
    "share/man/man6/traitpad.6.gz": 0o644,
    "share/applications/traitpad.desktop": 0o644,
    "share/icons/hicolor/48x48/apps/traitpad.png": 0o644,
    "share/icons/hicolor/scalable/apps/traitpad.svg": 0o644,
}
EXPECTED = {**ENGINE_FILES, **(EDITOR_FILES if HAVE_EDITOR else {})}


def cmake_install(destdir, prefix):
    env = dict(os.environ, DESTDIR=str(destdir))
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], env=env, check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    return os.path.join(str(destdir), prefix.lstrip("/"))


def tree(root):
    """Every file below root, as path: mode."""
    found = {}
    for directory, _, files in os.walk(root):
        for name in files:
            path = os.path.join(directory, name)
            found[os.path.relpath(path, root)] = stat.S_IMODE(os.lstat(path).st_mode)
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def uci_exchange(program, directory):
    """A short UCI session with the given executable; returns the engine's output."""
    e = Engine(str(directory), program=program)
    try:
        e.send("uci")
        e.expect(r"^id name Quillon 1\.6")
        e.expect(r"^uciok")
        e.send("setoption name Hash value 8", "isready")
        e.expect(r"^readyok")
        e.send("position startpos moves e2e4 e7e5", "go depth 5")
        e.expect(r"^bestmove [a-h][1-8][a-h][1-8]")
        assert e.quit() == 0
        return e.output
    finally:
        e.kill()


def check_tree(prefix_dir):
    assert tree(prefix_dir) == EXPECTED
    for directory, subdirs, _ in os.walk(prefix_dir):
        for d in subdirs:
            assert stat.S_IMODE(os.stat(os.path.join(directory, d)).st_mode) == 0o755, d
    eng = open(os.path.join(prefix_dir, "share/games/plugins/xboard/quillon.eng")).read()
    assert eng.splitlines() == ["plugin spec 0.0", "quillon", "chess"]
    # xboard draws logos twice as wide as high.
    width, height = png_size(os.path.join(prefix_dir, "share/games/plugins/logos/quillon.png"))
    assert width == 2 * height
    if HAVE_EDITOR:
        assert png_size(os.path.join(prefix_dir,
                                     "share/icons/hicolor/48x48/apps/traitpad.png")) == (48, 48)
        entry = open(os.path.join(prefix_dir, "share/applications/traitpad.desktop")).read()
        assert re.search(r"^Exec=traitpad$", entry, re.M)
        assert re.search(r"^Icon=traitpad$", entry, re.M)
        if shutil.which("desktop-file-validate"):
            subprocess.run(["desktop-file-validate",
                            os.path.join(prefix_dir, "share/applications/traitpad.desktop")],
                           check=True, timeout=30)


def check_man_pages(prefix_dir):
    if shutil.which("man") is None:
        pytest.skip("man-db is not installed")
    pages = [("quillon", ["OPTIONS", "CONSOLE COMMANDS", "XBOARD PROTOCOL", "UCI PROTOCOL",
                          "FILES", "EXAMPLES", "quillon.rc", "standard.lrn", "-fcp quillon"])]
    if HAVE_EDITOR:
        pages.append(("traitpad", ["FILES", "Piece values", ".per"]))
    for name, words in pages:
        path = os.path.join(prefix_dir, "share/man/man6", name + ".6.gz")
        r = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, timeout=60,
                           env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="",
                                    LC_ALL="C.UTF-8"))
        assert r.returncode == 0
        assert r.stderr.decode().strip() == "", r.stderr.decode()   # no groff warnings
        text = re.sub(r".\x08", "", r.stdout.decode())
        assert re.search(rf"^NAME\n\s+{name} - ", text, re.M)
        for word in words:
            assert word in text, (name, word)


def test_cmake_install_into_destdir(tmp_path):
    prefix_dir = cmake_install(tmp_path / "stage", "/usr")
    check_tree(prefix_dir)
    check_man_pages(prefix_dir)
    work = tmp_path / "work"
    work.mkdir()
    quillon = os.path.join(prefix_dir, "games/quillon")
    r = subprocess.run([quillon, "--version"], capture_output=True, timeout=10)
    assert r.stdout == b"Quillon 1.6\n"
    uci_exchange(quillon, work)
    if HAVE_EDITOR:
        # The installed editor starts, reads a personality and writes it back.
        source = work / "in.per"
        source.write_bytes(b"# Quillon 1.0 personality\r\nmobility=150\r\n")
        r = subprocess.run([os.path.join(prefix_dir, "games/traitpad"), "--resave",
                            str(source), str(work / "out.per")], capture_output=True, timeout=30,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                    XDG_RUNTIME_DIR=str(work)))
        assert r.returncode == 0, r.stderr
        assert b"mobility=150\r\n" in (work / "out.per").read_bytes()


@pytest.mark.skipif(os.path.realpath(BUILD) != os.path.realpath(os.path.join(SOURCE, "build")),
                    reason="make install uses the build directory build/")
def test_make_install_and_uninstall_honour_prefix_and_destdir(tmp_path):
    stage = tmp_path / "stage"
    make = ["make", "-s", "-C", SOURCE, "-o", "build", "PREFIX=/opt/quillon", f"DESTDIR={stage}"]
    subprocess.run(make + ["install"], check=True, stdout=subprocess.DEVNULL, timeout=120)
    assert tree(stage / "opt/quillon") == EXPECTED
    # Uninstall finds the files from the list install left, without PREFIX and DESTDIR.
    subprocess.run(["make", "-s", "-C", SOURCE, "uninstall"], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    assert tree(stage) == {}
    assert not (stage / "opt/quillon/share/doc/quillon").exists()


def test_make_says_what_to_do_without_root_or_sudo():
    if os.geteuid() != 0:
        pytest.skip("needs root to run make as another user")
    # A user without sudo: the message, and no attempt to install.
    r = subprocess.run(["runuser", "-u", "nobody", "--", "env", "PATH=/usr/bin:/bin",
                        "make", "-s", "-f", os.path.join(SOURCE, "Makefile"), "deps-play",
                        "PLAY_PACKAGES=quillon-no-such-package"],
                       cwd="/", capture_output=True, timeout=60)
    assert r.returncode != 0
    err = r.stderr.decode()
    assert "missing: quillon-no-such-package" in err
    assert "apt-get install quillon-no-such-package" in err and "as root" in err
    # A user with sudo: apt-get runs through it (a stand-in sudo records the calls). The
    # pytest directory is root's own: the stand-in lives where the user can reach it.
    with tempfile.TemporaryDirectory(prefix="quillon-sudo-") as place:
        os.chmod(place, 0o777)
        log = os.path.join(place, "sudo.log")
        with open(os.path.join(place, "sudo"), "w") as f:
            f.write(f'#!/bin/sh\necho "$*" >> {log}\n')
        os.chmod(os.path.join(place, "sudo"), 0o755)
        r = subprocess.run(["runuser", "-u", "nobody", "--", "env", f"PATH={place}:/usr/bin:/bin",
                            "make", "-s", "-f", os.path.join(SOURCE, "Makefile"), "deps-play",
                            "PLAY_PACKAGES=quillon-no-such-package"],
                           cwd=place, capture_output=True, timeout=60)
        assert r.returncode == 0, r.stderr
        calls = open(log).read().splitlines()
    assert calls == ["apt-get update -qq",
                     "env DEBIAN_FRONTEND=noninteractive apt-get install -y "
                     "--no-install-recommends quillon-no-such-package"]


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    if shutil.which("cpack") is None or shutil.which("dpkg-deb") is None:
        pytest.skip("cpack or dpkg-deb missing")
    out = tmp_path_factory.mktemp("deb")
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                    "-B", str(out)], cwd=BUILD, check=True, stdout=subprocess.DEVNULL,
                   timeout=300)
    debs = [n for n in os.listdir(out) if n.endswith(".deb")]
    assert len(debs) == 1, debs
    return os.path.join(str(out), debs[0])


def deb_field(path, name):
    return subprocess.run(["dpkg-deb", "-f", path, name], capture_output=True, text=True,
                          check=True).stdout.strip()


def test_debian_package(deb, tmp_path):
    assert os.path.basename(deb).startswith("quillon_1.6_")
    assert deb_field(deb, "Package") == "quillon"
    assert deb_field(deb, "Section") == "games"
    # The packages of the libraries the programs link.
    depends = [d.split()[0] for d in deb_field(deb, "Depends").split(", ")]
    linked = subprocess.run(["ldd", os.path.join(BUILD, "quillon")], capture_output=True,
                            text=True).stdout
    assert "libc6" in depends
    if "libgaviotatb" in linked:
        assert "libgaviotatb1" in depends
    if HAVE_EDITOR:
        assert {"libqt6core6", "libqt6gui6", "libqt6widgets6"} <= set(depends)
    root = tmp_path / "root"
    subprocess.run(["dpkg-deb", "-x", deb, str(root)], check=True)
    check_tree(root / "usr")
    work = tmp_path / "work"
    work.mkdir()
    quillon = str(root / "usr/games/quillon")
    uci_exchange(quillon, work)
    # "quillon bench" prints the signature of the searches; an engine without the command
    # reads its (empty) input as the console and ends.
    r = subprocess.run([quillon, "bench"], cwd=work, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=300)
    nodes = re.findall(r"^Nodes searched\s*:\s*(\d+)", r.stdout, re.M)
    if nodes:
        assert r.returncode == 0
        signature = open(os.path.join(SOURCE, "bench", "signature.txt")).read().split()[0]
        assert nodes[-1] == signature


# Findings lintian may report and why they stay: the engine is built position-dependent on
# purpose (its tables are reached without an indirection), and the licence is not yet stated.
LINTIAN_KNOWN = {"no-copyright-file", "hardening-no-pie"}


def test_lintian_finds_no_other_errors_or_warnings(deb):
    if shutil.which("lintian") is None:
        pytest.skip("lintian is not installed")
    r = subprocess.run(["lintian", "--no-tag-display-limit", deb], capture_output=True,
                       text=True, timeout=300)
    findings = re.findall(r"^([EW]): quillon: (\S+)(.*)$", r.stdout, re.M)
    unexpected = [f for f in findings if f[1] not in LINTIAN_KNOWN]
    assert unexpected == [], r.stdout
    # Only the engine itself is position-dependent.
    assert all("usr/games/quillon" in rest for _, tag, rest in findings
               if tag == "hardening-no-pie"), r.stdout


XBOARD_GAME = textwrap.dedent("""\
    set -e
    mount --bind "$STAGE/usr/local" /usr/local
    cd "$HOME"
    run_xboard() {
        timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" xboard \\
            -settingsFile "$HOME/xboardrc" -saveSettingsFile "$HOME/xboardrc" \\
            -popupExitMessage false -mg 1 -scp fairymax "$@"
    }
    # 1. xboard scans the plugin directories and adds the new engine to its list.
    run_xboard -fcp fairymax -depth 1 -adjudicateDrawMoves 1 > first.out 2>&1
    # 2. A game with the engine chosen from the list by its name.
    run_xboard -fe quillon -depth 3 -adjudicateDrawMoves 25 -debug \\
        -nameOfDebugFile "$HOME/xboard.debug" -saveGameFile "$HOME/game.pgn" > second.out 2>&1
    """)


def test_xboard_finds_the_installed_engine_through_its_plugin_file(tmp_path):
    for tool in ("xboard", "xvfb-run", "fairymax", "unshare"):
        if shutil.which(tool) is None and not os.path.exists("/usr/games/" + tool):
            pytest.skip(f"{tool} is not installed")
    if os.geteuid() != 0:
        pytest.skip("needs root for a private mount of the temporary prefix")
    # xboard reads plugin files from /usr/local/share/games/plugins and /usr/share/games/plugins
    # only: the temporary prefix is mounted over /usr/local in a mount namespace of this test.
    stage = tmp_path / "stage"
    cmake_install(stage, "/usr/local")
    home = tmp_path / "home"
    home.mkdir()
    # xboard adds the engines whose plugin file is newer than its settings file.
    (home / "xboardrc").write_text("-saveDate 1\n")
    os.utime(home / "xboardrc", (1000000000, 1000000000))
    env = dict(os.environ, STAGE=str(stage), HOME=str(home),
               PATH="/usr/local/games:/usr/games:/usr/bin:/bin")
    r = subprocess.run(["unshare", "-m", "sh", "-c", XBOARD_GAME], env=env, capture_output=True,
                       text=True, timeout=300)
    if r.returncode != 0 and "unshare" in r.stderr:
        pytest.skip("no mount namespace here: " + r.stderr.strip())
    assert r.returncode == 0, r.stderr
    names = re.search(r"^-firstChessProgramNames \{(.*?)^\}", (home / "xboardrc").read_text(),
                      re.M | re.S).group(1)
    assert "quillon" in names.splitlines()
    debug = (home / "xboard.debug").read_text(errors="replace")
    assert re.search(r'^StartChildProcess \(dir="\."\) quillon$', debug, re.M)
    assert "feature myname=\"Quillon 1.6\"" in debug
    pgn = (home / "game.pgn").read_text()
    assert re.search(r'^\[White "Quillon 1\.6"\]', pgn, re.M)
    assert re.search(r'^\[Result "(1-0|0-1|1/2-1/2)"\]', pgn, re.M)
    assert re.search(r"\b10\.\s", pgn), pgn   # a game of some length, not an early stop
    assert not re.search(r"Illegal move|tellusererror", debug)
    # The engine ran in xboard's working directory and left its files there.
    assert (home / "standard.lrn").exists()
