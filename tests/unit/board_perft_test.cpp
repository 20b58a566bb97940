// board_perft_test.cpp - leaf counts of the well-known test positions.
#include <gtest/gtest.h>
#include <cstdint>
#include "board/position.h"
#include "tests/perft.h"

#if defined(__SANITIZE_ADDRESS__) || defined(QUILLON_SANITIZE)
// Tests move generation by counting the leaf positions at a fixed depth and comparing them with
// known counts. The tests load a FEN, zero the global perft_nodes, call perft and read the count
// back from that global. DEPTH_CUT trims the work in a sanitizer build: the tricky positions stop
// at large counts and the deep test is skipped, while the shallow test runs in full.
constexpr int DEPTH_CUT = 1; // the sanitizer build is many times slower
#else
constexpr int DEPTH_CUT = 0;
#endif

struct perft_case {
    const char* fen;
    int depth;
    uint64_t nodes;
};

// The start position shows how the count grows: White has 20 moves, and 20 replies to each make
// 400 at depth 2.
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

// The same six positions as above, each one ply deeper than its deepest row there: the start
// position goes from 197281 at depth 4 to 4865609 at depth 5.
static const perft_case deep[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

// Positions of our own (castling rights, en passant including pinned and checking pawns,
// single and double checks, promotions and under-promotions, mate and stalemate), with the
// counts of depths 1 to 4 taken once from Stockfish's "go perft".
struct perft_row {
    const char* fen;
    uint64_t nodes[4];
};

// In the row with KPp4r, the white king on a5 and the black rook on h5 share a rank with both
// pawns. Taking en passant would remove both pawns from it and expose the king, so only b6, Ka4,
// Ka6 and Kb6 remain: 4 moves. The two rows of zeros are a stalemate and a checkmate, which have
// no move to count at any depth.
static const perft_row tricky[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {26, 568, 13744, 314346}},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", {26, 568, 13744, 314346}},
    {"r3k2r/8/8/8/8/8/8/R3K2R w K -", {25, 504, 12134, 274463}},
    {"r3k2r/8/8/8/8/8/8/R3K2R b q -", {25, 504, 12107, 273724}},
    {"r3k2r/8/8/8/8/8/8/R3K2R w - -", {24, 482, 11522, 261282}},
    {"4k3/8/8/8/8/8/5r2/R3K2R w KQ -", {22, 363, 7899, 122635}},
    {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", {26, 357, 9198, 142850}},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", {25, 525, 12647, 287755}},
    {"8/8/8/KPp4r/8/8/8/7k w - c6", {4, 56, 259, 4225}},
    {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3", {6, 136, 863, 20471}},
    {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3", {9, 50, 379, 2369}},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3", {15, 126, 1928, 13931}},
    {"8/5bk1/8/2Pp4/8/1K6/8/8 w - d6", {8, 104, 736, 9287}},
    {"rnbqkb1r/ppppp1pp/7n/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", {31, 570, 17546, 351806}},
    {"4k3/8/8/8/8/8/4r3/R3K2r w Q -", {1, 19, 316, 5334}},
    {"4k3/8/8/8/1b6/5n2/8/4K3 w - -", {4, 88, 370, 7513}},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -", {24, 496, 9483, 182838}},
    {"8/PPP4k/8/8/8/8/4Kppp/8 w - -", {18, 290, 5044, 89363}},
    {"r6K/1P6/8/8/8/8/8/k7 w - -", {10, 78, 775, 9239}},
    {"7k/5Q2/6K1/8/8/8/8/8 b - -", {0, 0, 0, 0}},
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", {0, 0, 0, 0}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
     {43, 2053, 86923, 4126550}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - -", {15, 205, 3047, 45673}},
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - -", {9, 65, 759, 9553}},
    {"4k3/8/8/b7/8/8/3P4/4K3 w - -", {4, 44, 335, 4344}},
    {"K7/8/2n5/1n6/8/8/8/k6N w - -", {3, 51, 345, 5301}},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - -", {18, 92, 1670, 10138}},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - -", {13, 102, 1266, 10276}},
    {"r1bqkbnr/pppppppp/n7/8/8/P7/1PPPPPPP/RNBQKBNR b KQkq -", {20, 380, 8527, 181586}},
    {"8/1k6/8/8/8/8/6p1/4K2R b K -", {16, 150, 1744, 21349}},
};

TEST(board_perft, tricky_positions_depth_1_to_4)
{
    // The sanitizer build stops where a count grows large.
    const uint64_t limit = DEPTH_CUT ? 400000 : UINT64_MAX;
    for (const perft_row& r : tricky) {
        SCOPED_TRACE(r.fen);
        ASSERT_EQ(set_board_fen(r.fen), 0);
        for (int depth = 1; depth <= 4; depth++) {
            // In the sanitizer build this leaves out just one count, 4126550, the only entry above
            // 400000. In the other build the limit cannot be exceeded.
            if (r.nodes[depth - 1] > limit)
                break;
            // The count comes back through a global, so it is cleared before each depth to keep
            // the previous depth's count out of this one.
            perft_nodes = 0;
            perft(depth);
            EXPECT_EQ(perft_nodes, r.nodes[depth - 1]) << "depth " << depth;
        }
        // Right counts alone would not show state left out of step by making and taking back
        // moves, so the board's own check follows the walks.
        EXPECT_TRUE(position_is_ok());
    }
}

TEST(board_perft, well_known_positions_shallow)
{
    for (const perft_case& c : well_known) {
        SCOPED_TRACE(c.fen);
        // Status 0 means the FEN was accepted. A refusal ends the whole test, since a count from
        // some other position would mean nothing.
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
