// eval_internal.h - geometry helpers and precomputed sets shared by the evaluation's files.
#pragma once

#include <initializer_list>
#include <stdint.h>

#include "board/attack_tables.h"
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
// 0-based index of the leftmost / rightmost file of a non-empty file mask.
inline int leftmost_file(int m)
{
    return __builtin_clz((unsigned)m << 24);
}
inline int rightmost_file(int m)
{
    return 7 - __builtin_ctz((unsigned)m);
}
// Half-turn of the board: a black piece reads a white square table here.
inline int turned(int q)
{
    return 143 - q;
}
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
    return is_light_square(q) ? 0 : 1;
}

void rescale_eval_tables();
void fill_shelter(pawn_entry* e);
void init_eval_once(); // the geometry tables, once per process
