// movegen.cpp - the move generators: the full pseudo-legal generator on the mailbox, and the
// bitboard generators of captures, quiet checks and check evasions.
#include "board/attack_tables.h"

// What a target square means to the side to move: 0 frame or own piece, 1 empty, 2 enemy.
// Index [white_to_play][code].
static const uint8_t target_kind[2][14] = {
    {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 1}, // black to move: white pieces are enemies
    {0, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 1}, // white to move
};

static inline void add_move(move_s* list, int& n, int from, int to, int captured, int promo,
                            int castle, int ep)
{
    move_s& m = list[n++];
    m.from_sq = (uint8_t)from;
    m.to_sq = (uint8_t)to;
    m.captured_piece = (uint8_t)captured;
    m.promo_piece = (uint8_t)promo;
    m.castle_type = (uint8_t)castle;
    m.ep_capture = (uint8_t)ep;
}

// The four promotions in the full generator's order: queen, rook, bishop, knight.
static inline void add_promotions(move_s* list, int& n, int from, int to, int captured, int white)
{
    int colour = white ? 0 : 1;
    add_move(list, n, from, to, captured, white_queen + colour, 0, 0);
    add_move(list, n, from, to, captured, white_rook + colour, 0, 0);
    add_move(list, n, from, to, captured, white_bishop + colour, 0, 0);
    add_move(list, n, from, to, captured, white_knight + colour, 0, 0);
}

// Leaper and slider moves of the full generator.
static inline void add_steps(move_s* list, int& n, int o, const int* steps, int count,
                             const uint8_t* kind, int captures_only)
{
    for (int k = 0; k < count; k++) {
        int t = o + steps[k];
        int c = board[t];
        switch (kind[c]) {
        case 1:
            if (!captures_only)
                add_move(list, n, o, t, empty_square, 0, 0, 0);
            break;
        case 2:
            if (c == white_king || c == black_king)
                king_capture_seen = 1;
            add_move(list, n, o, t, c, 0, 0, 0);
            break;
        default:
            break;
        }
    }
}

static inline void add_rays(move_s* list, int& n, int o, const int* steps, int count,
                            const uint8_t* kind, int captures_only)
{
    for (int k = 0; k < count; k++) {
        int step = steps[k];
        int t = o + step;
        int c;
        while ((c = board[t]) == empty_square) {
            if (!captures_only)
                add_move(list, n, o, t, empty_square, 0, 0, 0);
            t += step;
        }
        if (kind[c] == 2) {
            if (c == white_king || c == black_king)
                king_capture_seen = 1;
            add_move(list, n, o, t, c, 0, 0, 0);
        }
    }
}

static const int knight_steps[8] = {-25, -23, -14, -10, 10, 14, 23, 25};
static const int bishop_steps[4] = {-13, -11, 11, 13};
static const int rook_steps[4] = {-12, -1, 1, 12};
static const int queen_steps[8] = {-13, -12, -11, -1, 1, 11, 12, 13};

