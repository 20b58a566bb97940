// search_test.cpp - clock arithmetic, the game phase, exchange evaluation, move selection,
// ordering bands, repetitions and the endgame recognizers.
#include <gtest/gtest.h>

#include <string>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "book/book.h"
#include "game/game.h"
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

struct search_env : ::testing::Environment {
    void SetUp() override
    {
        init_zobrist();
        init_attack_tables();
        init_recognizers();
    }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new search_env);

void set_fen(const char* fen)
{
    ASSERT_EQ(set_board_fen(fen), 0) << fen;
    search_ply = 0;
}

// ---- allocate_time ----

struct clock_case {
    int moves, game_ply, left, uci, ponder, inc_centis, expected;
};

TEST(search_time, allocate_time_examples)
{
    const clock_case cases[] = {
        {40, 0, 30000, 0, 1, 0, 1093},  // 29900 / 41 = 729.3, 1.5 times that
        {40, 0, 30000, 1, 1, 0, 1093},  // UCI: moves to go + 1
        {40, 20, 30000, 0, 1, 0, 1446}, // 10 moves played: 29900 / 31 * 1.5
        {0, 0, 24000, 0, 0, 0, 1000},   // sudden death: / 24
        {0, 0, 21000, 0, 1, 0, 1000},   // pondering: / 21
        {0, 0, 32000, 0, 0, 50, 2050},  // half-second increment kept: 32000/16 + 50
        {0, 0, 31000, 0, 1, 200, 3018}, // 31000 / (24-3-8-2) + 200
    };
    int saved[7] = {moves_per_control, game_ply,         time_left,     uci_mode,
                    ponder_enabled,    increment_centis, increment_secs};
    personality.anti_human = 0;
    for (const clock_case& c : cases) {
        moves_per_control = c.moves;
        game_ply = c.game_ply;
        time_left = c.left;
        uci_mode = c.uci;
        ponder_enabled = c.ponder;
        increment_centis = c.inc_centis;
        increment_secs = 0;
        SCOPED_TRACE(c.left);
        EXPECT_EQ(allocate_time(), c.expected);
    }
    // Whole seconds from the protocols count as centiseconds x 100.
    moves_per_control = 0;
    time_left = 32000;
    ponder_enabled = 0;
    increment_centis = 0;
    increment_secs = 2;
    EXPECT_EQ(allocate_time(), 32000 / 16 + 200);
    moves_per_control = saved[0];
    game_ply = saved[1];
    time_left = saved[2];
    uci_mode = saved[3];
    ponder_enabled = saved[4];
    increment_centis = saved[5];
    increment_secs = saved[6];
}

TEST(search_time, allocate_time_never_below_one)
{
    int saved = time_left;
    moves_per_control = 40;
    time_left = 50;
    EXPECT_GE(allocate_time(), 1);
    time_left = -500;
    EXPECT_GE(allocate_time(), 1);
    time_left = saved;
}

TEST(search_time, max_depth_is_clamped)
{
    EXPECT_EQ(clamp_max_depth(0), 1);
    EXPECT_EQ(clamp_max_depth(-7), 1);
    EXPECT_EQ(clamp_max_depth(99), 60);
    EXPECT_EQ(clamp_max_depth(12), 12);
}

TEST(search_phase, classify_phase_cases)
{
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    classify_phase();
    EXPECT_EQ(game_phase, 0);
    set_fen("r4rk1/ppp2ppp/2nq1n2/3p4/3P4/2NQ1N2/PPP2PPP/R4RK1 w - - 0 1");
    classify_phase();
    EXPECT_EQ(game_phase, 1);
    set_fen("8/5pk1/6p1/8/8/6P1/1R3PK1/8 w - - 0 1");
    classify_phase();
    EXPECT_EQ(game_phase, 2);
}

// ---- see ----

struct see_case {
    const char* fen;
    int from, to, expected;
};

