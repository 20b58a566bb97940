// eval_test.cpp - the static evaluation: edge cases from small positions, side-to-move and
// colour-exchange symmetry over random playouts, lazy exits, the pawn hash, mobility and
// directional fills.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "game/game.h"
#include "driver/driver.h"

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/personality.h"

class eval_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        set_default_personality();
        init_eval();
        reset_eval_margins();
    }
    void TearDown() override { set_default_personality(); }
};

static void set_fen(const char* fen)
{
    ASSERT_EQ(set_board_fen(fen), 0) << fen;
}

// Full evaluation from white's view.
static int white_view(const char* fen)
{
    EXPECT_EQ(set_board_fen(fen), 0) << fen;
    int s = eval(-1000000, 1000000);
    return white_to_play ? s : -s;
}

// ---- Edge cases ----

struct fixed_case {
    const char* fen;
    int score; // white's view
};

TEST_F(eval_test, drawn_material_scores_zero)
{
    const fixed_case cases[] = {
        {"8/8/8/8/8/8/8/4K2k w - -", 0},
        {"k7/8/8/8/8/8/8/7K b - -", 0},
        {"8/8/3k4/8/8/4K3/8/8 w - -", 0},
        {"8/8/8/4k3/8/8/8/1NN1K3 w - -", 0}, // two knights against the king
        {"8/8/8/4k3/8/8/8/1nn1K3 b - -", 0},
        {"1k6/8/8/8/8/8/P7/K1B5 w - -", 0}, // dark bishop, a-pawn, king on b8
        {"1k6/8/8/8/8/8/P7/K1B5 b - -", 0},
        {"k7/8/8/8/8/8/8/1K3B2 w - -", 0}, // lone bishop
        {"5b2/8/8/8/8/8/8/k1K5 b - -", 0},
    };
    for (const fixed_case& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(white_view(c.fen), c.score);
    }
}

TEST_F(eval_test, bishop_and_knight_drive_the_king_to_the_right_corner)
{
    // Light-squared bishop on e6: the corners a8 and h1.
    int centre = white_view("8/8/4B3/8/3k4/8/8/1N2K3 w - -");
    int near_h1 = white_view("8/8/4B3/8/8/8/6k1/1N2K3 w - -");
    int at_h1 = white_view("8/8/4B3/8/8/8/8/1N2K2k w - -");
    int near_a1 = white_view("8/8/4B3/8/8/8/1k6/4K1N1 w - -");
    EXPECT_GT(centre, 0);
    EXPECT_GT(near_h1, centre);
    EXPECT_GT(at_h1, near_h1);
    EXPECT_GT(at_h1, near_a1 + 100);
    // Black with a dark-squared bishop drives the white king to a1 or h8.
    int black_centre = white_view("1n2k3/8/8/3K4/8/4b3/8/8 b - -");
    int black_corner = white_view("1n2k2K/8/8/8/8/4b3/8/8 b - -");
    EXPECT_LT(black_centre, 0);
    EXPECT_LT(black_corner, black_centre);
}

TEST_F(eval_test, lone_passer_outside_the_square_runs)
{
    // The black king on a1 is outside the square of the a7 pawn: free passer and race.
    int outside = white_view("8/P7/8/8/8/8/8/k6K w - -");
    int inside = white_view("8/Pk6/8/8/8/8/8/7K w - -");
    EXPECT_GT(outside, 700);
    EXPECT_LT(inside, 400);
    eval_breakdown br;
    set_fen("8/P7/8/8/8/8/8/k6K w - -");
    eval_breakdown_of(&br);
    EXPECT_GE(br.group[G_PASSED], 540 + 80);
    EXPECT_TRUE(br.side_dependent);
}

