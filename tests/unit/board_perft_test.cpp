// board_perft_test.cpp - leaf counts of the well-known test positions.
#include <gtest/gtest.h>
#include <cstdint>
#include "board/position.h"
#include "tests/perft.h"

#if defined(__SANITIZE_ADDRESS__) || defined(QUILLON_SANITIZE)
constexpr int DEPTH_CUT = 1; // the sanitizer build is many times slower
#else
constexpr int DEPTH_CUT = 0;
#endif

struct perft_case {
    const char* fen;
    int depth;
    uint64_t nodes;
};

static const perft_case well_known[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 400},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};

static const perft_case deep[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

TEST(board_perft, well_known_positions_shallow)
{
    for (const perft_case& c : well_known) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), 0);
        perft_nodes = 0;
        perft(c.depth);
        EXPECT_EQ(perft_nodes, c.nodes);
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(board_perft, well_known_positions_deep)
{
    if (DEPTH_CUT)
        GTEST_SKIP() << "deep counts run in the optimised build";
    for (const perft_case& c : deep) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), 0);
        perft_nodes = 0;
        perft(c.depth);
        EXPECT_EQ(perft_nodes, c.nodes);
    }
}
