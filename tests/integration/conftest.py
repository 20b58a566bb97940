"""Helpers for the integration tests: run the real engine over pipes.

    def test_something(engine):
        e = engine()                      # fresh temp dir, no quillon.rc
        e.send("uci")
        e.expect("uciok")                 # regex; returns the match, fails on timeout
        lines = e.read_until("readyok", send="isready")
        e.quit()                          # "quit", waits, returns the exit status

engine(rc="...") writes a quillon.rc first; engine(args=[...]) passes a command line;
engine(cwd=path) reuses a directory. QUILLON names the executable (default build/quillon);
Engine(cwd, program=path) runs another one (an installed copy).
Every read has a timeout (default 10 s); e.output holds everything read so far.
"""
import atexit
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

import pytest

# The tests search from the start position, where Debian's GNU Chess book (the engine's
# default Polyglot book when it is installed) would answer instead. A settings entry whose
# "UserBook1" is empty is the user's way of saying "no book": every engine the tests start
# reads it, unless a test names a settings directory of its own (XDG_CONFIG_HOME).
BOOK_ENTRY = "Veltrana/Tessaline 5.0/{6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}"
_no_book_config = tempfile.mkdtemp(prefix="quillon-no-book-")
os.makedirs(os.path.join(_no_book_config, BOOK_ENTRY))
with open(os.path.join(_no_book_config, BOOK_ENTRY, "Quillon"), "w") as f:
    f.write("UserBook1=\n")
os.environ["XDG_CONFIG_HOME"] = _no_book_config
atexit.register(shutil.rmtree, _no_book_config, True)

ENGINE = os.environ.get("QUILLON") or os.path.join(
    os.environ.get("QUILLON_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")),
    "build", "quillon")


class Engine:
    def __init__(self, cwd, args=(), env=None, program=None):
        self.cwd = cwd
        self.proc = subprocess.Popen([program or ENGINE, *args], cwd=cwd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     env=env)
        self.buffer = b""
        self.output = ""
        # A reader thread keeps the engine's output pipe empty, so that the engine never
        # blocks on a write while a test writes a long line to it.
        self._chunks = []
        self._eof = False
        self._cond = threading.Condition()
        self._thread = threading.Thread(target=self._pump, daemon=True)
        self._thread.start()

    def _pump(self):
        fd = self.proc.stdout.fileno()
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            with self._cond:
                if not chunk:
                    self._eof = True
                    self._cond.notify_all()
                    return
                self._chunks.append(chunk)
                self._cond.notify_all()

    def send(self, *lines, raw=None):
        """Sends each line with a newline (or raw bytes as they are)."""
        data = raw if raw is not None else "".join(l + "\n" for l in lines).encode()
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def _read_some(self, deadline):
        with self._cond:
            while not self._chunks and not self._eof:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self._cond.wait(left)
            if self._chunks:
                chunk = b"".join(self._chunks)
                self._chunks.clear()
                self.buffer += chunk
                self.output += chunk.decode("latin-1")
                return True
            raise EOFError("engine closed its output")

    def expect(self, pattern, timeout=10.0):
        """Reads until the regex matches the unread output; consumes up to the match."""
        deadline = time.monotonic() + timeout
        rx = re.compile(pattern, re.M)
        while True:
            text = self.buffer.decode("latin-1")
            m = rx.search(text)
            if m:
                self.buffer = text[m.end():].encode("latin-1")
                return m
            try:
                if not self._read_some(deadline):
                    raise AssertionError(f"timeout waiting for {pattern!r}; unread:\n{text[-3000:]}")
            except EOFError:
                raise AssertionError(f"engine ended while waiting for {pattern!r}; unread:\n{text[-3000:]}")

    def read_until(self, pattern, send=None, timeout=10.0):
        """Optionally sends a line, then returns the lines read up to the matching one."""
        if send is not None:
            self.send(send)
        m = self.expect(pattern, timeout)
        return m.string[:m.end()].splitlines()

    def drain(self, seconds=0.3):
        """Reads whatever arrives within the time; returns it."""
        deadline = time.monotonic() + seconds
        try:
            while self._read_some(deadline):
                pass
        except EOFError:
            pass
        text = self.buffer.decode("latin-1")
        self.buffer = b""
        return text

    def close_input(self):
        self.proc.stdin.close()

    def wait(self, timeout=10.0):
        return self.proc.wait(timeout=timeout)

    def quit(self, timeout=10.0):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        return self.wait(timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


@pytest.fixture
def engine(tmp_path):
    """Factory: engine(rc=None, args=(), cwd=None) starts the engine in a fresh directory."""
    started = []

    def start(rc=None, args=(), cwd=None):
        directory = cwd or tmp_path
        if rc is not None:
            with open(os.path.join(directory, "quillon.rc"), "w") as f:
                f.write(rc)
        e = Engine(str(directory), args)
        started.append(e)
        return e

    yield start
    for e in started:
        e.kill()
