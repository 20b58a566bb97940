// order.cpp - move ordering, selection, the static exchange evaluator and the periodic
// clock and input check of a running search.
#include <stdint.h>

#include "board/attack_tables.h"
#include "board/position.h"
#include "eval/personality.h"
#include "search/search.h"

move_s killer1[MAX_PLY], killer2[MAX_PLY], killer3[MAX_PLY];
move_s pv[MAX_PLY][MAX_PLY];
int pv_length[MAX_PLY];
move_s path_move[MAX_PLY + 1];
int in_check_at[MAX_PLY + 1];
int history[14][144];
int searching_pv;

constexpr int HASH_MOVE_SCORE = 128000000;
constexpr int CAPTURE_SCORE = 10000000;

void clear_ordering_tables()
{
    for (int i = 0; i < MAX_PLY; i++) {
        killer1[i] = killer2[i] = killer3[i] = move_s{};
        pv_length[i] = 0;
        for (int j = 0; j < MAX_PLY; j++)
            pv[i][j] = move_s{};
    }
    for (int p = 0; p < 14; p++)
        for (int s = 0; s < 144; s++)
            history[p][s] = 0;
    for (int i = 0; i < MAX_MOVES; i++) {
        root_scores[i] = -MATE;
        root_nodes[i] = 0;
    }
}

void order_moves(move_s* moves, int* gain, int* scores, int count, int best_index, int margin)
{
    const int ply = search_ply;
    const int was_pv = searching_pv;
    searching_pv = 0;
    const int side = white_to_play;
    const move_s& pv_move = pv[1][ply < MAX_PLY ? ply : MAX_PLY - 1];
    for (int i = 0; i < count; i++) {
        const move_s& m = moves[i];
        scores[i] = 0;
        gain[i] = 0;

        // 1. Several principal variations: root moves in the order of their last scores.
        if (multipv > 1 && ply == 1 && iteration_depth > 2) {
            scores[i] = root_scores[i] + 100000;
            continue;
        }
        // 2. A weaker personality overlooks moves.
        if (personality.strength < 100 && ply > 1) {
            if (overlooks_move(count, &m, &scores[i])) {
                scores[i] = SCORE_REMOVED;
                continue;
            }
        }
        // 3. Captures and promotions by their exchange gain.
        if (m.captured_piece != empty_square || m.promo_piece) {
            int v = m.captured_piece != empty_square ? abs_value(m.captured_piece) : 0;
            if (v <= margin && !m.promo_piece) {
                scores[i] = 0;
                gain[i] = 0;
            } else {
                int g = v - abs_value(board[m.from_sq]);
                if (g <= 0 || m.promo_piece)
                    g = see(m.from_sq, m.to_sq, side, m.promo_piece);
                gain[i] = g;
                scores[i] = g >= 0 ? g + CAPTURE_SCORE : g;
            }
        }
        // 4. The previous iteration's line and the table move.
        if (was_pv) {
            if (same_move(m, pv_move) && !is_null_move(pv_move)) {
                scores[i] = HASH_MOVE_SCORE;
                searching_pv = 1;
                continue;
            }
            if (i == best_index) {
                scores[i] = HASH_MOVE_SCORE;
                continue;
            }
            if (ply == 1 && iteration_depth >= 2) {
                uint64_t n = root_nodes[i];
                scores[i] = (int)(nodes / 100 > 64000000 ? n / 1000 : n / 100);
                continue;
            }
        } else if (i == best_index) {
            scores[i] = HASH_MOVE_SCORE;
        }
        // 5. History and killers.
        int p = board[m.from_sq];
        scores[i] += history[p][m.to_sq] - history[p][m.from_sq];
        if (same_move(m, killer1[ply]))
            scores[i] += 7000000;
        else if (same_move(m, killer2[ply]))
            scores[i] += 6000000;
        else if (same_move(m, killer3[ply]))
            scores[i] += 5000000;
    }
}

int pick_move(int* scores, int count)
{
    if (count <= 0)
        return -1;
    // The largest score first (a reduction the compiler vectorises), then the first index
    // holding it, so equal scores come out in list order.
    int best = scores[0];
    for (int i = 1; i < count; i++)
        best = scores[i] > best ? scores[i] : best;
    if (best < -999999)
        return -1;
    int index = 0;
    while (scores[index] != best)
        index++;
    scores[index] = SCORE_REMOVED;
    return index;
}

