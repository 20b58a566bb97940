// attacks.cpp - attack tests on the bitboards: is a square attacked, is the side to move in
// check, who attacks a square, does a made move give check, is a king boxed in.
#include <stdint.h>

#include "board/attack_tables.h"
#include "board/position.h"

// Answers attack questions from the precomputed line tables, the occupancy words and the piece
// sets, without changing the position. The square test is compiled once per attacker colour and
// stops at the first class found; is_attacked, in_check and king_stuck rest on it, while
// attackers_of gathers both colours at once. gives_check needs the move already made: it tries the
// moved piece first, then the line through the origin.
template <int WHITE> static inline int attacked_by(int b)
{
    constexpr int c = WHITE ? 0 : 1; // added to a white code gives the attacker's code
    if ((WHITE ? white_pawn_from[b] : black_pawn_from[b]) & piece_bb[white_pawn + c])
        return white_pawn + c;
    if (knight_attacks[b] & piece_bb[white_knight + c])
        return white_knight + c;
    if (king_attacks[b] & square_bit(WHITE ? white_king_sq : black_king_sq))
        return white_king + c;
    uint64_t rq = piece_bb[white_rook + c] | piece_bb[white_queen + c];
    if (rq) {
        // The mask test skips the occupancy lookup when no rook or queen shares the rank. A queen
        // found here is returned with the rook's code, so the result tells the kind of line.
        if ((rq & rank_mask[b >> 3]) && (rank_attacks[b][rank_state(b)] & rq))
            return white_rook + c;
        if ((rq & file_mask[b & 7]) && (file_attacks[b][file_state(b)] & rq))
            return white_rook + c;
    }
    uint64_t bq = piece_bb[white_bishop + c] | piece_bb[white_queen + c];
    if (bq) {
        if ((bq & diag_a_mask[b]) && (diag_a_attacks[b][diag_a_state(b)] & bq))
            return white_bishop + c;
        if ((bq & diag_b_mask[b]) && (diag_b_attacks[b][diag_b_state(b)] & bq))
            return white_bishop + c;
    }
    return 0;
}

int is_attacked(int square, int by_white)
{
    int b = bit_of_square[square];
    // Only the low bit counts, so a piece code serves as well as 0 or 1.
    return (by_white & 1) ? attacked_by<1>(b) : attacked_by<0>(b);
}

int in_check()
{
    return white_to_play ? attacked_by<0>(bit_of_square[white_king_sq])
                         : attacked_by<1>(bit_of_square[black_king_sq]);
}

uint64_t attackers_of(int bit)
{
    uint64_t rq =
        piece_bb[white_rook] | piece_bb[black_rook] | piece_bb[white_queen] | piece_bb[black_queen];
    uint64_t bq = piece_bb[white_bishop] | piece_bb[black_bishop] | piece_bb[white_queen] |
                  piece_bb[black_queen];
    // The slider lookups stop at the first occupied square, so a rook behind another rook on the
    // same file is left out.
    return (white_pawn_from[bit] & piece_bb[white_pawn]) |
           (black_pawn_from[bit] & piece_bb[black_pawn]) |
           (knight_attacks[bit] & (piece_bb[white_knight] | piece_bb[black_knight])) |
           (king_attacks[bit] & (square_bit(white_king_sq) | square_bit(black_king_sq))) |
           (rook_attacks(bit) & rq) | (bishop_attacks(bit) & bq);
}

// First piece met from `from` stepping by `step` (the squares in between empty).
static inline int first_piece(int from, int step)
{
    int sq = from + step;
    // The frame ends the walk, as its squares do not hold empty_square.
    while (board[sq] == empty_square)
        sq += step;
    return board[sq];
}

static inline int is_rook_step(int step)
{
    return step == 1 || step == -1 || step == 12 || step == -12;
}

int gives_check(const move_s* list, int i)
{
    const move_s& m = list[i];
    const int t = m.to_sq;
    const int f = m.from_sq;
    // After a promotion this is the new piece, not the pawn. The mover's colour comes from its low
    // bit because white_to_play has already passed to the opponent.
    const int p = board[t];
    const int mover_white = p & 1;
    const int k = mover_white ? black_king_sq : white_king_sq;
    const int c = mover_white ? 0 : 1; // added to a white code gives the mover's code
    const int kb = bit_of_square[k];

    // 1. Direct checks.
    switch (p) {
    case white_pawn:
        if (k == t + 11 || k == t + 13)
            return p;
        // En passant empties two squares, and step 2 looks only through the origin, so the king
        // gets a full test.
        if (m.ep_capture)
            return is_attacked(k, 1);
        break;
    case black_pawn:
        if (k == t - 11 || k == t - 13)
            return p;
        if (m.ep_capture)
            return is_attacked(k, 0);
        break;
    case white_knight:
    case black_knight:
        if (knight_attacks[bit_of_square[t]] & bit_mask[kb])
            return p;
        break;
    case white_rook:
    case black_rook:
    case white_bishop:
    case black_bishop:
    case white_queen:
    case black_queen: {
        int step = line_step[bit_of_square[t]][kb];
        if (step) {
            int rook_line = is_rook_step(step);
            int fits = (p == white_queen || p == black_queen) ||
                       (rook_line ? (p == white_rook || p == black_rook)
                                  : (p == white_bishop || p == black_bishop));
            if (fits) {
                int sq = t + step;
                while (board[sq] == empty_square)
                    sq += step;
                if (sq == k)
                    return rook_line ? white_rook + c : white_bishop + c;
            }
        }
        break;
    }
    case white_king:
    case black_king:
        // Here the rook may be the one giving check, and it does not stand on the move's target
        // square.
        if (m.castle_type)
            return is_attacked(k, mover_white);
        break;
    default:
        break;
    }

    // 2. Discovered checks through the square the piece left.
    int step = line_step[kb][bit_of_square[f]];
    if (step) {
        // With a white rook on e1, a knight gone from e4 to c3 and the black king on e8, step is
        // -12; the walk passes e4, meets the rook and 7 is returned.
        int q = first_piece(k, step);
        if (is_rook_step(step)) {
            if (q == white_rook + c || q == white_queen + c)
                return white_rook + c;
        } else {
            if (q == white_bishop + c || q == white_queen + c)
                return white_bishop + c;
        }
    }
    return 0;
}

// Returns 1 only when the king is in check and has no square to go to. This is not a mate test:
// blocks and captures by other pieces are not considered.
int king_stuck()
{
    static const int steps[8] = {12, -12, 1, -1, 11, -11, 13, -13};
    const int k = white_to_play ? white_king_sq : black_king_sq;
    const int other = white_to_play ? 0 : 1;
    if (is_attacked(k, other))
        return 0;
    for (int i = 0; i < 8; i++) {
        int sq = k + steps[i];
        int c = board[sq];
        // Frame squares are neither empty nor pieces, so they drop out before the attack test.
        int enterable = c == empty_square || (is_piece(c) && (c & 1) == other);
        if (enterable && !is_attacked(sq, other))
            return 0;
    }
    return 1;
}
