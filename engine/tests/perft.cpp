// perft.cpp - counts every legal move sequence to a depth: each leaf is made, tested and
// unmade; no hashing and no counting of the last ply in bulk.
#include "tests/perft.h"
#include "board/attack_tables.h"
#include "board/make_move.h"

uint64_t perft_nodes;

void perft(int depth)
{
    move_s list[MAX_MOVES];
    int checked = white_to_play ? is_attacked(white_king_sq, 0) : is_attacked(black_king_sq, 1);
    int n = checked ? generate_evasions(list, checked) : generate_moves(list);
    if (depth == 1) {
        for (int i = 0; i < n; i++) {
            make_move(list, i);
            perft_nodes += (uint64_t)check_legal(list, i, checked);
            unmake_move(list, i);
        }
        return;
    }
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        if (check_legal(list, i, checked))
            perft(depth - 1);
        unmake_move(list, i);
    }
}
