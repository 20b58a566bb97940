// eval_personality_test.cpp - personality defaults, ranges, the ".per" loader (key order,
// capitals, blanks, messages, CR LF, bad input), rescaling and the strength test.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "board/attack_tables.h"
#include "board/position.h"
#include "game/game.h"
#include "driver/driver.h"
#include "eval/eval.h"
#include "search/search.h"
#include "eval/personality.h"

// Drives the personality code end to end: bytes go into a temporary file, the loader reads them,
// and the tests check the settings, the printed text and the evaluation tables rescaled from them.
// The settings, tables, search state and UCI flag are globals, so the fixture puts back the
// defaults around each test and individual tests restore the search state they change. Within one
// test, successive loads add to each other unless the defaults are set again. Later tests cover
// the random overlooking of moves at reduced strength, the Elo mapping and cached pawn scores
// after a weight change.
class personality_test : public ::testing::Test
{
  protected:
    char dir[64];
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template must sit in a writable
        // array and be copied afresh for each test. With its terminator it takes 24 of the 64
        // bytes.
        strcpy(dir, "/tmp/quillon_per_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        set_default_personality();
        init_eval();
        uci_mode = 0;
    }
    void TearDown() override
    {
        std::string cmd = std::string("rm -rf ") + dir;
        // The result is read but has no effect on the test: a directory that could not be removed
        // is not a failure.
        if (system(cmd.c_str()) != 0) {
        }
        set_default_personality();
        uci_mode = 0;
    }
    // Writes the bytes into a file of the temp directory and loads it; returns the output.
    std::string load(const std::string& bytes)
    {
        // Each call reuses the same path, and "wb" truncates it, so the loader sees just the bytes
        // of this call. The file must be closed before loading, or buffered bytes might not have
        // reached it yet.
        std::string path = std::string(dir) + "/test.per";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        // The capture spans the loader alone, so the returned text can be compared exactly.
        testing::internal::CaptureStdout();
        load_personality(path.c_str());
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(personality_test, defaults)
{
    // The values are listed by setting index, so a new or moved setting must be matched here. An
    // entry added at the end without a value here would be expected to be 0, because missing
    // initialisers are zero.
    const int expect[SETTING_COUNT] = {100, 100, 100, 100, 100, 100, 100, 100, 100,
                                       100, 100, 100, 60,  100, 1,   0,   0,   1,
                                       1,   1,   1,   4,   1,   2,   0,   0};
    for (int s = 0; s < SETTING_COUNT; s++)
        EXPECT_EQ(*personality_field(s), expect[s]) << s;
    // Piece values carry the colour in their sign: positive for white, negative for black.
    EXPECT_EQ(piece_value[white_knight], 380);
    EXPECT_EQ(piece_value[black_queen], -1300);
    EXPECT_EQ(king_safety_table[37], 444);
}

TEST_F(personality_test, the_editor_file_with_cr_lf)
{
    // Each line ends in CR LF, so the carriage return must not become part of a word such as
    // "True" or "offensive". Nearly every value differs from its default, so a key that was
    // skipped would show.
    std::string out =
        load("# Quillon 1.0 personality\r\npawn=110\r\nbishop=120\r\nknight=130\r\nrook=90\r\n"
             "queen=80\r\nbishop pair=70\r\nmobility=60\r\nattraction=50\r\npawnstructure=140\r\n"
             "passed pawns=150\r\nkingsafety=160\r\npiece placement=170\r\nmaximum depth=20\r\n"
             "strength=70\r\nselectivity=3\r\nextra tactics=True\r\nlimit extensions=True\r\n"
             "lazy evaluation=False\r\nfutility pruning=False\r\nforward pruning=False\r\n"
             "singular extensions=False\r\nnullmove=aggressive\r\nstyle=offensive\r\n"
             "tactical search=sometimes\r\n");
    EXPECT_NE(out.find("Loading Personality: "), std::string::npos);
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    const personality_s& p = personality;
    EXPECT_EQ(p.pawn_pct, 110);
    EXPECT_EQ(p.bishop_pct, 120);
    EXPECT_EQ(p.knight_pct, 130);
    EXPECT_EQ(p.rook_pct, 90);
    EXPECT_EQ(p.queen_pct, 80);
    EXPECT_EQ(p.bishop_pair_pct, 70);
    EXPECT_EQ(p.mobility_pct, 60);
    EXPECT_EQ(p.attraction_pct, 50);
    EXPECT_EQ(p.pawn_structure_pct, 140);
    EXPECT_EQ(p.passed_pawns_pct, 150);
    EXPECT_EQ(p.king_safety_pct, 160);
    EXPECT_EQ(p.piece_placement_pct, 170);
    EXPECT_EQ(p.max_depth, 20);
    EXPECT_EQ(p.strength, 70);
    EXPECT_EQ(p.selectivity, 3);
    EXPECT_EQ(p.extra_tactics, 1);
    EXPECT_EQ(p.limit_extensions, 1);
    EXPECT_EQ(p.lazy_eval, 0);
    EXPECT_EQ(p.futility_pruning, 0);
    EXPECT_EQ(p.forward_pruning, 0);
    EXPECT_EQ(p.singular_extensions, 0);
    // Word settings are stored as small numbers: "aggressive" gives 2, "offensive" 2 and
    // "sometimes" 1.
    EXPECT_EQ(p.nullmove_mode, 2);
    EXPECT_EQ(p.style, 2);
    EXPECT_EQ(p.tactical_search, 1);
    // The name is kept and the tables follow.
    EXPECT_NE(strstr(personality_name, "test.per"), nullptr);
    EXPECT_EQ(piece_value[white_pawn], 110);
    // The base of 380 at 130 percent is 494, negated for black. This shows that loading also
    // rescales the tables, with no separate call by the test.
    EXPECT_EQ(piece_value[black_knight], -494);
    EXPECT_EQ(bishop_pair_bonus[0], 1);
}

TEST_F(personality_test, key_order_capitals_and_blanks)
{
    // The value 150 stays in place as a marker for the loads below. "pawn" is the beginning of
    // "pawnstructure" and also occurs inside "passed pawns", so a loader that matched the short
    // key too early would overwrite it. "bishop" and "bishop pair" overlap in the same way.
    load("PAWN = 150\n");
    EXPECT_EQ(personality.pawn_pct, 150);
    EXPECT_EQ(piece_value[white_pawn], 150);
    EXPECT_EQ(piece_value[black_pawn], -150);
    load("passed pawns=120\n");
    EXPECT_EQ(personality.passed_pawns_pct, 120);
    EXPECT_EQ(personality.pawn_pct, 150);
    load("pawnstructure=90\n");
    EXPECT_EQ(personality.pawn_structure_pct, 90);
    EXPECT_EQ(personality.pawn_pct, 150);
    load("Bishop Pair=130\nbishop=80\n");
    EXPECT_EQ(personality.bishop_pair_pct, 130);
    EXPECT_EQ(personality.bishop_pct, 80);
    load("drawscore=25\nanti human mode=true\n");
    EXPECT_EQ(personality.draw_score, 25);
    EXPECT_EQ(personality.anti_human, 1);
}

TEST_F(personality_test, messages_and_unknown_words)
{
    // A blank before the key: the value is read at the key's length from the line start.
    std::string out = load(" pawn=150\n");
    // The key "pawn" is four characters long, so the loader looks at index 4. In "pawn=150" that
    // is the equals sign, but in " pawn=150" it is the "n", so no number is found and the default
    // of 100 stays.
    EXPECT_EQ(personality.pawn_pct, 100);
    EXPECT_EQ(out, std::string("Loading Personality: ") + dir +
                       "/test.per\ninfo string Error parsing pawn option\n");
    // An unknown style word is accepted without a message and reads as 1, whereas a key with
    // nothing after the equals sign is reported.
    out = load("style=reckless\nnullmove=sometimes\ntactical search=\n");
    EXPECT_EQ(personality.style, 1);
    EXPECT_EQ(personality.nullmove_mode, 4);
    EXPECT_EQ(personality.tactical_search, 2);
    EXPECT_NE(out.find("info string Error parsing tactical search option.\n"), std::string::npos);
    EXPECT_EQ(out.find("style option"), std::string::npos);
    // "balanced", the editor's middle style, reads as neutral.
    load("style=defensive\n");
    // Loading "defensive" first moves the style to 0, so the 1 expected after "balanced" cannot be
    // a leftover.
    EXPECT_EQ(personality.style, 0);
    load("style=balanced\n");
    EXPECT_EQ(personality.style, 1);
    // Every error message, word for word.
    struct msg_case {
        const char* line;
        const char* message;
    };
    // The texts are compared exactly, including their irregularities: some end in a full stop and
    // some do not, and "strength" is reported as "blunder" and "maximum depth" as "maxdepth".
    const msg_case msgs[] = {
        {"style\n", "info string Error parsing style option.\n"},
        {"strength=x\n", "info string Error parsing blunder option.\n"},
        {"maximum depth\n", "info string Error parsing maxdepth option.\n"},
        {"extra tactics\n", "info string Error parsing extra tactics option.\n"},
        {"nullmove\n", "info string Error parsing nullmove option.\n"},
        {"drawscore=\n", "info string Error parsing drawscore option.\n"},
        {"limit extensions\n", "info string Error parsing limit extensions option.\n"},
        {"selectivity=?\n", "info string Error parsing selectivity option.\n"},
        {"forward pruning\n", "info string Error parsing forward pruning option.\n"},
        {"futility pruning\n", "info string Error parsing futility pruning option\n"},
        {"singular extensions\n", "info string Error parsing singular extensions option.\n"},
        {"lazy evaluation\n", "info string Error parsing lazy evaluation option.\n"},
        {"pawnstructure=a\n", "info string Error parsing pawnstructure option\n"},
        {"passed pawns\n", "info string Error parsing passed pawns option\n"},
        {"kingsafety=\n", "info string Error parsing kingsafety option\n"},
        {"piece placement\n", "info string Error parsing piece placement option\n"},
        {"knight=-\n", "info string Error parsing knight option\n"},
        {"bishop pair\n", "info string Error parsing bishop pair option\n"},
        {"bishop:100\n", "info string Error parsing bishop option\n"},
        {"rook=\n", "info string Error parsing rook option\n"},
        {"queen 100\n", "info string Error parsing queen option\n"},
        {"attraction\n", "info string Error parsing attraction option\n"},
        {"mobility\n", "info string Error parsing mobility option\n"},
        {"anti human mode\n", "info string Error parsing anti human mode option\n"},
    };
    for (const msg_case& m : msgs) {
        SCOPED_TRACE(m.line);
        set_default_personality();
        out = load(m.line);
        // Cuts off the first line, which contains the temporary path. The rest must be exactly one
        // message, so a bad "bishop pair" line may not also raise the "bishop" error.
        EXPECT_EQ(out.substr(out.find('\n') + 1), m.message);
        EXPECT_EQ(personality.pawn_pct, 100);
    }
}

TEST_F(personality_test, under_uci_the_loading_line_is_an_info_string)
{
    uci_mode = 1;
    std::string out = load("pawn=100\n");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(out.rfind("info string Loading Personality: ", 0), 0u) << out;
}

TEST_F(personality_test, missing_or_empty_names_do_nothing)
{
    testing::internal::CaptureStdout();
    load_personality("/nonexistent/dir/none.per");
    load_personality("<empty>");
    load_personality("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // What is no regular file is refused with a message, without reading from it.
    testing::internal::CaptureStdout();
    load_personality("/tmp");      // a directory
    load_personality("/dev/zero"); // a device that never ends a line
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Refusing /tmp: it is not a regular file.\n"
              "Refusing /dev/zero: it is not a regular file.\n");
    // The name is unchanged after all five calls, so a refused file must not replace it.
    EXPECT_STREQ(personality_name, "Default");
}

TEST_F(personality_test, ranges_are_clamped_on_load)
{
    // The large numbers test overflow. 2147483648 is one more than a 32-bit int can hold; if it
    // wrapped to a negative number, the clamp would give 0 instead of 400. The value for bishop
    // does not even fit in 64 bits.
    load("pawn=-50\nknight=1000\nbishop=99999999999999999999\nrook=-99999999999\nqueen=2147483648\n"
         "strength=-100\nselectivity=9\nmaximum depth=0\ndrawscore=100000\n");
    EXPECT_EQ(personality.pawn_pct, 0);
    EXPECT_EQ(personality.knight_pct, 400);
    EXPECT_EQ(personality.bishop_pct, 400);
    EXPECT_EQ(personality.rook_pct, 0);
    EXPECT_EQ(personality.queen_pct, 400);
    EXPECT_EQ(personality.strength, 0);
    EXPECT_EQ(personality.selectivity, 4);
    EXPECT_EQ(personality.max_depth, 1);
    EXPECT_EQ(personality.draw_score, 1000);
    load("maximum depth=999\nstrength=1000\n");
    EXPECT_EQ(personality.max_depth, 60);
    EXPECT_EQ(personality.strength, 100);
}

TEST_F(personality_test, setters_clamp)
{
    // The setter returns the value after clamping. An index outside the settings, here -1 and one
    // past the last, gives 0.
    EXPECT_EQ(set_personality_value(SET_PIECE_PLACEMENT, 1000), 400);
    EXPECT_EQ(set_personality_value(SET_PAWN_STRUCTURE, -50), 0);
    EXPECT_EQ(set_personality_value(SET_STRENGTH, -100), 0);
    EXPECT_EQ(set_personality_value(SET_SELECTIVITY, 7), 4);
    EXPECT_EQ(set_personality_value(SET_MAX_DEPTH, 100), 60);
    EXPECT_EQ(set_personality_value(SET_MAX_DEPTH, -3), 1);
    EXPECT_EQ(set_personality_value(SET_STYLE, 5), 2);
    EXPECT_EQ(set_personality_value(-1, 5), 0);
    EXPECT_EQ(set_personality_value(SETTING_COUNT, 5), 0);
}

TEST_F(personality_test, rescaling_examples)
{
    // Writing a field directly leaves the working tables alone until apply_personality() rebuilds
    // them.
    personality.knight_pct = 150;
    personality.king_safety_pct = 50;
    personality.piece_placement_pct = 150;
    apply_personality();
    EXPECT_EQ(piece_value[white_knight], 570);
    EXPECT_EQ(piece_value[black_knight], -570);
    EXPECT_EQ(king_safety_table[37], 222);
    // -39 x 150 / 100 is -58.5, which truncates to -58; rounding down would give -59.
    EXPECT_EQ(knight_square_table[SQ_A2], -58); // base -39
    EXPECT_EQ(piece_value[white_king], 40000);
    // Truncation toward zero on both signs.
    personality.mobility_pct = 33;
    apply_personality();
    EXPECT_EQ(bishop_mobility[0], -15); // -47 x 33 / 100 = -15.51
    EXPECT_EQ(bishop_mobility[32], 8);  // 26 x 33 / 100 = 8.58
}

TEST_F(personality_test, working_tables_never_wrap)
{
    // Set past the range behind the setters' back: apply clamps to 400, so a penalty stays a
    // penalty and the unsigned phase scale stays in range.
    apply_personality();
    // The copies are taken while placement is still at 100 percent, so they hold the base values
    // that the loop at the end multiplies by four.
    int8_t rook_base[144], knight_base[144];
    memcpy(rook_base, rook_square_table, sizeof rook_base);
    memcpy(knight_base, knight_square_table, sizeof knight_base);
    personality.piece_placement_pct = 1000;
    personality.pawn_structure_pct = -50;
    personality.passed_pawns_pct = 400;
    apply_personality();
    EXPECT_EQ(personality.piece_placement_pct, 400);
    EXPECT_EQ(knight_square_table[SQ_A2], -128); // -39 x 4 capped at -128
    EXPECT_EQ(pawn_square_table[SQ_D7], 127);    // 46 x 4 capped at 127
    EXPECT_EQ(pawn_phase_scale[0], 0);
    EXPECT_EQ(outside_passer_bonus[0], 127); // 400 capped at 127
    EXPECT_EQ(potential_passer_bonus[0], 127);
    EXPECT_EQ(outside_passer_bonus[40], 40);
    // Every entry is four times its base, or the byte's end on the same side.
    auto times_four = [](int base) {
        // The product is formed as an int and then limited to the int8_t range: -39 gives -156 and
        // so -128, while 46 gives 184 and so 127.
        return base * 4 > 127 ? 127 : base * 4 < -128 ? -128 : base * 4;
    };
    for (int q = 0; q < 144; q++) {
        EXPECT_EQ(rook_square_table[q], times_four(rook_base[q])) << q;
        EXPECT_EQ(knight_square_table[q], times_four(knight_base[q])) << q;
    }
}

TEST_F(personality_test, garbage_files)
{
    // Binary garbage, missing values, a 100,000-character line, NUL bytes.
    std::string garbage;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    unsigned seed = 7;
    for (int i = 0; i < 200000; i++)
        garbage.push_back((char)(rand_r(&seed) & 0xff));
    load(garbage);
    // The number ends at the first "x", so the line still counts as 120, and the line after the
    // long one must be read normally.
    std::string longline = "pawn=120" + std::string(100000, 'x') + "\nknight=130\n";
    load(longline);
    EXPECT_EQ(personality.pawn_pct, 120);
    EXPECT_EQ(personality.knight_pct, 130);
    // The tail of an over-long line is not read as a line of its own.
    std::string tail = std::string(9000, ' ') + "rook=50\nqueen=60\n";
    load(tail);
    EXPECT_NE(personality.rook_pct, 50);
    EXPECT_EQ(personality.queen_pct, 60);
    // The explicit length of 12 keeps the three NUL bytes and the newline; without it the string
    // would end at the first NUL.
    load(std::string("bishop=1\0\0\0\n", 12) + "mobility=\n=\n==\n= = =\nstyle=\n");
    EXPECT_EQ(personality.bishop_pct, 1);
    load(std::string(100000, '='));
    load("strength=" + std::string(5000, '9') + "\n");
    EXPECT_EQ(personality.strength, 100);
    load("style=" + std::string(20000, 'o') + "offensive\n");
    EXPECT_EQ(personality.style, 1); // the word is cut at the width limit: not recognised
    // The random bytes might happen to form a valid key, so the final check asks only that each
    // setting is within its range.
    for (int s = 0; s < SETTING_COUNT; s++) {
        EXPECT_GE(*personality_field(s), personality_min(s));
        EXPECT_LE(*personality_field(s), personality_max(s));
    }
}

TEST_F(personality_test, strength_test_overlooks_moves)
{
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
    move_s knight{(uint8_t)SQ_G1, (uint8_t)SQ_F3, (uint8_t)empty_square, 0, 0, 0};
    personality.strength = 0;
    iteration_depth = 1;
    search_ply = 2;
    in_check_at[2] = 0;
    int overlooked = 0;
    for (int i = 0; i < 1000; i++) {
        // The marker value shows whether the score was written: it must change when the move is
        // overlooked and stay untouched otherwise.
        int score = 123;
        if (overlooks_move(20, &knight, &score)) {
            overlooked++;
            EXPECT_EQ(score, -1000000);
        } else {
            EXPECT_EQ(score, 123);
        }
    }
    // v = 100 + 4 + 30 + 4 + 2 x 2 + 20 = 162 against r in 0..199.
    EXPECT_GT(overlooked, 700);
    // With 162 of 200 values of r below v, about 810 of 1000 tries should be overlooked. The
    // bounds leave wide room for chance.
    EXPECT_LT(overlooked, 900);
    // Never in check.
    in_check_at[2] = 1;
    for (int i = 0; i < 100; i++) {
        int score = 5;
        EXPECT_FALSE(overlooks_move(20, &knight, &score));
        EXPECT_EQ(score, 5);
    }
    // TearDown does not reset the search state, so it is put back here for the tests that follow.
    in_check_at[2] = 0;
    search_ply = 0;
}

// The strength scale: over a fixed sample (every move of three positions, at plies 2 to 5,
// each tried 40 times) the share of moves overlooked falls steadily from strength 0 to
// none at 100, with no cliff at either end.
TEST_F(personality_test, strength_scale_is_smooth)
{
    static const char* const fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 b - - 0 10",
        "8/5pk1/6p1/3R4/5P2/6PK/r7/8 w - - 0 40",
    };
    const int saved_depth = iteration_depth;
    iteration_depth = 8;
    double share[11];
    for (int step = 0; step <= 10; step++) {
        personality.strength = step * 10;
        int tried = 0, overlooked = 0;
        for (const char* fen : fens) {
            ASSERT_EQ(set_board_fen(fen), 0);
            move_s moves[MAX_MOVES];
            int n = generate_moves(moves);
            for (int ply = 2; ply <= 5; ply++) {
                search_ply = ply;
                // A side in check never overlooks a move, so the flag is cleared for each ply to
                // keep the whole sample eligible.
                in_check_at[ply] = 0;
                for (int k = 0; k < 40; k++)
                    for (int i = 0; i < n; i++) {
                        int score = 0;
                        tried++;
                        overlooked += overlooks_move(n, &moves[i], &score) ? 1 : 0;
                    }
            }
        }
        // Each strength tries the same moves the same number of times, 160 per move (4 plies x
        // 40), so the shares can be compared directly.
        share[step] = (double)overlooked / tried;
    }
    EXPECT_GT(share[0], 0.4);
    EXPECT_EQ(share[10], 0.0);
    for (int step = 1; step <= 10; step++) {
        EXPECT_LT(share[step], share[step - 1]) << "strength " << step * 10;
        // No ten points of strength take more than a quarter of the whole range.
        EXPECT_LT(share[step - 1] - share[step], 0.25 * share[0]) << "strength " << step * 10;
    }
    // Half strength overlooks about a quarter of what strength 0 does, 90 about a hundredth.
    EXPECT_NEAR(share[5] / share[0], 0.25, 0.05);
    // The tolerance alone would allow a ratio of 0, but the strict fall checked above already
    // requires the share at 90 to exceed the zero at 100.
    EXPECT_NEAR(share[9] / share[0], 0.01, 0.01);
    // The chance itself: none at 100, the whole weight at 0, monotone in both arguments.
    EXPECT_EQ(overlook_chance(100, 200), 0);
    EXPECT_EQ(overlook_chance(0, 200), OVERLOOK_CERTAIN);
    // Arguments out of range act like the nearest end: a strength of -5 counts as 0, a weight of
    // 300 as 200 and a negative weight as none.
    EXPECT_EQ(overlook_chance(-5, 300), OVERLOOK_CERTAIN);
    EXPECT_EQ(overlook_chance(0, -10), 0);
    for (int s = 1; s <= 100; s++)
        EXPECT_LT(overlook_chance(s, 150), overlook_chance(s - 1, 150));
    iteration_depth = saved_depth;
    search_ply = 0;
}

// UCI_Elo's table: every Elo of the range maps to a strength, rising with the Elo, from
// the weakest setting to full strength at the top.
TEST_F(personality_test, strength_for_elo_is_monotone)
{
    EXPECT_EQ(strength_for_elo(STRENGTH_ELO_MAX), 100);
    EXPECT_EQ(strength_for_elo(STRENGTH_ELO_MAX + 1000), 100);
    EXPECT_EQ(strength_for_elo(STRENGTH_ELO_MIN - 1000), strength_for_elo(STRENGTH_ELO_MIN));
    for (int elo = STRENGTH_ELO_MIN + 1; elo <= STRENGTH_ELO_MAX; elo++) {
        EXPECT_GE(strength_for_elo(elo), strength_for_elo(elo - 1)) << elo;
        // Rising by at most one per Elo point means no strength between the weakest setting and
        // 100 is skipped.
        EXPECT_LE(strength_for_elo(elo) - strength_for_elo(elo - 1), 1) << elo;
    }
}

TEST_F(personality_test, new_pawn_weights_replace_cached_pawn_scores)
{
    ASSERT_EQ(set_board_fen("4k3/8/3P4/8/8/8/8/4K3 w - -"), 0);
    // This first evaluation also stores the pawn score under the old weights, which is what makes
    // the test meaningful: the pawns do not change, so a stale entry would be found again.
    int before = eval(-1000000, 1000000);
    load("passed pawns=200\n");
    int after = eval(-1000000, 1000000);
    clear_pawn_hash();
    // Clearing the hash forces a fresh computation. If loading had left old entries in use, the
    // score taken before the clearing would differ from this one.
    EXPECT_EQ(after, eval(-1000000, 1000000));
    EXPECT_GT(after, before);
    load("piece placement=50\n");
    after = eval(-1000000, 1000000);
    clear_pawn_hash();
    EXPECT_EQ(after, eval(-1000000, 1000000));
}
