// make_move.cpp - make and unmake with every derived structure kept incrementally, the
// legality test after a make, and the insufficient-material test.
#include "board/make_move.h"
#include "board/attack_tables.h"

undo_s undo_stack[MAX_PLY + 1];

// Rook squares of the four castlings: [type] = {from, to}.
static const int castle_rook[5][2] = {
    {0, 0}, {SQ_H1, SQ_F1}, {SQ_A1, SQ_D1}, {SQ_H8, SQ_F8}, {SQ_A8, SQ_D8}};

static inline int is_pawn(int code)
{
    return code == white_pawn || code == black_pawn;
}

static inline uint64_t& own_occ(int code)
{
    return (code & 1) ? white_occ : black_occ;
}

void make_move(const move_s* list, int i)
{
    const move_s m = list[i];
    const int f = m.from_sq;
    const int t = m.to_sq;
    const int p = board[f];
    const int c = board[t];

    // 1. Undo record.
    undo_s& u = undo_stack[search_ply];
    const int entry = list_index[f];
    const int captured_entry = list_index[t];
    u.captured_index = (uint8_t)captured_entry;
    u.saved_ep = (uint8_t)ep_target;
    u.saved_fifty = (uint16_t)fifty_clock;
    u.saved_rot90 = occ_rot90;
    u.saved_rot45b = occ_rot45b;
    u.saved_rot45a = occ_rot45a;
    u.saved_hash = hash_key;
    u.saved_pawn_key = pawn_key;
    ep_target = 0;

    const uint64_t from_bb = square_bb[f];
    const uint64_t to_bb = square_bb[t];

    // 2. Rotated occupancies: the origin empties, the target fills.
    if (!m.castle_type) {
        occ_rot90 = (occ_rot90 & ~square_rot90[f]) | square_rot90[t];
        occ_rot45a = (occ_rot45a & ~square_rot45a[f]) | square_rot45a[t];
        occ_rot45b = (occ_rot45b & ~square_rot45b[f]) | square_rot45b[t];
    }

    // 3. Fifty-move clock.
    fifty_clock = (is_pawn(p) || c != empty_square) ? 0 : fifty_clock + 1;

    // 4. Piece list.
    piece_list[captured_entry] = 0; // entry 0 is unused, so a quiet move writes there
    piece_list[entry] = t;
    list_index[t] = entry;
    list_index[f] = 0;

    // 5. The captured piece.
    if (c != empty_square) {
        material_sum -= piece_value[c];
        piece_tally[c]--;
        piece_total--;
        hash_key ^= zobrist_keys[c][t];
        if (is_pawn(c))
            pawn_key ^= zobrist_keys[c][t];
        own_occ(c) ^= to_bb;
        piece_bb[c] ^= to_bb;
    }

    // 6. The moving piece.
    int placed = p;
    switch (p) {
    case white_pawn:
    case black_pawn:
        if (m.promo_piece) {
            placed = m.promo_piece;
            hash_key ^= zobrist_keys[p][f] ^ zobrist_keys[placed][t];
            pawn_key ^= zobrist_keys[p][f];
            material_sum += piece_value[placed] - piece_value[p];
            piece_tally[p]--;
            piece_tally[placed]++;
            piece_bb[p] ^= from_bb;
            piece_bb[placed] ^= to_bb;
            own_occ(p) ^= from_bb | to_bb;
        } else {
            uint64_t z = zobrist_keys[p][f] ^ zobrist_keys[p][t];
            hash_key ^= z;
            pawn_key ^= z;
            piece_bb[p] ^= from_bb | to_bb;
            own_occ(p) ^= from_bb | to_bb;
            if (m.ep_capture) {
                const int e = p == white_pawn ? t - 12 : t + 12;
                const int q = board[e];
                const int qe = list_index[e];
                u.captured_index = (uint8_t)qe;
                board[e] = empty_square;
                piece_list[qe] = 0;
                list_index[e] = 0;
                piece_tally[q]--;
                piece_total--;
                material_sum -= piece_value[q];
                hash_key ^= zobrist_keys[q][e];
                pawn_key ^= zobrist_keys[q][e];
                const uint64_t e_bb = square_bb[e];
                own_occ(q) ^= e_bb;
                piece_bb[q] ^= e_bb;
                occ_rot90 ^= square_rot90[e];
                occ_rot45a ^= square_rot45a[e];
                occ_rot45b ^= square_rot45b[e];
                touch_count[e]++;
            } else if (t - f == 24 || f - t == 24) {
                ep_target = (f + t) >> 1;
            }
        }
        break;
    case white_king:
    case black_king:
        if (p == white_king)
            white_king_sq = t;
        else
            black_king_sq = t;
        hash_key ^= zobrist_keys[p][f] ^ zobrist_keys[p][t];
        if (m.castle_type) {
            const int ct = m.castle_type;
            const int rf = castle_rook[ct][0];
            const int rt = castle_rook[ct][1];
            const int rook = board[rf];
            const int re = list_index[rf];
            board[rf] = empty_square;
            board[rt] = rook;
            piece_list[re] = rt;
            list_index[rt] = re;
            list_index[rf] = 0;
            hash_key ^= zobrist_keys[rook][rf] ^ zobrist_keys[rook][rt];
            own_occ(p) ^= castle_occ_mask[ct];
            piece_bb[rook] ^= castle_rook_mask[ct];
            occ_rot90 ^= castle_rot90_mask[ct];
            occ_rot45a ^= castle_rot45a_mask[ct];
            occ_rot45b ^= castle_rot45b_mask[ct];
            touch_count[rf]++;
            touch_count[rt]++;
            if (ct <= 2)
                white_castled = ct;
            else
                black_castled = ct;
        } else {
            own_occ(p) ^= from_bb | to_bb;
        }
        break;
    default:
        hash_key ^= zobrist_keys[p][f] ^ zobrist_keys[p][t];
        piece_bb[p] ^= from_bb | to_bb;
        own_occ(p) ^= from_bb | to_bb;
        break;
    }

    // 7. Board, touch counts, side to move, ply.
    board[t] = placed;
    board[f] = empty_square;
    touch_count[f]++;
    touch_count[t]++;
    white_to_play ^= 1;
    search_ply++;
    all_occ = white_occ | black_occ;
}

