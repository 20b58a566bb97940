// eval_tables.cpp - base weights of the evaluation and their working copies; the working
// tables hold percentage x base / 100, truncated toward zero and saturated to their storage
// (the king tables, the pawn-structure, piece and king-attack weights are copied unscaled).
#include <string.h>
#include <stdint.h>

#include "board/position.h"
#include "eval/eval_internal.h"
#include "eval/personality.h"

// ---- Constant base tables (values at 100 %) ----

// clang-format off
static constexpr int base_piece_value[14] = {
    0, 100, -100, 400, -400, 40000, -40000, 690, -690, 1370, -1370, 435, -435, 0};
// clang-format on

static constexpr int base_bishop_pair_bonus[9] = {2, 10, 22, 18, 42, 34, 26, 10, 0};

// clang-format off
static constexpr int base_bishop_mobility[33] = {
    -29, -20, -12, -12, -8, -4, 1, 1, 1, 4, 4, 4, 4, 4, 5, 5, 5,
    20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
static constexpr int base_rook_mobility[33] = {
    -16, -14, -10, -4, 2, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// clang-format on

// Attraction by king distance 0..8.
static constexpr int base_knight_attraction[9] = {0, 3, 4, 2, 1, 0, 0, 0, 0};
static constexpr int base_queen_attraction[9] = {0, 5, 5, 2, 2, 1, 0, 0, 0};
static constexpr int base_rook_attraction[9] = {0, 2, 2, 0, 0, 0, 0, 0, 0};

// clang-format off
static constexpr int base_king_safety_table[38] = {
    0, 7, 3, 12, 17, 27, 28, 36, 43, 58, 55, 60, 81, 97, 117, 132, 112, 108, 144,
    148, 152, 156, 160, 164, 184, 204, 234, 238, 264, 266, 296, 362, 356, 386, 438, 474, 484, 478};
// clang-format on

// Passed-pawn tables by relative rank 0..8 (entry 0 unused).
static constexpr int base_passed_bonus[9] = {0, 0, 14, 2, 18, 54, 94, 179, 0};
static constexpr int base_connected_passer_bonus[9] = {0, 0, 0, 6, 22, 25, 70, 124, 0};
static constexpr int base_breakthrough_bonus[9] = {0, 0, 0, 0, 0, 0, 10, 20, 0};
static constexpr int base_blocked_passer_penalty[9] = {0, 0, 2, 1, 16, 34, 45, 74, 0};
static constexpr int base_king_support_bonus[9] = {0, 0, 0, 0, 32, 48, 62, 144, 0};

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
    {5, 10, 4, 24, 24, 4, 10, 5},
    {6, 12, 7, 20, 20, 7, 12, 6},
    {13, 8, 5, 13, 13, 5, 8, 13},
    {31, 16, 27, 34, 34, 27, 16, 31},
    {34, 44, 12, 46, 46, 12, 44, 34},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
static constexpr int8_t base_knight_rows[8][8] = {
    {-44, -40, -20, -24, -24, -20, -40, -44},   // rank 1
    {-39, 14, 0, -4, -4, 0, 14, -39},
    {-30, -6, 13, 25, 25, 13, -6, -30},
    {-10, 6, 13, 20, 20, 13, 6, -10},
    {10, -6, 9, 16, 16, 9, -6, 10},
    {-38, -6, 13, 13, 13, 13, -6, -38},
    {-39, -10, -14, -14, -14, -14, -10, -39},
    {-44, -34, -28, -7, -7, -28, -34, -44},     // rank 8
};
static constexpr int8_t base_bishop_rows[8][8] = {
    {-14, 0, -12, -12, -12, -12, 0, -14},       // rank 1
    {3, 6, 10, -2, -2, 10, 6, 3},
    {-9, -2, 4, 4, 4, 4, -2, -9},
    {-21, -2, 0, 12, 12, 0, -2, -21},
    {-13, -6, 8, 8, 8, 8, -6, -13},
    {-9, 2, 16, 18, 18, 16, 2, -9},
    {-25, -18, 2, 10, 10, 2, -18, -25},
    {-34, 0, -8, -4, -4, -8, 0, -34},           // rank 8
};
static constexpr int8_t base_rook_rows[8][8] = {
    {-2, -5, 2, -2, -2, 2, -5, -2},             // rank 1
    {-14, -20, -12, -7, -7, -12, -20, -14},
    {-19, -16, -9, -8, -8, -9, -16, -19},
    {-4, -4, -13, 3, 3, -13, -4, -4},
    {15, 8, 11, 15, 15, 11, 8, 15},
    {20, 31, 31, 31, 31, 31, 31, 20},
    {21, 23, 15, 19, 19, 15, 23, 21},
    {18, 19, 19, 15, 15, 19, 19, 18},           // rank 8
};
static constexpr int8_t base_queen_rows[8][8] = {
    {1, -31, -8, -16, -16, -8, -31, 1},         // rank 1
    {-7, 0, -2, -4, -4, -2, 0, -7},
    {-4, 1, 0, 4, 4, 0, 1, -4},
    {-10, 4, 6, 10, 10, 6, 4, -10},
    {1, -2, 10, 22, 22, 10, -2, 1},
    {-11, -2, 30, 26, 26, 30, -2, -11},
    {-11, -13, 22, 14, 14, 22, -13, -11},
    {-23, 9, 18, 14, 14, 18, 9, -23},           // rank 8
};
// clang-format on

// King tables, not scaled by the personality. The middlegame table is by rank, rank 1
// first; the endgame tables by the owner's rows, its first row first. Files a to h.
// clang-format off
static constexpr int base_king_mg_rows[8][8] = {
    {10, 14, 10, 0, 2, -5, 9, -4},              // rank 1
    {2, -10, 5, 5, 4, 6, 5, 8},
    {-12, 5, 5, -11, 4, -12, 6, 7},
    {4, 3, 2, 1, 1, -14, -13, -12},
    {-15, 1, -1, -18, -18, -17, 1, -15},
    {-1, -18, -23, -28, -12, -23, -18, -1},
    {-23, -20, -17, -17, -33, -21, -20, -7},
    {-28, -28, -27, -53, -37, -27, -12, -20},   // rank 8
};
static constexpr int base_king_eg_center[8][8] = {
    {-48, -27, -31, -28, -28, -33, -27, -32},   // rank 1
    {-27, -22, -18, -8, -8, -18, -26, -43},
    {-13, -10, -8, 6, 2, 0, -2, -21},
    {-28, -2, 19, 26, 26, 23, -2, -20},
    {-16, 3, 33, 53, 45, 33, 3, -12},
    {-22, -2, 53, 78, 66, 53, -2, -22},
    {-28, -7, 13, 23, 23, 13, -7, -12},
    {-48, -28, -22, -33, -17, -22, -28, -48},   // rank 8
};
static constexpr int base_king_eg_kingside[8][8] = {
    {-88, -68, -58, -48, -38, -11, -12, -17},   // rank 1
    {-83, -58, -38, -28, -18, -2, -2, -2},
    {-78, -53, -33, -11, 15, 16, 23, 3},
    {-68, -43, -33, -18, 23, 19, 15, 0},
    {-68, -43, -33, -18, 25, 17, 17, -8},
    {-83, -53, -33, -18, 24, 48, 36, 3},
    {-83, -58, -38, -28, 3, -8, 8, -18},
    {-72, -73, -48, -38, -17, -25, -17, -33},   // rank 8
};
static constexpr int base_king_eg_pawnless[8][8] = {
    {-48, -38, -30, -12, -12, -30, -30, -32},   // rank 1
    {-22, -11, -2, -1, 3, -2, -7, -38},
    {-14, -2, 13, 18, 2, -3, -2, -14},
    {-12, 3, 18, 12, 12, 2, 3, -28},
    {-12, -1, 2, 12, 12, 2, 3, -28},
    {-14, -2, 13, 18, 10, 9, -2, -22},
    {-38, -7, -2, 3, -9, -2, -7, -22},
    {-32, -22, -22, -12, -28, -14, -22, -32},   // rank 8
};
// clang-format on

// Pawn-structure weights, not scaled one by one: the pawn-structure percentage scales the
// whole pawn score through pawn_phase_scale. Penalties are positive and subtracted.
// Weak pawns by file 1..8 (guards 0 and 9).
static constexpr int base_weak_pawn_by_file[10] = {0, 3, 0, 1, 10, 10, 1, 0, 3, 0};
// Isolated pawns on half-open files, by the pawn's square seen from its owner; the
// backward-pawn penalty reads it too.
// clang-format off
static constexpr int base_weak_pawn_open_rows[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 1
    {6, 4, 8, 18, 18, 8, 4, 6},
    {8, 14, 4, 12, 12, 4, 14, 8},
    {2, 16, 6, 12, 12, 6, 16, 2},
    {18, 8, 12, 12, 12, 12, 8, 18},
    {18, 16, 16, 12, 12, 16, 16, 18},
    {6, 12, 20, 24, 24, 20, 12, 6},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
// clang-format on
static constexpr int base_isolated_count_penalty[9] = {0, 5, 18, 25, 22, 42, 63, 52, 90};
static constexpr int base_ram_low_penalty = 3;       // white pawn rammed on ranks 2-3
static constexpr int base_ram_high_bonus = 3;        // white pawn rammed on ranks 5-7
static constexpr int base_duo_bonus = 2;             // own pawn beside it on the left
static constexpr int base_weak_open_penalty = 4;     // weak pawn on a half-open file, extra
static constexpr int base_doubled_pawn_penalty = 0;  // each extra pawn on the file
static constexpr int base_passer_support_bonus = 2;  // passed pawn, own pawns beside its file
static constexpr int base_backward_pawn_penalty = 4; // backward pawn, stop square two attackers up
static constexpr int base_centre_pawn_bonus = 8;     // each centre counter point above 2
static constexpr int base_immobile_pawns_penalty = 12; // each mobile pawn short of 3

// Piece weights, not scaled by the personality. Magnitudes: the evaluation gives the sign.
// Knight outposts by the knight's square seen from its owner, rank 1 first, files a to h.
// clang-format off
static constexpr int base_knight_outpost_rows[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 1
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 6, 8, 8, 6, 0, 0},
    {0, 4, 12, 12, 12, 12, 4, 0},
    {0, 4, 12, 12, 12, 12, 4, 0},
    {0, 0, 6, 10, 10, 6, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
// clang-format on
// Bishop on the sixth row's centre squares, by the pawns that support it (0, 1, 2).
static constexpr int base_bishop_centre_bonus[3] = {6, 10, 16};
static constexpr int base_bishop_blockade_bonus = 6;      // that bishop stops an enemy pawn
static constexpr int base_knight_blockade_bonus = 7;      // knight on the sixth stops a centre pawn
static constexpr int base_rook_seventh_bonus = 26;        // enemy king or pawns on the last rows
static constexpr int base_rook_seventh_passer_bonus = 12; // own passer's file, king cut off
static constexpr int base_rook_seventh_pair_bonus = 15;   // the second rook on the seventh
static constexpr int base_rook_eighth_bonus = 6;          // rook on the last row, king near it
static constexpr int base_rook_half_open_bonus = 6;       // no own pawn in front of the rook
static constexpr int base_rook_doubled_bonus = 10;        // two rooks on such a file
static constexpr int base_rook_open_bonus = 12;           // no enemy pawn on the file either
static constexpr int base_rook_doubled_open_bonus = 5;    // two rooks on an open file, extra
static constexpr int base_rook_boxed_penalty = 6;         // pieces on both sides of the rook
static constexpr int base_trapped_rook_penalty = 26;      // rook shut in by its uncastled king
static constexpr int base_rook_behind_passer_bonus = 45;  // behind the own passer, its path free
static constexpr int base_rook_behind_blocked_bonus = 20; // behind the own passer, blocked
static constexpr int base_rook_behind_enemy_passer_bonus = 45; // behind the enemy passer
static constexpr int base_queen_seventh_bonus = 6;             // with the enemy king on the eighth
static constexpr int base_queen_early_penalty = 16;            // out before the minor pieces
static constexpr int base_trapped_minor_penalty = 150;         // bishop or knight caught by pawns
static constexpr int base_blocked_centre_pawn_penalty = 4;     // d- or e-pawn at home, blocked
static constexpr int base_undeveloped_knight_penalty = 12;     // opening, knight at home
static constexpr int base_undeveloped_bishop_penalty = 8;      // opening, bishop at home
static constexpr int base_blocked_c_pawn_penalty = 8;          // c-pawn behind an own minor piece
static constexpr int base_long_diagonal_penalty = 10; // fianchetto bishop behind the c-pawn
static constexpr int base_bishop_pawns_penalty = 4;   // each own pawn on the bishop's colour
static constexpr int base_king_pin_penalty = 25;      // each piece pinned against the king
static constexpr int base_queen_pin_penalty = 15;     // each piece pinned against a queen

// King-attack counter steps, not scaled by the personality (king_safety_table turns the
// counter into centipawns).
static constexpr int base_rook_king_file_danger = 5;      // half-open file rook on the king's file
static constexpr int base_rook_king_side_file_danger = 2; // ... on a file beside it
static constexpr int base_rook_king_open_file_danger = 1; // that file open, extra
static constexpr int base_queen_away_danger = 1;          // own queen on the far wing
static constexpr int base_lost_castling_danger = 8;       // uncastled king that cannot castle
static constexpr int base_rook_moved_danger = 4;          // uncastled king, kingside rook moved
static constexpr int base_centre_king_pieces_danger = 4;  // uncastled king, two enemy pieces
static constexpr int base_king_file_open_danger = 6; // king out, per colour pawnless on its file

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
int knight_outpost_table[144], bishop_centre_bonus[3], bishop_blockade_bonus;
int knight_blockade_bonus, rook_seventh_bonus, rook_seventh_passer_bonus, rook_seventh_pair_bonus;
int rook_eighth_bonus, rook_half_open_bonus, rook_doubled_bonus, rook_open_bonus;
int rook_doubled_open_bonus, rook_boxed_penalty, trapped_rook_penalty, rook_behind_passer_bonus;
int rook_behind_blocked_bonus, rook_behind_enemy_passer_bonus, queen_seventh_bonus;
int queen_early_penalty, trapped_minor_penalty, blocked_centre_pawn_penalty;
int undeveloped_knight_penalty, undeveloped_bishop_penalty, blocked_c_pawn_penalty;
int long_diagonal_penalty, bishop_pawns_penalty, king_pin_penalty, queen_pin_penalty;
int rook_king_file_danger, rook_king_side_file_danger, rook_king_open_file_danger;
int queen_away_danger, lost_castling_danger, rook_moved_danger, centre_king_pieces_danger;
int king_file_open_danger;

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
    memset(knight_outpost_table, 0, sizeof knight_outpost_table);
    for (int r = 0; r < 8; r++)
        for (int f = 0; f < 8; f++)
            knight_outpost_table[square_at(f, r)] = base_knight_outpost_rows[r][f];
    memcpy(bishop_centre_bonus, base_bishop_centre_bonus, sizeof bishop_centre_bonus);
    bishop_blockade_bonus = base_bishop_blockade_bonus;
    knight_blockade_bonus = base_knight_blockade_bonus;
    rook_seventh_bonus = base_rook_seventh_bonus;
    rook_seventh_passer_bonus = base_rook_seventh_passer_bonus;
    rook_seventh_pair_bonus = base_rook_seventh_pair_bonus;
    rook_eighth_bonus = base_rook_eighth_bonus;
    rook_half_open_bonus = base_rook_half_open_bonus;
    rook_doubled_bonus = base_rook_doubled_bonus;
    rook_open_bonus = base_rook_open_bonus;
    rook_doubled_open_bonus = base_rook_doubled_open_bonus;
    rook_boxed_penalty = base_rook_boxed_penalty;
    trapped_rook_penalty = base_trapped_rook_penalty;
    rook_behind_passer_bonus = base_rook_behind_passer_bonus;
    rook_behind_blocked_bonus = base_rook_behind_blocked_bonus;
    rook_behind_enemy_passer_bonus = base_rook_behind_enemy_passer_bonus;
    queen_seventh_bonus = base_queen_seventh_bonus;
    queen_early_penalty = base_queen_early_penalty;
    trapped_minor_penalty = base_trapped_minor_penalty;
    blocked_centre_pawn_penalty = base_blocked_centre_pawn_penalty;
    undeveloped_knight_penalty = base_undeveloped_knight_penalty;
    undeveloped_bishop_penalty = base_undeveloped_bishop_penalty;
    blocked_c_pawn_penalty = base_blocked_c_pawn_penalty;
    long_diagonal_penalty = base_long_diagonal_penalty;
    bishop_pawns_penalty = base_bishop_pawns_penalty;
    king_pin_penalty = base_king_pin_penalty;
    queen_pin_penalty = base_queen_pin_penalty;
    rook_king_file_danger = base_rook_king_file_danger;
    rook_king_side_file_danger = base_rook_king_side_file_danger;
    rook_king_open_file_danger = base_rook_king_open_file_danger;
    queen_away_danger = base_queen_away_danger;
    lost_castling_danger = base_lost_castling_danger;
    rook_moved_danger = base_rook_moved_danger;
    centre_king_pieces_danger = base_centre_king_pieces_danger;
    king_file_open_danger = base_king_file_open_danger;
}