int generate_moves(move_s* list)
{
    int n = 0;
    const int white = white_to_play;
    const int captures_only = gen_captures_only;
    const uint8_t* kind = target_kind[white ? 1 : 0];
    king_capture_seen = 0;

    int seen = 0;
    for (int e = 1; e < PIECE_LIST_SIZE && seen < piece_total; e++) {
        int o = piece_list[e];
        if (o == 0)
            continue;
        seen++;
        if (king_capture_seen)
            break;
        int p = board[o];
        if ((p & 1) != white)
            continue;
        switch (p) {
        case white_pawn: {
            if (board[o + 12] == empty_square) {
                if (rank_of[o] == 7) {
                    add_promotions(list, n, o, o + 12, empty_square, 1);
                } else if (!captures_only) {
                    add_move(list, n, o, o + 12, empty_square, 0, 0, 0);
                    if (rank_of[o] == 2 && board[o + 24] == empty_square)
                        add_move(list, n, o, o + 24, empty_square, 0, 0, 0);
                }
            }
            for (int step = 13; step >= 11; step -= 2) {
                int c = board[o + step];
                if (kind[c] == 2) {
                    if (c == black_king)
                        king_capture_seen = 1;
                    if (rank_of[o] == 7)
                        add_promotions(list, n, o, o + step, c, 1);
                    else
                        add_move(list, n, o, o + step, c, 0, 0, 0);
                }
            }
            if (ep_target == o + 13 || ep_target == o + 11)
                add_move(list, n, o, ep_target, black_pawn, 0, 0, 1);
            break;
        }
        case black_pawn: {
            if (board[o - 12] == empty_square) {
                if (rank_of[o] == 2) {
                    add_promotions(list, n, o, o - 12, empty_square, 0);
                } else if (!captures_only) {
                    add_move(list, n, o, o - 12, empty_square, 0, 0, 0);
                    if (rank_of[o] == 7 && board[o - 24] == empty_square)
                        add_move(list, n, o, o - 24, empty_square, 0, 0, 0);
                }
            }
            for (int step = 13; step >= 11; step -= 2) {
                int c = board[o - step];
                if (kind[c] == 2) {
                    if (c == white_king)
                        king_capture_seen = 1;
                    if (rank_of[o] == 2)
                        add_promotions(list, n, o, o - step, c, 0);
                    else
                        add_move(list, n, o, o - step, c, 0, 0, 0);
                }
            }
            if (ep_target && (ep_target == o - 13 || ep_target == o - 11))
                add_move(list, n, o, ep_target, white_pawn, 0, 0, 1);
            break;
        }
        case white_knight:
        case black_knight:
            add_steps(list, n, o, knight_steps, 8, kind, captures_only);
            break;
        case white_bishop:
        case black_bishop:
            add_rays(list, n, o, bishop_steps, 4, kind, captures_only);
            break;
        case white_rook:
        case black_rook:
            add_rays(list, n, o, rook_steps, 4, kind, captures_only);
            break;
        case white_queen:
        case black_queen:
            add_rays(list, n, o, queen_steps, 8, kind, captures_only);
            break;
        case white_king:
            add_steps(list, n, o, queen_steps, 8, kind, captures_only);
            if (!captures_only && o == SQ_E1 && touch_count[SQ_E1] == 0) {
                if (touch_count[SQ_H1] == 0 && board[SQ_H1] == white_rook &&
                    board[SQ_F1] == empty_square && board[SQ_G1] == empty_square)
                    add_move(list, n, SQ_E1, SQ_G1, empty_square, 0, 1, 0);
                if (touch_count[SQ_A1] == 0 && board[SQ_A1] == white_rook &&
                    board[SQ_B1] == empty_square && board[SQ_C1] == empty_square &&
                    board[SQ_D1] == empty_square)
                    add_move(list, n, SQ_E1, SQ_C1, empty_square, 0, 2, 0);
            }
            break;
        case black_king:
            add_steps(list, n, o, queen_steps, 8, kind, captures_only);
            if (!captures_only && o == SQ_E8 && touch_count[SQ_E8] == 0) {
                if (touch_count[SQ_H8] == 0 && board[SQ_H8] == black_rook &&
                    board[SQ_F8] == empty_square && board[SQ_G8] == empty_square)
                    add_move(list, n, SQ_E8, SQ_G8, empty_square, 0, 3, 0);
                if (touch_count[SQ_A8] == 0 && board[SQ_A8] == black_rook &&
                    board[SQ_B8] == empty_square && board[SQ_C8] == empty_square &&
                    board[SQ_D8] == empty_square)
                    add_move(list, n, SQ_E8, SQ_C8, empty_square, 0, 4, 0);
            }
            break;
        default:
            break;
        }
    }
    return n;
}

