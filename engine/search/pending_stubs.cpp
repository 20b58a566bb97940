// pending_stubs.cpp - stand-ins for routines of modules that have not landed: a
// material-only evaluation, an empty book and learning, and the split offer.
#include "search/pending.h"
#include "search/search.h"

#if !__has_include("eval/eval.h")
int lazy_margin = 300, eval_margin = 200, king_safety_margin = 200;

int eval(int, int)
{
    return white_to_play ? material_sum : -material_sum;
}

bool overlooks_move(int, const move_s*, int*)
{
    return false;
}

void reset_eval_margins()
{
    if (personality.lazy_eval) {
        lazy_margin = 300;
        king_safety_margin = king_safety_margin - 30 < 200 ? 200 : king_safety_margin - 30;
        eval_margin = eval_margin - 30 < 200 ? 200 : eval_margin - 30;
    } else {
        lazy_margin = king_safety_margin = eval_margin = 5000;
    }
}
#endif

#if !__has_include("book/book.h")
move_s choose_book_move()
{
    return move_s{};
}

void write_learn_record(int, int, int) {}
void load_learn_records() {}
#endif


// Tablebases: no tables and no result until the probing code is in place.
#if !__has_include("search/tablebase.cpp")
int tb_max_pieces = 0;
int tb_probes = 0;
int tb_hits = 0;

int tb_probe_position()
{
    return NO_TB_RESULT;
}
#endif
