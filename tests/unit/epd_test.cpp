// epd_test.cpp - judging of engine moves against EPD "bm" and "am" operations.
#include <gtest/gtest.h>

#include "tests/epd.h"

struct epd_case {
    const char* line;
    const char* san;
    int solved;
};

const epd_case epd_cases[] = {
    {"4k3/8/8/8/8/8/8/4K2R w K - bm O-O; id \"castle\";", "O-O", 1},
    {"4k3/8/8/8/8/8/8/4K2R w K - bm O-O; id \"castle\";", "O-O-O", 0},
    // Whole operands only: "e4" does not solve "bm Qe4".
    {"4k3/8/8/8/8/8/8/3QK3 w - - bm Qe4; id \"x\";", "e4", 0},
    {"4k3/8/8/8/8/8/8/3QK3 w - - bm Qe4; id \"x\";", "Qe4", 1},
    // Check and annotation marks are ignored on both sides.
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id \"m\";", "Qxf7#",
     1},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7; id \"m\";", "Qxf7#",
     1},
    {"8/8/8/8/8/8/8/K6k w - - bm Kb2!; id \"a\";", "Kb2", 1},
    // "am": the move to avoid, with or without its check sign.
    {"8/8/8/8/8/8/8/K6k w - - am Qxf7; id \"a\";", "Qxf7+", 0},
    {"8/8/8/8/8/8/8/K6k w - - am Qxf7; id \"a\";", "Kb1", 1},
    // Several operands, and a move named only inside a quoted id.
    {"8/8/8/8/8/8/8/K6k w - - bm Kb1 Kb2; id \"Ka2\";", "Kb2", 1},
    {"8/8/8/8/8/8/8/K6k w - - bm Kb1; id \"Ka2\";", "Ka2", 0},
    // FEN move counters before the operations, with one or both counters.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 bm e4;", "e4", 1},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 bm e4;", "d4", 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 bm e4;", "e4", 1},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 am e4; id \"x\";", "d4", 1},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 am e4;", "e4", 0},
    // Neither operation: not solved.
    {"8/8/8/8/8/8/8/K6k w - - id \"none\";", "Kb1", 0},
};

TEST(epd_test, judging)
{
    for (const epd_case& c : epd_cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(epd_check(c.line, c.san), c.solved);
    }
}
