// eval_tables.cpp - base weights of the evaluation and their working copies; the working
// tables hold percentage x base / 100, truncated toward zero and saturated to their storage
// (the king tables and the pawn-structure weights are copied unscaled).
#include <string.h>
#include <stdint.h>

#include "board/position.h"
#include "eval/eval_internal.h"
#include "eval/personality.h"

// ---- Constant base tables (values at 100 %) ----

// clang-format off
static constexpr int base_piece_value[14] = {
    0, 100, -100, 400, -400, 40000, -40000, 670, -670, 1330, -1330, 435, -435, 0};
// clang-format on

static constexpr int base_bishop_pair_bonus[9] = {10, 10, 14, 14, 42, 42, 22, 6, 0};

// clang-format off
static constexpr int base_bishop_mobility[33] = {
    -33, -16, -16, -16, -8, -4, -2, 2, 2, 4, 4, 8, 8, 8, 8, 8, 11,
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 18, 18, 19, 19};
static constexpr int base_rook_mobility[33] = {
    -20, -14, -14, -4, 2, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// clang-format on

// Attraction by king distance 0..8.
static constexpr int base_knight_attraction[9] = {0, 3, 4, 2, 1, 0, 0, 0, 0};
static constexpr int base_queen_attraction[9] = {0, 5, 5, 2, 2, 1, 0, 0, 0};
static constexpr int base_rook_attraction[9] = {0, 2, 2, 0, 0, 0, 0, 0, 0};

// clang-format off
static constexpr int base_king_safety_table[38] = {
    0, 11, 3, 12, 17, 23, 24, 40, 47, 58, 51, 56, 73, 101, 109, 124, 104, 100, 136,
    140, 144, 148, 152, 156, 176, 196, 226, 246, 272, 274, 304, 366, 364, 394, 446, 466, 476, 486};
// clang-format on

// Passed-pawn tables by relative rank 0..8 (entry 0 unused).
static constexpr int base_passed_bonus[9] = {0, 0, 22, 2, 14, 50, 102, 171, 0};
static constexpr int base_connected_passer_bonus[9] = {0, 0, 0, 2, 18, 17, 62, 116, 0};
static constexpr int base_breakthrough_bonus[9] = {0, 0, 0, 0, 0, 0, 10, 20, 0};
static constexpr int base_blocked_passer_penalty[9] = {0, 0, 10, 5, 20, 38, 49, 66, 0};
static constexpr int base_king_support_bonus[9] = {0, 0, 0, 0, 24, 40, 58, 136, 0};

// By the opponent's phase material.
static int base_outside_passer_bonus[96];
static int base_potential_passer_bonus[96];
static constexpr int outside_head[14] = {100, 50, 50, 50, 40, 36, 34, 30, 30, 30, 28, 28, 25, 23};
static constexpr int potential_head[13] = {65, 36, 36, 36, 34, 28, 28, 24, 24, 20, 20, 14, 14};

static constexpr int base_pawn_phase_scale(int i)
{
    return i <= 6    ? 18
           : i <= 10 ? 17
           : i <= 29 ? 16
           : i <= 45 ? 15
           : i <= 59 ? 14
           : i <= 79 ? 13
                     : 0;
}

// Piece-square tables for white, rank 1 first, files a to h.
// clang-format off
static constexpr int8_t base_pawn_rows[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 1
    {0, 0, 0, 0, 0, 0, 0, 0},
    {9, 10, 8, 20, 20, 8, 10, 9},
    {10, 8, 11, 16, 16, 11, 8, 10},
    {17, 12, 9, 17, 17, 9, 12, 17},
    {23, 24, 35, 26, 26, 35, 24, 23},
    {26, 36, 4, 42, 42, 4, 36, 26},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
static constexpr int8_t base_knight_rows[8][8] = {
    {-36, -32, -20, -16, -16, -20, -32, -36},   // rank 1
    {-31, 6, 4, -4, -4, 4, 6, -31},
    {-26, -10, 17, 17, 17, 17, -10, -26},
    {-18, 6, 9, 12, 12, 9, 6, -18},
    {2, -10, 1, 20, 20, 1, -10, 2},
    {-30, -14, 21, 21, 21, 21, -14, -30},
    {-31, -18, -6, -6, -6, -6, -18, -31},
    {-36, -26, -24, 1, 1, -24, -26, -36},       // rank 8
};
static constexpr int8_t base_bishop_rows[8][8] = {
    {-22, 8, -16, -4, -4, -16, 8, -22},         // rank 1
    {11, 2, 18, -2, -2, 18, 2, 11},
    {-9, 6, 4, 0, 0, 4, 6, -9},
    {-21, -6, -4, 8, 8, -4, -6, -21},
    {-21, -6, 12, 4, 4, 12, -6, -21},
    {-1, -6, 12, 26, 26, 12, -6, -1},
    {-21, -10, -6, 2, 2, -6, -10, -21},
    {-26, -4, -12, -4, -4, -12, -4, -26},       // rank 8
};
static constexpr int8_t base_rook_rows[8][8] = {
    {2, -5, 6, 2, 2, 6, -5, 2},                 // rank 1
    {-6, -16, -12, -7, -7, -12, -16, -6},
    {-11, -16, -13, -8, -8, -13, -16, -11},
    {4, -8, -5, -1, -1, -5, -8, 4},
    {11, 8, 19, 15, 15, 19, 8, 11},
    {12, 23, 23, 23, 23, 23, 23, 12},
    {13, 19, 11, 11, 11, 11, 19, 13},
    {14, 11, 23, 7, 7, 23, 11, 14},             // rank 8
};
static constexpr int8_t base_queen_rows[8][8] = {
    {1, -27, 0, -20, -20, 0, -27, 1},           // rank 1
    {1, 8, -10, 0, 0, -10, 8, 1},
    {-12, 5, 0, 8, 8, 0, 5, -12},
    {-14, -4, 10, 6, 6, 10, -4, -14},
    {1, -10, 10, 26, 26, 10, -10, 1},
    {-19, -10, 22, 18, 18, 22, -10, -19},
    {-19, -21, 22, 22, 22, 22, -21, -19},
    {-31, 1, 10, 18, 18, 10, 1, -31},           // rank 8
};
// clang-format on

// King tables, not scaled by the personality. The middlegame table is by rank, rank 1
// first; the endgame tables by the owner's rows, its first row first. Files a to h.
// clang-format off
static constexpr int base_king_mg_rows[8][8] = {
    {2, 6, 2, 0, 2, 3, 9, 4},                   // rank 1
    {-2, -2, -3, -3, -4, -2, -3, 0},
    {-4, -3, -3, -3, -4, -4, -2, -1},
    {-4, -5, -6, -7, -7, -6, -5, -4},
    {-7, -7, -9, -10, -10, -9, -7, -7},
    {-9, -10, -15, -20, -20, -15, -10, -9},
    {-15, -12, -25, -25, -25, -25, -12, -15},
    {-20, -20, -35, -45, -45, -35, -20, -20},   // rank 8
};
static constexpr int base_king_eg_center[8][8] = {
    {-40, -35, -23, -20, -20, -25, -35, -40},   // rank 1
    {-35, -30, -10, 0, 0, -10, -30, -35},
    {-21, -10, 0, 10, 10, 0, -10, -21},
    {-20, -10, 15, 30, 30, 15, -10, -20},
    {-20, -5, 25, 45, 45, 25, -5, -20},
    {-30, -10, 45, 70, 70, 45, -10, -30},
    {-20, -15, 5, 15, 15, 5, -15, -20},
    {-40, -20, -30, -25, -25, -30, -20, -40},   // rank 8
};
static constexpr int base_king_eg_kingside[8][8] = {
    {-80, -60, -50, -40, -30, -15, -20, -25},   // rank 1
    {-75, -50, -30, -20, -10, -10, -10, -10},
    {-70, -45, -25, -15, 15, 20, 15, -5},
    {-60, -35, -25, -10, 23, 23, 23, 0},
    {-60, -35, -25, -10, 25, 25, 25, 0},
    {-75, -45, -25, -10, 32, 40, 28, -5},
    {-75, -50, -30, -20, -5, 0, 0, -10},
    {-80, -65, -40, -30, -25, -25, -25, -25},   // rank 8
};
static constexpr int base_king_eg_pawnless[8][8] = {
    {-40, -30, -22, -20, -20, -22, -30, -40},   // rank 1
    {-30, -15, -10, -5, -5, -10, -15, -30},
    {-22, -10, 5, 10, 10, 5, -10, -22},
    {-20, -5, 10, 20, 20, 10, -5, -20},
    {-20, -5, 10, 20, 20, 10, -5, -20},
    {-22, -10, 5, 10, 10, 5, -10, -22},
    {-30, -15, -10, -5, -5, -10, -15, -30},
    {-40, -30, -22, -20, -20, -22, -30, -40},   // rank 8
};
// clang-format on

// Pawn-structure weights, not scaled one by one: the pawn-structure percentage scales the
// whole pawn score through pawn_phase_scale. Penalties are positive and subtracted.
// Weak pawns by file 1..8 (guards 0 and 9).
static constexpr int base_weak_pawn_by_file[10] = {0, 3, 4, 5, 10, 10, 5, 4, 3, 0};
// Isolated pawns on half-open files, by the pawn's square seen from its owner; the
// backward-pawn penalty reads it too.
// clang-format off
static constexpr int base_weak_pawn_open_rows[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 1
    {2, 4, 4, 10, 10, 4, 4, 2},
    {4, 6, 8, 12, 12, 8, 6, 4},
    {6, 8, 10, 16, 16, 10, 8, 6},
    {10, 12, 16, 20, 20, 16, 12, 10},
    {10, 12, 16, 20, 20, 16, 12, 10},
    {10, 12, 16, 20, 20, 16, 12, 10},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
// clang-format on
static constexpr int base_isolated_count_penalty[9] = {0, 5, 10, 25, 30, 50, 55, 60, 90};
static constexpr int base_ram_low_penalty = 7;        // white pawn rammed on ranks 2-3
static constexpr int base_ram_high_bonus = 7;         // white pawn rammed on ranks 5-7
static constexpr int base_duo_bonus = 10;             // own pawn beside it on the left
static constexpr int base_weak_open_penalty = 4;      // weak pawn on a half-open file, extra
static constexpr int base_doubled_pawn_penalty = 8;   // each extra pawn on the file
static constexpr int base_passer_support_bonus = 6;   // passed pawn, own pawns beside its file
static constexpr int base_backward_pawn_penalty = 8;  // backward pawn, stop square two attackers up
static constexpr int base_centre_pawn_bonus = 8;      // each centre counter point above 2
static constexpr int base_immobile_pawns_penalty = 8; // each mobile pawn short of 3

// ---- Working tables ----

uint8_t pawn_phase_scale[81];
int bishop_pair_bonus[9];
int8_t bishop_mobility[33], rook_mobility[33];
int knight_attraction[9], queen_attraction[9], rook_attraction[9];
int king_safety_table[38];
int connected_passer_bonus[9], passed_bonus[9], breakthrough_bonus[9];
int blocked_passer_penalty[9], king_support_bonus[9];
int8_t outside_passer_bonus[96], potential_passer_bonus[96];
int8_t pawn_square_table[144], knight_square_table[144], bishop_square_table[144];
int8_t rook_square_table[144], queen_square_table[144];
int king_mg_table[144];
int king_eg_center[8][8], king_eg_kingside[8][8], king_eg_pawnless[8][8];
int weak_pawn_by_file[10], weak_pawn_open_rows[8][8], isolated_count_penalty[9];
int ram_low_penalty, ram_high_bonus, duo_bonus, weak_open_penalty, doubled_pawn_penalty;
int passer_support_bonus, backward_pawn_penalty, centre_pawn_bonus, immobile_pawns_penalty;

// pct x base / 100 in 64 bits, truncated toward zero, then saturated to [lo, hi].
static int scaled(int pct, int base, long long lo, long long hi)
{
    long long v = (long long)pct * base / 100;
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return (int)v;
}
static constexpr long long I32_MIN = -2147483647LL - 1, I32_MAX = 2147483647LL;

static void scale_ints(int* out, const int* base, int n, int pct)
{
    for (int i = 0; i < n; i++)
        out[i] = scaled(pct, base[i], I32_MIN, I32_MAX);
}
static void scale_bytes(int8_t* out, const int* base, int n, int pct)
{
    for (int i = 0; i < n; i++)
        out[i] = (int8_t)scaled(pct, base[i], -128, 127);
}
static void scale_square_table(int8_t* out, const int8_t rows[8][8], int pct)
{
    memset(out, 0, 144);
    for (int r = 0; r < 8; r++)
        for (int f = 0; f < 8; f++)
            out[square_at(f, r)] = (int8_t)scaled(pct, rows[r][f], -128, 127);
}

void rescale_eval_tables()
{
    const personality_s& p = personality;
    for (int i = 0; i < 96; i++) {
        base_outside_passer_bonus[i] = i < 14 ? outside_head[i] : i <= 16 ? 15 : 10;
        base_potential_passer_bonus[i] = i < 13 ? potential_head[i] : i <= 17 ? 10 : 8;
    }

    // Piece values; kings keep +-40000.
    const int pct_of_code[14] = {
        0,          p.pawn_pct, p.pawn_pct,  p.knight_pct, p.knight_pct, 100,          100,
        p.rook_pct, p.rook_pct, p.queen_pct, p.queen_pct,  p.bishop_pct, p.bishop_pct, 0};
    for (int c = 0; c < 14; c++)
        piece_value[c] = scaled(pct_of_code[c], base_piece_value[c], I32_MIN, I32_MAX);

    for (int i = 0; i < 81; i++)
        pawn_phase_scale[i] =
            (uint8_t)scaled(p.pawn_structure_pct, base_pawn_phase_scale(i), 0, 255);
    scale_ints(bishop_pair_bonus, base_bishop_pair_bonus, 9, p.bishop_pair_pct);
    scale_bytes(bishop_mobility, base_bishop_mobility, 33, p.mobility_pct);
    scale_bytes(rook_mobility, base_rook_mobility, 33, p.mobility_pct);
    scale_ints(knight_attraction, base_knight_attraction, 9, p.attraction_pct);
    scale_ints(queen_attraction, base_queen_attraction, 9, p.attraction_pct);
    scale_ints(rook_attraction, base_rook_attraction, 9, p.attraction_pct);
    scale_ints(king_safety_table, base_king_safety_table, 38, p.king_safety_pct);
    scale_ints(connected_passer_bonus, base_connected_passer_bonus, 9, p.passed_pawns_pct);
    scale_ints(passed_bonus, base_passed_bonus, 9, p.passed_pawns_pct);
    scale_ints(breakthrough_bonus, base_breakthrough_bonus, 9, p.passed_pawns_pct);
    scale_ints(blocked_passer_penalty, base_blocked_passer_penalty, 9, p.passed_pawns_pct);
    scale_ints(king_support_bonus, base_king_support_bonus, 9, p.passed_pawns_pct);
    // Signed bytes capped at 127 before storing.
    scale_bytes(outside_passer_bonus, base_outside_passer_bonus, 96, p.passed_pawns_pct);
    scale_bytes(potential_passer_bonus, base_potential_passer_bonus, 96, p.passed_pawns_pct);

    scale_square_table(pawn_square_table, base_pawn_rows, p.piece_placement_pct);
    scale_square_table(knight_square_table, base_knight_rows, p.piece_placement_pct);
    scale_square_table(bishop_square_table, base_bishop_rows, p.piece_placement_pct);
    scale_square_table(rook_square_table, base_rook_rows, p.piece_placement_pct);
    scale_square_table(queen_square_table, base_queen_rows, p.piece_placement_pct);

    // Copied as they are.
    memset(king_mg_table, 0, sizeof king_mg_table);
    for (int r = 0; r < 8; r++)
        for (int f = 0; f < 8; f++)
            king_mg_table[square_at(f, r)] = base_king_mg_rows[r][f];
    memcpy(king_eg_center, base_king_eg_center, sizeof king_eg_center);
    memcpy(king_eg_kingside, base_king_eg_kingside, sizeof king_eg_kingside);
    memcpy(king_eg_pawnless, base_king_eg_pawnless, sizeof king_eg_pawnless);
    memcpy(weak_pawn_by_file, base_weak_pawn_by_file, sizeof weak_pawn_by_file);
    memcpy(weak_pawn_open_rows, base_weak_pawn_open_rows, sizeof weak_pawn_open_rows);
    memcpy(isolated_count_penalty, base_isolated_count_penalty, sizeof isolated_count_penalty);
    ram_low_penalty = base_ram_low_penalty;
    ram_high_bonus = base_ram_high_bonus;
    duo_bonus = base_duo_bonus;
    weak_open_penalty = base_weak_open_penalty;
    doubled_pawn_penalty = base_doubled_pawn_penalty;
    passer_support_bonus = base_passer_support_bonus;
    backward_pawn_penalty = base_backward_pawn_penalty;
    centre_pawn_bonus = base_centre_pawn_bonus;
    immobile_pawns_penalty = base_immobile_pawns_penalty;
}