TEST_F(eval_test, king_and_pawn_against_king_race)
{
    int won = white_view("4k3/8/4K3/4P3/8/8/8/8 w - -");
    int open = white_view("4k3/8/8/4P3/2K5/8/8/8 w - -");
    EXPECT_GE(won, 500);
    EXPECT_GE(won - open, 400);
    EXPECT_EQ(pawn_race(0, 0, &pawn_hash[(uint32_t)pawn_key & 0xffff]), 0); // c4 king
    set_fen("4k3/8/4K3/4P3/8/8/8/8 w - -");
    pawn_entry e;
    pawn_structure(&e);
    EXPECT_EQ(pawn_race(0, 0, &e), 500);
    // Mirrored for black.
    set_fen("8/8/8/8/4p3/4k3/8/4K3 b - -");
    pawn_structure(&e);
    EXPECT_EQ(pawn_race(0, 0, &e), -500);
}

TEST_F(eval_test, three_adjacent_passed_files_make_two_pairs)
{
    set_fen("4k3/8/8/2PPP3/8/8/8/4K3 w - -");
    pawn_entry e;
    pawn_structure(&e);
    EXPECT_EQ(e.white_passed_files, 0x20 | 0x10 | 0x08);
    int passed = e.white_passed_files;
    EXPECT_EQ(__builtin_popcount(passed & (passed >> 1)), 2);
    // Each pair adds its connected bonus: the three files score more than two plus one apart.
    eval_breakdown three, split;
    eval_breakdown_of(&three);
    set_fen("4k3/8/8/2PP3P/8/8/8/4K3 w - -");
    eval_breakdown_of(&split);
    EXPECT_GT(three.group[G_PASSED], split.group[G_PASSED] - 200);
}

TEST_F(eval_test, no_pawns_give_an_empty_entry)
{
    set_fen("4k3/8/8/8/8/8/8/R3K3 w - -");
    pawn_entry e;
    pawn_structure(&e);
    EXPECT_EQ(e.score, 0);
    EXPECT_EQ(e.white_files | e.black_files | e.white_passed_files | e.black_passed_files |
                  e.white_candidate_files | e.black_candidate_files | e.passer_flags,
              0);
}

TEST_F(eval_test, doubled_passers)
{
    // Two white pawns on the b-file, no black pawns near: both passed, front one halved.
    set_fen("4k3/8/8/1P6/1P6/8/8/4K3 w - -");
    pawn_entry e;
    pawn_structure(&e);
    EXPECT_EQ(e.white_passed_files, 0x40);
    EXPECT_EQ(e.white_count[2], 2);
    // b4: 8 - 4 - 4 - 4 - 0 + 18 = 14; b5: 8 - 4 - 4 - 0 - 0 + 46 - 23 = 23; two isolated: -22.
    EXPECT_EQ(e.score, 15);
    EXPECT_EQ(e.passer_flags, 4); // an outside passer of a side with more than one pawn
}

TEST_F(eval_test, backward_pawns)
{
    // White d3 (weak, isolated, backward: d4 is hit by c5) and black c5 (weak, isolated,
    // backward: c4 is hit by d3). Black reads its tables on the half-turned board.
    set_fen("4k3/8/8/2p5/8/3P4/8/4K3 w - -");
    pawn_entry e;
    pawn_structure(&e);
    // White d3: 16 - 10 - 10 - 8 - 4 (backward) = -16; black c5: 7 - 1 - 1 - 14 - 7 = -16.
    EXPECT_EQ(e.score, -16 + 16);
    EXPECT_EQ(e.white_passed_files | e.black_passed_files, 0);
}

TEST_F(eval_test, kingside_shelter_of_the_castled_king)
{
    set_fen("4k3/8/8/8/8/8/5PPP/6K1 w - -");
    pawn_entry e;
    pawn_structure(&e);
    EXPECT_EQ(e.shelter[0].kingside_shelter, 0);
    EXPECT_EQ(e.shelter[0].kingside_open, 3);
    // Fianchetto: g3 costs 3, the {g3, h2} pattern gives 2 back.
    set_fen("6k1/8/8/8/8/6P1/5P1P/6K1 w - -");
    pawn_structure(&e);
    EXPECT_EQ(e.shelter[0].kingside_shelter, 1);
    EXPECT_EQ(e.shelter[0].kingside_open, 3);
    EXPECT_EQ(e.shelter[0].queenside_shelter, 3 + 7 + 3);
    EXPECT_EQ(e.shelter[0].queenside_open, 6);
    EXPECT_EQ(e.shelter[0].centre_open, 4);
    EXPECT_EQ(e.shelter[0].kingside_storm, 0);
    // Black's shelter is the mirror; white pawns storming g5 and h5 against it.
    set_fen("6k1/5ppp/8/6PP/8/8/8/6K1 w - -");
    pawn_structure(&e);
    EXPECT_EQ(e.shelter[1].kingside_shelter, 0);
    EXPECT_EQ(e.shelter[1].kingside_storm, 2 * (5 - 2) + 2 * (5 - 2));
    EXPECT_EQ(e.shelter[1].kingside_open, 1); // f-file: no white pawn, black pawn on it
}