void unmake_move(const move_s* list, int i)
{
    const move_s m = list[i];
    const int f = m.from_sq;
    const int t = m.to_sq;
    search_ply--;
    const undo_s& u = undo_stack[search_ply];
    white_to_play ^= 1;

    const int placed = board[t];
    const int p = m.promo_piece ? (placed & 1 ? white_pawn : black_pawn) : placed;
    const int c = m.ep_capture ? (int)empty_square : (int)m.captured_piece;
    const uint64_t from_bb = square_bb[f];
    const uint64_t to_bb = square_bb[t];

    ep_target = u.saved_ep;
    fifty_clock = u.saved_fifty;
    occ_rot90 = u.saved_rot90;
    occ_rot45b = u.saved_rot45b;
    occ_rot45a = u.saved_rot45a;
    hash_key = u.saved_hash;
    pawn_key = u.saved_pawn_key;

    // The mover goes back.
    const int entry = list_index[t];
    piece_list[entry] = f;
    list_index[f] = entry;
    board[f] = p;
    board[t] = c;
    touch_count[f]--;
    touch_count[t]--;

    switch (p) {
    case white_pawn:
    case black_pawn:
        if (m.promo_piece) {
            material_sum -= piece_value[placed] - piece_value[p];
            piece_tally[p]++;
            piece_tally[placed]--;
            piece_bb[p] ^= from_bb;
            piece_bb[placed] ^= to_bb;
        } else {
            piece_bb[p] ^= from_bb | to_bb;
        }
        own_occ(p) ^= from_bb | to_bb;
        if (m.ep_capture) {
            const int e = p == white_pawn ? t - 12 : t + 12;
            const int q = m.captured_piece;
            const int qe = u.captured_index;
            board[e] = q;
            piece_list[qe] = e;
            list_index[e] = qe;
            piece_tally[q]++;
            piece_total++;
            material_sum += piece_value[q];
            const uint64_t e_bb = square_bb[e];
            own_occ(q) ^= e_bb;
            piece_bb[q] ^= e_bb;
            touch_count[e]--;
        }
        break;
    case white_king:
    case black_king:
        if (p == white_king)
            white_king_sq = f;
        else
            black_king_sq = f;
        if (m.castle_type) {
            const int ct = m.castle_type;
            const int rf = castle_rook[ct][0];
            const int rt = castle_rook[ct][1];
            const int rook = board[rt];
            const int re = list_index[rt];
            board[rt] = empty_square;
            board[rf] = rook;
            piece_list[re] = rf;
            list_index[rf] = re;
            list_index[rt] = 0;
            own_occ(p) ^= castle_occ_mask[ct];
            piece_bb[rook] ^= castle_rook_mask[ct];
            touch_count[rf]--;
            touch_count[rt]--;
            if (ct <= 2)
                white_castled = 0;
            else
                black_castled = 0;
        } else {
            own_occ(p) ^= from_bb | to_bb;
        }
        break;
    default:
        piece_bb[p] ^= from_bb | to_bb;
        own_occ(p) ^= from_bb | to_bb;
        break;
    }

    // The captured piece comes back.
    if (c != empty_square) {
        const int ce = u.captured_index;
        piece_list[ce] = t;
        list_index[t] = ce;
        material_sum += piece_value[c];
        piece_tally[c]++;
        piece_total++;
        own_occ(c) ^= to_bb;
        piece_bb[c] ^= to_bb;
    } else {
        list_index[t] = 0;
    }
    all_occ = white_occ | black_occ;
}

