// main.cpp - GoogleTest entry point for the engine's unit tests. The environment builds the
// start-up tables once, as the engine does at start-up: Zobrist keys, then attack tables.
#include <gtest/gtest.h>
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"

class engine_environment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        init_zobrist();
        init_attack_tables();
        init_board();
        compute_keys();
    }
};

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new engine_environment);
    return RUN_ALL_TESTS();
}
