// zobrist.cpp - the Zobrist key table, drawn from MT19937 (1998 reference form, seed 31657),
// and the keys computed from scratch.
#include <cstdint>

#include "board/make_move.h"
#include "board/position.h"

// Fills a table of random 64-bit words and XORs the words of the pieces on the board into two
// keys, one for all pieces and one for pawns only. init_zobrist must run before any key is used,
// since with a zero table every position would get the same keys.
uint64_t zobrist_keys[17][BOARD_SIZE];
uint64_t hash_key;
uint64_t pawn_key;

// MT19937 as published in 1998: the state is seeded by the 69069 recurrence.
static constexpr int MT_N = 624;
static constexpr int MT_M = 397;
static uint32_t mt[MT_N];
static int mt_index = MT_N + 1;

// Must precede mt_next: an all-zero state would yield nothing but zeros. The multiplication wraps
// at 32 bits by design.
static void mt_seed(uint32_t seed)
{
    mt[0] = seed;
    for (int i = 1; i < MT_N; i++)
        mt[i] = 69069u * mt[i - 1];
    mt_index = MT_N;
}

static uint32_t mt_next()
{
    static const uint32_t mag01[2] = {0x0u, 0x9908b0dfu};
    if (mt_index >= MT_N) {
        int k;
        uint32_t y;
        for (k = 0; k < MT_N - MT_M; k++) {
            y = (mt[k] & 0x80000000u) | (mt[k + 1] & 0x7fffffffu);
            mt[k] = mt[k + MT_M] ^ (y >> 1) ^ mag01[y & 1];
        }
        // From k = 227 on, k + 397 would pass the end, so the index drops by 624 and reads words
        // already renewed.
        for (; k < MT_N - 1; k++) {
            y = (mt[k] & 0x80000000u) | (mt[k + 1] & 0x7fffffffu);
            mt[k] = mt[k + (MT_M - MT_N)] ^ (y >> 1) ^ mag01[y & 1];
        }
        y = (mt[MT_N - 1] & 0x80000000u) | (mt[0] & 0x7fffffffu);
        mt[MT_N - 1] = mt[MT_M - 1] ^ (y >> 1) ^ mag01[y & 1];
        mt_index = 0;
    }
    uint32_t y = mt[mt_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

void init_zobrist()
{
    mt_seed(31657);
    for (int code = 0; code < 17; code++) {
        for (int sq = 0; sq < BOARD_SIZE; sq++) {
            // The high half is drawn first. Changing this order, the loops or the seed changes
            // hash_key, and with it the book key built from it.
            uint64_t high = mt_next();
            uint64_t low = mt_next();
            zobrist_keys[code][sq] = (high << 32) | low;
        }
    }
    hash_key = HASH_KEY_START;
    pawn_key = PAWN_KEY_START;
}

void compute_keys()
{
    hash_key = HASH_KEY_START;
    pawn_key = PAWN_KEY_START;
    for (int sq = 0; sq < BOARD_SIZE; sq++) {
        int code = board[sq];
        if (code == off_board || code == empty_square)
            continue;
        hash_key ^= zobrist_keys[code][sq];
        if (code == white_pawn || code == black_pawn)
            pawn_key ^= zobrist_keys[code][sq];
    }
}