int check_legal(const move_s* list, int i, int was_in_check)
{
    const move_s& m = list[i];
    const int mover_white = white_to_play ^ 1;
    const int enemy = white_to_play;

    // 1. Castling: the king's square, the square it crosses and its target.
    switch (m.castle_type) {
    case 1:
        return !is_attacked(SQ_E1, 0) && !is_attacked(SQ_F1, 0) && !is_attacked(SQ_G1, 0);
    case 2:
        return !is_attacked(SQ_E1, 0) && !is_attacked(SQ_D1, 0) && !is_attacked(SQ_C1, 0);
    case 3:
        return !is_attacked(SQ_E8, 1) && !is_attacked(SQ_F8, 1) && !is_attacked(SQ_G8, 1);
    case 4:
        return !is_attacked(SQ_E8, 1) && !is_attacked(SQ_D8, 1) && !is_attacked(SQ_C8, 1);
    default:
        break;
    }

    // 2. Full test after a move in check, en passant or a king move.
    const int k = mover_white ? white_king_sq : black_king_sq;
    const int t = m.to_sq;
    if (was_in_check || m.ep_capture || t == k)
        return !is_attacked(k, enemy);

    // 3. Only a line opened through the origin can expose the king.
    const int kb = bit_of_square[k];
    const int step = line_step[kb][bit_of_square[m.from_sq]];
    if (step == 0 || line_step[kb][bit_of_square[t]] == step)
        return 1;
    int sq = k + step;
    int q;
    while ((q = board[sq]) == empty_square)
        sq += step;
    const int c = enemy ? 0 : 1; // added to a white code gives the enemy's code
    if (step == 1 || step == -1 || step == 12 || step == -12)
        return !(q == white_rook + c || q == white_queen + c);
    return !(q == white_bishop + c || q == white_queen + c);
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
    if (wb == 0 && bb == 0 && wn <= 2 && bn <= 2)
        return 1;
    return 0;
}
