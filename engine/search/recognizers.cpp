// recognizers.cpp - endgame recognizers: small material pairs whose value or bound is
// known without search, found through a registry keyed by both sides' material signatures,
// and the king-attack signs that choose the dynamic null-move reduction.
#include <stdint.h>

#include "board/attack_tables.h"
#include "board/position.h"
#include "search/search.h"

namespace
{

uint32_t signature_mask[32];
recognizer_fn recognizer_slot[64];

struct material_s {
    int wp, wn, wb, wr, wq, bp, bn, bb, br, bq;
};

material_s count_material()
{
    return material_s{piece_tally[white_pawn],   piece_tally[white_knight],
                      piece_tally[white_bishop], piece_tally[white_rook],
                      piece_tally[white_queen],  piece_tally[black_pawn],
                      piece_tally[black_knight], piece_tally[black_bishop],
                      piece_tally[black_rook],   piece_tally[black_queen]};
}

inline int file_index(int sq)
{
    return file_of[sq];
} // 1..8
inline int rank_index(int sq)
{
    return rank_of[sq];
} // 1..8
inline int distance(int a, int b)
{
    int df = file_index(a) - file_index(b), dr = rank_index(a) - rank_index(b);
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}
inline bool on_corner(int sq)
{
    int f = file_index(sq), r = rank_index(sq);
    return (f == 1 || f == 8) && (r == 1 || r == 8);
}

inline int side_total(const material_s& m, int white)
{
    return white ? m.wp + m.wn + m.wb + m.wr + m.wq : m.bp + m.bn + m.bb + m.br + m.bq;
}

// Square of the first piece of a code in the piece list, 0 when none.
int find_piece(int code, int skip_square = 0)
{
    int seen = 0;
    for (int i = 1; i <= MAX_PIECES && seen < piece_total; i++) {
        int sq = piece_list[i];
        if (!sq)
            continue;
        seen++;
        if (board[sq] == code && sq != skip_square)
            return sq;
    }
    return 0;
}

// The bare king attacks a piece of the stronger side.
bool bare_king_attacks(int bare_white)
{
    int k = bare_white ? white_king_sq : black_king_sq;
    static const int steps[8] = {STEP_UP,       STEP_DOWN,    STEP_RIGHT,     STEP_LEFT,
                                 STEP_UP_RIGHT, STEP_UP_LEFT, STEP_DOWN_LEFT, STEP_DOWN_RIGHT};
    for (int s : steps) {
        int code = board[k + s];
        if (is_piece(code) && code != white_king && code != black_king &&
            ((code & 1) != (bare_white ? 1 : 0)))
            return true;
    }
    return false;
}

// The stronger side's value as a bound from the side to move's view, with the rules every
// winning-side recognizer shares: no result while the bare king attacks a piece, exact 0
// when the bare side to move has no safe king square (a possible stalemate).
int winning_bound(int strong_white, int value, int* score)
{
    int bare_white = !strong_white;
    if (bare_king_attacks(bare_white))
        return REC_NONE;
    if (white_to_play == bare_white && king_stuck()) {
        *score = 0;
        return REC_EXACT;
    }
    if (white_to_play == strong_white) {
        *score = value;
        return REC_LOWER;
    }
    *score = -value;
    return REC_UPPER;
}

// The side with material when the other side has a bare king; -1 when neither or both.
int strong_side(const material_s& m)
{
    int w = side_total(m, 1), b = side_total(m, 0);
    if (w > 0 && b == 0)
        return 1;
    if (b > 0 && w == 0)
        return 0;
    return -1;
}

int rec_bare_kings(int* score)
{
    material_s m = count_material();
    if (side_total(m, 1) || side_total(m, 0))
        return REC_NONE;
    *score = 0;
    return REC_EXACT;
}

int rec_knights_vs_bare(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int n = s ? m.wn : m.bn;
    if (n < 1 || n > 2 || side_total(m, s) != n)
        return REC_NONE;
    if (on_corner(s ? black_king_sq : white_king_sq))
        return REC_NONE;
    *score = 0;
    return REC_EXACT;
}

// One minor each: drawn unless the king of the side not to move is in a corner.
int rec_minor_vs_minor(int* score)
{
    material_s m = count_material();
    if (m.wp || m.bp || m.wr || m.br || m.wq || m.bq)
        return REC_NONE;
    if (m.wn > 1 || m.wb > 1 || m.bn > 1 || m.bb > 1)
        return REC_NONE;
    if (m.wn + m.wb != 1 || m.bn + m.bb != 1)
        return REC_NONE;
    int defender_king = white_to_play ? black_king_sq : white_king_sq;
    if (on_corner(defender_king))
        return REC_NONE;
    *score = 0;
    return REC_EXACT;
}

int rec_queens(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int q = s ? m.wq : m.bq;
    if (side_total(m, s) != q)
        return REC_NONE;
    return winning_bound(s, 1000 * q, score);
}

int rec_rooks(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int r = s ? m.wr : m.br;
    if (side_total(m, s) != r)
        return REC_NONE;
    return winning_bound(s, 550 * r, score);
}

int rec_queen_rook(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int q = s ? m.wq : m.bq, r = s ? m.wr : m.br;
    if (!q || !r || side_total(m, s) != q + r)
        return REC_NONE;
    return winning_bound(s, 550, score);
}

int rec_bishop_knight(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int b = s ? m.wb : m.bb, n = s ? m.wn : m.bn;
    if (!b || !n || side_total(m, s) != b + n)
        return REC_NONE;
    return winning_bound(s, 800, score);
}

int rec_bishops(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int b = s ? m.wb : m.bb;
    if (side_total(m, s) != b)
        return REC_NONE;
    if (b == 1) {
        *score = 0;
        return REC_EXACT;
    }
    int code = s ? white_bishop : black_bishop;
    bool light = false, dark = false;
    int seen = 0;
    for (int i = 1; i <= MAX_PIECES && seen < piece_total; i++) {
        int sq = piece_list[i];
        if (!sq)
            continue;
        seen++;
        if (board[sq] == code)
            (is_light_square(sq) ? light : dark) = true;
    }
    if (light && dark)
        return winning_bound(s, 800, score);
    *score = 0;
    return REC_EXACT;
}

// Queen or rook with one helper (knight, bishop or pawn) against the bare king.
int rec_major_plus(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int q = s ? m.wq : m.bq, r = s ? m.wr : m.br;
    int helpers = s ? m.wn + m.wb + m.wp : m.bn + m.bb + m.bp;
    int kinds = s ? (m.wn > 0) + (m.wb > 0) + (m.wp > 0) : (m.bn > 0) + (m.bb > 0) + (m.bp > 0);
    if (kinds != 1 || helpers < 1)
        return REC_NONE;
    if (q && !r)
        return winning_bound(s, 1300, score);
    if (r && !q)
        return winning_bound(s, 600, score);
    return REC_NONE;
}

int rec_pawns(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    int p = s ? m.wp : m.bp;
    if (side_total(m, s) != p)
        return REC_NONE;
    int code = s ? white_pawn : black_pawn;
    int most = s ? 0 : 9;
    int seen = 0;
    for (int i = 1; i <= MAX_PIECES && seen < piece_total; i++) {
        int sq = piece_list[i];
        if (!sq)
            continue;
        seen++;
        if (board[sq] == code) {
            int r = rank_index(sq);
            if (s ? r > most : r < most)
                most = r;
        }
    }
    bool passed;
    if (s) {
        int t = white_to_play ? 0 : 1;
        passed = most > rank_index(black_king_sq) + t;
    } else {
        int t = white_to_play ? 1 : 0;
        passed = rank_index(white_king_sq) > most + t;
    }
    if (!passed)
        return REC_NONE;
    return winning_bound(s, 500, score);
}

// Bishop and rook pawn whose promotion square the bishop does not control: a draw when the
// defending king gets to the corner in time.
int rec_bishop_pawn(int* score)
{
    material_s m = count_material();
    int s = strong_side(m);
    if (s < 0)
        return REC_NONE;
    if ((s ? m.wb : m.bb) != 1 || (s ? m.wp : m.bp) != 1 || side_total(m, s) != 2)
        return REC_NONE;
    int pawn = find_piece(s ? white_pawn : black_pawn);
    int bishop = find_piece(s ? white_bishop : black_bishop);
    if (!pawn || !bishop)
        return REC_NONE;
    int f = file_index(pawn);
    if (f != 1 && f != 8)
        return REC_NONE;
    int promo = square_at(f - 1, s ? 7 : 0);
    if (is_light_square(promo) == is_light_square(bishop))
        return REC_NONE;
    int defender = s ? black_king_sq : white_king_sq;
    int attacker = s ? white_king_sq : black_king_sq;
    int strong_to_move = white_to_play == s;
    int d_def = distance(defender, promo);
    bool drawn = d_def <= 1;
    if (!drawn) {
        int t_def = d_def - (strong_to_move ? 0 : 1);
        int t_king = distance(attacker, promo) - (strong_to_move ? 1 : 0);
        int t_pawn = (s ? 8 - rank_index(pawn) : rank_index(pawn) - 1) - (strong_to_move ? 1 : 0);
        drawn = t_def <= t_king && t_def <= t_pawn;
    }
    if (!drawn)
        return REC_NONE;
    *score = 0;
    return strong_to_move ? REC_UPPER : REC_LOWER;
}

constexpr int SIG_P = 16, SIG_N = 8, SIG_B = 4, SIG_R = 2, SIG_Q = 1;

} // namespace

