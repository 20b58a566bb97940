// search_regress_test.cpp - regressions of playing strength: faults that made the engine
// play weaker without making it play wrong.
#include <gtest/gtest.h>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "driver/driver.h"
#include "driver/protocols.h"
#include "search/pending.h"
#include "search/search.h"

namespace {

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
    EXPECT_EQ(allocate_time(), 37);   // 500 / 16 + two thirds of 10 (the clock is short)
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

}  // namespace