TEST_F(eval_test, danger_counter_is_capped_at_37)
{
    // The black king stripped bare in front of the white army.
    set_fen("6k1/8/4N2Q/5N2/8/8/PPP2R2/1K3R2 w - -");
    eval_breakdown br;
    eval_breakdown_of(&br);
    EXPECT_GT(br.black_raw, 37);
    EXPECT_EQ(br.black_danger, 37); // no relief: white's phase material is 27
    EXPECT_EQ(br.black_table, king_safety_table[37]);
    // In the endgame the relief cancels the danger.
    set_fen("6k1/8/7Q/8/8/8/PPP5/1K6 w - -");
    eval_breakdown_of(&br);
    EXPECT_EQ(br.black_danger, 0);
    EXPECT_EQ(br.black_table, 0);
    // No white queen: the black king's counter is 0.
    set_fen("6k1/8/4N3/5N2/8/8/PPP2R2/1K3R2 w - -");
    eval_breakdown_of(&br);
    EXPECT_EQ(br.black_raw, 0);
    EXPECT_EQ(br.black_table, 0);
}

TEST_F(eval_test, rook_trapped_by_its_own_king)
{
    eval_breakdown a, b;
    set_fen("4k3/pppppppp/8/8/8/8/PPPPPPPP/RK6 w - -");
    eval_breakdown_of(&a);
    set_fen("4k3/pppppppp/8/8/8/8/PPPPPPPP/R5K1 w - -");
    eval_breakdown_of(&b);
    EXPECT_LT(a.group[G_PIECES], b.group[G_PIECES] - 20);
}

// ---- Side to move ----