TEST(search_see, exchange_gains)
{
    const see_case cases[] = {
        // Pawn takes an undefended pawn.
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", SQ_E4, SQ_D5, 100},
        // Rook takes a pawn defended by a rook, with a second rook behind (x-ray): +100.
        {"4r1k1/8/8/4p3/8/8/4R3/4R1K1 w - - 0 1", SQ_E2, SQ_E5, 100},
        // Without the rook behind the capture loses the exchange.
        {"4r1k1/8/8/4p3/8/8/4R3/6K1 w - - 0 1", SQ_E2, SQ_E5, 100 - piece_value[white_rook]},
        // Queen takes a pawn defended by a pawn.
        {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", SQ_D2, SQ_D5, 100 - piece_value[white_queen]},
        // Bishop takes a defended pawn and is lost.
        {"6k1/8/4p3/3p4/8/1B6/8/4K3 w - - 0 1", SQ_B3, SQ_D5, 100 - piece_value[white_bishop]},
        // A queen behind the bishop on the diagonal wins the pawn back (x-ray).
        {"6k1/8/4p3/3p4/8/1B6/Q7/4K3 w - - 0 1", SQ_B3, SQ_D5, 200 - piece_value[white_bishop]},
    };
    for (const see_case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_fen(c.fen);
        EXPECT_EQ(see(c.from, c.to, white_to_play, 0), c.expected);
    }
}

// ---- pick_move ----

TEST(search_pick, selection_rules)
{
    int none[1] = {0};
    EXPECT_EQ(pick_move(none, 0), -1);
    int removed[3] = {SCORE_REMOVED, SCORE_REMOVED, SCORE_REMOVED};
    EXPECT_EQ(pick_move(removed, 3), -1);
    int scores[5] = {5, 9, 9, -3, 9};
    EXPECT_EQ(pick_move(scores, 5), 1); // first of equals
    EXPECT_EQ(pick_move(scores, 5), 2);
    EXPECT_EQ(pick_move(scores, 5), 4);
    EXPECT_EQ(pick_move(scores, 5), 0);
    EXPECT_EQ(pick_move(scores, 5), 3);
    EXPECT_EQ(pick_move(scores, 5), -1);
}

// ---- order_moves ----

// A position for the ordering tests: fresh tables, a node at ply 2 outside the principal
// variation, one line, full strength. Returns the number of moves generated.
static int ordering_position(const char* fen, move_s* moves)
{
    set_fen(fen);
    clear_ordering_tables();
    search_ply = 2;
    searching_pv = 0;
    multipv = 1;
    personality.strength = 100;
    return generate_moves(moves);
}

TEST(search_order, score_bands)
{
    move_s moves[MAX_MOVES];
    int gain[MAX_MOVES], scores[MAX_MOVES];
    int n = ordering_position("4k3/8/8/3p4/4P3/8/8/4K2R w K - 0 1", moves);
    int capture = -1, quiet = -1, hashed = -1, killer = -1;
    for (int i = 0; i < n; i++) {
        if (moves[i].to_sq == SQ_D5)
            capture = i;
        else if (moves[i].from_sq == SQ_H1 && moves[i].to_sq == SQ_H5)
            quiet = i;
        else if (moves[i].from_sq == SQ_H1 && moves[i].to_sq == SQ_H3)
            hashed = i;
        else if (moves[i].from_sq == SQ_E1 && moves[i].to_sq == SQ_D2)
            killer = i;
    }
    ASSERT_GE(capture, 0);
    ASSERT_GE(quiet, 0);
    ASSERT_GE(hashed, 0);
    ASSERT_GE(killer, 0);
    killer1[2] = moves[killer];
    order_moves(moves, gain, scores, n, hashed, -MATE);
    EXPECT_EQ(gain[capture], 100);
    EXPECT_EQ(scores[capture], 10000000 + 100);
    EXPECT_EQ(scores[quiet], 0);
    EXPECT_EQ(scores[hashed], 128000000);
    EXPECT_EQ(scores[killer], 7000000);
    // A capture whose victim is worth no more than the margin counts as quiet.
    order_moves(moves, gain, scores, n, -1, 500);
    EXPECT_EQ(scores[capture], 0);
    EXPECT_EQ(gain[capture], 0);
    search_ply = 0;
    killer1[2] = move_s{};
}

// A long analysis piles up history: the table is halved before an entry leaves its band, so
// no quiet move's ordering score (its history less the history of its origin) falls to the
// "taken" mark and drops out of the move loop, and none climbs into the killers' band.
TEST(search_order, history_stays_inside_its_band)
{
    move_s moves[MAX_MOVES];
    int gain[MAX_MOVES], scores[MAX_MOVES];
    const int n = ordering_position("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", moves);
    for (int round = 0; round < 200000; round++) {
        const move_s& m = moves[round % n];
        if (m.from_sq == SQ_A1) // the rook's moves cut off ...
            record_quiet_cutoff(m, 60 * ONE_PLY);
        else // ... and every other move is passed over
            record_quiet_failure(m, 60 * ONE_PLY);
    }
    for (int p = 0; p < 14; p++)
        for (int sq = 0; sq < 144; sq++) {
            EXPECT_LE(history[p][sq], HISTORY_LIMIT);
            EXPECT_GE(history[p][sq], -HISTORY_LIMIT);
        }
    killer1[2] = killer2[2] = killer3[2] = move_s{};
    order_moves(moves, gain, scores, n, -1, -MATE);
    int picked = 0;
    for (int i = 0; i < n; i++) {
        EXPECT_GT(scores[i], SCORE_REMOVED) << i;
        EXPECT_LT(scores[i], 5000000) << i;
    }
    while (pick_move(scores, n) >= 0)
        picked++;
    EXPECT_EQ(picked, n);
}

// ---- is_repetition ----

TEST(search_repetition, single_recurrence_inside_the_window)
{
    set_fen("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    game_ply = 10;
    fifty_clock = 6;
    search_ply = 3;
    for (int i = 0; i < 20; i++)
        game_keys[i] = 0x1234 + i;
    // Position at search ply 1 (index game_ply) equals the current one.
    game_keys[10] = hash_key;
    EXPECT_TRUE(is_repetition());
    game_keys[10] = 1;
    EXPECT_FALSE(is_repetition());
    // Outside the fifty-move window it does not count.
    game_keys[4] = hash_key;
    EXPECT_FALSE(is_repetition());
    // At the root two earlier occurrences are needed.
    search_ply = 1;
    fifty_clock = 8;
    game_keys[10] = hash_key;
    game_keys[8] = 5;
    game_keys[6] = hash_key;
    EXPECT_FALSE(is_repetition()); // entries 11, 9, 7... step from g + p = 11
    game_keys[11] = hash_key;
    game_keys[9] = hash_key;
    EXPECT_TRUE(is_repetition());
    game_ply = 0;
    search_ply = 0;
    fifty_clock = 0;
}

// ---- recognizers ----

struct recognizer_case {
    const char* fen;
    int result, score;
};

TEST(search_recognizers, table_of_results)
{
    const recognizer_case cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", REC_EXACT, 0},
        {"8/8/8/4k3/8/8/8/3NK3 w - - 0 1", REC_EXACT, 0},
        {"8/8/8/4k3/8/8/8/2NNK3 b - - 0 1", REC_EXACT, 0},
        {"k7/8/8/8/8/8/8/2NNK3 w - - 0 1", REC_NONE, 0}, // bare king in a corner
        {"8/8/8/4k3/8/8/8/3BK3 w - - 0 1", REC_EXACT, 0},
        {"8/3n4/8/4k3/8/8/8/3BK3 w - - 0 1", REC_EXACT, 0}, // minor against minor
        {"8/3b4/8/4k3/8/8/8/3BK3 b - - 0 1", REC_EXACT, 0},
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", REC_LOWER, 1000},
        {"8/8/8/4k3/8/8/8/3QK3 b - - 0 1", REC_UPPER, -1000},
        {"8/8/8/4k3/8/8/8/R3K2R w - - 0 1", REC_LOWER, 1100},
        {"8/8/8/4k3/8/8/8/3RKQ2 w - - 0 1", REC_LOWER, 550},
        {"8/8/8/4k3/8/8/8/2BNK3 w - - 0 1", REC_LOWER, 800},
        {"8/8/8/4k3/8/8/8/2B1KB2 w - - 0 1", REC_LOWER, 800}, // bishops of both colours
        {"8/8/8/4k3/8/8/8/1B2KB2 w - - 0 1", REC_EXACT, 0},   // both on light squares
        {"8/8/8/4k3/8/8/8/3QKN2 w - - 0 1", REC_LOWER, 1300},
        {"8/8/8/4k3/8/8/8/3RKN2 b - - 0 1", REC_UPPER, -600},
        {"8/8/8/4k3/3Q4/8/8/4K3 b - - 0 1", REC_NONE, 0}, // the bare king attacks
        {"8/8/8/8/4k3/8/4P3/4K3 w - - 0 1", REC_NONE, 0}, // pawn not past the king
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", REC_NONE, 0},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", REC_LOWER, 500},
        // Wrong bishop and rook pawn, defender next to the corner: a draw bound.
        {"7k/8/8/7P/8/8/8/3BK3 w - - 0 1", REC_UPPER, 0},
        {"7k/8/8/7P/8/8/8/3BK3 b - - 0 1", REC_LOWER, 0},
        // The right bishop wins: no result.
        {"7k/8/8/7P/8/8/8/2B1K3 w - - 0 1", REC_NONE, 0},
        // Stalemate danger: bare king to move with no free square.
        {"k7/2Q5/8/8/8/8/8/4K3 b - - 0 1", REC_EXACT, 0},
    };
    for (const recognizer_case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_fen(c.fen);
        int score = 12345;
        int r = probe_recognizer(&score);
        EXPECT_EQ(r, c.result);
        if (c.result != REC_NONE) {
            EXPECT_EQ(score, c.score);
        }
    }
}

