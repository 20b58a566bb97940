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

static constexpr int base_bishop_pair_bonus[9] = {2, 10, 14, 30, 30, 34, 26, 18, 8};

// clang-format off
static constexpr int base_bishop_mobility[33] = {
    -47, -32, -32, -18, -16, -10, -5, -5, 2, 2, 4, 4, 5, 5, 16, 16, 16,
    16, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26};
static constexpr int base_rook_mobility[33] = {
    -14, -14, -5, -5, 5, 5, 5, 5, 5, 5, 6, 6, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// clang-format on

// Attraction by king distance 0..8.
static constexpr int base_knight_attraction[9] = {0, 11, 8, 2, 1, 0, 0, 0, 0};
static constexpr int base_queen_attraction[9] = {0, 5, 7, 4, 2, 1, 0, 0, 0};
static constexpr int base_rook_attraction[9] = {0, 0, 2, 0, 0, 0, 0, 0, 0};

// clang-format off
static constexpr int base_king_safety_table[38] = {
    0, 7, 5, 16, 21, 23, 42, 34, 57, 60, 59, 62, 71, 103, 111, 120, 118, 134, 138,
    146, 154, 162, 168, 170, 198, 202, 232, 232, 238, 248, 282, 344, 338, 352, 404, 480, 474, 444};
// clang-format on

// Passed-pawn tables by relative rank 0..8 (entry 0 unused).
static constexpr int base_passed_bonus[9] = {0, 0, 18, 10, 18, 46, 78, 191, 0};
static constexpr int base_connected_passer_bonus[9] = {0, 0, 0, 2, 26, 29, 74, 144, 0};
static constexpr int base_breakthrough_bonus[9] = {0, 0, 0, 0, 0, 0, 10, 20, 0};
static constexpr int base_blocked_passer_penalty[9] = {0, 0, 14, 1, 20, 38, 37, 94, 0};
static constexpr int base_king_support_bonus[9] = {0, 0, 0, 0, 36, 52, 58, 144, 0};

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
    {5, 6, 0, 16, 16, 0, 6, 5},
    {2, 8, 7, 12, 12, 7, 8, 2},
    {13, 8, 5, 13, 13, 5, 8, 13},
    {39, 16, 35, 14, 14, 35, 16, 39},
    {34, 56, 32, 42, 42, 32, 56, 34},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
static constexpr int8_t base_knight_rows[8][8] = {
    {-48, -44, -20, -16, -16, -20, -44, -48},   // rank 1
    {-39, 2, 0, 0, 0, 0, 2, -39},
    {-30, -2, 5, 25, 25, 5, -2, -30},
    {-14, 6, 9, 28, 28, 9, 6, -14},
    {18, 6, 25, 16, 16, 25, 6, 18},
    {-34, -2, 25, 21, 21, 25, -2, -34},
    {-43, -10, -18, -10, -10, -18, -10, -43},
    {-64, -34, -16, -23, -23, -16, -34, -64},   // rank 8
};
static constexpr int8_t base_bishop_rows[8][8] = {
    {-14, -20, -24, -12, -12, -24, -20, -14},   // rank 1
    {-17, -2, 2, 2, 2, 2, -2, -17},
    {3, -2, 12, 0, 0, 12, -2, 3},
    {-9, -2, -4, 12, 12, -4, -2, -9},
    {-9, -6, 12, 16, 16, 12, -6, -9},
    {-5, 6, 20, 14, 14, 20, 6, -5},
    {-41, -2, -10, 10, 10, -10, -2, -41},
    {-38, 0, -4, -4, -4, -4, 0, -38},           // rank 8
};
static constexpr int8_t base_rook_rows[8][8] = {
    {-2, -1, 2, -2, -2, 2, -1, -2},             // rank 1
    {-22, -12, -20, -7, -7, -20, -12, -22},
    {-27, -8, -17, -12, -12, -17, -8, -27},
    {-16, 0, -1, 3, 3, -1, 0, -16},
    {7, 20, 19, 3, 3, 19, 20, 7},
    {24, 35, 27, 31, 31, 27, 35, 24},
    {9, 19, 19, 23, 23, 19, 19, 9},
    {10, 27, 23, 19, 19, 23, 27, 10},           // rank 8
};
static constexpr int8_t base_queen_rows[8][8] = {
    {-19, -15, -16, -8, -8, -16, -15, -19},     // rank 1
    {-11, -12, -2, 0, 0, -2, -12, -11},
    {-16, -3, 8, 8, 8, 8, -3, -16},
    {-14, 4, -2, 6, 6, -2, 4, -14},
    {-7, 2, 14, 14, 14, 14, 2, -7},
    {-3, 2, 34, 34, 34, 34, 2, -3},
    {-11, -13, 18, 26, 26, 18, -13, -11},
    {-3, 13, 22, 18, 18, 22, 13, -3},           // rank 8
};
// clang-format on

// King tables, not scaled by the personality. The middlegame table is by rank, rank 1
// first; the endgame tables by the owner's rows, its first row first. Files a to h.
// clang-format off
static constexpr int base_king_mg_rows[8][8] = {
    {14, -6, -6, -16, 6, -21, 9, -8},           // rank 1
    {-18, -14, -15, 25, 12, 22, 13, 8},
    {-16, 1, 9, -15, 20, 4, 14, 7},
    {24, 23, 6, 5, -3, -18, -33, -32},
    {-35, 21, -21, -38, -22, -37, -11, -19},
    {3, -38, -43, -48, -32, -43, -22, 3},
    {-43, -40, -13, 3, -37, -41, -40, -3},
    {-32, -32, -7, -57, -17, -47, 8, 0},        // rank 8
};
static constexpr int base_king_eg_center[8][8] = {
    {-52, -35, -47, -48, -32, -37, -39, -28},   // rank 1
    {-27, -22, -26, -8, -12, -22, -22, -47},
    {-29, -18, -4, -6, 2, -12, -18, -41},
    {-20, 10, 15, 14, 22, 19, 18, -20},
    {-4, 23, 53, 53, 45, 41, 23, 8},
    {-2, 18, 69, 66, 74, 53, 18, -10},
    {-16, 13, 33, 31, 43, 33, 5, 8},
    {-52, -24, -2, -33, -1, -2, -20, -68},      // rank 8
};
static constexpr int base_king_eg_kingside[8][8] = {
    {-108, -88, -78, -68, -42, 1, 8, 3},        // rank 1
    {-103, -62, -58, -48, -10, 18, 10, 18},
    {-98, -73, -53, -23, 3, 24, 19, 11},
    {-88, -63, -49, -30, 15, 19, 11, 4},
    {-88, -63, -53, -14, 17, 9, -3, -8},
    {-103, -73, -49, -22, 20, 48, 44, 7},
    {-103, -78, -58, -40, 7, -4, 28, 2},
    {-88, -77, -52, -58, 3, -5, 3, -53},        // rank 8
};
static constexpr int base_king_eg_pawnless[8][8] = {
    {-68, -42, -34, 8, 8, -50, -50, -32},       // rank 1
    {-18, -7, 2, 11, 7, 18, 5, -50},
    {6, 2, 17, 22, -18, -7, 2, -10},
    {8, 11, 18, -8, -8, -2, 23, -32},
    {8, 11, 2, -8, -8, -2, 23, -28},
    {6, 18, 33, 22, 10, 29, 18, -2},
    {-42, 9, 18, 23, 3, 18, 13, -2},
    {-12, -2, -22, 8, -12, 6, -2, -12},         // rank 8
};
// clang-format on

// Pawn-structure weights, not scaled one by one: the pawn-structure percentage scales the
// whole pawn score through pawn_phase_scale. Penalties are positive and subtracted.
// Weak pawns by file 1..8 (guards 0 and 9).
static constexpr int base_weak_pawn_by_file[10] = {0, 3, 4, 1, 10, 10, 1, 4, 3, 0};
// Isolated pawns on half-open files, by the pawn's square seen from its owner; the
// backward-pawn penalty reads it too.
// clang-format off
static constexpr int base_weak_pawn_open_rows[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 1
    {10, 12, 8, 18, 18, 8, 12, 10},
    {16, 14, 8, 8, 8, 8, 14, 16},
    {2, 4, 14, 0, 0, 14, 4, 2},
    {6, 0, 4, 4, 4, 4, 0, 6},
    {14, 4, 16, 0, 0, 16, 4, 14},
    {26, 16, 4, 44, 44, 4, 16, 26},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
// clang-format on
static constexpr int base_isolated_count_penalty[9] = {0, 9, 22, 33, 42, 46, 83, 48, 90};
static constexpr int base_ram_low_penalty = 3;        // white pawn rammed on ranks 2-3
static constexpr int base_ram_high_bonus = 3;         // white pawn rammed on ranks 5-7
static constexpr int base_duo_bonus = 2;              // own pawn beside it on the left
static constexpr int base_weak_open_penalty = 0;      // weak pawn on a half-open file, extra
static constexpr int base_doubled_pawn_penalty = 0;   // each extra pawn on the file
static constexpr int base_passer_support_bonus = 2;   // passed pawn, own pawns beside its file
static constexpr int base_backward_pawn_penalty = 4;  // backward pawn, stop square two attackers up
static constexpr int base_centre_pawn_bonus = 12;     // each centre counter point above 2
static constexpr int base_immobile_pawns_penalty = 4; // each mobile pawn short of 3

// Piece weights, not scaled by the personality. Magnitudes: the evaluation gives the sign.
// Knight outposts by the knight's square seen from its owner, rank 1 first, files a to h.
// clang-format off
static constexpr int base_knight_outpost_rows[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 1
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {20, 0, 18, 12, 12, 18, 0, 20},
    {0, 8, 16, 20, 20, 16, 8, 0},
    {0, 8, 16, 16, 16, 16, 8, 0},
    {0, 8, 6, 18, 18, 6, 8, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},                   // rank 8
};
// clang-format on
// Bishop on the sixth row's centre squares, by the pawns that support it (0, 1, 2).
static constexpr int base_bishop_centre_bonus[3] = {2, 2, 0};
static constexpr int base_bishop_blockade_bonus = 22;     // that bishop stops an enemy pawn
static constexpr int base_knight_blockade_bonus = 11;     // knight on the sixth stops a centre pawn
static constexpr int base_rook_seventh_bonus = 26;        // enemy king or pawns on the last rows
static constexpr int base_rook_seventh_passer_bonus = 12; // own passer's file, king cut off
static constexpr int base_rook_seventh_pair_bonus = 19;   // the second rook on the seventh
static constexpr int base_rook_eighth_bonus = 14;         // rook on the last row, king near it
static constexpr int base_rook_half_open_bonus = 10;      // no own pawn in front of the rook
static constexpr int base_rook_doubled_bonus = 14;        // two rooks on such a file
static constexpr int base_rook_open_bonus = 12;           // no enemy pawn on the file either
static constexpr int base_rook_doubled_open_bonus = 9;    // two rooks on an open file, extra
static constexpr int base_rook_boxed_penalty = 2;         // pieces on both sides of the rook
static constexpr int base_trapped_rook_penalty = 26;      // rook shut in by its uncastled king
static constexpr int base_rook_behind_passer_bonus = 29;  // behind the own passer, its path free
static constexpr int base_rook_behind_blocked_bonus = 24; // behind the own passer, blocked
static constexpr int base_rook_behind_enemy_passer_bonus = 49; // behind the enemy passer
static constexpr int base_queen_seventh_bonus = 6;             // with the enemy king on the eighth
static constexpr int base_queen_early_penalty = 0;             // out before the minor pieces
static constexpr int base_trapped_minor_penalty = 154;         // bishop or knight caught by pawns
static constexpr int base_blocked_centre_pawn_penalty = 8;     // d- or e-pawn at home, blocked
static constexpr int base_undeveloped_knight_penalty = 4;      // opening, knight at home
static constexpr int base_undeveloped_bishop_penalty = 0;      // opening, bishop at home
static constexpr int base_blocked_c_pawn_penalty = 20;         // c-pawn behind an own minor piece
static constexpr int base_long_diagonal_penalty = 10; // fianchetto bishop behind the c-pawn
static constexpr int base_bishop_pawns_penalty = 4;   // each own pawn on the bishop's colour
static constexpr int base_king_pin_penalty = 37;      // each piece pinned against the king
static constexpr int base_queen_pin_penalty = 23;     // each piece pinned against a queen

// King-attack counter steps, not scaled by the personality (king_safety_table turns the
// counter into centipawns).
static constexpr int base_rook_king_file_danger = 1;      // half-open file rook on the king's file
static constexpr int base_rook_king_side_file_danger = 0; // ... on a file beside it
static constexpr int base_rook_king_open_file_danger = 3; // that file open, extra
static constexpr int base_queen_away_danger = 1;          // own queen on the far wing
static constexpr int base_lost_castling_danger = 8;       // uncastled king that cannot castle
static constexpr int base_rook_moved_danger = 8;          // uncastled king, kingside rook moved
static constexpr int base_centre_king_pieces_danger = 8;  // uncastled king, two enemy pieces
static constexpr int base_king_file_open_danger = 0; // king out, per colour pawnless on its file

// Threats, not scaled by the personality: a piece attacked by an enemy pawn, a rook or queen
// attacked by an enemy knight or bishop, a queen attacked by an enemy rook (each attack counts).
static constexpr int base_pawn_threat_minor_penalty = 52;
static constexpr int base_pawn_threat_rook_penalty = 62;
static constexpr int base_pawn_threat_queen_penalty = 58;
static constexpr int base_minor_threat_rook_penalty = 47;
static constexpr int base_minor_threat_queen_penalty = 44;
static constexpr int base_rook_threat_queen_penalty = 52;
// Knight mobility by the squares it reaches that hold no own piece and no enemy pawn attacks.
static constexpr int base_knight_mobility[9] = {-46, -18, -6, 0, 9, 14, 14, 14, 14};
// Queen mobility by such squares 0..27, and the rook's along its rank 0..7 (its file's
// mobility is rook_mobility).
// clang-format off
static constexpr int base_queen_mobility[28] = {
    -42, -10, -10, -10, -7, -7, -7, -7, -7, -1, -1, 4, 4, 10,
    10, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
// clang-format on
static constexpr int base_rook_rank_mobility[8] = {-1, -1, -1, -1, -1, 0, 4, 4};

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