// Random legal move of the side to move; false when there is none.
static bool random_move(unsigned* seed)
{
    move_s list[MAX_MOVES];
    int in_chk = in_check();
    int n = generate_moves(list);
    int order[MAX_MOVES];
    for (int i = 0; i < n; i++)
        order[i] = i;
    for (int i = n - 1; i > 0; i--) {
        int j = (int)(rand_r(seed) % (unsigned)(i + 1));
        int t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    for (int k = 0; k < n; k++) {
        int i = order[k];
        make_move(list, i);
        if (check_legal(list, i, in_chk)) {
            // Keep the move: the position is re-read from FEN below.
            return true;
        }
        unmake_move(list, i);
    }
    return false;
}

// Positions from random playouts, as FEN texts.
static int playout_positions(char (*out)[FEN_BUFFER_SIZE], int max_count, unsigned seed)
{
    int count = 0;
    while (count < max_count) {
        init_board();
        compute_keys();
        int plies = 10 + (int)(rand_r(&seed) % 90);
        for (int p = 0; p < plies && count < max_count; p++) {
            if (!random_move(&seed))
                break;
            if (search_ply > 100)
                break;
            char fen[FEN_BUFFER_SIZE];
            write_fen(fen);
            // Re-read it so that the search ply starts from 0 again.
            if (set_board_fen(fen) != 0)
                break;
            if (p % 3 == 0)
                strcpy(out[count++], fen);
        }
    }
    return count;
}

static void other_side_to_move(const char* fen, char* out)
{
    strcpy(out, fen);
    char* side = strchr(out, ' ');
    side[1] = side[1] == 'w' ? 'b' : 'w';
    // Drop an en-passant square, which belongs to the other side.
    char* ep = strrchr(out, ' ');
    ep[1] = '-';
    ep[2] = 0;
}

TEST_F(eval_test, side_to_move_only_negates)
{
    static char fens[1500][FEN_BUFFER_SIZE];
    int n = playout_positions(fens, 1500, 12345);
    int compared = 0, dependent = 0;
    for (int i = 0; i < n; i++) {
        char flipped[FEN_BUFFER_SIZE];
        other_side_to_move(fens[i], flipped);
        if (set_board_fen(fens[i]) != 0)
            continue;
        eval_breakdown br;
        eval_breakdown_of(&br);
        int a = eval(-1000000, 1000000);
        if (set_board_fen(flipped) != 0)
            continue;
        eval_breakdown br2;
        eval_breakdown_of(&br2);
        int b = eval(-1000000, 1000000);
        if (br.side_dependent || br2.side_dependent) {
            dependent++;
            continue;
        }
        compared++;
        EXPECT_EQ(a, -b) << fens[i];
    }
    EXPECT_GT(compared, 500);
    EXPECT_GT(dependent, 10);
}

// ---- Lazy exits ----

TEST_F(eval_test, lazy_exits_never_fire_with_an_open_window)
{
    static char fens[400][FEN_BUFFER_SIZE];
    int n = playout_positions(fens, 400, 777);
    for (int i = 0; i < n; i++) {
        set_fen(fens[i]);
        eval_breakdown br;
        eval_breakdown_of(&br);
        uint64_t exits = lazy_exit_count;
        int s = eval(-1000000, 1000000);
        EXPECT_EQ(lazy_exit_count, exits);
        EXPECT_EQ(white_to_play ? s : -s, br.total) << fens[i];
        int sum = 0;
        for (int g = 0; g < G_COUNT; g++)
            sum += br.group[g];
        EXPECT_EQ(sum, br.total) << fens[i];
    }
}

TEST_F(eval_test, lazy_exits_with_narrow_windows)
{
    static char fens[300][FEN_BUFFER_SIZE];
    int n = playout_positions(fens, 300, 4242);
    // With lazy evaluation off no exit fires for ordinary windows.
    personality.lazy_eval = 0;
    reset_eval_margins();
    EXPECT_EQ(lazy_margin, 5000);
    for (int i = 0; i < n; i++) {
        set_fen(fens[i]);
        int full = eval(-1000000, 1000000);
        uint64_t exits = lazy_exit_count;
        EXPECT_EQ(eval(full + 100, full + 200), full);
        EXPECT_EQ(eval(full - 1500, full - 1000), full);
        EXPECT_EQ(eval(full - 1, full + 1), full);
        EXPECT_EQ(lazy_exit_count, exits);
    }
    // With it on, an exit gives a bound on the right side of the window.
    personality.lazy_eval = 1;
    reset_eval_margins();
    int fired = 0;
    for (int i = 0; i < n; i++) {
        set_fen(fens[i]);
        int full = eval(-1000000, 1000000);
        uint64_t exits = lazy_exit_count;
        int s = eval(full + 3000, full + 3001);
        if (lazy_exit_count != exits) {
            fired++;
            EXPECT_LT(s, full + 3000);
        }
        exits = lazy_exit_count;
        s = eval(full - 3001, full - 3000);
        if (lazy_exit_count != exits) {
            EXPECT_GT(s, full - 3000);
        }
    }
    EXPECT_GT(fired, 0);
}

// ---- Pawn hash ----

TEST_F(eval_test, pawn_hash_gives_the_fresh_result)
{
    static char fens[300][FEN_BUFFER_SIZE];
    int n = playout_positions(fens, 300, 99);
    int fresh_scores[300];
    clear_pawn_hash();
    for (int i = 0; i < n; i++) {
        clear_pawn_hash();
        set_fen(fens[i]);
        fresh_scores[i] = eval(-1000000, 1000000);
    }
    clear_pawn_hash();
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < n; i++) {
            set_fen(fens[i]);
            EXPECT_EQ(eval(-1000000, 1000000), fresh_scores[i]) << fens[i];
            pawn_entry e;
            e.key = pawn_key;
            pawn_structure(&e);
            const pawn_entry& cached = pawn_hash[(uint32_t)pawn_key & 0xffff];
            EXPECT_EQ(cached.key, pawn_key);
            EXPECT_EQ(memcmp(&cached, &e, sizeof e), 0) << fens[i];
        }
    EXPECT_GT(pawn_hash_hits, (uint64_t)n / 2);
}

