// make_move.cpp - make and unmake with every derived structure kept incrementally, the
// legality test after a make, and the insufficient-material test.
#include "board/make_move.h"

#include <cassert>

#include "board/make_move_impl.h"

// Picks the compiled copy of make, unmake or the legality test that fits the side to move. Each
// make fills the record at its ply, and unmakes must run in reverse order to find it again.
undo_s undo_stack[MAX_PLY + 1];

void make_move(const move_s* list, int i)
{
    if (white_to_play)
        make_side<1>(list[i], search_ply);
    else
        make_side<0>(list[i], search_ply);
    assert(position_is_ok());
}

void unmake_move(const move_s* list, int i)
{
    // The make flipped the side and raised search_ply: a move made at ply 3 is undone from ply 4
    // with record 3.
    if (white_to_play)
        unmake_side<0>(list[i], search_ply - 1);
    else
        unmake_side<1>(list[i], search_ply - 1);
    assert(position_is_ok());
}

int check_legal(const move_s* list, int i, int was_in_check)
{
    return white_to_play ? legal_side<0>(list[i], was_in_check)
                         : legal_side<1>(list[i], was_in_check);
}

int insufficient_material()
{
    if (piece_tally[white_queen] || piece_tally[black_queen] || piece_tally[white_rook] ||
        piece_tally[black_rook] || piece_tally[white_pawn] || piece_tally[black_pawn])
        return 0;
    int wb = piece_tally[white_bishop], bb = piece_tally[black_bishop];
    int wn = piece_tally[white_knight], bn = piece_tally[black_knight];
    if (wb <= 1 && bb <= 1 && wn == 0 && bn == 0)
        return 1;
    // Knights alone count as insufficient up to two a side; bishop against knight falls through to
    // 0.
    if (wb == 0 && bb == 0 && wn <= 2 && bn <= 2)
        return 1;
    return 0;
}