// Moves of one piece kind to the squares of `targets` (captures or quiet moves): each piece
// in bit order, each target in bit order.
static inline void add_piece_moves(move_s* list, int& n, int code, uint64_t targets)
{
    for (uint64_t pieces = piece_bb[code]; pieces; pieces &= pieces - 1) {
        int b = lowest_bit(pieces);
        uint64_t att;
        switch (code) {
        case white_knight:
        case black_knight:
            att = knight_attacks[b];
            break;
        case white_rook:
        case black_rook:
            att = rook_attacks(b);
            break;
        case white_bishop:
        case black_bishop:
            att = bishop_attacks(b);
            break;
        default:
            att = queen_attacks(b);
            break;
        }
        for (uint64_t t = att & targets; t; t &= t - 1) {
            int sq = square_of_bit[lowest_bit(t)];
            int c = board[sq];
            if (c == white_king || c == black_king)
                king_capture_seen = 1;
            add_move(list, n, square_of_bit[b], sq, c, 0, 0, 0);
        }
    }
}

int generate_captures(move_s* list)
{
    int n = 0;
    king_capture_seen = 0;
    const int white = white_to_play;
    const int colour = white ? 0 : 1; // added to a white code gives the mover's code
    const uint64_t enemy = white ? black_occ : white_occ;
    const uint64_t pawns = piece_bb[white_pawn + colour];

    // 1. Pushes to the last rank, as queen promotions, in order of target.
    uint64_t pushes =
        white ? ((pawns & rank_mask[1]) >> 8) & ~all_occ : ((pawns & rank_mask[6]) << 8) & ~all_occ;
    for (; pushes; pushes &= pushes - 1) {
        int b = lowest_bit(pushes);
        int from = white ? b + 8 : b - 8;
        add_move(list, n, square_of_bit[from], square_of_bit[b], empty_square, white_queen + colour,
                 0, 0);
    }

    // 2. Pawn captures by target; for each target the pawn on the lower file first.
    uint64_t ep_bit = ep_target ? square_bb[ep_target] : 0;
    const uint64_t* pawn_from = white ? white_pawn_from : black_pawn_from;
    const uint64_t last_rank = white ? rank_mask[0] : rank_mask[7];
    for (uint64_t targets = enemy | ep_bit; targets; targets &= targets - 1) {
        int b = lowest_bit(targets);
        uint64_t from = pawn_from[b] & pawns;
        if (!from)
            continue;
        int to = square_of_bit[b];
        for (; from; from &= from - 1) {
            int fsq = square_of_bit[lowest_bit(from)];
            if (bit_mask[b] & ep_bit & ~all_occ) {
                add_move(list, n, fsq, to, black_pawn - colour, 0, 0, 1);
            } else {
                int c = board[to];
                if (c == white_king || c == black_king)
                    king_capture_seen = 1;
                add_move(list, n, fsq, to, c, (bit_mask[b] & last_rank) ? white_queen + colour : 0,
                         0, 0);
            }
        }
    }

    // 3. King, knights, rooks, bishops, queens.
    int king_sq = white ? white_king_sq : black_king_sq;
    int kb = bit_of_square[king_sq];
    for (uint64_t t = king_attacks[kb] & enemy; t; t &= t - 1) {
        int sq = square_of_bit[lowest_bit(t)];
        int c = board[sq];
        if (c == white_king || c == black_king)
            king_capture_seen = 1;
        add_move(list, n, king_sq, sq, c, 0, 0, 0);
    }
    add_piece_moves(list, n, white_knight + colour, enemy);
    add_piece_moves(list, n, white_rook + colour, enemy);
    add_piece_moves(list, n, white_bishop + colour, enemy);
    add_piece_moves(list, n, white_queen + colour, enemy);
    return n;
}