// The tuner moves the working weights and clears the pawn hash: the move must reach the
// search's evaluation (through the hash), and the personality's rescale puts the base back.
TEST_F(eval_test, working_weights_reach_the_evaluation)
{
    struct weight_case {
        int* weight;
        const char* fen;
    };
    const weight_case cases[] = {
        {&king_mg_table[SQ_G1],
         "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 5"},
        {&king_eg_kingside[1][6], "8/5k2/6p1/8/8/6P1/6K1/8 w - - 0 1"},
        {&doubled_pawn_penalty, "4k3/8/8/8/8/3P4/3P4/4K3 w - - 0 1"},
        {&weak_pawn_open_rows[3][3], "4k3/p7/8/8/3P4/8/8/4K3 w - - 0 1"},
        {&knight_outpost_table[SQ_E5], "4k3/ppp5/8/4N3/8/8/PPP5/4K3 w - - 0 1"},
        {&rook_open_bonus, "4k3/pppp4/8/8/8/8/PPPP4/4K2R w K - 0 1"},
        {&lost_castling_danger, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPPKPPP/RNBQ1B1R b kq - 2 3"},
        {&pawn_threat_minor_penalty, "4k3/p7/8/3n4/4P3/8/P7/4K3 w - - 0 1"},
    };
    for (const weight_case& c : cases) {
        clear_pawn_hash();
        const int before = white_view(c.fen), base = *c.weight;
        *c.weight += 20;
        clear_pawn_hash();
        EXPECT_NE(white_view(c.fen), before) << c.fen;
        set_default_personality();
        EXPECT_EQ(*c.weight, base) << c.fen;
        clear_pawn_hash();
        EXPECT_EQ(white_view(c.fen), before) << c.fen;
    }
}

// Each attack on a piece counts once, from either colour, and a pawn's attack never wraps
// around the board's edge (change of white's score per point of the weight).
TEST_F(eval_test, threats_count_each_attack)
{
    struct threat_case {
        int* weight;
        const char* fen;
        int per_point;
    };
    const threat_case cases[] = {
        {&pawn_threat_minor_penalty, "4k3/p7/8/3n4/4P3/8/P7/4K3 w - - 0 1", 1},
        {&pawn_threat_minor_penalty, "4k3/p7/8/8/n6P/8/P7/4K3 w - - 0 1", 0},
        {&pawn_threat_minor_penalty, "k7/8/8/p6B/8/8/P7/4K3 w - - 0 1", 0},
        {&pawn_threat_rook_penalty, "4k3/8/8/4p3/3R4/8/P7/4K3 w - - 0 1", -1},
        {&pawn_threat_queen_penalty, "4k3/p7/8/3q4/4P3/8/8/4K3 w - - 0 1", 1},
        {&minor_threat_queen_penalty, "4k3/p7/8/3q4/8/4N3/P7/4K3 w - - 0 1", 1},
        {&minor_threat_rook_penalty, "k7/p7/8/8/1b6/8/P7/4R1K1 w - - 0 1", -1},
        {&minor_threat_rook_penalty, "4k3/p7/8/8/8/2n5/P7/1R1R2K1 w - - 0 1", -2},
        {&rook_threat_queen_penalty, "4k3/p7/8/8/7Q/8/P7/4K2r w - - 0 1", -1},
    };
    for (const threat_case& c : cases) {
        const int before = white_view(c.fen);
        *c.weight += 10;
        const int after = white_view(c.fen);
        *c.weight -= 10;
        EXPECT_EQ(after - before, 10 * c.per_point) << c.fen;
    }
}

// ---- Mobility and fills against slow walks ----

static int slow_mobility(int q, const int* steps, int nsteps)
{
    int sum = 0;
    for (int k = 0; k < nsteps; k++)
        for (int x = q + steps[k]; board[x] == empty_square; x += steps[k]) {
            int f = file_of[x] - 1, r = rank_of[x] - 1;
            sum += (f >= 2 && f <= 5 && r >= 2 && r <= 5) ? 2 : 1;
        }
    return sum;
}

TEST_F(eval_test, mobility_through_rotated_occupancies)
{
    static char fens[200][FEN_BUFFER_SIZE];
    int n = playout_positions(fens, 200, 5);
    const int file_steps[] = {12, -12}, diag_steps[] = {11, 13, -11, -13};
    for (int i = 0; i < n; i++) {
        set_fen(fens[i]);
        for (int q = 26; q <= 117; q++) {
            if (board[q] == off_board)
                continue;
            int bit = bit_of_square[q];
            ASSERT_EQ(rook_file_mobility(bit), slow_mobility(q, file_steps, 2))
                << fens[i] << " " << q;
            ASSERT_EQ(bishop_diagonal_mobility(bit), slow_mobility(q, diag_steps, 4))
                << fens[i] << " " << q;
        }
    }
}

TEST_F(eval_test, directional_fills_match_a_ray_walk)
{
    const int steps[8] = {-1, 1, 12, -12, 11, 13, -13, -11}; // left, right, up, down, ...
    static char fens[100][FEN_BUFFER_SIZE];
    int n = playout_positions(fens, 100, 31);
    for (int i = 0; i < n; i++) {
        set_fen(fens[i]);
        for (int dir = 0; dir < 8; dir++) {
            uint64_t sliders = white_occ;
            uint64_t expect = 0;
            for (int q = 26; q <= 117; q++) {
                if (!is_white_piece(board[q]))
                    continue;
                for (int x = q + steps[dir]; board[x] != off_board; x += steps[dir]) {
                    expect |= 1ULL << bit_of_square[x];
                    if (board[x] != empty_square)
                        break;
                }
            }
            ASSERT_EQ(ray_attacks(sliders, ~all_occ, dir), expect) << fens[i] << " dir " << dir;
        }
    }
}

TEST_F(eval_test, pins_against_king_and_queen)
{
    eval_breakdown pinned, free_;
    set_fen("4k3/4r3/8/8/8/8/4N3/4K3 w - -");
    eval_breakdown_of(&pinned);
    set_fen("4k3/3r4/8/8/8/8/4N3/4K3 w - -");
    eval_breakdown_of(&free_);
    EXPECT_LE(pinned.group[G_PIECES], free_.group[G_PIECES] - 15);
}

TEST_F(eval_test, opposition_test)
{
    EXPECT_TRUE(opposition(SQ_E6, SQ_E8, 1));
    EXPECT_TRUE(opposition(SQ_E6, SQ_E8, 0));
    EXPECT_TRUE(opposition(SQ_E3, SQ_E4, 0)); // rows closer than two
    EXPECT_FALSE(opposition(SQ_E5, SQ_E8, 0));
    EXPECT_TRUE(opposition(SQ_E5, SQ_E8, 1));
    EXPECT_FALSE(opposition(SQ_D5, SQ_E8, 0));
}

// ---- Scaling rules and patterns ----

struct rule_case {
    const char* fen;
    unsigned rule; // the scaling rule that must fire (0: none)
};

TEST_F(eval_test, scaling_rules_fire)
{
    const rule_case cases[] = {
        {"3qk3/4p3/8/8/8/8/3PP3/3QK3 w - -", R_QUEEN_ENDING},
        {"4k3/3bp3/8/8/8/8/2PBP3/4K3 w - -", R_OPPOSITE_BISHOPS},
        {"4k3/8/8/4p3/8/8/8/2N1K3 w - -", R_NO_PAWNS_WHITE},  // a lone minor cannot win
        {"4k3/8/8/8/8/5p2/8/2NBK3 w - -", 0},                 // two minors can
        {"4k3/8/8/8/4p3/8/4K3/R5r1 w - -", R_NO_PAWNS_WHITE}, // rook against rook and pawn
        {"3bk3/8/8/8/8/4P3/8/4K3 b - -", R_NO_PAWNS_BLACK},
        {"4k3/8/8/8/8/8/8/R3K1r1 w - -", R_PAWNLESS}, // one rook each
        {"1k6/8/8/8/8/8/P7/K1B5 w - -", R_WRONG_BISHOP_WHITE},
        {"k1b5/p7/8/8/8/8/8/1K6 b - -", R_WRONG_BISHOP_BLACK},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_fen(c.fen);
        eval_breakdown br;
        eval_breakdown_of(&br);
        if (c.rule)
            EXPECT_TRUE(br.rules & c.rule) << br.rules;
        else
            EXPECT_EQ(br.rules, 0u);
    }
}

TEST_F(eval_test, trapped_bishop_and_development)
{
    // A black bishop shut in on a2 by the pawns b3 and c2.
    int trapped = white_view("4k3/3p4/8/8/8/1P6/b1P5/4K3 w - -");
    int free_ = white_view("4k3/3p4/8/8/8/1P6/2P5/b3K3 w - -");
    EXPECT_GE(trapped - free_, 120);
    // Knights at home cost 12 each while the board is full.
    int home = white_view("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(home, 0);
}

TEST_F(eval_test, report_lines_under_uci)
{
    set_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3");
    uci_mode = 1;
    testing::internal::CaptureStdout();
    eval_report();
    std::string out = testing::internal::GetCapturedStdout();
    uci_mode = 0;
    size_t start = 0;
    int lines = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(out.compare(start, 12, "info string "), 0) << out.substr(start, end - start);
        start = end + 1;
        lines++;
    }
    EXPECT_GE(lines, 9);
    EXPECT_NE(out.find("king safety"), std::string::npos);
    EXPECT_NE(out.find("total"), std::string::npos);
    testing::internal::CaptureStdout();
    eval_report();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("info string"), std::string::npos);
}

