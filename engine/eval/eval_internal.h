// eval_internal.h - geometry helpers and precomputed sets shared by the evaluation's files.
#pragma once

#include <initializer_list>
#include <stdint.h>

#include "board/make_move.h"
#include "board/position.h"
#include "eval/eval.h"

// 0-based file and rank of a board square, and the square of a file/rank pair.
inline int sq_file(int q)
{
    return file_of[q] - 1;
}
inline int sq_rank(int q)
{
    return rank_of[q] - 1;
}
// File mask bit of a 0-based file (a-file = 0x80).
inline int file_bit(int file0)
{
    return 0x80 >> file0;
}
// Half-turn of the board: a black piece reads a white square table here.
inline int turned(int q)
{
    return 143 - q;
}
inline uint64_t bb_of(int q)
{
    return 1ULL << bit_of_square[q];
}
// Bit count without the library call that a build for the baseline processor would make.
inline int popcount64(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return (int)((x * 0x0101010101010101ULL) >> 56);
}
inline int lowest_bit(uint64_t x)
{
    return __builtin_ctzll(x);
}
inline int highest_bit(uint64_t x)
{
    return 63 - __builtin_clzll(x);
}

// Squares c3-f6 weigh 2 in the mobility counts.
extern uint64_t file_masks[8]; // bitboard of each 0-based file
extern uint64_t rank_masks[8]; // bitboard of each 0-based rank (rank 1 = 0)
extern uint64_t light_square_mask, dark_square_mask;
extern uint64_t king_zone_mask[64]; // 5 x 5 box around a bit, without the bit
extern uint64_t rook_line_mask[64], bishop_line_mask[64];

// King squares inside the square of a pawn on a bit: [0] attacker to move,
// [1] defender to move.
extern uint64_t white_pawn_square[2][64], black_pawn_square[2][64];

// Promotion distance of a pawn: rows to its last rank, one fewer from its first rank.
inline int white_pawn_moves(int q)
{
    int r = sq_rank(q);
    return r == 1 ? 5 : 7 - r;
}
inline int black_pawn_moves(int q)
{
    int r = sq_rank(q);
    return r == 6 ? 5 : r;
}

// Square colour: 0 light, 1 dark (a1 dark, a8 light).
inline int square_colour(int q)
{
    return ((sq_file(q) + sq_rank(q)) & 1) ? 0 : 1;
}

void rescale_eval_tables();
void fill_shelter(pawn_entry* e);
void init_mobility_tables();
void init_eval_once(); // the geometry tables, once per process
