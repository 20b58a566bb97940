// pending.h - the other modules' headers the search calls, and declarations of the
// evaluation and book routines for as long as those modules have not landed.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "driver/driver.h"
#include "driver/input.h"
#include "driver/log.h"
#include "parallel/smp.h"
#include "parallel/split.h"
#include "search/tablebase.h"

#if __has_include("eval/eval.h")
#include "eval/eval.h"
#include "eval/personality.h"
#else
struct personality_s {
    int pawn_pct, knight_pct, bishop_pct, rook_pct, queen_pct, bishop_pair_pct;
    int mobility_pct, attraction_pct, pawn_structure_pct, passed_pawns_pct;
    int king_safety_pct, piece_placement_pct;
    int max_depth, strength, selectivity;
    int extra_tactics, limit_extensions, lazy_eval, futility_pruning, forward_pruning,
        singular_extensions;
    int nullmove_mode, style, tactical_search, draw_score, anti_human;
};
extern personality_s personality;
extern int lazy_margin, eval_margin, king_safety_margin;
int eval(int alpha, int beta);
bool overlooks_move(int count, const move_s* move, int* score);
void clear_pawn_hash();
void reset_eval_margins();
#endif

#if __has_include("book/book.h")
#include "book/book.h"
#else
move_s choose_book_move();
extern int book_learned;
void learn_opening(int result);
void write_learn_record(int depth, int root_best_index, int score);
void load_learn_records();
#endif