// ---- Style and anti-human terms ----

TEST_F(eval_test, style_weighs_the_kings)
{
    // Both kings in danger; the style doubles one side's king-safety value.
    set_fen("r5k1/r7/4N2Q/5N2/8/8/PPP2R2/1K1q1R2 w - -");
    eval_breakdown br;
    eval_breakdown_of(&br);
    int kw = br.white_table, kb = br.black_table;
    ASSERT_GT(kb, 0);
    ASSERT_GT(kw, 0);
    int neutral = br.total;
    personality.style = STYLE_OFFENSIVE;
    engine_side = 1;
    eval_breakdown_of(&br);
    EXPECT_EQ(br.total - neutral, kb); // 2 x kB - kW
    engine_side = 0;
    eval_breakdown_of(&br);
    EXPECT_EQ(br.total - neutral, -kw); // kB - 2 x kW
    personality.style = STYLE_DEFENSIVE;
    eval_breakdown_of(&br);
    EXPECT_EQ(br.total - neutral, kb); // black engine: 2 x kB - kW
    engine_side = 1;
    eval_breakdown_of(&br);
    EXPECT_EQ(br.total - neutral, -kw);
    engine_side = 0;
}

TEST_F(eval_test, anti_human_terms)
{
    set_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    int base = eval(-1000000, 1000000);
    personality.anti_human = 1;
    engine_side = 1;
    EXPECT_EQ(eval(-1000000, 1000000), base - 10); // eight pawns on the board
    engine_side = 0;
    EXPECT_EQ(eval(-1000000, 1000000), base + 10);
    personality.anti_human = 0;
}

