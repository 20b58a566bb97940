// make_move_impl.h - the bodies of make, unmake and the legality test, one copy per side to
// move, for make_move.cpp and for the few hot loops (perft) that call them directly.
#pragma once
#include "board/attack_tables.h"
#include "board/make_move.h"

// Rook squares of the four castlings: [type] = {from, to}.
inline constexpr int castle_rook[5][2] = {
    {0, 0}, {SQ_H1, SQ_F1}, {SQ_A1, SQ_D1}, {SQ_H8, SQ_F8}, {SQ_A8, SQ_D8}};

// Both routines are written once for each side to move, so that every colour test is decided
// at compile time. WHITE is the side that moves; C added to a white code gives its code.
// The list entry a captured piece returns to. A game move's record may be older than the last
// rebuild of the list, which can have given its entry to another piece; then any free entry
// will do.
static inline int free_entry(int entry)
{
    if (entry != 0 && piece_list[entry] == 0)
        return entry;
    for (int e = 1; e < PIECE_LIST_SIZE; e++)
        if (piece_list[e] == 0)
            return e;
    return 0;
}

// The fields of the undo record at `ply` that are the same for every move of the node:
// en-passant square, fifty-move clock, rotated occupancies and both keys.
// Moves a piece on the board and in the piece list (the castling rook, both ways).
static inline __attribute__((always_inline)) void relocate_piece(int piece, int from, int to)
{
    const int entry = list_index[from];
    board[from] = empty_square;
    board[to] = piece;
    piece_list[entry] = to;
    list_index[to] = entry;
    list_index[from] = 0;
}

static inline __attribute__((always_inline)) void save_node(const int ply)
{
    undo_s& u = undo_stack[ply];
    u.saved_ep = (uint8_t)ep_target;
    u.saved_fifty = (uint16_t)fifty_clock;
    u.saved_rot90 = occ_rot90;
    u.saved_rot45b = occ_rot45b;
    u.saved_rot45a = occ_rot45a;
    u.saved_hash = hash_key;
    u.saved_pawn_key = pawn_key;
}

// The last step of every make: PLACED stands on T, F empties, both squares are touched once
// more, the other side is to move one ply deeper.
template <int WHITE>
static inline __attribute__((always_inline)) void place_moved(const int f, const int t,
                                                              const int placed, const int ply)
{
    board[t] = placed;
    board[f] = empty_square;
    touch_count[f]++;
    touch_count[t]++;
    white_to_play = !WHITE;
    search_ply = ply + 1;
    all_occ = white_occ | black_occ;
}

// The short way of make for a quiet move of any piece but the king that is neither a
// promotion nor en passant: piece P of list entry ENTRY goes from F to T. The node's part of
// the undo record is written already; FIFTY is the clock before the move.
template <int WHITE>
static inline __attribute__((always_inline)) void
move_quiet(const int f, const int t, const int p, const int entry, const int fifty, const int ply)
{
    constexpr int C = WHITE ? 0 : 1;
    constexpr int PAWN = white_pawn + C;
    uint64_t& own = WHITE ? white_occ : black_occ;
    const square_masks& F = square_mask[f];
    const square_masks& T = square_mask[t];
    occ_rot90 = (occ_rot90 & ~F.rot90) | T.rot90;
    occ_rot45a = (occ_rot45a & ~F.rot45a) | T.rot45a;
    occ_rot45b = (occ_rot45b & ~F.rot45b) | T.rot45b;
    piece_list[entry] = t;
    list_index[t] = entry;
    list_index[f] = 0;
    const uint64_t z = zobrist_keys[p][f] ^ zobrist_keys[p][t];
    hash_key ^= z;
    if (p == PAWN) {
        fifty_clock = 0;
        pawn_key ^= z;
        // A double step leaves its passed square as the en-passant target.
        const int d = t - f;
        ep_target = (d == 24 || d == -24) ? (f + t) >> 1 : 0;
    } else {
        fifty_clock = fifty + 1;
    }
    const uint64_t move_bb = F.bb | T.bb;
    piece_bb[p] ^= move_bb;
    own ^= move_bb;
    place_moved<WHITE>(f, t, p, ply);
}

// The node's part of the position comes back from the undo record at PLY, with side WHITE
// to move at that ply (both ways of unmake start with it).
template <int WHITE> static inline __attribute__((always_inline)) void restore_node(const int ply)
{
    const undo_s& u = undo_stack[ply];
    search_ply = ply;
    white_to_play = WHITE;
    ep_target = u.saved_ep;
    fifty_clock = u.saved_fifty;
    occ_rot90 = u.saved_rot90;
    occ_rot45b = u.saved_rot45b;
    occ_rot45a = u.saved_rot45a;
    hash_key = u.saved_hash;
    pawn_key = u.saved_pawn_key;
}

