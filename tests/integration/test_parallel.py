"""Worker processes of the parallel search: start, stop, death of the master,
shared-memory objects, hand-started workers, and searches with several processes."""

import atexit
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

ENGINE = os.path.abspath(os.environ.get("QUILLON", "build/quillon"))


def scratch_dir(prefix):
    """A temporary directory removed when the tests end."""
    directory = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, directory, True)
    return directory
STOCKFISH = "/usr/games/stockfish"


def rc_text(cpus, hash_mb=8):
    # hash MB, tablebase cache MB, tablebase path, log, log file, learning, cpus, personality
    return f"{hash_mb}\n0\nTB\n0\nquillon.log\n0\n{cpus}\nnone.per\n"


class Engine:
    def __init__(self, cpus, directory=None, args=()):
        self.dir = directory or scratch_dir("quillon-smp-")
        with open(os.path.join(self.dir, "quillon.rc"), "w") as f:
            f.write(rc_text(cpus))
        self.proc = subprocess.Popen([ENGINE, *args], cwd=self.dir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.buffer = b""

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def read_until(self, pattern, timeout=20.0):
        """Lines up to and including the first one matching pattern."""
        regex = re.compile(pattern)
        deadline = time.time() + timeout
        lines = []
        while True:
            while b"\n" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\n", 1)
                line = raw.decode(errors="replace").rstrip("\r")
                lines.append(line)
                if regex.search(line):
                    return lines
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError(f"no line matching {pattern!r}; got {lines[-20:]}")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise AssertionError(f"engine ended; waiting for {pattern!r}; got {lines[-20:]}")
                self.buffer += chunk

    def uci(self):
        self.send("uci")
        self.read_until(r"^uciok")
        self.send("isready")
        self.read_until(r"^readyok")

    def quit(self, timeout=10):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        return self.proc.wait(timeout=timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def children_of(pid):
    """Live (not zombie) processes whose parent is pid, with their command lines."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            fields = stat[stat.rfind(")") + 2:].split()
            if int(fields[1]) != pid or fields[0] == "Z":
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                found[int(entry)] = [a.decode() for a in f.read().split(b"\0") if a]
        except (OSError, ValueError, IndexError):
            pass
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        return stat[stat.rfind(")") + 2:].split()[0] != "Z"
    except OSError:
        return False


def workers_of(engine, count, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        kids = {p: a for p, a in children_of(engine.proc.pid).items() if a[1:2] == ["smp"]}
        if len(kids) == count:
            return kids
        time.sleep(0.05)
    raise AssertionError(f"expected {count} workers, found {children_of(engine.proc.pid)}")


def shm_objects(instance):
    names = [f"QuillonMapFile_Hash{instance}", f"QuillonSBMapFile_Hash{instance}"]
    return [n for n in names if os.path.exists(f"/dev/shm/{n}")]


def wait_gone(pids, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if not any(alive(p) for p in pids):
            return True
        time.sleep(0.02)
    return False


def legal_moves(fen):
    out = subprocess.run([STOCKFISH], input=f"position fen {fen}\ngo perft 1\nquit\n",
                         capture_output=True, text=True, timeout=20).stdout
    return set(re.findall(r"^([a-h][1-8][a-h][1-8][qrbn]?): 1$", out, re.M))


def search(engine, fen, depth):
    engine.send(f"position fen {fen}")
    engine.send(f"go depth {depth}")
    lines = engine.read_until(r"^bestmove", timeout=60)
    scores = [l for l in lines if " score " in l and " pv " in l and "bound" not in l]
    return lines[-1].split()[1], (scores[-1] if scores else "")


def score_of(line):
    m = re.search(r"score (cp|mate) (-?\d+)", line)
    return (m.group(1), int(m.group(2))) if m else None


# ---------------------------------------------------------------- lifecycle


def test_workers_start_and_leave_nothing_behind_at_quit():
    e = Engine(4)
    try:
        e.uci()
        kids = workers_of(e, 3)
        numbers = sorted(int(a[2]) for a in kids.values())
        assert numbers == [1, 2, 3]
        instances = {a[3] for a in kids.values()}
        assert len(instances) == 1
        instance = instances.pop()
        assert len(shm_objects(instance)) == 2
        assert e.quit() == 0
        assert wait_gone(list(kids), 1.0)
        assert shm_objects(instance) == []
    finally:
        e.kill()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT])
def test_signal_removes_shared_memory_and_workers(sig):
    e = Engine(3)
    try:
        e.uci()
        kids = workers_of(e, 2)
        instance = next(iter(kids.values()))[3]
        e.proc.send_signal(sig)
        e.proc.wait(timeout=5)
        assert wait_gone(list(kids), 1.0)
        assert shm_objects(instance) == []
    finally:
        e.kill()


def test_sigkill_of_master_during_search_ends_workers_within_a_second():
    e = Engine(4)
    try:
        e.uci()
        kids = workers_of(e, 3)
        instance = next(iter(kids.values()))[3]
        e.send("position startpos")
        e.send("go infinite")
        time.sleep(0.5)
        e.proc.kill()
        e.proc.wait()
        assert wait_gone(list(kids), 1.0), "workers outlived their master"
        time.sleep(0.1)
        assert shm_objects(instance) == []
    finally:
        e.kill()


def test_dead_worker_is_replaced_and_never_hangs_the_master():
    e = Engine(3)
    try:
        e.uci()
        kids = workers_of(e, 2)
        victim = min(kids)
        os.kill(victim, signal.SIGKILL)
        time.sleep(0.2)
        e.send("position startpos")
        e.send("go depth 6")
        lines = e.read_until(r"^bestmove", timeout=30)
        assert sum("ended unexpectedly" in l for l in lines) == 1
        fresh = workers_of(e, 2)
        assert victim not in fresh
        t = time.time()
        assert e.quit() == 0
        assert time.time() - t < 3
    finally:
        e.kill()


def test_cpus_option_and_too_many_cpus():
    e = Engine(1)
    try:
        e.uci()
        assert workers_of(e, 0) == {}
        e.send("setoption name CPUs value 3")
        e.send("isready")
        e.read_until("^readyok")
        first = workers_of(e, 2)
        e.send("setoption name Style value offensive")   # a setting: workers restart
        e.send("isready")
        e.read_until("^readyok")
        second = workers_of(e, 2)
        assert not set(first) & set(second)
        assert wait_gone(list(first), 1.0)
        # A new table size: the workers map the new table, and search with it.
        e.send("setoption name Hash value 24")
        e.send("isready")
        e.read_until("^readyok")
        third = workers_of(e, 2)
        assert not set(third) & set(second)
        e.send("position startpos")
        e.send("go depth 7")
        e.read_until(r"^bestmove", timeout=30)
        assert set(workers_of(e, 2)) == set(third)
        e.send("setoption name CPUs value 1")
        e.send("isready")
        e.read_until("^readyok")
        assert wait_gone(list(third), 1.0)
        assert workers_of(e, 0) == {}
        assert e.quit() == 0
    finally:
        e.kill()

    e = Engine(12)
    try:
        lines = e.read_until(r"Entering Master loop", timeout=10)
        assert any("Too many CPU's requested." in l for l in lines)
        assert "Entering Master loop, 1 cpus ready" in lines[-1]
        assert workers_of(e, 0) == {}
        assert e.quit() == 0
    finally:
        e.kill()


def test_two_engines_never_share_memory():
    a, b = Engine(2), Engine(2)
    try:
        a.uci()
        b.uci()
        ia = next(iter(workers_of(a, 1).values()))[3]
        ib = next(iter(workers_of(b, 1).values()))[3]
        assert ia != ib
        assert a.quit() == 0 and b.quit() == 0
        assert shm_objects(ia) == [] and shm_objects(ib) == []
    finally:
        a.kill()
        b.kill()


def run_worker(args, timeout=5):
    return subprocess.run([ENGINE, *args], capture_output=True, timeout=timeout,
                          stdin=subprocess.DEVNULL, cwd=scratch_dir("quillon-w-"))


def test_worker_with_wrong_arguments_exits_1():
    unused = next(i for i in range(19999, 0, -1) if not shm_objects(i))
    cases = [["smp"], ["smp", "1"], ["smp", "x", "5"], ["smp", "1", "abc"],
             ["smp", "0", "5"], ["smp", "9", "5"], ["smp", "1", "-4"],
             ["smp", "1", "123456789012"], ["smp", "1", str(unused)],
             ["smp", "1", "2", "3"]]
    for args in cases:
        r = run_worker(args)
        assert r.returncode == 1, args
        assert r.stdout == b"", args
        assert r.stderr.strip() != b"", args


def test_worker_never_attaches_to_another_engines_memory():
    e = Engine(2)
    try:
        e.uci()
        kids = workers_of(e, 1)
        instance = next(iter(kids.values()))[3]
        r = run_worker(["smp", "2", instance])
        assert r.returncode == 1
        assert r.stderr.strip() != b""
        # The engine still searches normally.
        e.send("position startpos")
        e.send("go depth 5")
        e.read_until(r"^bestmove")
        assert e.quit() == 0
    finally:
        e.kill()


# ---------------------------------------------------------------- searches

MATES = [
    # (FEN, depth)
    ("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 5),
    ("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 6),
    ("2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 6),
    ("r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 6),
    ("6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 5),
]

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10",
]


@pytest.mark.parametrize("cpus", [2, 4, 8])
def test_searches_with_several_processes(cpus):
    single, multi = Engine(1), Engine(cpus)
    try:
        single.uci()
        multi.uci()
        workers_of(multi, cpus - 1)
        for fen, depth in MATES:
            m1, s1 = search(single, fen, depth)
            mn, sn = search(multi, fen, depth)
            assert score_of(s1)[0] == "mate", (fen, s1)
            assert score_of(sn) == score_of(s1), (fen, s1, sn)
            assert mn in legal_moves(fen)
        for fen in POSITIONS:
            mn, sn = search(multi, fen, 7)
            assert mn in legal_moves(fen), (fen, mn)
        multi.send("setoption name CPUs value 1")
        assert multi.quit() == 0 and single.quit() == 0
    finally:
        single.kill()
        multi.kill()


def private_shm_available():
    try:
        return subprocess.run(["unshare", "-m", "sh", "-c", "mount -t tmpfs tmpfs /dev/shm"],
                              capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


PLANT = ("import os\n"
         "for i in range(20000):\n"
         "    os.close(os.open('/dev/shm/QuillonSBMapFile_Hash%d' % i, os.O_CREAT | os.O_RDWR, 0o600))\n"
         "    os.close(os.open('/dev/shm/QuillonMapFile_Hash%d' % i, os.O_CREAT | os.O_RDWR, 0o600))\n")


@pytest.mark.skipif(not private_shm_available(), reason="needs a private mount namespace (root)")
def test_names_taken_by_another_user_never_lock_the_engine_out():
    # In a /dev/shm of its own, every name another user can create in half a second (the
    # whole instance space of old) is taken first; the engine still starts and searches
    # with its workers, both objects under one number.
    directory = scratch_dir("quillon-shm-")
    with open(os.path.join(directory, "quillon.rc"), "w") as f:
        f.write(rc_text(3))
    with open(os.path.join(directory, "plant.py"), "w") as f:
        f.write(PLANT)
    script = f"mount -t tmpfs tmpfs /dev/shm && python3 plant.py && exec {ENGINE}"
    proc = subprocess.Popen(["unshare", "-m", "sh", "-c", script], cwd=directory,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    e = Engine.__new__(Engine)
    e.dir, e.proc, e.buffer = directory, proc, b""
    try:
        e.uci()
        kids = workers_of(e, 2, timeout=20)
        instances = {a[3] for a in kids.values()}
        assert len(instances) == 1
        instance = int(instances.pop())
        shm = f"/proc/{proc.pid}/root/dev/shm"
        assert os.path.exists(f"{shm}/QuillonSBMapFile_Hash{instance}")
        assert os.path.exists(f"{shm}/QuillonMapFile_Hash{instance}")
        e.send("position startpos")
        e.send("go depth 6")
        assert e.read_until(r"^bestmove", timeout=60)[-1].split()[1] != "0000"
        assert e.quit() == 0
    finally:
        e.kill()


def test_stalled_worker_is_given_up_and_replaced():
    # A worker stopped (SIGSTOP) in the middle of a search is alive but never comes back:
    # every move at 3 s on the clock still arrives in time, the stall is said once, and
    # the next search starts a fresh worker in its place.
    e = Engine(4)
    victim = None
    try:
        e.send("xboard")
        e.send("protover 2")
        e.read_until(r"feature .*done=1")
        kids = workers_of(e, 3)
        victim = min(kids)
        e.send("new")
        e.send("post")
        e.send("time 1000")
        e.send("otim 1000")
        e.send("go")
        time.sleep(0.15)
        os.kill(victim, signal.SIGSTOP)
        lines = e.read_until(r"^move ", timeout=10)
        clock = 300
        for ply in range(6):
            e.send(f"time {clock}")
            e.send("otim 300")
            e.send("force")
            e.send("undo")
            t = time.time()
            e.send("go")
            lines += e.read_until(r"^move ", timeout=10)
            took = time.time() - t
            clock -= int(took * 100) + 1
            assert clock > 0, f"lost on time at move {ply + 1} ({took:.2f} s for the move)"
        e.send("ping 1")
        lines += e.read_until(r"^pong 1")
        assert sum("does not respond" in l for l in lines) == 1, lines
        assert not any("ended unexpectedly" in l for l in lines)
        assert wait_gone([victim], 2.0)
        fresh = workers_of(e, 3)
        assert victim not in fresh
        assert e.quit() == 0
    finally:
        if victim:
            try:
                os.kill(victim, signal.SIGCONT)
            except ProcessLookupError:
                pass
        e.kill()