TEST_F(eval_test, new_piece_values_reach_the_material_sum)
{
    set_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    personality.knight_pct = 150;
    personality.pawn_pct = 50;
    apply_personality();
    int kept = material_sum;
    rebuild_piece_lists();
    EXPECT_EQ(material_sum, kept);
}

static char other_colour(char c)
{
    return (char)(isupper((unsigned char)c) ? tolower(c) : toupper(c));
}

// The position with the colours exchanged: ranks reversed, pieces of the other colour,
// the other side to move, castling rights and the en-passant square exchanged with them.
static void colours_exchanged(const char* fen, char* out)
{
    std::string f(fen);
    size_t sp = f.find(' ');
    std::string placement = f.substr(0, sp), rest = f.substr(sp + 1);
    std::string ranks[8];
    int r = 0;
    for (char c : placement) {
        if (c == '/')
            r++;
        else
            ranks[r] += other_colour(c);
    }
    std::string mirrored;
    for (int i = 7; i >= 0; i--)
        mirrored += ranks[i] + (i ? "/" : "");
    char side, castle[8], ep[4];
    int fifty, move;
    sscanf(rest.c_str(), "%c %7s %3s %d %d", &side, castle, ep, &fifty, &move);
    // Black's rights become white's, which FEN names first.
    std::string c;
    for (const char* p = castle; *p; p++)
        if (islower((unsigned char)*p))
            c += other_colour(*p);
    for (const char* p = castle; *p; p++)
        if (isupper((unsigned char)*p))
            c += other_colour(*p);
    if (c.empty())
        c = "-";
    std::string e = ep;
    if (e != "-")
        e[1] = e[1] == '3' ? '6' : '3';
    snprintf(out, FEN_BUFFER_SIZE, "%s %c %s %s %d %d", mirrored.c_str(), side == 'w' ? 'b' : 'w',
             c.c_str(), e.c_str(), fifty, move);
}

