// strength.cpp - the strength test of move ordering: a weakened personality overlooks
// some moves, drawn by the engine's own Mersenne twister.
#include <stdint.h>

#include "board/position.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "search/search.h"

// The engine's Mersenne twister for the strength test (MT19937, 1998 reference form).
static uint32_t mt_state[624];
static int mt_pos = 625;

static uint32_t mt_draw()
{
    if (mt_pos >= 624) {
        if (mt_pos == 625) {
            mt_state[0] = 31657u;
            for (int i = 1; i < 624; i++)
                mt_state[i] = 69069u * mt_state[i - 1];
        }
        for (int k = 0; k < 624; k++) {
            uint32_t y = (mt_state[k] & 0x80000000u) | (mt_state[(k + 1) % 624] & 0x7fffffffu);
            mt_state[k] = mt_state[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0u);
        }
        mt_pos = 0;
    }
    uint32_t y = mt_state[mt_pos++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

// The chance that a move is overlooked: its weight v (the moving piece, the board, the
// depth; 0 .. 200) gives the chance at strength 0, v / 200, and the weakness
// w = 100 - strength scales it by (w / 100)^2, so that the chance rises smoothly from
// nothing at 100 to the full v / 200 at 0.
int overlook_chance(int strength, int weight)
{
    if (strength >= 100)
        return 0;
    if (strength < 0)
        strength = 0;
    if (weight < 0)
        weight = 0;
    if (weight > 200)
        weight = 200;
    const int w = 100 - strength;
    return (int)((int64_t)weight * w * w * OVERLOOK_CERTAIN / (200 * 100 * 100));
}

bool overlooks_move(int count, const move_s* move, int* score)
{
    // 1. Never while in check.
    if (search_ply >= 0 && search_ply <= MAX_PLY && in_check_at[search_ply])
        return false;
    int from = move->from_sq, to = move->to_sq;
    int p = board[from];
    // 2-3. The weight of the move at strength 0; fewer alternatives, fewer oversights.
    int v = 100;
    if (count < 6)
        v -= 80;
    else if (count <= 8)
        v -= 60;
    // 4-5. Shallow iterations and crowded boards.
    if (iteration_depth < 5)
        v += 5 - iteration_depth;
    v += piece_total - 2 + 2 * search_ply;
    // 6. Pawn moves and captures are seen; under-promotions are not.
    if (p == white_pawn || p == black_pawn)
        v -= 30;
    if (move->captured_piece != empty_square && move->captured_piece != 0) {
        v -= 10;
        if (move->captured_piece == white_queen || move->captured_piece == black_queen)
            v -= 30;
    }
    int promo = move->promo_piece;
    if (promo == white_knight || promo == black_knight || promo == white_bishop ||
        promo == black_bishop || promo == white_rook || promo == black_rook)
        v += 40;
    // 7. Long moves and knight moves.
    if (from >= 0 && from < 144 && to >= 0 && to < 144)
        v += 2 * king_distance[from][to];
    if (p == white_knight || p == black_knight)
        v += 20;
    // 8. Backward moves.
    int ranks = rank_of[to] - rank_of[from];
    if (is_white_piece(p) && ranks < 0)
        v += 4 * -ranks;
    if (is_black_piece(p) && ranks > 0)
        v += 4 * ranks;
    // 9. A draw out of OVERLOOK_CERTAIN against the chance; v + 1 keeps the old rule's
    //    "v >= r" for r out of 200 at strength 0.
    const int chance = overlook_chance(personality.strength, v + 1);
    if (chance > 0 && (int)(mt_draw() % (uint32_t)OVERLOOK_CERTAIN) < chance) {
        *score = -1000000;
        return true;
    }
    return false;
}

// The strength that plays at a given Elo, from games against Fairy-Max 5.0b (taken as 1900)
// and Phalanx XXV (2200) at 5 s + 0.05 s, the table in README: between two measured
// settings the strength is interpolated, outside the measured range it is the nearest end.
// 100 stands for 95 and 100, which measured alike.
struct elo_point_s {
    int elo;
    int strength;
};
static const elo_point_s elo_points[] = {
    {STRENGTH_ELO_MIN, 20}, {1720, 35}, {2020, 50}, {2120, 65}, {2140, 80}, {STRENGTH_ELO_MAX, 100},
};
static_assert(sizeof elo_points / sizeof elo_points[0] >= 2, "two points at least");

int strength_for_elo(int elo)
{
    const int n = (int)(sizeof elo_points / sizeof elo_points[0]);
    if (elo <= elo_points[0].elo)
        return elo_points[0].strength;
    for (int i = 1; i < n; i++)
        if (elo <= elo_points[i].elo) {
            const elo_point_s& a = elo_points[i - 1];
            const elo_point_s& b = elo_points[i];
            // Rounded to the nearest setting.
            const int span = b.elo - a.elo;
            return a.strength + ((b.strength - a.strength) * (elo - a.elo) + span / 2) / span;
        }
    return elo_points[n - 1].strength;
}