int generate_quiet_checks(move_s* list)
{
    int n = 0;
    const int white = white_to_play;
    const int colour = white ? 0 : 1;
    const int k = bit_of_square[white ? black_king_sq : white_king_sq];
    const uint64_t empty = ~all_occ;

    // 1. Knights onto squares a knight move away from the king.
    add_piece_moves(list, n, white_knight + colour, empty & knight_attacks[k]);

    // 2. Single pawn pushes onto squares from which the pawn attacks the king.
    uint64_t pawns = piece_bb[white_pawn + colour];
    uint64_t pushes = white ? (pawns >> 8) & empty & white_pawn_from[k] & ~rank_mask[0]
                            : (pawns << 8) & empty & black_pawn_from[k] & ~rank_mask[7];
    for (; pushes; pushes &= pushes - 1) {
        int b = lowest_bit(pushes);
        int from = white ? b + 8 : b - 8;
        add_move(list, n, square_of_bit[from], square_of_bit[b], empty_square, 0, 0, 0);
    }

    // 3. Sliders onto the king's lines near the king.
    add_piece_moves(list, n, white_rook + colour, empty & rook_lines[k] & near_box[k]);
    add_piece_moves(list, n, white_bishop + colour, empty & bishop_lines[k] & near_box[k]);
    add_piece_moves(list, n, white_queen + colour,
                    empty & (rook_lines[k] | bishop_lines[k]) & near_box[k]);
    return n;
}

int generate_evasions(move_s* list, int checker_class)
{
    int n = 0;
    const int white = white_to_play;
    const int colour = white ? 0 : 1;
    const int king_sq = white ? white_king_sq : black_king_sq;
    const int kb = bit_of_square[king_sq];
    const uint64_t empty = ~all_occ;

    // 1. King steps to empty squares.
    for (uint64_t t = king_attacks[kb] & empty; t; t &= t - 1)
        add_move(list, n, king_sq, square_of_bit[lowest_bit(t)], empty_square, 0, 0, 0);

    // 2. Captures (with queen promotions).
    int first_capture = n;
    n += generate_captures(list + n);
    int end_captures = n;

    // 3. Interpositions on the checking slider's lines.
    if (checker_class >= 7) {
        uint64_t line = (checker_class <= 8 ? rook_lines[kb] : bishop_lines[kb]) & empty;
        uint64_t pawns = piece_bb[white_pawn + colour];
        uint64_t single, dbl;
        if (white) {
            single = (pawns >> 8) & empty;
            dbl = ((single & rank_mask[5]) >> 8) & empty;
            single &= ~rank_mask[0];
        } else {
            single = (pawns << 8) & empty;
            dbl = ((single & rank_mask[2]) << 8) & empty;
            single &= ~rank_mask[7];
        }
        single &= line;
        dbl &= line;
        for (uint64_t t = single | dbl; t; t &= t - 1) {
            int b = lowest_bit(t);
            int step = (single & bit_mask[b]) ? 8 : 16;
            int from = white ? b + step : b - step;
            add_move(list, n, square_of_bit[from], square_of_bit[b], empty_square, 0, 0, 0);
        }
        add_piece_moves(list, n, white_knight + colour, line);
        add_piece_moves(list, n, white_rook + colour, line);
        add_piece_moves(list, n, white_bishop + colour, line);
        add_piece_moves(list, n, white_queen + colour, line);
    }

    // 4. The under-promotions of the promotions found in step 2, which may be the only
    //    replies to the check (rook, bishop, knight in that order).
    for (int i = first_capture; i < end_captures; i++) {
        if (list[i].promo_piece == 0)
            continue;
        move_s m = list[i];
        add_move(list, n, m.from_sq, m.to_sq, m.captured_piece, white_rook + colour, 0, 0);
        add_move(list, n, m.from_sq, m.to_sq, m.captured_piece, white_bishop + colour, 0, 0);
        add_move(list, n, m.from_sq, m.to_sq, m.captured_piece, white_knight + colour, 0, 0);
    }
    return n;
}
