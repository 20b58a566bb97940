// movegen.cpp - the move generators: the full pseudo-legal generator on the mailbox, and the
// bitboard generators of captures, quiet checks and check evasions.
#include <bit>
#include <cstring>
#include <cstdint>

#include "board/attack_tables.h"
#include "board/position.h"

// A move is written as a 32-bit word (from, to, captured, promotion) and a 16-bit word
// (castle type, en-passant flag).
static inline uint32_t pack(int from, int to, int captured, int promo)
{
    return (uint32_t)from | (uint32_t)to << 8 | (uint32_t)captured << 16 | (uint32_t)promo << 24;
}

// One 8-byte store: its last two bytes fall on the next entry, which the next move
// overwrites or which lies past the end of the list (lists have room to spare).
static inline void put(move_s* list, int& n, uint32_t low, uint16_t high)
{
    const uint64_t word = (uint64_t)low | (uint64_t)high << 32;
    memcpy((char*)(list + n++), &word, 8);
}

static inline void add_move(move_s* list, int& n, int from, int to, int captured, int promo,
                            int castle, int ep)
{
    put(list, n, pack(from, to, captured, promo), (uint16_t)(castle | ep << 8));
}

// A piece of the side W (1 white, 0 black) sees an enemy on code c.
template <int W> static inline int is_enemy(int c)
{
    // Bit c set for the enemy's codes: the even codes 2..12 for white, the odd 1..11 for black.
    constexpr unsigned ENEMY_CODES = W ? 0x1554u : 0x0aaau;
    return (ENEMY_CODES >> c) & 1;
}

// The four promotions in the full generator's order: queen, rook, bishop, knight.
template <int W>
static inline void add_promotions(move_s* list, int& n, int from, int to, int captured)
{
    constexpr int C = W ? 0 : 1;
    const uint32_t base = pack(from, to, captured, 0);
    put(list, n, base | (uint32_t)(white_queen + C) << 24, 0);
    put(list, n, base | (uint32_t)(white_rook + C) << 24, 0);
    put(list, n, base | (uint32_t)(white_bishop + C) << 24, 0);
    put(list, n, base | (uint32_t)(white_knight + C) << 24, 0);
}

static constexpr int knight_steps[8] = {-25, -23, -14, -10, 10, 14, 23, 25};
static constexpr int bishop_steps[4] = {-13, -11, 11, 13};
static constexpr int rook_steps[4] = {-12, -1, 1, 12};
static constexpr int queen_steps[8] = {-13, -12, -11, -1, 1, 11, 12, 13};

// Per square, the steps of a list whose first square is on the board, in the list's order:
// a step that leaves the board at once can give no move, so it is not tried. Entry 8 holds
// the number of such steps.
struct step_table {
    int8_t steps[BOARD_SIZE][9];
};

static constexpr bool on_board(int sq)
{
    return sq >= 0 && sq < BOARD_SIZE && sq / 12 >= 2 && sq / 12 <= 9 && sq % 12 >= 2 &&
           sq % 12 <= 9;
}

template <int COUNT> static constexpr step_table make_step_table(const int (&steps)[COUNT])
{
    step_table table{};
    for (int sq = 0; sq < BOARD_SIZE; sq++) {
        int k = 0;
        if (on_board(sq))
            for (int i = 0; i < COUNT; i++)
                if (on_board(sq + steps[i]))
                    table.steps[sq][k++] = (int8_t)steps[i];
        table.steps[sq][8] = (int8_t)k;
    }
    return table;
}

static constexpr step_table knight_table = make_step_table(knight_steps);
static constexpr step_table bishop_table = make_step_table(bishop_steps);
static constexpr step_table rook_table = make_step_table(rook_steps);
static constexpr step_table queen_table = make_step_table(queen_steps);
// The step table by white piece code (a black code less one): knight, king, rook, queen and
// bishop; pawns have none.
static constexpr const step_table* piece_steps[13] = {
    nullptr,     nullptr, nullptr,      &knight_table, nullptr,       &queen_table, nullptr,
    &rook_table, nullptr, &queen_table, nullptr,       &bishop_table, nullptr};

template <int W, int CAPTURES_ONLY>
static inline void add_steps(move_s* list, int& n, int o, const step_table& table, int& king_hit)
{
    constexpr int ENEMY_KING = W ? black_king : white_king;
    const uint32_t base = pack(o, 0, 0, 0);
    const int8_t* steps = table.steps[o];
    const int count = steps[8];
    for (int k = 0; k < count; k++) {
        const int t = o + steps[k];
        const int c = board[t];
        if (c == empty_square) {
            if (!CAPTURES_ONLY)
                put(list, n, base | (uint32_t)t << 8 | (uint32_t)empty_square << 16, 0);
        } else if (is_enemy<W>(c)) {
            king_hit |= c == ENEMY_KING;
            put(list, n, base | (uint32_t)t << 8 | (uint32_t)c << 16, 0);
        }
    }
}

