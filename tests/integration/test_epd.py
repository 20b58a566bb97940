"""EPD suites through the real executable: the "test" dialogue and the batch run."""
import os
import re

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


def test_test_dialogue_counts_each_run_and_reads_move_counters(engine, tmp_path):
    # Lines with FEN move counters; the second run of the same file counts from zero.
    (tmp_path / "two.epd").write_text(
        "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4 bm Qxf7#; id \"m\";\n"
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1 bm Rd8#; id \"back rank\";\n")
    e = engine()
    e.expect("Quillon: ")
    e.send("d")
    for run in range(2):
        e.send("test", "two.epd", "0.5")
        e.expect(r"Solved: 1/1\n", timeout=60)
        e.expect(r"Solved: 2/2\n", timeout=60)
    assert "No best-move or avoid-move found" not in e.output
    assert "Answer: Qxf7#  score mate 1  depth " in e.output
    assert not (tmp_path / "miss.epd").exists()
    e.quit()


def test_batch_run(engine, tmp_path):
    write_suite(tmp_path)
    e = engine(args=["suite.epd", "1", "run.log"])
    assert e.wait(timeout=60) == 0
    out = e.drain(0.5)
    log = open(tmp_path / "run.log").read()
    assert log.count("EPD: ") == 2
    assert "Tuner" in out
    # each position's answer and judgement, and the total with the file of misses
    answers = re.findall(r"^Answer: (\S+)  score (\S+(?: \d+)?)  depth (\d+)  pv (.*)$", log, re.M)
    assert len(answers) == 2, log
    assert answers[0][0] == "Qxf7#" and answers[0][1] == "mate 1"
    assert answers[0][3].startswith("Qxf7#")
    assert log.count("Solution found.") + log.count("Solution not found.") == 3
    assert "Position refused" in log
    assert re.search(r"^Solved: (1|2)/3$", log, re.M), log
    assert "The positions not solved are in miss.epd." in log
    miss = open(tmp_path / "miss.epd").read()
    assert 'id "refused"' in miss and 'id "mate"' not in miss


def test_batch_run_without_file(engine):
    e = engine(args=["nothere.epd", "1", "run.log"])
    assert e.wait(timeout=20) == 1
    assert "Cannot open EPD file nothere.epd" in e.drain(0.5)
