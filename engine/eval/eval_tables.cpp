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
    0, 100, -100, 380, -380, 40000, -40000, 670, -670, 1300, -1300, 435, -435, 0};
// clang-format on

static constexpr int base_bishop_pair_bonus[9] = {2, 2, 22, 22, 38, 34, 30, 10, 0};

// clang-format off
static constexpr int base_bishop_mobility[33] = {
    -51, -26, -26, -18, -12, -6, -5, -5, 2, 2, 2, 2, 7, 11, 15, 15, 15,
    16, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25};
static constexpr int base_rook_mobility[33] = {
    -10, -10, -3, -3, 5, 5, 5, 5, 5, 5, 6, 6, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// clang-format on

// Attraction by king distance 0..8.
static constexpr int base_knight_attraction[9] = {0, 15, 8, 2, 1, 0, 0, 0, 0};
static constexpr int base_queen_attraction[9] = {0, 5, 3, 0, 2, 1, 0, 0, 0};
static constexpr int base_rook_attraction[9] = {0, 0, 2, 0, 0, 0, 0, 0, 0};

// clang-format off
static constexpr int base_king_safety_table[38] = {
    0, 15, 9, 20, 21, 27, 34, 26, 61, 56, 67, 58, 75, 107, 111, 120, 118, 130, 142,
    146, 158, 162, 176, 162, 190, 202, 240, 232, 238, 248, 282, 352, 338, 360, 412, 472, 474, 452};
// clang-format on

// Passed-pawn tables by relative rank 0..8 (entry 0 unused).
static constexpr int base_passed_bonus[9] = {0, 0, 18, 2, 14, 54, 82, 187, 0};
static constexpr int base_connected_passer_bonus[9] = {0, 0, 0, 10, 30, 37, 82, 136, 0};
static constexpr int base_breakthrough_bonus[9] = {0, 0, 0, 0, 0, 0, 10, 20, 0};
static constexpr int base_blocked_passer_penalty[9] = {0, 0, 6, 1, 12, 38, 37, 86, 0};
static constexpr int base_king_support_bonus[9] = {0, 0, 0, 0, 44, 60, 66, 152, 0};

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
    {9, 6, 4, 20, 20, 4, 6, 9},
    {6, 8, 7, 20, 20, 7, 8, 6},
    {13, 0, 9, 9, 9, 9, 0, 13},
    {31, 24, 31, 22, 22, 31, 24, 31},
    {42, 48, 24, 50, 50, 24, 48, 42},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
static constexpr int8_t base_knight_rows[8][8] = {
    {-56, -52, -16, -24, -24, -16, -52, -56},   // rank 1
    {-47, 10, 0, 0, 0, 0, 10, -47},
    {-30, -2, 13, 25, 25, 13, -2, -30},
    {-10, -2, 17, 20, 20, 17, -2, -10},
    {10, -2, 17, 12, 12, 17, -2, 10},
    {-42, -6, 17, 17, 17, 17, -6, -42},
    {-51, -18, -14, -18, -18, -14, -18, -51},
    {-56, -42, -24, -15, -15, -24, -42, -56},   // rank 8
};
static constexpr int8_t base_bishop_rows[8][8] = {
    {-6, -12, -16, -12, -12, -16, -12, -6},     // rank 1
    {-9, 6, 10, -2, -2, 10, 6, -9},
    {-1, -2, 8, 4, 4, 8, -2, -1},
    {-17, 2, 0, 12, 12, 0, 2, -17},
    {-1, -6, 16, 8, 8, 16, -6, -1},
    {-9, 14, 20, 10, 10, 20, 14, -9},
    {-33, -10, -2, 6, 6, -2, -10, -33},
    {-46, -8, -12, -8, -8, -12, -8, -46},       // rank 8
};
static constexpr int8_t base_rook_rows[8][8] = {
    {-2, -1, 6, -2, -2, 6, -1, -2},             // rank 1
    {-22, -20, -12, -7, -7, -12, -20, -22},
    {-23, -16, -13, -8, -8, -13, -16, -23},
    {-8, -8, -9, 3, 3, -9, -8, -8},
    {15, 12, 15, 11, 11, 15, 12, 15},
    {16, 39, 31, 27, 27, 31, 39, 16},
    {17, 19, 15, 15, 15, 15, 19, 17},
    {14, 19, 19, 11, 11, 19, 19, 14},           // rank 8
};
static constexpr int8_t base_queen_rows[8][8] = {
    {-11, -23, -12, -16, -16, -12, -23, -11},   // rank 1
    {-19, -4, 2, -4, -4, 2, -4, -19},
    {-8, 1, 0, 4, 4, 0, 1, -8},
    {-14, 0, 6, 6, 6, 6, 0, -14},
    {1, -6, 14, 14, 14, 14, -6, 1},
    {-7, -6, 42, 34, 34, 42, -6, -7},
    {-19, -5, 26, 18, 18, 26, -5, -19},
    {-11, 13, 30, 26, 26, 30, 13, -11},         // rank 8
};
// clang-format on

// King tables, not scaled by the personality. The middlegame table is by rank, rank 1
// first; the endgame tables by the owner's rows, its first row first. Files a to h.
// clang-format off
static constexpr int base_king_mg_rows[8][8] = {
    {22, 2, 2, -8, -2, -13, 5, -12},            // rank 1
    {-10, -22, -7, 17, 4, 14, 17, 4},
    {-24, -7, 17, -23, 16, 0, 18, -1},
    {16, 15, 14, 13, -11, -26, -25, -24},
    {-27, 13, -13, -30, -30, -29, -3, -27},
    {11, -30, -35, -40, -24, -35, -30, 11},
    {-35, -32, -5, -5, -45, -33, -32, 5},
    {-40, -40, -15, -65, -25, -39, 0, -8},      // rank 8
};
static constexpr int base_king_eg_center[8][8] = {
    {-52, -31, -39, -40, -40, -33, -39, -28},   // rank 1
    {-19, -14, -18, -16, -20, -30, -30, -55},
    {-21, -14, -12, 2, -6, -8, -10, -33},
    {-16, 6, 15, 22, 22, 19, 10, -28},
    {-12, 15, 45, 45, 37, 33, 15, 0},
    {-10, 10, 61, 74, 66, 53, 10, -10},
    {-16, 5, 25, 35, 35, 25, 5, 0},
    {-60, -32, -10, -41, -5, -10, -28, -60},    // rank 8
};
static constexpr int base_king_eg_kingside[8][8] = {
    {-100, -80, -70, -60, -50, -7, 0, -5},      // rank 1
    {-95, -70, -50, -40, -10, 10, 2, 10},
    {-90, -65, -45, -15, 11, 20, 19, 15},
    {-80, -55, -45, -22, 23, 15, 19, 12},
    {-80, -55, -45, -22, 25, 17, 5, -16},
    {-95, -65, -45, -30, 28, 56, 48, 15},
    {-95, -70, -50, -40, 15, 4, 20, -6},
    {-80, -85, -60, -50, -5, -13, -5, -45},     // rank 8
};
static constexpr int base_king_eg_pawnless[8][8] = {
    {-60, -50, -42, 0, 0, -42, -42, -24},       // rank 1
    {-10, 1, 10, 3, 15, 10, -3, -42},
    {-2, 10, 25, 30, -10, -15, 10, -6},
    {0, 15, 26, 0, 0, -10, 15, -40},
    {0, 3, -6, 0, 0, -10, 15, -36},
    {-2, 10, 25, 30, 18, 21, 10, -10},
    {-50, 5, 10, 15, -5, 10, 5, -10},
    {-20, -10, -18, 0, -20, -2, -10, -20},      // rank 8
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
    {10, 4, 8, 26, 26, 8, 4, 10},
    {8, 14, 4, 12, 12, 4, 14, 8},
    {2, 12, 6, 8, 8, 6, 12, 2},
    {14, 0, 12, 0, 0, 12, 0, 14},
    {6, 12, 8, 0, 0, 8, 12, 6},
    {18, 24, 12, 36, 36, 12, 24, 18},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
// clang-format on
static constexpr int base_isolated_count_penalty[9] = {0, 9, 22, 33, 34, 54, 75, 40, 90};
static constexpr int base_ram_low_penalty = 3;        // white pawn rammed on ranks 2-3
static constexpr int base_ram_high_bonus = 3;         // white pawn rammed on ranks 5-7
static constexpr int base_duo_bonus = 2;              // own pawn beside it on the left
static constexpr int base_weak_open_penalty = 4;      // weak pawn on a half-open file, extra
static constexpr int base_doubled_pawn_penalty = 0;   // each extra pawn on the file
static constexpr int base_passer_support_bonus = 2;   // passed pawn, own pawns beside its file
static constexpr int base_backward_pawn_penalty = 0;  // backward pawn, stop square two attackers up
static constexpr int base_centre_pawn_bonus = 8;      // each centre counter point above 2
static constexpr int base_immobile_pawns_penalty = 8; // each mobile pawn short of 3

// Piece weights, not scaled by the personality. Magnitudes: the evaluation gives the sign.
// Knight outposts by the knight's square seen from its owner, rank 1 first, files a to h.
// clang-format off
static constexpr int base_knight_outpost_rows[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 1
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {12, 8, 10, 12, 12, 10, 8, 12},
    {0, 16, 12, 24, 24, 12, 16, 0},
    {0, 4, 12, 16, 16, 12, 4, 0},
    {0, 4, 10, 10, 10, 10, 4, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
// clang-format on
// Bishop on the sixth row's centre squares, by the pawns that support it (0, 1, 2).
static constexpr int base_bishop_centre_bonus[3] = {2, 6, 4};
static constexpr int base_bishop_blockade_bonus = 14;     // that bishop stops an enemy pawn
static constexpr int base_knight_blockade_bonus = 19;     // knight on the sixth stops a centre pawn
static constexpr int base_rook_seventh_bonus = 26;        // enemy king or pawns on the last rows
static constexpr int base_rook_seventh_passer_bonus = 4;  // own passer's file, king cut off
static constexpr int base_rook_seventh_pair_bonus = 27;   // the second rook on the seventh
static constexpr int base_rook_eighth_bonus = 6;          // rook on the last row, king near it
static constexpr int base_rook_half_open_bonus = 6;       // no own pawn in front of the rook
static constexpr int base_rook_doubled_bonus = 14;        // two rooks on such a file
static constexpr int base_rook_open_bonus = 16;           // no enemy pawn on the file either
static constexpr int base_rook_doubled_open_bonus = 1;    // two rooks on an open file, extra
static constexpr int base_rook_boxed_penalty = 2;         // pieces on both sides of the rook
static constexpr int base_trapped_rook_penalty = 22;      // rook shut in by its uncastled king
static constexpr int base_rook_behind_passer_bonus = 33;  // behind the own passer, its path free
static constexpr int base_rook_behind_blocked_bonus = 20; // behind the own passer, blocked
static constexpr int base_rook_behind_enemy_passer_bonus = 41; // behind the enemy passer
static constexpr int base_queen_seventh_bonus = 6;             // with the enemy king on the eighth
static constexpr int base_queen_early_penalty = 8;             // out before the minor pieces
static constexpr int base_trapped_minor_penalty = 162;         // bishop or knight caught by pawns
static constexpr int base_blocked_centre_pawn_penalty = 4;     // d- or e-pawn at home, blocked
static constexpr int base_undeveloped_knight_penalty = 0;      // opening, knight at home
static constexpr int base_undeveloped_bishop_penalty = 4;      // opening, bishop at home
static constexpr int base_blocked_c_pawn_penalty = 20;         // c-pawn behind an own minor piece
static constexpr int base_long_diagonal_penalty = 2; // fianchetto bishop behind the c-pawn
static constexpr int base_bishop_pawns_penalty = 4;  // each own pawn on the bishop's colour
static constexpr int base_king_pin_penalty = 29;     // each piece pinned against the king
static constexpr int base_queen_pin_penalty = 27;    // each piece pinned against a queen

// King-attack counter steps, not scaled by the personality (king_safety_table turns the
// counter into centipawns).
static constexpr int base_rook_king_file_danger = 1;      // half-open file rook on the king's file
static constexpr int base_rook_king_side_file_danger = 0; // ... on a file beside it
static constexpr int base_rook_king_open_file_danger = 3; // that file open, extra
static constexpr int base_queen_away_danger = 1;          // own queen on the far wing
static constexpr int base_lost_castling_danger = 4;       // uncastled king that cannot castle
static constexpr int base_rook_moved_danger = 8;          // uncastled king, kingside rook moved
static constexpr int base_centre_king_pieces_danger = 8;  // uncastled king, two enemy pieces
static constexpr int base_king_file_open_danger = 0; // king out, per colour pawnless on its file

// Threats, not scaled by the personality: a piece attacked by an enemy pawn, a rook or queen
// attacked by an enemy knight or bishop, a queen attacked by an enemy rook (each attack counts).
static constexpr int base_pawn_threat_minor_penalty = 44;
static constexpr int base_pawn_threat_rook_penalty = 54;
static constexpr int base_pawn_threat_queen_penalty = 54;
static constexpr int base_minor_threat_rook_penalty = 39;
static constexpr int base_minor_threat_queen_penalty = 44;
static constexpr int base_rook_threat_queen_penalty = 44;
// Knight mobility by the squares it reaches that hold no own piece and no enemy pawn attacks.
static constexpr int base_knight_mobility[9] = {-38, -18, -10, 0, 5, 10, 12, 12, 12};
// Queen mobility by such squares 0..27, and the rook's along its rank 0..7 (its file's
// mobility is rook_mobility).
// clang-format off
static constexpr int base_queen_mobility[28] = {
    -34, -10, -10, -7, -7, -7, -7, -7, -7, -3, -3, 4, 4, 4,
    4, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
// clang-format on
static constexpr int base_rook_rank_mobility[8] = {-2, -2, -2, -2, -2, 0, 8, 8};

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
int pawn_threat_minor_penalty, pawn_threat_rook_penalty, pawn_threat_queen_penalty;
int minor_threat_rook_penalty, minor_threat_queen_penalty, rook_threat_queen_penalty;
int8_t knight_mobility[9], queen_mobility[28], rook_rank_mobility[8];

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
    scale_bytes(knight_mobility, base_knight_mobility, 9, p.mobility_pct);
    scale_bytes(queen_mobility, base_queen_mobility, 28, p.mobility_pct);
    scale_bytes(rook_rank_mobility, base_rook_rank_mobility, 8, p.mobility_pct);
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
    pawn_threat_minor_penalty = base_pawn_threat_minor_penalty;
    pawn_threat_rook_penalty = base_pawn_threat_rook_penalty;
    pawn_threat_queen_penalty = base_pawn_threat_queen_penalty;
    minor_threat_rook_penalty = base_minor_threat_rook_penalty;
    minor_threat_queen_penalty = base_minor_threat_queen_penalty;
    rook_threat_queen_penalty = base_rook_threat_queen_penalty;
}
