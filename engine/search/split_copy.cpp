// split_copy.cpp - copying the position of a split node into the scoreboard and
// back: everything a helper needs to search the node's moves as its owner would.
#include <string.h>
#include <stdint.h>

#include "parallel/smp.h"
#include "search/smp_search.h"
#include "board/make_move.h"
#include "game/game.h"
#include "eval/personality.h"
#include "board/position.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/tt.h"

static inline void put_move(uint8_t* bytes, const move_s& m)
{
    memcpy(bytes, &m, 6);
}
static inline void get_move(move_s& m, const uint8_t* bytes)
{
    memcpy(&m, bytes, 6);
}

// Only plies 0 .. search_ply + 1 of the per-ply arrays travel.
static int ply_limit(int ply)
{
    int n = ply + 2;
    return n > SP_MAX_PLY ? SP_MAX_PLY : n;
}

// The key history behind the node: the fifty-move window the repetition test
// reads (a child of the node looks back to game_ply + search_ply - 1 - fifty_clock).  The record
// holds 1000 keys; game indices are kept modulo 1000, which is the plain index in every game
// shorter than 1000 half-moves.
static void key_window(int* first, int* last)
{
    *last = game_ply + search_ply;
    *first = *last - fifty_clock - 1;
    if (*first < 0)
        *first = 0;
    if (*last - *first >= SP_GAME_KEYS)
        *first = *last - SP_GAME_KEYS + 1;
}

void save_to_split(int s)
{
    split_point_s* sp = &scoreboard->split_point[s];
    sp->hash_key = hash_key;
    sp->pawn_key = pawn_key;
    for (int i = 0; i < 13; i++)
        sp->piece_bb[i] = piece_bb[i];
    sp->reserved_bb = piece_bb[13];
    sp->all_occ = all_occ;
    sp->occ_rot90 = occ_rot90;
    sp->occ_rot45a = occ_rot45a;
    sp->occ_rot45b = occ_rot45b;
    sp->black_occ = black_occ;
    sp->white_occ = white_occ;
    for (int bit = 0; bit < 64; bit++) {
        int sq = square_of_bit[bit];
        sp->board_by_bit[bit] = (uint8_t)board[sq];
        // Only "moved at all" matters; saturate rather than wrap.
        sp->touch_by_bit[bit] = (uint8_t)(touch_count[sq] > 255 ? 255 : touch_count[sq]);
        sp->list_index_by_bit[bit] = (uint8_t)list_index[sq];
    }
    for (int i = 0; i < PIECE_LIST_SIZE; i++)
        sp->piece_list[i] = piece_list[i];
    for (int i = 0; i < 14; i++)
        sp->piece_tally[i] = piece_tally[i];
    sp->ep_target = ep_target;
    sp->white_to_play = white_to_play;
    sp->engine_side = engine_side;
    sp->white_king_sq = white_king_sq;
    sp->black_king_sq = black_king_sq;
    sp->white_castled = white_castled;
    sp->black_castled = black_castled;
    sp->phase_pieces = 0;
    sp->phase_material = 0;
    sp->fifty_clock = fifty_clock;
    sp->piece_total = piece_total;
    int first, last;
    key_window(&first, &last);
    for (int i = first; i <= last; i++)
        sp->game_keys[i % SP_GAME_KEYS] = game_keys[i];
    sp->game_ply = game_ply;
    sp->game_phase = game_phase;
    sp->start_white_to_play = white_to_play;
    sp->material_sum = material_sum;
    int n = ply_limit(search_ply);
    for (int p = 0; p < n; p++) {
        if (p >= 1)
            put_move(sp->path_move[p - 1], path_move[p]);
        sp->in_check_at[p] = in_check_at[p];
        put_move(sp->killer1[p], killer1[p]);
        put_move(sp->killer2[p], killer2[p]);
        put_move(sp->killer3[p], killer3[p]);
    }
    sp->tt_age = tt_age;
    sp->root_alpha = 0; // the root window is not used below the root
    sp->root_beta = 0;
    sp->eval_margin = eval_margin;
    sp->king_safety_margin = king_safety_margin;
    sp->iteration_depth = iteration_depth;
    sp->reserved_a[0] = personality.max_depth; // the ply limit below the node
    sp->reserved_a[1] = lazy_margin;           // the evaluation's margin learnt so far
    sp->search_ply = search_ply;
}

void load_from_split(int s)
{
    const split_point_s* sp = &scoreboard->split_point[s];
    hash_key = sp->hash_key;
    pawn_key = sp->pawn_key;
    for (int i = 0; i < 13; i++)
        piece_bb[i] = sp->piece_bb[i];
    piece_bb[13] = sp->reserved_bb;
    all_occ = sp->all_occ;
    occ_rot90 = sp->occ_rot90;
    occ_rot45a = sp->occ_rot45a;
    occ_rot45b = sp->occ_rot45b;
    black_occ = sp->black_occ;
    white_occ = sp->white_occ;
    for (int bit = 0; bit < 64; bit++) {
        int sq = square_of_bit[bit];
        board[sq] = sp->board_by_bit[bit];
        touch_count[sq] = sp->touch_by_bit[bit];
        list_index[sq] = sp->list_index_by_bit[bit];
    }
    for (int i = 0; i < PIECE_LIST_SIZE; i++)
        piece_list[i] = sp->piece_list[i];
    rebuild_list_entries();
    for (int i = 0; i < 14; i++)
        piece_tally[i] = sp->piece_tally[i];
    ep_target = sp->ep_target;
    white_to_play = sp->white_to_play;
    engine_side = sp->engine_side;
    white_king_sq = sp->white_king_sq;
    black_king_sq = sp->black_king_sq;
    white_castled = sp->white_castled;
    black_castled = sp->black_castled;
    fifty_clock = sp->fifty_clock;
    piece_total = sp->piece_total;
    game_ply = sp->game_ply;
    search_ply = sp->search_ply;
    // A copy that is checked afterwards may be torn; its indices still stay
    // inside the arrays.
    if (search_ply < 0 || search_ply > SP_MAX_PLY - 2)
        search_ply = 0;
    if (game_ply < 0 || game_ply + search_ply >= GAME_HISTORY_SIZE)
        game_ply = 0;
    int first, last;
    key_window(&first, &last);
    for (int i = first; i <= last; i++)
        game_keys[i] = sp->game_keys[i % SP_GAME_KEYS];
    game_phase = sp->game_phase;
    material_sum = sp->material_sum;
    int n = ply_limit(search_ply);
    for (int p = 0; p < n; p++) {
        if (p >= 1)
            get_move(path_move[p], sp->path_move[p - 1]);
        in_check_at[p] = sp->in_check_at[p];
        get_move(killer1[p], sp->killer1[p]);
        get_move(killer2[p], sp->killer2[p]);
        get_move(killer3[p], sp->killer3[p]);
    }
    tt_age = sp->tt_age;
    eval_margin = sp->eval_margin;
    king_safety_margin = sp->king_safety_margin;
    iteration_depth = sp->iteration_depth;
    if (sp->reserved_a[0] >= 1 && sp->reserved_a[0] <= 60)
        personality.max_depth = sp->reserved_a[0];
    if (sp->reserved_a[1] > lazy_margin)
        lazy_margin = sp->reserved_a[1];
    searching_pv = 0;
}