int material_signature(int white_side)
{
    if (white_side)
        return (piece_tally[white_pawn] ? SIG_P : 0) | (piece_tally[white_knight] ? SIG_N : 0) |
               (piece_tally[white_bishop] ? SIG_B : 0) | (piece_tally[white_rook] ? SIG_R : 0) |
               (piece_tally[white_queen] ? SIG_Q : 0);
    return (piece_tally[black_pawn] ? SIG_P : 0) | (piece_tally[black_knight] ? SIG_N : 0) |
           (piece_tally[black_bishop] ? SIG_B : 0) | (piece_tally[black_rook] ? SIG_R : 0) |
           (piece_tally[black_queen] ? SIG_Q : 0);
}

void register_recognizer(int signature_a, int signature_b, recognizer_fn recognizer)
{
    signature_a &= 31;
    signature_b &= 31;
    signature_mask[signature_a] |= 1u << signature_b;
    signature_mask[signature_b] |= 1u << signature_a;
    int slot = (signature_a && signature_b) ? (signature_a | signature_b) + 32
                                            : (signature_a | signature_b);
    recognizer_slot[slot] = recognizer;
}

int recognizer_registered()
{
    int a = material_signature(1), b = material_signature(0);
    return (signature_mask[a] >> b) & 1;
}