// The short way back: piece P returns from T to F, T empties.
template <int WHITE>
static inline __attribute__((always_inline)) void unmove_quiet(const int f, const int t,
                                                               const int p)
{
    uint64_t& own = WHITE ? white_occ : black_occ;
    const uint64_t move_bb = square_mask[f].bb | square_mask[t].bb;
    const int e = list_index[t];
    piece_list[e] = f;
    list_index[f] = e;
    list_index[t] = 0;
    board[f] = p;
    board[t] = empty_square;
    touch_count[f]--;
    touch_count[t]--;
    own ^= move_bb;
    piece_bb[p] ^= move_bb;
    all_occ = white_occ | black_occ;
}

// `ply` is search_ply before the move; callers that make many moves at one node pass it so
// that it is not read back from memory each time. SAVED: the caller has written the node's
// part of the undo record with save_node (and nothing has changed it since), so only the
// captured piece's entry is written here; the record ends up the same.
template <int WHITE, int SAVED = 0>
static inline __attribute__((always_inline)) void make_side(const move_s m, const int ply)
{
    constexpr int C = WHITE ? 0 : 1;
    constexpr int PAWN = white_pawn + C;
    constexpr int KING = white_king + C;
    uint64_t& own = WHITE ? white_occ : black_occ;
    uint64_t& enemy = WHITE ? black_occ : white_occ;

    const int f = m.from_sq;
    const int t = m.to_sq;
    const int p = board[f];
    const int c = board[t];
    const square_masks& F = square_mask[f];
    const square_masks& T = square_mask[t];

    // 1. Undo record.
    undo_s& u = undo_stack[ply];
    const int entry = list_index[f];
    const int captured_entry = list_index[t];
    const int fifty = fifty_clock;
    u.captured_index = (uint8_t)captured_entry;
    if (!SAVED)
        save_node(ply);
    ep_target = 0;

    // A quiet move of any piece but the king, other than a promotion or en passant (most
    // moves), takes the short way.
    if (c == empty_square && p != KING && !(m.promo_piece | m.ep_capture)) {
        move_quiet<WHITE>(f, t, p, entry, fifty, ply);
        return;
    }

    // 2. Rotated occupancies: the origin empties, the target fills.
    if (!m.castle_type) {
        occ_rot90 = (occ_rot90 & ~F.rot90) | T.rot90;
        occ_rot45a = (occ_rot45a & ~F.rot45a) | T.rot45a;
        occ_rot45b = (occ_rot45b & ~F.rot45b) | T.rot45b;
    }

    // 3. Fifty-move clock.
    fifty_clock = (p == PAWN || c != empty_square) ? 0 : fifty + 1;

    // 4. Piece list (entry 0 is unused, so a quiet move may clear it).
    piece_list[entry] = t;
    list_index[t] = entry;
    list_index[f] = 0;

    // 5. The captured piece.
    uint64_t hash = hash_key;
    if (c != empty_square) {
        piece_list[captured_entry] = 0;
        list_entries[C] &= ~(1ULL << captured_entry);
        material_sum -= piece_value[c];
        piece_tally[c]--;
        piece_total--;
        hash ^= zobrist_keys[c][t];
        if (c == white_pawn + 1 - C)
            pawn_key ^= zobrist_keys[c][t];
        enemy ^= T.bb;
        piece_bb[c] ^= T.bb;
    }

    // 6. The moving piece.
    int placed = p;
    const uint64_t move_bb = F.bb | T.bb;
    if (p == PAWN) {
        if (m.promo_piece) {
            placed = m.promo_piece;
            hash ^= zobrist_keys[p][f] ^ zobrist_keys[placed][t];
            pawn_key ^= zobrist_keys[p][f];
            material_sum += piece_value[placed] - piece_value[p];
            piece_tally[p]--;
            piece_tally[placed]++;
            piece_bb[p] ^= F.bb;
            piece_bb[placed] ^= T.bb;
        } else {
            const uint64_t z = zobrist_keys[p][f] ^ zobrist_keys[p][t];
            hash ^= z;
            pawn_key ^= z;
            piece_bb[p] ^= move_bb;
            if (m.ep_capture) {
                constexpr int Q = white_pawn + 1 - C;
                const int e = WHITE ? t - 12 : t + 12;
                const int qe = list_index[e];
                const square_masks& E = square_mask[e];
                u.captured_index = (uint8_t)qe;
                board[e] = empty_square;
                piece_list[qe] = 0;
                list_entries[C] &= ~(1ULL << qe);
                list_index[e] = 0;
                piece_tally[Q]--;
                piece_total--;
                material_sum -= piece_value[Q];
                hash ^= zobrist_keys[Q][e];
                pawn_key ^= zobrist_keys[Q][e];
                enemy ^= E.bb;
                piece_bb[Q] ^= E.bb;
                occ_rot90 ^= E.rot90;
                occ_rot45a ^= E.rot45a;
                occ_rot45b ^= E.rot45b;
                touch_count[e]++;
            } else {
                // A double step leaves its passed square as the en-passant target.
                const int d = t - f;
                ep_target = (d == 24 || d == -24) ? (f + t) >> 1 : 0;
            }
        }
        own ^= move_bb;
    } else if (p == KING) {
        if (WHITE)
            white_king_sq = t;
        else
            black_king_sq = t;
        hash ^= zobrist_keys[p][f] ^ zobrist_keys[p][t];
        if (m.castle_type) {
            const int ct = m.castle_type;
            const int rf = castle_rook[ct][0];
            const int rt = castle_rook[ct][1];
            constexpr int ROOK = white_rook + C;
            relocate_piece(ROOK, rf, rt);
            hash ^= zobrist_keys[ROOK][rf] ^ zobrist_keys[ROOK][rt];
            own ^= castle_occ_mask[ct];
            piece_bb[ROOK] ^= castle_rook_mask[ct];
            occ_rot90 ^= castle_rot90_mask[ct];
            occ_rot45a ^= castle_rot45a_mask[ct];
            occ_rot45b ^= castle_rot45b_mask[ct];
            touch_count[rf]++;
            touch_count[rt]++;
            if (WHITE)
                white_castled = ct;
            else
                black_castled = ct;
        } else {
            own ^= move_bb;
        }
    } else {
        hash ^= zobrist_keys[p][f] ^ zobrist_keys[p][t];
        piece_bb[p] ^= move_bb;
        own ^= move_bb;
    }
    hash_key = hash;

    // 7. Board, touch counts, side to move, ply.
    place_moved<WHITE>(f, t, placed, ply);
}