// ---- Static exchange evaluation on the bitboards ----
//
// The attackers of the target square are taken from the piece bitboards with the current
// occupancy minus the pieces already used up; after each capture the slider attacks are
// recomputed, which brings in the x-rays behind the piece that just left (of either colour).
// The mover itself is taken out first, which uncovers what stood behind it.
namespace
{

// Nearest blocker along one ray: rays towards lower bit numbers (left, up, up-left,
// up-right) meet it at the highest set bit, the others at the lowest.
inline uint64_t ray_attack(int dir, int bit, uint64_t occ)
{
    uint64_t r = ray[dir][bit];
    uint64_t blockers = r & occ;
    if (!blockers)
        return r;
    int nearest = (dir == RAY_LEFT || dir == RAY_UP || dir == RAY_UP_LEFT || dir == RAY_UP_RIGHT)
                      ? highest_bit(blockers)
                      : lowest_bit(blockers);
    return r ^ ray[dir][nearest];
}

inline uint64_t straight_attacks(int bit, uint64_t occ)
{
    return ray_attack(RAY_LEFT, bit, occ) | ray_attack(RAY_RIGHT, bit, occ) |
           ray_attack(RAY_UP, bit, occ) | ray_attack(RAY_DOWN, bit, occ);
}

inline uint64_t diagonal_attacks(int bit, uint64_t occ)
{
    return ray_attack(RAY_UP_LEFT, bit, occ) | ray_attack(RAY_UP_RIGHT, bit, occ) |
           ray_attack(RAY_DOWN_LEFT, bit, occ) | ray_attack(RAY_DOWN_RIGHT, bit, occ);
}

} // namespace

int see(int from_sq, int to_sq, int side, int promo_piece)
{
    const int to = bit_of_square[to_sq];
    const int mover = board[from_sq];
    const int target = board[to_sq];
    uint64_t occ = all_occ & ~bit_mask[bit_of_square[from_sq]];

    const uint64_t straight =
        piece_bb[white_rook] | piece_bb[black_rook] | piece_bb[white_queen] | piece_bb[black_queen];
    const uint64_t diagonal = piece_bb[white_bishop] | piece_bb[black_bishop] |
                              piece_bb[white_queen] | piece_bb[black_queen];
    const uint64_t kings =
        bit_mask[bit_of_square[white_king_sq]] | bit_mask[bit_of_square[black_king_sq]];
    uint64_t attackers = (white_pawn_from[to] & piece_bb[white_pawn]) |
                         (black_pawn_from[to] & piece_bb[black_pawn]) |
                         (knight_attacks[to] & (piece_bb[white_knight] | piece_bb[black_knight])) |
                         (king_attacks[to] & kings) | (straight_attacks(to, occ) & straight) |
                         (diagonal_attacks(to, occ) & diagonal);
    attackers &= occ;

    int gains[40];
    int depth = 0;
    int victim = is_piece(target) ? abs_value(target) : 0;
    if (!is_piece(target) && (mover == white_pawn || mover == black_pawn) &&
        (to_sq - from_sq) % 12 != 0)
        victim = abs_value(white_pawn); // en passant
    gains[0] = victim;
    int on_square = promo_piece ? abs_value(promo_piece) : abs_value(mover);
    int white = side ? 0 : 1; // the opponent answers first
    // Least valuable first: pawn, knight, bishop, rook, queen, king.
    static const int order_white[6] = {white_pawn, white_knight, white_bishop,
                                       white_rook, white_queen,  white_king};
    static const int order_black[6] = {black_pawn, black_knight, black_bishop,
                                       black_rook, black_queen,  black_king};
    while (depth < 38) {
        uint64_t mine = attackers & (white ? white_occ : black_occ);
        if (!mine)
            break;
        const int* order = white ? order_white : order_black;
        uint64_t pick = 0;
        int code = 0;
        for (int k = 0; k < 6; k++) {
            uint64_t set = order[k] == white_king || order[k] == black_king
                               ? mine & kings
                               : mine & piece_bb[order[k]];
            if (set) {
                pick = set & (0 - set);
                code = order[k];
                break;
            }
        }
        if (!pick)
            break;
        depth++;
        gains[depth] = on_square - gains[depth - 1];
        on_square = abs_value(code);
        occ &= ~pick;
        // What the departed piece uncovers.
        attackers |=
            (straight_attacks(to, occ) & straight) | (diagonal_attacks(to, occ) & diagonal);
        attackers &= occ;
        white ^= 1;
    }
    while (depth > 0) {
        int g = -gains[depth - 1] > gains[depth] ? -gains[depth - 1] : gains[depth];
        gains[depth - 1] = -g;
        depth--;
    }
    int result = gains[0];
    if (promo_piece)
        result += abs_value(promo_piece) - abs_value(white_pawn);
    return result;
}