int probe_recognizer(int* score)
{
    int a = material_signature(1), b = material_signature(0);
    if (!((signature_mask[a] >> b) & 1))
        return REC_NONE;
    int slot = (a && b) ? (a | b) + 32 : (a | b);
    recognizer_fn fn = recognizer_slot[slot];
    if (!fn)
        return REC_NONE;
    return fn(score);
}

void init_recognizers()
{
    for (uint32_t& m : signature_mask)
        m = 0;
    for (recognizer_fn& f : recognizer_slot)
        f = nullptr;
    register_recognizer(0, 0, rec_bare_kings);
    register_recognizer(SIG_N, 0, rec_knights_vs_bare);
    register_recognizer(SIG_N, SIG_N, rec_minor_vs_minor);
    register_recognizer(SIG_N, SIG_B, rec_minor_vs_minor);
    register_recognizer(SIG_B, SIG_B, rec_minor_vs_minor);
    register_recognizer(SIG_Q, 0, rec_queens);
    register_recognizer(SIG_R, 0, rec_rooks);
    register_recognizer(SIG_Q | SIG_R, 0, rec_queen_rook);
    register_recognizer(SIG_B | SIG_N, 0, rec_bishop_knight);
    register_recognizer(SIG_B, 0, rec_bishops);
    register_recognizer(SIG_Q | SIG_N, 0, rec_major_plus);
    register_recognizer(SIG_Q | SIG_B, 0, rec_major_plus);
    register_recognizer(SIG_Q | SIG_P, 0, rec_major_plus);
    register_recognizer(SIG_R | SIG_N, 0, rec_major_plus);
    register_recognizer(SIG_R | SIG_B, 0, rec_major_plus);
    register_recognizer(SIG_R | SIG_P, 0, rec_major_plus);
    register_recognizer(SIG_P, 0, rec_pawns);
    register_recognizer(SIG_B | SIG_P, 0, rec_bishop_pawn);
}