// `ply` is search_ply after the unmake, i.e. the ply at which the move was made.
template <int WHITE>
static inline __attribute__((always_inline)) void unmake_side(const move_s m, const int ply)
{
    constexpr int C = WHITE ? 0 : 1;
    constexpr int PAWN = white_pawn + C;
    constexpr int KING = white_king + C;
    uint64_t& own = WHITE ? white_occ : black_occ;
    uint64_t& enemy = WHITE ? black_occ : white_occ;

    const int f = m.from_sq;
    const int t = m.to_sq;
    const undo_s& u = undo_stack[ply];

    const int placed = board[t];
    const int p = m.promo_piece ? PAWN : placed;
    const square_masks& F = square_mask[f];
    const square_masks& T = square_mask[t];
    const uint64_t move_bb = F.bb | T.bb;

    restore_node<WHITE>(ply);

    // The short way back for a quiet move of any piece but the king, other than a promotion
    // (en passant has a captured pawn).
    if (m.captured_piece == empty_square && !m.promo_piece && placed != KING) {
        unmove_quiet<WHITE>(f, t, placed);
        return;
    }

    // The mover goes back.
    const int entry = list_index[t];
    piece_list[entry] = f;
    list_index[f] = entry;
    board[f] = p;
    touch_count[f]--;
    touch_count[t]--;
    own ^= move_bb;

    if (p == PAWN) {
        if (m.promo_piece) {
            material_sum -= piece_value[placed] - piece_value[p];
            piece_tally[p]++;
            piece_tally[placed]--;
            piece_bb[p] ^= F.bb;
            piece_bb[placed] ^= T.bb;
        } else {
            piece_bb[p] ^= move_bb;
            if (m.ep_capture) {
                constexpr int Q = white_pawn + 1 - C;
                const int e = WHITE ? t - 12 : t + 12;
                const int qe = free_entry(u.captured_index);
                const uint64_t e_bb = square_mask[e].bb;
                board[t] = empty_square;
                list_index[t] = 0;
                board[e] = Q;
                piece_list[qe] = e;
                list_entries[C] |= (1ULL << qe) & ~1ULL;
                list_index[e] = qe;
                piece_tally[Q]++;
                piece_total++;
                material_sum += piece_value[Q];
                enemy ^= e_bb;
                piece_bb[Q] ^= e_bb;
                touch_count[e]--;
                all_occ = white_occ | black_occ;
                return;
            }
        }
    } else if (p == KING) {
        if (WHITE)
            white_king_sq = f;
        else
            black_king_sq = f;
        if (m.castle_type) {
            const int ct = m.castle_type;
            const int rf = castle_rook[ct][0];
            const int rt = castle_rook[ct][1];
            constexpr int ROOK = white_rook + C;
            relocate_piece(ROOK, rt, rf);
            own ^= castle_occ_mask[ct] ^ move_bb;
            piece_bb[ROOK] ^= castle_rook_mask[ct];
            touch_count[rf]--;
            touch_count[rt]--;
            if (WHITE)
                white_castled = 0;
            else
                black_castled = 0;
        }
    } else {
        piece_bb[p] ^= move_bb;
    }

    // The captured piece comes back.
    const int c = m.captured_piece;
    board[t] = c;
    if (c != empty_square) {
        const int ce = free_entry(u.captured_index);
        piece_list[ce] = t;
        list_entries[C] |= (1ULL << ce) & ~1ULL;
        list_index[t] = ce;
        material_sum += piece_value[c];
        piece_tally[c]++;
        piece_total++;
        enemy ^= T.bb;
        piece_bb[c] ^= T.bb;
    } else {
        list_index[t] = 0;
    }
    all_occ = white_occ | black_occ;
}

