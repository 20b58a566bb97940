// search_regress_test.cpp - regressions of playing strength: faults that made the engine
// play weaker without making it play wrong.
#include <gtest/gtest.h>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "game/game.h"
#include "driver/driver.h"
#include "driver/protocols.h"
#include "book/book.h"
#include "game/input.h"
#include "game/log.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "parallel/smp.h"
#include "parallel/split.h"
#include "search/smp_search.h"
#include "search/tablebase.h"
#include "search/search.h"

namespace
{

struct regress_env : ::testing::Environment {
    void SetUp() override
    {
        init_zobrist();
        init_attack_tables();
        init_recognizers();
    }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new regress_env);

// The clock settings a test changes, put back afterwards.
struct clock_guard {
    int uci = uci_mode, left = time_left, opp = opponent_time, moves = moves_per_control;
    int inc = increment_secs, inc_c = increment_centis, ponder = ponder_enabled;
    int fixed = fixed_time, side = engine_side, force = force_mode;
    ~clock_guard()
    {
        uci_mode = uci;
        time_left = left;
        opponent_time = opp;
        moves_per_control = moves;
        increment_secs = inc;
        increment_centis = inc_c;
        ponder_enabled = ponder;
        fixed_time = fixed;
        engine_side = side;
        force_mode = force;
    }
};

// A UCI increment below one second still counts: at 5 s + 0.1 s the allotment is the
// clock share plus the increment, not the clock share alone.
TEST(strength_regress, uci_sub_second_increment_enters_the_allotment)
{
    clock_guard g;
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), 0);
    search_ply = 0;
    uci_mode = 1;
    ponder_enabled = 0;
    moves_per_control = 0;
    personality.anti_human = 0;
    go_command("go wtime 5000 btime 5000 winc 100 binc 100");
    EXPECT_EQ(time_left, 500);
    EXPECT_EQ(increment_centis, 10);
    EXPECT_EQ(allocate_time(), 37); // 500 / 16 + two thirds of 10 (the clock is short)
    // Whole seconds as before.
    go_command("go wtime 60000 btime 60000 winc 2000 binc 2000");
    EXPECT_EQ(increment_secs, 2);
    EXPECT_EQ(allocate_time(), 6000 / 16 + 200);
}

// The xboard level command with a fractional increment ("level 0 0:05 0.1").
TEST(strength_regress, xboard_fractional_increment)
{
    clock_guard g;
    uci_mode = 0;
    ponder_enabled = 0;
    personality.anti_human = 0;
    xboard_level_command("level 0 0:05 0.1");
    EXPECT_EQ(moves_per_control, 0);
    EXPECT_EQ(time_left, 500);
    EXPECT_EQ(increment_centis, 10);
    EXPECT_EQ(allocate_time(), 37);
    xboard_level_command("level 40 1 0");
    EXPECT_EQ(increment_centis, 0);
    EXPECT_EQ(moves_per_control, 40);
}

} // namespace

namespace
{

// The exchange evaluator gives Black the same gains as White in the mirrored position.
struct see_mirror_case {
    const char* fen;
    int from, to, expected;
};

TEST(strength_regress, see_is_colour_blind)
{
    const see_mirror_case cases[] = {
        {"4k3/8/8/4p3/3P4/8/8/4K3 b - - 0 1", SQ_E5, SQ_D4, 100},
        {"4r1k1/4r3/8/8/4P3/8/8/4R1K1 b - - 0 1", SQ_E7, SQ_E4, 100},
        {"6k1/4r3/8/8/4P3/8/8/4R1K1 b - - 0 1", SQ_E7, SQ_E4, 100 - piece_value[white_rook]},
        {"4k3/3q4/8/8/3P4/2P5/8/4K3 b - - 0 1", SQ_D7, SQ_D4, 100 - piece_value[white_queen]},
        {"4k3/q7/1b6/8/3P4/4P3/8/6K1 b - - 0 1", SQ_B6, SQ_D4, 200 - piece_value[white_bishop]},
        {"4k3/8/1b6/8/3P4/4P3/8/6K1 b - - 0 1", SQ_B6, SQ_D4, 100 - piece_value[white_bishop]},
    };
    for (const see_mirror_case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), 0);
        search_ply = 0;
        EXPECT_EQ(see(c.from, c.to, white_to_play, 0), c.expected);
    }
}

} // namespace

