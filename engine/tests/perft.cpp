// perft.cpp - counts every legal move sequence to a depth: each leaf is made, tested and
// unmade; no hashing and no counting of the last ply in bulk.
#include "tests/perft.h"

#include <bit>
#include <cstring>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/make_move_impl.h"
#include "board/position.h"

uint64_t perft_nodes;

// A leaf that is not a quiet move of a piece other than the king: the general make, test and
// unmake, kept out of line so that the loop over the quiet ones stays short.
template <int W>
static __attribute__((noinline)) int other_leaf(const move_s& m, int checked, int ply, int home,
                                                const int8_t* steps)
{
    make_side<W, 1>(m, ply);
    const int legal = legal_from<W>(m, checked, home, steps);
    unmake_side<W>(m, ply);
    return legal;
}

// The last ply: every move made, tested and unmade. CHECKED: the side to move is in check
// (`checked` is then its checker code), known at compile time for the common case.
template <int W, int CHECKED>
static inline __attribute__((always_inline)) uint64_t
count_leaves(const move_s* list, int n, int checked, int ply, int home, const int8_t* steps)
{
    uint64_t count = 0;
    const int fifty = fifty_clock;
    // With no enemy slider on the king's lines no move but the king's can expose it.
    const int threat = CHECKED ? 1 : line_threat<W>(home);
    for (int i = 0; i < n; i++) {
        const move_s& m = list[i];
        const int f = m.from_sq;
        // Most leaves are quiet moves of a piece other than the king: they are made and
        // unmade the short way without asking again what kind of move they are.
        // Captured piece, promotion, castle type and en-passant flag in one load: nothing
        // taken, nothing else set.
        static_assert(std::endian::native == std::endian::little,
                      "the captured piece is the low byte");
        uint32_t kind;
        memcpy(&kind, &m.captured_piece, sizeof kind);
        if (kind == empty_square && f != home) {
            const int t = m.to_sq;
            const int p = board[f];
            undo_stack[ply].captured_index = 0;
            ep_target = 0;
            move_quiet<W>(f, t, p, list_index[f], fifty, ply);
            if (CHECKED)
                count += (uint64_t)!is_attacked(home, W ? 0 : 1);
            else
                count += threat ? (uint64_t)legal_line<W>(f, t, home, steps) : 1;
            restore_node<W>(ply);
            unmove_quiet<W>(f, t, p);
            continue;
        }
        count += (uint64_t)other_leaf<W>(m, CHECKED ? checked : 0, ply, home, steps);
    }
    return count;
}

// One level for side W to move; the colour is fixed at compile time so that make, the test
// and unmake are inlined without colour tests.
template <int W> static void perft_side(int depth)
{
    move_s list[MAX_MOVES];
    const int checked = W ? is_attacked(white_king_sq, 0) : is_attacked(black_king_sq, 1);
    const int n = checked ? generate_evasions(list, checked) : generate_moves(list);
    const int ply = search_ply;
    const int home = W ? white_king_sq : black_king_sq;
    const int8_t* steps = square_line_step[home];
    save_node(ply);
    if (depth == 1) {
        perft_nodes += checked ? count_leaves<W, 1>(list, n, checked, ply, home, steps)
                               : count_leaves<W, 0>(list, n, 0, ply, home, steps);
        return;
    }
    for (int i = 0; i < n; i++) {
        make_side<W, 1>(list[i], ply);
        if (legal_from<W>(list[i], checked, home, steps))
            perft_side<!W>(depth - 1);
        unmake_side<W>(list[i], ply);
    }
}

void perft(int depth)
{
    if (depth < 1)
        return;
    if (white_to_play)
        perft_side<1>(depth);
    else
        perft_side<0>(depth);
}
