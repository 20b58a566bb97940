"""The command line: --help and --version answer and exit without creating anything, and
arguments that no form of the command line takes are refused with the usage and status 2.
The forms that start the engine (none, "bench", the EPD run, the workers' "smp") are tested
with their features."""
import os
import subprocess

from conftest import ENGINE


def run(args, directory):
    # HOME and XDG_CONFIG_HOME inside the directory: nothing may be written there either.
    env = dict(os.environ, HOME=str(directory), XDG_CONFIG_HOME=str(directory / "config"))
    return subprocess.run([ENGINE, *args], cwd=directory, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=10)


def shared_memory_names():
    return {n for n in os.listdir("/dev/shm") if n.startswith("Quillon")}


def test_help_and_version_answer_and_touch_nothing(tmp_path):
    before = shared_memory_names()
    for flag in ("--help", "-h"):
        r = run([flag], tmp_path)
        assert r.returncode == 0 and r.stderr == b""
        usage = r.stdout.decode()
        assert usage.startswith("Usage: quillon")
        for form in ("quillon bench", "quillon FILE SECONDS LOGFILE", "working directory",
                     "quillon.rc", "standard.lrn", "quillon.bok", "brain.dat"):
            assert form in usage, form
    r = run(["--version"], tmp_path)
    assert (r.returncode, r.stdout, r.stderr) == (0, b"Quillon 1.6\n", b"")
    assert os.listdir(tmp_path) == []
    assert shared_memory_names() <= before


def test_unknown_arguments_are_refused_with_the_usage(tmp_path):
    cases = [["--helpme"], ["-x"], ["help"], ["--version", "x"], ["--help", "--version"],
             ["a", "b"], ["a", "b", "c", "d", "e"],
             # the EPD run's seconds must be a number above 0
             ["suite.epd", "five", "run.log"], ["suite.epd", "0", "run.log"],
             ["suite.epd", "5s", "run.log"], ["--epd", "5", "run.log"]]
    for args in cases:
        r = run(args, tmp_path)
        assert r.returncode == 2, args
        assert r.stdout == b"", args
        assert b"Usage: quillon" in r.stderr, args
        assert os.listdir(tmp_path) == [], args