namespace
{

// The check test after a move agrees with the attack test, discovered checks, castling,
// en passant and promotions included; the capture generator finds every legal capture and
// queen promotion the full generator finds.
TEST(strength_regress, check_and_capture_generators_agree)
{
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/8/4N3/8/4R3/K7 w - - 0 1",
        "4k3/8/8/8/3pP3/8/8/2B1K3 b - e3 0 1",
        "8/8/8/KP1p3r/8/8/8/7k w - d6 0 1",
        "4k3/8/8/8/8/5n2/8/4K2R w K - 0 1",
        "4k3/8/8/2b5/8/8/3PN3/R3K3 w Q - 0 1",
        "r3k3/8/8/8/7B/8/8/4K3 b q - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K2q w - d6 0 1",
        "4k3/8/5Q2/8/8/8/8/4K3 b - - 0 1",
        "3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(set_board_fen(fen), 0);
        search_ply = 0;
        move_s list[MAX_MOVES];
        int checked = in_check();
        int n = checked ? generate_evasions(list, checked) : generate_moves(list);
        int legal_captures = 0;
        for (int i = 0; i < n; i++) {
            make_move(list, i);
            if (check_legal(list, i, checked ? 1 : 0)) {
                EXPECT_EQ(gives_check(list, i) != 0, in_check() != 0)
                    << "move " << list[i].from_sq << "-" << list[i].to_sq;
                const int promo = list[i].promo_piece;
                const bool queen_promo = promo == white_queen || promo == black_queen;
                if ((list[i].captured_piece != empty_square && !promo) || queen_promo)
                    legal_captures++;
            }
            unmake_move(list, i);
        }
        if (checked) {
            // The evasion generator misses no legal move.
            move_s all[MAX_MOVES];
            int m = generate_moves(all), legal_all = 0, legal_evasions = 0;
            for (int i = 0; i < m; i++) {
                make_move(all, i);
                legal_all += check_legal(all, i, 1) ? 1 : 0;
                unmake_move(all, i);
            }
            for (int i = 0; i < n; i++) {
                make_move(list, i);
                legal_evasions += check_legal(list, i, 1) ? 1 : 0;
                unmake_move(list, i);
            }
            EXPECT_EQ(legal_evasions, legal_all);
        } else {
            move_s caps[MAX_MOVES];
            int c = generate_captures(caps);
            int legal = 0;
            for (int i = 0; i < c; i++) {
                make_move(caps, i);
                if (check_legal(caps, i, 0))
                    legal++;
                unmake_move(caps, i);
            }
            gen_captures_only = 0;
            EXPECT_EQ(legal, legal_captures);
        }
    }
}

} // namespace

namespace
{

// The table keeps the best move as an index into the generated list, so the list of a
// position must come out the same after any sequence of moves made and taken back.
void walk(int depth, move_s* first_list, int first_count, int* mismatches)
{
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    for (int i = 0; i < n && depth > 0; i++) {
        make_move(list, i);
        if (check_legal(list, i, 0) && !in_check())
            walk(depth - 1, nullptr, 0, mismatches);
        unmake_move(list, i);
        if (first_list) {
            move_s again[MAX_MOVES];
            int m = generate_moves(again);
            if (m != first_count) {
                (*mismatches)++;
                continue;
            }
            for (int j = 0; j < m; j++)
                if (!same_move(again[j], first_list[j])) {
                    (*mismatches)++;
                    break;
                }
        }
    }
}

TEST(strength_regress, move_list_order_survives_make_and_unmake)
{
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(set_board_fen(fen), 0);
        search_ply = 0;
        move_s first[MAX_MOVES];
        int n = generate_moves(first);
        int mismatches = 0;
        walk(2, first, n, &mismatches);
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