// The test for a made move of side WHITE from F to T, not of the king, that neither was made in
// check nor was en passant: only a line opened through the origin can expose the king (on
// `home`, with the line steps `steps` from it); a piece moving along the line keeps it closed.
template <int WHITE>
static inline __attribute__((always_inline)) int legal_line(const int f, const int t,
                                                            const int home, const int8_t* steps)
{
    constexpr int C = WHITE ? 1 : 0; // added to a white code gives the enemy's code
    const int step = steps[f];
    if (__builtin_expect(step == 0, 1) || steps[t] == step)
        return 1;
    // No enemy slider of the line's kind anywhere on the king's lines of that kind (the
    // usual case) settles it without a walk.
    const uint64_t queens = piece_bb[white_queen + C];
    const int kb = bit_of_square[home];
    int sq = home + step;
    int q;
    if (step == 1 || step == -1 || step == 12 || step == -12) {
        if (!(rook_lines[kb] & (piece_bb[white_rook + C] | queens)))
            return 1;
        while ((q = board[sq]) == empty_square)
            sq += step;
        return !(q == white_rook + C || q == white_queen + C);
    }
    if (!(bishop_lines[kb] & (piece_bb[white_bishop + C] | queens)))
        return 1;
    while ((q = board[sq]) == empty_square)
        sq += step;
    return !(q == white_bishop + C || q == white_queen + C);
}

// Whether an enemy slider stands on a line of its kind through the king's square `home` of
// side WHITE; if none does, no move but the king's can expose the king, whatever it captures.
template <int WHITE> static inline __attribute__((always_inline)) int line_threat(const int home)
{
    constexpr int C = WHITE ? 1 : 0; // added to a white code gives the enemy's code
    const uint64_t queens = piece_bb[white_queen + C];
    const int kb = bit_of_square[home];
    return (rook_lines[kb] & (piece_bb[white_rook + C] | queens)) ||
           (bishop_lines[kb] & (piece_bb[white_bishop + C] | queens));
}

// The legality test of a made move of side WHITE. `home` is that side's king square before
// the move and `steps` the line steps from it (callers testing many moves of one node pass
// both once).
template <int WHITE>
static inline __attribute__((always_inline)) int legal_from(const move_s& m, int was_in_check,
                                                            int home, const int8_t* steps)
{
    constexpr int BY = WHITE ? 0 : 1; // attacks by the enemy

    // 1. Castling: the king's square, the square it crosses and its target.
    if (__builtin_expect(m.castle_type, 0)) {
        switch (m.castle_type) {
        case 1:
            return !is_attacked(SQ_E1, 0) && !is_attacked(SQ_F1, 0) && !is_attacked(SQ_G1, 0);
        case 2:
            return !is_attacked(SQ_E1, 0) && !is_attacked(SQ_D1, 0) && !is_attacked(SQ_C1, 0);
        case 3:
            return !is_attacked(SQ_E8, 1) && !is_attacked(SQ_F8, 1) && !is_attacked(SQ_G8, 1);
        default:
            return !is_attacked(SQ_E8, 1) && !is_attacked(SQ_D8, 1) && !is_attacked(SQ_C8, 1);
        }
    }

    // 2. Full test after a move in check, en passant or a king move.
    const int f = m.from_sq;
    const int t = m.to_sq;
    if (was_in_check || m.ep_capture || f == home)
        return !is_attacked(f == home ? t : home, BY);

    // 3. Only a line opened through the origin can expose the king.
    return legal_line<WHITE>(f, t, home, steps);
}

// The same after the move, when only the position is known: a king that moved stands on the
// target square.
template <int WHITE>
static inline __attribute__((always_inline)) int legal_side(const move_s& m, int was_in_check)
{
    const int k = WHITE ? white_king_sq : black_king_sq;
    const int home = k == m.to_sq ? m.from_sq : k;
    return legal_from<WHITE>(m, was_in_check, home, square_line_step[home]);
}
