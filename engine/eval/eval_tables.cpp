// eval_tables.cpp - base weights of the evaluation and their working copies; the working
// tables hold percentage x base / 100, truncated toward zero and saturated to their storage.
#include <string.h>
#include <stdint.h>

#include "board/position.h"
#include "eval/eval_internal.h"
#include "eval/personality.h"

// ---- Constant base tables (values at 100 %) ----

// clang-format off
static constexpr int base_piece_value[14] = {
    0, 100, -100, 420, -420, 40000, -40000, 650, -650, 1250, -1250, 435, -435, 0};
// clang-format on

static constexpr int base_bishop_pair_bonus[9] = {26, 26, 26, 26, 26, 26, 22, 18, 16};

// clang-format off
static constexpr int base_bishop_mobility[33] = {
    -25, -20, -15, -8, -4, 0, 2, 4, 5, 6, 7, 8, 9, 10, 10, 11, 11,
    12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19};
static constexpr int base_rook_mobility[33] = {
    -8, -6, -2, 0, 2, 2, 4, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
// clang-format on

// Attraction by king distance 0..8.
static constexpr int base_knight_attraction[9] = {0, 3, 4, 2, 1, 0, 0, 0, 0};
static constexpr int base_queen_attraction[9] = {0, 5, 5, 2, 2, 1, 0, 0, 0};
static constexpr int base_rook_attraction[9] = {0, 2, 2, 0, 0, 0, 0, 0, 0};

// clang-format off
static constexpr int base_king_safety_table[38] = {
    0, 7, 11, 20, 25, 31, 36, 48, 55, 62, 67, 72, 77, 85, 93, 108, 112, 116, 120,
    124, 128, 132, 136, 140, 160, 180, 210, 230, 260, 290, 320, 350, 380, 410, 430, 450, 460, 470};
// clang-format on

// Passed-pawn tables by relative rank 0..8 (entry 0 unused).
static constexpr int base_passed_bonus[9] = {0, 0, 10, 18, 26, 50, 110, 155, 0};
static constexpr int base_connected_passer_bonus[9] = {0, 0, 0, 14, 18, 25, 50, 100, 0};
static constexpr int base_breakthrough_bonus[9] = {0, 0, 0, 0, 0, 0, 10, 20, 0};
static constexpr int base_blocked_passer_penalty[9] = {0, 0, 6, 9, 12, 30, 45, 70, 0};
static constexpr int base_king_support_bonus[9] = {0, 0, 0, 0, 8, 24, 70, 120, 0};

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
    {0, 0, 0, 0, 0, 0, 0, 0},              // rank 1
    {0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 8, 8, 8, 8, 2, 1},
    {2, 4, 16, 16, 16, 14, 4, 2},
    {5, 8, 18, 21, 22, 16, 8, 5},
    {7, 12, 20, 22, 22, 18, 12, 7},
    {10, 20, 22, 26, 26, 18, 20, 10},
    {0, 0, 0, 0, 0, 0, 0, 0},              // rank 8
};
static constexpr int8_t base_knight_rows[8][8] = {
    {-20, -16, -16, -16, -16, -16, -16, -20},   // rank 1
    {-15, -10, 0, 0, 0, 0, -10, -15},
    {-14, -2, 5, 5, 5, 5, -2, -14},
    {-14, -2, 5, 8, 8, 5, -2, -14},
    {-14, -2, 5, 8, 8, 5, -2, -14},
    {-14, -2, 5, 9, 9, 5, -2, -14},
    {-15, -10, 10, 10, 10, 10, -10, -15},
    {-20, -10, -8, -7, -7, -8, -10, -20},       // rank 8
};
static constexpr int8_t base_bishop_rows[8][8] = {
    {-10, -8, -8, -8, -8, -8, -8, -10},         // rank 1
    {-5, 10, 2, 2, 2, 2, 10, -5},
    {-5, 2, 4, 4, 4, 4, 2, -5},
    {-5, 2, 4, 8, 8, 4, 2, -5},
    {-5, 2, 4, 12, 12, 4, 2, -5},
    {-5, 2, 4, 10, 10, 4, 2, -5},
    {-5, 2, 2, 2, 2, 2, 2, -5},
    {-10, -8, -8, -8, -8, -8, -8, -10},         // rank 8
};
static constexpr int8_t base_rook_rows[8][8] = {
    {-2, -1, 6, 10, 10, 6, -1, -2},             // rank 1
    {-2, 0, 4, 5, 5, 4, 0, -2},
    {-4, 0, 3, 4, 4, 3, 0, -2},
    {-5, 0, 3, 3, 3, 3, 0, -4},
    {-5, 0, 3, 3, 3, 3, 0, -5},
    {-4, 7, 7, 7, 7, 7, 7, -4},
    {-3, 7, 7, 7, 7, 7, 7, -3},
    {-2, 7, 7, 7, 7, 7, 7, -2},                 // rank 8
};
static constexpr int8_t base_queen_rows[8][8] = {
    {-15, -15, -8, -4, -4, -8, -15, -15},       // rank 1
    {-15, 5, 2, 8, 8, 2, -5, -15},
    {-12, -3, 0, 8, 8, 0, -3, -12},
    {-10, 0, 6, 10, 10, 6, 0, -10},
    {-7, 2, 6, 10, 10, 6, 2, -7},
    {-7, 6, 6, 10, 10, 6, 6, -7},
    {-15, -5, 6, 6, 6, 6, -5, -15},
    {-15, -15, -6, 2, 2, -6, -15, -15},         // rank 8
};
// clang-format on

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
}