TEST(search_recognizers, signatures_and_registry_slots)
{
    set_fen("8/8/8/4k3/8/8/P7/1N1QK3 w - - 0 1");
    EXPECT_EQ(material_signature(1), 16 | 8 | 1);
    EXPECT_EQ(material_signature(0), 0);
    EXPECT_FALSE(recognizer_registered()); // queen, knight and pawn: nothing registered
    set_fen("8/8/8/4k3/8/8/8/3QK3 w - - 0 1");
    EXPECT_TRUE(recognizer_registered());
}

} // namespace

namespace
{

// ---- search_poll and the time extensions ----

struct poll_state {
    int tfm, tes, failed_, nbp, fixed, left, depth, uci, xb;
};

poll_state save_poll()
{
    return poll_state{time_for_move, time_extension_state, failed,   new_best_pending, fixed_time,
                      time_left,     iteration_depth,      uci_mode, xboard_mode};
}

void restore_poll(const poll_state& s)
{
    time_for_move = s.tfm;
    time_extension_state = s.tes;
    failed = s.failed_;
    new_best_pending = s.nbp;
    fixed_time = s.fixed;
    time_left = s.left;
    iteration_depth = s.depth;
    uci_mode = s.uci;
    xboard_mode = s.xb;
    time_exit = 0;
}

// One poll with the allotment already used up.
int poll_now()
{
    mark_search_start();
    nodes = 0;
    return search_poll();
}

TEST(search_poll_rules, extensions_and_stops)
{
    poll_state saved = save_poll();
    uci_mode = 0;
    xboard_mode = 0; // the console never interrupts: input_pending says 0
    moves_per_control = 40;
    game_ply = 0;
    ponder_enabled = 1;
    increment_secs = 0;
    increment_centis = 0;
    fixed_time = 0;
    time_left = 300000;
    const int a = allocate_time();

    // Within the first two iterations the clock never stops the search.
    time_for_move = 0;
    iteration_depth = 2;
    time_exit = 0;
    EXPECT_EQ(poll_now(), 0);
    EXPECT_EQ(time_exit, 0);

    // A fail low extends by 2 + 3 allotments, once, up to the share of the clock one
    // move may take.
    iteration_depth = 3;
    time_for_move = 0;
    time_extension_state = 0;
    failed = 1;
    new_best_pending = 0;
    const int limit = extension_limit();
    EXPECT_GT(limit, 3 * a);
    EXPECT_LT(limit, 5 * a);
    testing::internal::CaptureStdout();
    EXPECT_EQ(poll_now(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(time_extension_state, 2);
    EXPECT_EQ(time_for_move, limit);
    EXPECT_EQ(out, "Extended from 0 to " + std::to_string(limit) + ", time left 300000\n");

    // A new best move being re-searched extends by 2 allotments, without a message.
    time_for_move = 0;
    time_extension_state = 0;
    failed = 0;
    new_best_pending = 1;
    EXPECT_EQ(poll_now(), 0);
    EXPECT_EQ(time_extension_state, 1);
    EXPECT_EQ(time_for_move, 2 * a);
    // ...and only from state 0.
    time_for_move = 0;
    EXPECT_EQ(poll_now(), 1);
    EXPECT_EQ(time_exit, 1);

    // A fail low after the short extension still gets the rest of the long one.
    time_exit = 0;
    time_for_move = 0;
    time_extension_state = 1;
    failed = 1;
    new_best_pending = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(poll_now(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(time_for_move, 3 * a);
    EXPECT_EQ(time_extension_state, 2);

    // No extension with a fixed time per move, or when the clock is short.
    time_exit = 0;
    time_for_move = 0;
    time_extension_state = 0;
    fixed_time = 500;
    EXPECT_EQ(poll_now(), 1);
    time_exit = 0;
    fixed_time = 0;
    time_left = 900;
    EXPECT_EQ(poll_now(), 1);
    restore_poll(saved);
}

// Whatever the clock, an extended move leaves most of the clock: at most an eighth of it
// in sudden death and increment play, and a reserve in every case.
TEST(search_poll_rules, extensions_stay_within_the_clock)
{
    struct case_s {
        int moves, left, inc_centis, ponder;
        double most; // share of the clock one extended move may take
    };
    const case_s cases[] = {
        {0, 30000, 0, 0, 0.125},   // 5 minutes, sudden death
        {0, 15000, 1200, 1, 0.21}, // level 0 2:30 12 with pondering: an eighth + half the increment
        {0, 100, 1, 0, 0.125},     // 1 s + 0.01 s
        {40, 300000, 0, 1, 0.125}, // 40 moves in 50 minutes
        {2, 6000, 0, 0, 0.5},      // two moves before the control
    };
    poll_state saved = save_poll();
    uci_mode = 0;
    xboard_mode = 0;
    game_ply = 0;
    fixed_time = 0;
    increment_secs = 0;
    iteration_depth = 5;
    for (const case_s& c : cases) {
        SCOPED_TRACE(c.left);
        moves_per_control = c.moves;
        time_left = c.left;
        increment_centis = c.inc_centis;
        ponder_enabled = c.ponder;
        for (int state = 0; state < 2; state++) {
            time_extension_state = 0;
            failed = state == 0;
            new_best_pending = state == 1;
            time_exit = 0;
            testing::internal::CaptureStdout();
            mark_search_start();
            nodes = 0;
            time_for_move = 0; // used up
            search_poll();
            testing::internal::GetCapturedStdout();
            if (time_exit)
                continue; // no extension on this clock
            EXPECT_LE(time_for_move, c.most * c.left + 1);
            EXPECT_LE(time_for_move, c.left * 95 / 100);
        }
    }
    ponder_enabled = 1;
    moves_per_control = 40;
    increment_centis = 0;
    restore_poll(saved);
}

} // namespace

namespace
{

// ---- Output lines ----

struct output_guard {
    int uci = uci_mode, xb = xboard_mode, post = post_thinking, depth = iteration_depth,
        sel = seldepth;
    uint64_t n = nodes;
    ~output_guard()
    {
        uci_mode = uci;
        xboard_mode = xb;
        post_thinking = post;
        iteration_depth = depth;
        seldepth = sel;
        nodes = n;
    }
};

std::string captured(void (*print)(int, const move_s&), int score, const move_s& m)
{
    testing::internal::CaptureStdout();
    print(score, m);
    return testing::internal::GetCapturedStdout();
}

TEST(search_output, mate_numbers)
{
    EXPECT_EQ(shown_mate(32766), 1);
    EXPECT_EQ(shown_mate(32764), 2);
    EXPECT_EQ(shown_mate(-32765), -1);
    EXPECT_EQ(shown_mate(-32763), -2);
}

TEST(search_output, fail_high_and_low_lines)
{
    output_guard guard;
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    mark_search_start();
    post_thinking = 1;
    iteration_depth = 5;
    seldepth = 7;
    nodes = 1234;
    tb_hits = 0;
    move_s m{};
    m.from_sq = SQ_E2;
    m.to_sq = SQ_E4;
    m.captured_piece = empty_square;
    snprintf(currmove_text, sizeof currmove_text, "e2e4");

    uci_mode = 0;
    xboard_mode = 0;
    EXPECT_EQ(captured(print_fail_high, 35, m), " 5      35     0     1234  e4 !!\n");
    EXPECT_EQ(captured(print_fail_low, -20, m), " 5     -20     0     1234  e4 ??\n");
    xboard_mode = 2;
    EXPECT_EQ(captured(print_fail_high, 32766, m), " 5  100001     0     1234  e4 !!\n");
    EXPECT_EQ(captured(print_fail_low, -32765, m), " 5 -100001     0     1234  e4 ??\n");

    uci_mode = 1;
    std::string high = captured(print_fail_high, 35, m);
    EXPECT_EQ(high.substr(0, high.find('\n') + 1),
              "info depth 5 seldepth 7 time 0 nodes 1234 score cp 35 lowerbound tbhits 0 "
              "multipv 1 pv e2e4\n");
    EXPECT_NE(high.find("info currmove e2e4 currmovenumber "), std::string::npos);
    std::string low = captured(print_fail_low, -32765, m);
    EXPECT_EQ(low.substr(low.find('\n') + 1),
              "info depth 5 seldepth 7 time 0 nodes 1234 score mate -1 upperbound tbhits 0 "
              "multipv 1 pv e2e4\n");

    // Console and xboard lines wait for "post"; UCI hosts always get them.
    post_thinking = 0;
    EXPECT_NE(captured(print_fail_high, 35, m), "");
    uci_mode = 0;
    EXPECT_EQ(captured(print_fail_high, 35, m), "");
}

TEST(search_output, status_and_totals)
{
    output_guard guard;
    mark_search_start();
    nodes = 777;
    iteration_depth = 6;
    root_moves_left = 12;
    root_move_total = 20;
    snprintf(currmove_text, sizeof currmove_text, "Nf3");
    xboard_mode = 1;
    testing::internal::CaptureStdout();
    print_stat01();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stat01: 0 777 6 12 20\n");
    xboard_mode = 2;
    testing::internal::CaptureStdout();
    print_stat01();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stat01: 0 777 6 12 20 Nf3\n");
    uci_mode = 0;
    xboard_mode = 0;
    tb_hits = 3;
    tb_probes = 9;
    testing::internal::CaptureStdout();
    print_search_totals();
    std::string totals = testing::internal::GetCapturedStdout();
    EXPECT_EQ(totals.substr(0, totals.find('\n') + 1), "EGTB Hits: 3  EGTB Probes: 9\n");
    EXPECT_NE(totals.find("SMP splits: "), std::string::npos);
    tb_hits = tb_probes = 0;
}

} // namespace