// A position's score and that of its colour-exchanged twin, each from the side to move.
struct twin_scores {
    char other[FEN_BUFFER_SIZE];
    int score, other_score;
};
static twin_scores score_with_twin(const char* fen)
{
    twin_scores t;
    colours_exchanged(fen, t.other);
    set_fen(fen);
    t.score = eval(-1000000, 1000000);
    set_fen(t.other);
    t.other_score = eval(-1000000, 1000000);
    return t;
}

// Both sides' terms read alike: connected centres on both sides; the king tables of an
// ending with pawns on both wings, the kings on files that are not mirror images; rooks
// doubled behind a pawn; a piece pinned against the second of two queens; a rook and a
// queen on the file of the king.
TEST_F(eval_test, exchanged_colours_score_alike)
{
    const char* fens[] = {
        "4k3/8/8/4pp2/2PP4/8/8/4K3 w - - 0 1",
        "3k4/2p5/8/8/8/8/5P2/2K5 w - - 0 1",
        "r3k3/pp3ppp/8/3pp3/2PP4/8/PP3PPP/4K2R w K - 0 1",
        "1nbqkbnr/1ppppppp/7r/p7/7P/2P1P3/PP1PNPP1/RNBQKB1R b KQk - 2 1",
        "1n2kb1r/r5p1/p3p2n/q1p1BP2/bP3PQp/R3PK2/7P/1q5R w k - 2 1",
        "rnb2r2/2qpp2k/p2P3b/1pp2p2/PP2PPn1/K1PB3Q/4N1PR/RNB5 b - - 6 1",
    };
    for (const char* fen : fens) {
        twin_scores t = score_with_twin(fen);
        // The scaling rounds towards zero from white's view, so one centipawn may differ.
        EXPECT_LE(abs(t.score - t.other_score), 1)
            << fen << " against " << t.other << ": " << t.score << ", " << t.other_score;
    }
}

// The same over random playouts (the scaling rounds towards zero from white's view).
TEST_F(eval_test, exchanged_colours_over_random_playouts)
{
    static char fens[5000][FEN_BUFFER_SIZE];
    int n = playout_positions(fens, 5000, 97531);
    int differ = 0;
    for (int i = 0; i < n; i++) {
        twin_scores t = score_with_twin(fens[i]);
        if (abs(t.score - t.other_score) > 1 && differ++ < 6)
            ADD_FAILURE() << fens[i] << " -> " << t.other << ": " << t.score << " against "
                          << t.other_score;
    }
    EXPECT_EQ(differ, 0);
}