template <int W, int CAPTURES_ONLY>
static inline void add_rays(move_s* list, int& n, int o, const step_table& table, int& king_hit)
{
    constexpr int ENEMY_KING = W ? black_king : white_king;
    const uint32_t base = pack(o, 0, 0, 0);
    const int8_t* steps = table.steps[o];
    const int count = steps[8];
    for (int k = 0; k < count; k++) {
        const int step = steps[k];
        int t = o + step;
        int c;
        while ((c = board[t]) == empty_square) {
            if (!CAPTURES_ONLY)
                put(list, n, base | (uint32_t)t << 8 | (uint32_t)empty_square << 16, 0);
            t += step;
        }
        if (is_enemy<W>(c)) {
            king_hit |= c == ENEMY_KING;
            put(list, n, base | (uint32_t)t << 8 | (uint32_t)c << 16, 0);
        }
    }
}

// The pawn moves of the full generator: push (promotions from the seventh rank), double
// push, captures towards +13 then +11 (white; -13 then -11 for black), en passant.
template <int W, int CAPTURES_ONLY>
static inline void add_pawn_moves(move_s* list, int& n, int o, int& king_hit)
{
    constexpr int UP = W ? 12 : -12;
    constexpr int LAST = W ? 7 : 2;  // rank from which a pawn promotes
    constexpr int FIRST = W ? 2 : 7; // rank from which a pawn may step twice
    constexpr int ENEMY_KING = W ? black_king : white_king;
    constexpr int ENEMY_PAWN = W ? black_pawn : white_pawn;
    const int rank = rank_of[o];
    if (board[o + UP] == empty_square) {
        if (rank == LAST) {
            add_promotions<W>(list, n, o, o + UP, empty_square);
        } else if (!CAPTURES_ONLY) {
            put(list, n, pack(o, o + UP, empty_square, 0), 0);
            if (rank == FIRST && board[o + 2 * UP] == empty_square)
                put(list, n, pack(o, o + 2 * UP, empty_square, 0), 0);
        }
    }
    for (int side = 0; side < 2; side++) {
        const int t = o + (W ? (side ? 11 : 13) : (side ? -11 : -13));
        const int c = board[t];
        if (is_enemy<W>(c)) {
            king_hit |= c == ENEMY_KING;
            if (rank == LAST)
                add_promotions<W>(list, n, o, t, c);
            else
                put(list, n, pack(o, t, c, 0), 0);
        }
    }
    const int ep = ep_target;
    if (ep && (ep == o + (W ? 13 : -13) || ep == o + (W ? 11 : -11)))
        put(list, n, pack(o, ep, ENEMY_PAWN, 0), 1 << 8);
}

template <int W, int CAPTURES_ONLY> static int generate_side(move_s* list)
{
    constexpr int C = W ? 0 : 1;
    int n = 0;
    int king_hit = 0;
    // The mover's entries of the list, in list order.
    for (uint64_t entries = list_entries[W]; entries; entries &= entries - 1) {
        if (king_hit)
            break;
        const int o = piece_list[std::countr_zero(entries)];
        const int p = board[o];
        // Three kinds of walk (pawn, stepping piece, sliding piece) and a table of steps per
        // piece: a jump on six codes would be guessed wrong too often.
        const int kind = p - C;
        if (kind == white_pawn) {
            add_pawn_moves<W, CAPTURES_ONLY>(list, n, o, king_hit);
            continue;
        }
        if (kind == white_bishop || kind == white_rook || kind == white_queen) {
            add_rays<W, CAPTURES_ONLY>(list, n, o, *piece_steps[kind], king_hit);
            continue;
        }
        add_steps<W, CAPTURES_ONLY>(list, n, o, *piece_steps[kind], king_hit);
        if (CAPTURES_ONLY || kind != white_king)
            continue;
        // Castling: the rank of the side's king and rooks, 84 squares (seven ranks) higher
        // for black.
        constexpr int UP = W ? 0 : SQ_E8 - SQ_E1;
        constexpr int ROOK = white_rook + C;
        if (o == SQ_E1 + UP && touch_count[SQ_E1 + UP] == 0) {
            if (touch_count[SQ_H1 + UP] == 0 && board[SQ_H1 + UP] == ROOK &&
                board[SQ_F1 + UP] == empty_square && board[SQ_G1 + UP] == empty_square)
                add_move(list, n, SQ_E1 + UP, SQ_G1 + UP, empty_square, 0, W ? 1 : 3, 0);
            if (touch_count[SQ_A1 + UP] == 0 && board[SQ_A1 + UP] == ROOK &&
                board[SQ_B1 + UP] == empty_square && board[SQ_C1 + UP] == empty_square &&
                board[SQ_D1 + UP] == empty_square)
                add_move(list, n, SQ_E1 + UP, SQ_C1 + UP, empty_square, 0, W ? 2 : 4, 0);
        }
    }
    king_capture_seen = king_hit;
    return n;
}

int generate_moves(move_s* list)
{
    if (gen_captures_only)
        return white_to_play ? generate_side<1, 1>(list) : generate_side<0, 1>(list);
    return white_to_play ? generate_side<1, 0>(list) : generate_side<0, 0>(list);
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
    uint64_t ep_bit = ep_target ? square_bit(ep_target) : 0;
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
