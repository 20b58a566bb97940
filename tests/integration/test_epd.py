"""EPD suites through the real executable: the "test" dialogue and the batch run."""
import os

SUITE = (
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id \"mate\";\n"
    "\n"
    "8/8/8/8/8/8/8/8 w - - bm Kb1; id \"refused\";\n"
    "4k3/8/8/8/8/8/4P3/4K3 w - - am Kd1; id \"avoid\";\n"
)


def write_suite(directory):
    path = os.path.join(directory, "suite.epd")
    with open(path, "w") as f:
        f.write(SUITE)
    return path


def test_test_dialogue(engine, tmp_path):
    write_suite(tmp_path)
    e = engine()
    e.expect("Quillon: ")
    e.send("d", "test")
    e.expect("Name of EPD testsuite: ")
    e.send("suite.epd")
    e.expect("Time per move \\(s\\): ")
    e.send("1")
    m = e.expect(r"Solved: (\d+)/3\n\n", timeout=60)
    text = e.output
    assert text.count("Solved: ") == 3          # the blank line is skipped
    assert "Position refused" in text
    miss = open(tmp_path / "miss.epd").read()
    assert 'id "refused"' in miss               # refused lines count as not solved
    assert 'id "mate"' not in miss or "Solution not found." in text
    e.send("ping 1")
    e.expect("pong 1")
    e.quit()


def test_missing_suite_is_reported(engine):
    e = engine()
    e.expect("Quillon: ")
    e.send("test", "nothere.epd", "1")
    e.expect("Cannot open EPD file nothere.epd")
    e.quit()


def test_batch_run(engine, tmp_path):
    write_suite(tmp_path)
    e = engine(args=["suite.epd", "1", "run.log"])
    assert e.wait(timeout=60) == 0
    out = e.drain(0.5)
    log = open(tmp_path / "run.log").read()
    assert log.count("EPD: ") == 2
    assert "Tuner" in out


def test_batch_run_without_file(engine):
    e = engine(args=["nothere.epd", "1", "run.log"])
    assert e.wait(timeout=20) == 1
    assert "Cannot open EPD file nothere.epd" in e.drain(0.5)
