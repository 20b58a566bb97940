// make_move.h - Zobrist keys, make and unmake with the undo stack, the legality test after a
// make, and the insufficient-material test.
#pragma once
#include <cstdint>
#include "board/position.h"

// Keys by piece code and mailbox square; rows 1..12 are used. The values are stored in the
// book, learn and hash-image files and must never change.
extern uint64_t zobrist_keys[17][BOARD_SIZE];

// Placement keys: side to move, castling and en passant are not in them.
extern uint64_t hash_key; // 0xdeadbeefdeadbeef ^ every piece
extern uint64_t pawn_key; // 0xc0ffee00c0ffee00 ^ every pawn
constexpr uint64_t HASH_KEY_START = 0xdeadbeefdeadbeefULL;
constexpr uint64_t PAWN_KEY_START = 0xc0ffee00c0ffee00ULL;

inline uint32_t hash_low()
{
    return (uint32_t)hash_key;
}
inline uint32_t hash_high()
{
    return (uint32_t)(hash_key >> 32);
}

// One record per search ply, indexed by the search_ply at which the move was made.
extern undo_s undo_stack[MAX_PLY + 1];

void init_zobrist();
void compute_keys();
void make_move(const move_s* list, int i);
void unmake_move(const move_s* list, int i);
int check_legal(const move_s* list, int i, int was_in_check);
int insufficient_material();