// ---- King-attack signs for the dynamic null-move reduction ----
namespace
{

inline bool holds(int file, int rank, int code)
{
    if (file < 1 || file > 8 || rank < 1 || rank > 8)
        return false;
    return board[square_at(file - 1, rank - 1)] == code;
}

// Signs against one king; `white_king` tells whose king it is.
int signs_against(int white_king)
{
    int king = white_king ? white_king_sq : black_king_sq;
    int queen = white_king ? black_queen : white_queen;
    int rook = white_king ? black_rook : white_rook;
    int pawn = white_king ? black_pawn : white_pawn;
    int bishop = white_king ? black_bishop : white_bishop;
    int knight = white_king ? black_knight : white_knight;
    int own_pawn = white_king ? white_pawn : black_pawn;
    if (!piece_tally[queen])
        return 0;
    int kr = rank_index(king), kf = file_index(king);
    // Ranks counted from the defender's side: 1 = its back rank.
    auto rel = [&](int r) { return white_king ? r : 9 - r; };
    if (rel(kr) > 2)
        return 0;
    int signs = 0;
    // Heavy pieces of the attacker in the zone around the king.
    int heavy = 0;
    for (int f = kf - 2; f <= kf + 2; f++)
        for (int r = kr - 2; r <= kr + 2; r++)
            if (holds(f, r, queen) || holds(f, r, rook))
                heavy++;
    if (heavy > 1)
        signs++;
    int wing; // 1 king side (files f-h), -1 queen side (a-c), 0 centre
    if (kf >= 6)
        wing = 1;
    else if (kf <= 3)
        wing = -1;
    else
        return signs;
    int outer = wing > 0 ? 8 : 1, middle = wing > 0 ? 7 : 2, inner = wing > 0 ? 6 : 3;
    int third = rel(3);
    // Pawns or bishops lodged on the third rank in front of the king.
    if (holds(inner, third, pawn) || holds(inner, third, bishop))
        signs++;
    if (holds(outer, third, pawn) || holds(outer, third, bishop))
        signs++;
    // A knight on the fourth rank close to the king while the queen eyes the corner.
    int fourth = rel(4);
    bool knight_near = wing > 0 ? (holds(7, fourth, knight) || holds(8, fourth, knight))
                                : (holds(1, fourth, knight) || holds(2, fourth, knight) ||
                                   holds(3, fourth, knight));
    if (knight_near) {
        int qsq = find_piece(queen);
        if (qsq) {
            int qf = file_index(qsq), qr = rank_index(qsq);
            int cf = middle, cr = rel(2); // the square in front of the corner (g7 / b7)
            bool eyes = qf == outer || qf == middle || qf - qr == cf - cr || qf + qr == cf + cr;
            if (eyes)
                signs++;
        }
    }
    // A breach of the pawn shield: fewer than two own pawns on the three wing files near
    // the king.
    int shield = 0;
    for (int f = (wing > 0 ? 6 : 1); f <= (wing > 0 ? 8 : 3); f++)
        for (int r = rel(2); white_king ? r <= rel(3) : r >= rel(3); r += white_king ? 1 : -1)
            if (holds(f, r, own_pawn))
                shield++;
    if (shield < 2)
        signs++;
    // More than one heavy piece on each of the two files next to the king.
    for (int f = kf - 1; f <= kf + 1; f += 2) {
        if (f < 1 || f > 8)
            continue;
        int n = 0;
        for (int r = 1; r <= 8; r++)
            if (holds(f, r, queen) || holds(f, r, rook))
                n++;
        if (n > 1)
            signs++;
    }
    return signs;
}

} // namespace

int king_attack_signs()
{
    return signs_against(0) + signs_against(1);
}
