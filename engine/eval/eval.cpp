// eval.cpp - the staged static evaluation: material, pawn hash, passed pawns, king
// placement, pieces, king safety, draw rules and scaling, with three lazy exits whose
// margins adapt to the largest swings seen.
#include <stdio.h>
#include <string.h>
#include <stdint.h>
#include <initializer_list>

#include "game/game.h"
#include "game/log.h"
#include "eval/eval_internal.h"
#include "eval/personality.h"
#include "board/make_move.h"
#include "board/position.h"
#include "eval/eval.h"
#include "board/attack_tables.h"

// Scores a position statically in stages, from cheap material to costly pins and draw rules,
// keeping a running score in white's view that is turned to the side to move at the return. The
// start-up functions must run first, because evaluate indexes distance, pawn-square and
// free-passer tables that they fill. Pawn structure comes from a hash shared by later calls.
// Between stages a lazy exit compares the score with the search window, using margins that full
// evaluations widen and that the reset functions narrow. The same template, built for reporting,
// disables these exits and books each change under a group for the console breakdown.
pawn_entry pawn_hash[PAWN_HASH_ENTRIES];
// Counted on the search path only, since a report builds its own pawn entry. Both restart from
// zero whenever the hash is cleared.
uint64_t pawn_hash_probes, pawn_hash_hits;
// Shared by successive evaluations: evaluate raises them when it meets a larger swing, and
// reset_eval_margins brings them down again. Too small a margin lets a lazy exit return a score
// the full evaluation would have contradicted; too large a margin makes the exits rare.
int lazy_margin = 300, eval_margin = 200, king_safety_margin = 200;
// A search evaluation ends in exactly one of the two: lazy exits raise lazy_exit_count and
// complete runs raise eval_count, so their sum is the number of eval calls. Reports touch neither.
uint64_t eval_count, lazy_exit_count;
// Indexed by board squares of the 12-wide mailbox, not by bit numbers. Holds the larger of file
// and rank distance, which is the number of king steps on an empty board.
uint8_t king_distance[144][144];

// Indexed by [who moves][pawn's bit]; the value is a set of king bits. Index 0 is for the pawn's
// own side to move, index 1 for the defender to move, whose king gets one extra step. A king
// outside the set can't catch the pawn.
uint64_t white_pawn_square[2][64], black_pawn_square[2][64];

// ---- Constant tables ----

// clang-format off
static constexpr int pawn_count_bonus[41] = {25, 20, 20, 20, 20, 15, 15, 10, 10, 7, 7, 6, 6, 5,
                                             4, 4, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Subtracted from king danger, indexed by the attacker's piece material capped at 40. Up to 11
// points the relief of 37 equals the cap on danger, so the result is zero; at 12 it falls to 20,
// and from 24 on nothing is taken off.
static constexpr int danger_relief[41] = {37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 20, 18,
                                          16, 14, 10, 8, 6, 4, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// clang-format on
static constexpr int connected_runner_bonus[10] = {150, 100, 100, 100, 90, 90, 80, 80, 30, 10};

// free_passer_bonus[relative rank][opponent's phase material 0..13]; each rank above the
// second adds 5.
static constexpr int free_passer_row2[14] = {55, 55, 55, 45, 45, 35, 30, 30, 25, 20, 20, 15, 10, 5};
// Filled by init_eval_once. Rows 0, 1 and 8 stay zero. Columns stop at 13, so a reader has to
// check that the opponent's material is below 14 before indexing.
static int free_passer_bonus[9][14];

// Castle zones of the white king (black reads the vertical mirror).
// clang-format off
static constexpr int castle_zone_rows[2][8] = {
    {4, 2, 2, 0, 0, 3, 1, 1},                    // rank 1
    {4, 4, 4, 0, 0, 3, 3, 3},                    // rank 2
};
// clang-format on

// Vertical mirror of a square (a1 <-> a8).
static inline int flipped(int q)
{
    // Keeps the file and turns rank r into 7 - r, both counted from 0, so g8 becomes g1. Tables
    // written for white can then be read for black.
    return square_at(sq_file(q), 7 - sq_rank(q));
}
// Sorts a king square into 0 (centre, or beyond its first two ranks), 1 or 3 (kingside), 2 or 4
// (queenside). shelter_danger treats 3 and 4 as the less settled squares. A black king on g8 is
// flipped to g1 and gives 1; one on f8 gives 3.
static inline int castle_zone(int king, int side)
{
    int q = side == 0 ? king : flipped(king);
    int r = sq_rank(q);
    return r <= 1 ? castle_zone_rows[r][sq_file(q)] : 0;
}
static inline int iabs(int x)
{
    return x < 0 ? -x : x;
}
static inline int min40(int x)
{
    // Keeps material usable as an index into the 41-entry tables. Promotions can push the raw sum
    // past 40: three queens and three rooks make 42.
    return x > 40 ? 40 : x;
}

// ---- Directional fills ----

static constexpr inline uint64_t shift_dir(uint64_t x, int dir, int n)
{
    // Bit 0 is a8 and bit 63 is h1, so moving towards rank 8 is a right shift and moving towards
    // the h-file a left shift by one. The shift itself doesn't stop at the board edge; callers
    // mask the result with no_wrap.
    switch (dir) {
    case 0:
        return x >> n; // left
    case 1:
        return x << n; // right
    case 2:
        return x >> (8 * n); // up
    case 3:
        return x << (8 * n); // down
    case 4:
        return x >> (9 * n); // up-left
    case 5:
        return x >> (7 * n); // up-right
    case 6:
        return x << (7 * n); // down-left
    default:
        return x << (9 * n); // down-right
    }
}
// Squares a step in this direction may land on without wrapping across the board edge.
static constexpr inline uint64_t no_wrap(int dir)
{
    // The mask applies to the landing square. A step to the left can land on the h-file only by
    // wrapping from the a-file, so the h-file is removed for the three leftward directions, and
    // the a-file for the three rightward ones. Vertical steps fall off the end of the word and
    // need no mask.
    switch (dir) {
    case 0:
    case 4:
    case 6:
        return ~FILE_H_MASK;
    case 1:
    case 5:
    case 7:
        return ~FILE_A_MASK;
    default:
        return ~0ULL;
    }
}

// The fill of one direction with the shifts known at compile time.
template <int D> static inline uint64_t fill_towards(uint64_t sliders, uint64_t empty)
{
    // A parallel fill by doubling: the three rounds extend the sliders by 1, 2 and 4 empty
    // squares, which covers the longest possible run of 7. The guard is part of the propagator, so
    // no round can carry a slider across the edge.
    const uint64_t guard = no_wrap(D);
    uint64_t pro = empty & guard;
    uint64_t gen = sliders;
    gen |= pro & shift_dir(gen, D, 1);
    pro &= shift_dir(pro, D, 1);
    gen |= pro & shift_dir(gen, D, 2);
    pro &= shift_dir(pro, D, 2);
    gen |= pro & shift_dir(gen, D, 4);
    // One more step beyond the filled squares. It drops the slider's own square and includes the
    // first occupied square, whatever its colour, so the caller has to mask out own pieces where
    // they matter.
    return shift_dir(gen, D, 1) & guard;
}

// Run-time choice among the eight compile-time fills. Directions are numbered left, right, up,
// down, up-left, up-right, down-left, down-right; ray and opposite_dir are used here with the same
// numbering.
uint64_t ray_attacks(uint64_t sliders, uint64_t empty, int dir)
{
    switch (dir) {
    case 0:
        return fill_towards<0>(sliders, empty);
    case 1:
        return fill_towards<1>(sliders, empty);
    case 2:
        return fill_towards<2>(sliders, empty);
    case 3:
        return fill_towards<3>(sliders, empty);
    case 4:
        return fill_towards<4>(sliders, empty);
    case 5:
        return fill_towards<5>(sliders, empty);
    case 6:
        return fill_towards<6>(sliders, empty);
    default:
        return fill_towards<7>(sliders, empty);
    }
}

// The order must match shift_dir: 4 shifts right by 9 and 7 shifts left by 9, so these two undo
// each other, as do 5 and 6 with their shift of 7.
static constexpr int opposite_dir[8] = {1, 0, 3, 2, 7, 6, 5, 4};

// In direction D from the target: the first occupied square seen from the target (fill in
// D) that is also the first seen from the sliders beyond it (fill in the opposite
// direction) is pinned when it is one of `own`.
template <int D>
static inline int pinned_towards(uint64_t target, int target_bit, uint64_t sliders, uint64_t own,
                                 uint64_t empty)
{
    // Only sliders on this ray of the target can pin along it. Without this cut, a slider
    // elsewhere could fill through a square of the ray that has nothing to do with the target.
    sliders &= ray[D][target_bit];
    if (!sliders)
        return 0;
    // With a king on e1, its knight on e4 and an enemy rook on e8, the upward fill from e1 and the
    // downward fill from e8 both end on e4, so it's a pin. With a second piece on e6 the fills end
    // on e4 and e6, share no square and give 0.
    return (fill_towards<D>(target, empty) & fill_towards<opposite_dir[D]>(sliders, empty) & own) !=
           0;
}

// Non-pawn pieces of `own` pinned against the target square by the sliders.
static int count_pins(int target_bit, uint64_t own, uint64_t rook_sliders, uint64_t bishop_sliders,
                      uint64_t empty)
{
    // Most positions have no slider lined up with the target, so this cheap line test is meant to
    // spare the eight fills. The caller decides what may be pinned through own; evaluate leaves
    // out pawns and the king.
    rook_sliders &= rook_lines[target_bit];
    bishop_sliders &= bishop_lines[target_bit];
    if (!(rook_sliders | bishop_sliders))
        return 0;
    uint64_t t = 1ULL << target_bit;
    int n = 0;
    // Each direction yields 0 or 1, so a target has at most four pins on ranks and files and four
    // on diagonals. Queens are in both slider sets and are tested along both kinds of line.
    if (rook_sliders)
        n += pinned_towards<0>(t, target_bit, rook_sliders, own, empty) +
             pinned_towards<1>(t, target_bit, rook_sliders, own, empty) +
             pinned_towards<2>(t, target_bit, rook_sliders, own, empty) +
             pinned_towards<3>(t, target_bit, rook_sliders, own, empty);
    if (bishop_sliders)
        n += pinned_towards<4>(t, target_bit, bishop_sliders, own, empty) +
             pinned_towards<5>(t, target_bit, bishop_sliders, own, empty) +
             pinned_towards<6>(t, target_bit, bishop_sliders, own, empty) +
             pinned_towards<7>(t, target_bit, bishop_sliders, own, empty);
    // The result is a number of pinned pieces, not a score; the caller multiplies it by the weight
    // for a king or a queen target.
    return n;
}

// ---- Mobility through the rotated occupancies ----

static constexpr int mobility_weight(int f0, int r0)
{
    // Files and ranks run from 0, so the doubled squares are the sixteen from c3 to f6.
    return (f0 >= 2 && f0 <= 5 && r0 >= 2 && r0 <= 5) ? 2 : 1;
}

// Walks along a line of squares given by (file, rank) pairs in line order.
static constexpr void fill_line_table(uint8_t* out, const int* files, const int* ranks, int len,
                                      int pos)
{
    // Fills one square's 256 entries, one per occupancy pattern of its line. The slider's own bit
    // and bits at or beyond len have no influence on the walk, so entries for such patterns simply
    // repeat and the lookup needs no extra masking.
    for (int occ = 0; occ < 256; occ++) {
        int sum = 0;
        for (int dir : {-1, 1})
            for (int p = pos + dir; p >= 0 && p < len; p += dir) {
                // The walk stops before adding the occupied square, so this mobility counts empty
                // squares and leaves captures out. A rook on d1 with an otherwise empty file
                // scores 1 for d2, 2 each for d3 to d6 and 1 each for d7 and d8, together 11.
                if (occ & (1 << p))
                    break;
                sum += mobility_weight(files[p], ranks[p]);
            }
        out[occ] = (uint8_t)sum;
    }
}

// By square and the occupancy of its file or diagonal: the weighted squares a slider
// reaches along it. Made by the compiler, so the start-up does not pay for it.
struct mobility_tables_s {
    // The first index is the square's bit, the second the occupancy of its line. Ranks have no
    // table here, because evaluate counts a rook's movement along its rank from the attack
    // bitboard.
    uint8_t file[64][256], diag_a[64][256], diag_b[64][256];
};

// Has to remain usable in a constant expression, as its result initialises a constexpr object. The
// position passed for each line must agree with the bit order that the line lookups deliver, or
// the tables would describe a different square.
static constexpr mobility_tables_s make_mobility_tables()
{
    mobility_tables_s t{};
    for (int bit = 0; bit < 64; bit++) {
        int f0 = bit & 7, r0 = 7 - (bit >> 3);
        int files[8] = {}, ranks[8] = {};
        // File: rotated bit 8 x file + rank.
        for (int p = 0; p < 8; p++) {
            files[p] = f0;
            ranks[p] = p;
        }
        // On a file the position within the line is the rank, so r0 is passed as the slider's
        // place.
        fill_line_table(t.file[bit], files, ranks, 8, r0);
        // a1-h8 direction: diagonal k = file - rank + 7 from the a8 corner, by file.
        int k = f0 - r0 + 7, len = 8 - (k > 7 ? k - 7 : 7 - k), start = k > 7 ? k - 7 : 0;
        // For e2, f0 is 4 and r0 is 1, so k is 10, the length 8 - 3 = 5 and the first file 3. The
        // squares are d1, e2, f3, g4 and h5, and the slider stands at position f0 - start = 1.
        for (int p = 0; p < len; p++) {
            files[p] = start + p;
            ranks[p] = files[p] - (f0 - r0);
        }
        fill_line_table(t.diag_a[bit], files, ranks, len, f0 - start);
        // a8-h1 direction: diagonal k = 14 - (file + rank) from the h8 corner, by file.
        int s = f0 + r0;
        // For e2 the sum s is 5, so k is 9, the length 8 - 2 = 6 and the first file 0: a6, b5, c4,
        // d3, e2, f1. Above a sum of 7 the diagonal begins on the eighth rank instead, at file s -
        // 7.
        k = 14 - s;
        len = 8 - (k > 7 ? k - 7 : 7 - k);
        start = s > 7 ? s - 7 : 0;
        for (int p = 0; p < len; p++) {
            files[p] = start + p;
            ranks[p] = s - files[p];
        }
        fill_line_table(t.diag_b[bit], files, ranks, len, f0 - start);
    }
    return t;
}

static constexpr mobility_tables_s mobility_tables = make_mobility_tables();

int rook_file_mobility(int bit)
{
    // Covers the file only. The rank part of a rook's mobility is added separately in evaluate
    // with its own table.
    return mobility_tables.file[bit][file_line(bit)];
}
int bishop_diagonal_mobility(int bit)
{
    // The two diagonals don't overlap, as the slider's own square is counted on neither. A bishop
    // on d4 of an empty board gets 10 from a1-h8 and 8 from a7-g1, together 18.
    return mobility_tables.diag_a[bit][diag_a_line(bit)] +
           mobility_tables.diag_b[bit][diag_b_line(bit)];
}

// ---- Start-up ----

static bool eval_tables_ready;

void init_eval_once()
{
    // These tables depend on board geometry and fixed constants alone, so one fill serves the
    // whole process, and init_eval may be called again without paying for them.
    if (eval_tables_ready)
        return;
    eval_tables_ready = true;
    for (int a = 0; a < 144; a++)
        for (int b = 0; b < 144; b++) {
            // Division and remainder by 12 split a mailbox index into row and column. The border
            // squares get values too, which is harmless since differences between squares don't
            // depend on where the real board begins.
            int df = iabs((a % 12) - (b % 12)), dr = iabs(a / 12 - b / 12);
            king_distance[a][b] = (uint8_t)(df > dr ? df : dr);
        }
    for (int bit = 0; bit < 64; bit++) {
        int f0 = bit & 7, r0 = 7 - (bit >> 3);
        // Squares of the pawn: kings inside with the attacker / the defender to move.
        int q = square_at(f0, r0);
        // The promotion squares on the pawn's file: rank 7 counted from 0 for white, rank 0 for
        // black. The king's distance is measured to these, not to the pawn.
        int wq = square_at(f0, 7), bq = square_at(f0, 0);
        int wmoves = white_pawn_moves(q), bmoves = black_pawn_moves(q);
        for (int idx = 0; idx < 2; idx++) {
            white_pawn_square[idx][bit] = black_pawn_square[idx][bit] = 0;
            for (int k = 0; k < 64; k++) {
                // Turns bit k back into a board square: the low three bits are the file, and the
                // row counts down from the eighth rank. This is the same numbering as the outer
                // loop, so evaluate can test the sets against ordinary king bitboards.
                int ks = square_at(k & 7, 7 - (k >> 3));
                // A king counts as inside when it needs no more steps than the pawn's move count,
                // plus one when the defender moves first. With a count of 3, a king 4 steps away
                // is outside for index 0 and inside for index 1.
                if (king_distance[ks][wq] <= wmoves + idx)
                    white_pawn_square[idx][bit] |= 1ULL << k;
                if (king_distance[ks][bq] <= bmoves + idx)
                    black_pawn_square[idx][bit] |= 1ULL << k;
            }
        }
    }
    // Each rank beyond the second adds 5 to the base row. A free pawn on relative rank 6 against 4
    // points of material gets 45 + 5 x 4 = 65.
    for (int r = 0; r < 9; r++)
        for (int m = 0; m < 14; m++)
            free_passer_bonus[r][m] = (r >= 2 && r <= 7) ? free_passer_row2[m] + 5 * (r - 2) : 0;
}

// Prepares evaluation at start-up or after a change of settings. The pawn hash is cleared last, so
// no pawn score stored before apply_personality ran is reused after it.
void init_eval()
{
    init_eval_once();
    apply_personality();
    clear_pawn_hash();
}

void clear_pawn_hash()
{
    // Discards the stored pawn scores along with the keys. The counters go back too, so that a hit
    // rate describes the current contents.
    memset(pawn_hash, 0, sizeof pawn_hash);
    pawn_hash_probes = pawn_hash_hits = 0;
}

// Returns the two later margins to their floor but leaves lazy_margin as it is; init_eval_margins
// resets all three.
void new_game_eval_margins()
{
    eval_margin = 200;
    king_safety_margin = 200;
}

void init_eval_margins()
{
    new_game_eval_margins();
    lazy_margin = 300;
}

// Lets margins shrink again after an unusual position has widened them. lazy_margin drops back at
// once, while the other two lose 30 per call down to a floor of 200: 290 becomes 260, then 230,
// then 200.
void reset_eval_margins()
{
    if (personality.lazy_eval) {
        lazy_margin = 300;
        king_safety_margin = king_safety_margin - 30 < 200 ? 200 : king_safety_margin - 30;
        eval_margin = eval_margin - 30 < 200 ? 200 : eval_margin - 30;
    } else {
        // With lazy evaluation switched off, evaluate doesn't take the exits at all; the large
        // value keeps the margins consistent with that.
        lazy_margin = king_safety_margin = eval_margin = 5000;
    }
}

// ---- Material ----

int material_imbalance()
{
    // Returns a correction in white's view on top of the plain material sum. Heavy units count a
    // rook as 1 and a queen as 2, so a queen balances two rooks in the comparisons that follow.
    int heavy_w = piece_tally[white_rook] + 2 * piece_tally[white_queen];
    int heavy_b = piece_tally[black_rook] + 2 * piece_tally[black_queen];
    int minor_w = piece_tally[white_bishop] + piece_tally[white_knight];
    int minor_b = piece_tally[black_bishop] + piece_tally[black_knight];
    int r = 0;
    // With equal heavy units the side with more minor pieces gets 50.
    if (minor_w != minor_b) {
        if (heavy_w == heavy_b) {
            r = minor_w > minor_b ? 50 : -50;
        } else if (heavy_b == heavy_w + 1) {
            // Black is one heavy unit up. Two or more extra minors for the rook favour white by
            // 50, while just one, which is the lost exchange, costs white 50. Equal minors were
            // excluded above. The branch below mirrors this for white.
            if (minor_w > minor_b + 1)
                r = 50;
            else if (minor_w == minor_b + 1)
                r = -50;
        } else if (heavy_w == heavy_b + 1) {
            if (minor_b > minor_w + 1)
                r = -50;
            else if (minor_b == minor_w + 1)
                r = 50;
        }
    }
    // Equal heavy units with a queen on one side only means the other side holds rooks instead, as
    // with queen against two rooks. The side with the queen is preferred by 50.
    if (heavy_w == heavy_b) {
        if (!piece_tally[white_queen] && piece_tally[black_queen])
            r -= 50;
        if (piece_tally[white_queen] && !piece_tally[black_queen])
            r += 50;
    } else if (iabs(heavy_w - heavy_b) == 2) {
        // The heavy units differ by two, as with a queen against minor pieces. Three or more extra
        // minors are worth a further 90 to the side that has them.
        if (minor_w > minor_b + 2)
            r += 90;
        if (minor_b > minor_w + 2)
            r -= 90;
    }
    bool more_heavy_b = piece_tally[black_rook] > piece_tally[white_rook] ||
                        piece_tally[black_queen] > piece_tally[white_queen];
    bool more_heavy_w = piece_tally[white_rook] > piece_tally[black_rook] ||
                        piece_tally[white_queen] > piece_tally[black_queen];
    // A bishop pair against no bishops gains 30 when the other side has more rooks or more queens.
    // The early return can't skip the mirrored test, since that one needs white to have no bishop.
    if (piece_tally[white_bishop] == 2 && !piece_tally[black_bishop] && more_heavy_b)
        return r + 30;
    if (piece_tally[black_bishop] == 2 && !piece_tally[white_bishop] && more_heavy_w)
        r -= 30;
    return r;
}

// ---- The evaluation ----

// Counts of one side's material, for the draw rules.
struct side_material {
    // mat is piece points without pawns (3, 3, 5, 9), capped at 40 by evaluate before the rules
    // read it. king is a mailbox square, ready for file and rank lookups.
    int pawns, knights, bishops, rooks, queens, mat, king;
};

static side_material material_of(int side, int mat)
{
    side_material m;
    if (side == 0) {
        m = {piece_tally[white_pawn],
             piece_tally[white_knight],
             piece_tally[white_bishop],
             piece_tally[white_rook],
             piece_tally[white_queen],
             mat,
             white_king_sq};
    } else {
        m = {piece_tally[black_pawn],
             piece_tally[black_knight],
             piece_tally[black_bishop],
             piece_tally[black_rook],
             piece_tally[black_queen],
             mat,
             black_king_sq};
    }
    return m;
}

// Rule 1 seen from the side without pawns (us), score from our view.
static int rule_no_pawns(int score, const side_material& us, const side_material& them, int side)
{
    // The caller guarantees that us has no pawns and them has at least one. The rules bring a
    // score that claims an advantage for us back towards a draw, as little material can't win
    // without pawns. For black the caller negates the score on the way in and on the way out.
    int us_minors = us.knights + us.bishops;
    if (!us.rooks && !us.queens && us_minors == 1 && score > 0)
        score = 0;
    // Eight points can only be a rook and a minor piece. Against 5 points both reductions apply
    // one after the other: 160 becomes 40, then 20.
    if (us.mat == 8) {
        if (them.mat == 5 && score > 0)
            score >>= 2;
        if ((them.mat == 5 || us.mat > them.mat) && us.mat - them.mat < 4 && score > 0)
            score >>= 1;
    } else if (us.mat < 7 && us.mat - them.mat < 4) {
        // Below 7 points, with a lead of less than 4 or none at all, an eighth of a positive score
        // is left. A negative score is kept, since the opponent's pawns can still win.
        if (score > 0)
            score >>= 3;
    } else if (us.mat < 14 && us.mat > them.mat && us.mat - them.mat < 4) {
        if (score > 0)
            score >>= 1;
    }
    // Rook against rook and one pawn.
    if (us.mat == 5 && them.mat == 5 && us.rooks == 1 && them.rooks == 1 && them.pawns == 1) {
        // There is exactly one enemy pawn here, so the lowest bit is that pawn. The halvings in
        // this block apply to negative scores too, unlike those above, because it's the side with
        // the pawn that usually leads.
        uint64_t pawns = piece_bb[side == 0 ? black_pawn : white_pawn];
        int p = square_of_bit[lowest_bit(pawns)];
        // Ranks counted from our side: the pawn runs towards our first rank.
        auto rr = [side](int q) { return side == 0 ? sq_rank(q) : 7 - sq_rank(q); };
        // Our king in front of the pawn, within one file, halves the score; an enemy king that
        // isn't beside or ahead of its pawn halves it again. A score of -80 becomes -40 with one
        // condition met and -20 with both.
        if (iabs(sq_file(us.king) - sq_file(p)) <= 1 && rr(us.king) < rr(p))
            score >>= 1;
        if (!(iabs(sq_file(them.king) - sq_file(p)) <= 1 && rr(them.king) <= rr(p)))
            score >>= 1;
    }
    return score;
}

// Rule 3: bishop and rook pawn of the wrong colour, seen from the side with the pawn.
// Returns true when the position counts as drawn.
static bool wrong_bishop_draw(int side)
{
    // Must be called for a side with exactly one pawn and one bishop and no other pieces: the
    // lowest set bit of each bitboard is taken as the piece, and an empty bitboard would give no
    // valid square.
    int own_pawn = side == 0 ? white_pawn : black_pawn,
        enemy_pawn = side == 0 ? black_pawn : white_pawn;
    int own_bishop = side == 0 ? white_bishop : black_bishop;
    int p = square_of_bit[lowest_bit(piece_bb[own_pawn])];
    int f = sq_file(p);
    if (f != 0 && f != 7)
        return false;
    // An enemy pawn on the neighbouring file could be captured by the rook pawn, which would then
    // leave the edge, so the draw isn't assumed.
    if (piece_bb[enemy_pawn] & file_mask[f == 0 ? 1 : 6])
        return false;
    int promo = square_at(f, side == 0 ? 7 : 0);
    int b = square_of_bit[lowest_bit(piece_bb[own_bishop])];
    // A bishop of the promotion square's colour can drive the defending king from the corner, so
    // the usual win remains.
    if (square_colour(b) == square_colour(promo))
        return false;
    int own_king = side == 0 ? white_king_sq : black_king_sq;
    int enemy_king = side == 0 ? black_king_sq : white_king_sq;
    int d = king_distance[enemy_king][promo];
    int tempo = side == 0 ? -white_to_play : white_to_play;
    // An enemy king on the promotion square or next to it makes d at most 1, and the position then
    // counts as drawn whatever the other distances are.
    bool wins = d > 1 && (king_distance[own_king][promo] + tempo < d ||
                          d - 1 > king_distance[p][promo] + tempo);
    return !wins;
}

// Rule 2: neither side has pawns (white's view).
static int rule_pawnless(int score, const side_material& w, const side_material& b)
{
    // The stronger side is rewarded for bringing the kings together, which it needs for mating.
    // With white ahead and the kings 2 apart, that is (8 - 2) x 15 = 90; with black ahead the same
    // distance gives -90. Equal material gets nothing.
    int dk = king_distance[white_king_sq][black_king_sq];
    if (b.mat < w.mat)
        score += (8 - dk) * 15;
    if (w.mat < b.mat)
        score += (dk - 8) * 15;
    int minor_w = w.knights + w.bishops, minor_b = b.knights + b.bishops;
    // Minor pieces only. Knights alone count as drawn with fewer than three on each side, and
    // bishops alone when their numbers differ by at most one.
    if (!w.rooks && !b.rooks && !w.queens && !b.queens) {
        if (!w.bishops && !b.bishops) {
            if (w.knights < 3 && b.knights < 3)
                score = 0;
        } else if (!w.knights && !b.knights) {
            if (iabs(w.bishops - b.bishops) <= 1)
                score = 0;
        }
        // A side is weak when it has nothing, a lone bishop, or one or two knights and no bishop.
        // Two weak sides make a draw; a bishop with a knight, or two bishops, are not weak. The
        // black test says the same in a shorter form, with zero knights included.
        bool w_weak = minor_w == 0 || (w.bishops == 1 && !w.knights) ||
                      (!w.bishops && w.knights >= 1 && w.knights <= 2);
        bool b_weak = (b.knights < 3 && !b.bishops) || (b.bishops == 1 && !b.knights);
        if (w_weak && b_weak)
            score = 0;
        // Bishop and knight against the bare king: drive it to a corner of the bishop's colour.
        for (int side = 0; side < 2; side++) {
            const side_material& us = side == 0 ? w : b;
            const side_material& them = side == 0 ? b : w;
            if (us.bishops == 1 && us.knights == 1 && them.mat == 0) {
                int bsq =
                    square_of_bit[lowest_bit(piece_bb[side == 0 ? white_bishop : black_bishop])];
                // Mate is forced in a corner the bishop can attack: a8 and h1 for a light-squared
                // bishop, a1 and h8 for a dark-squared one.
                int c1 = square_colour(bsq) == 0 ? SQ_A8 : SQ_A1,
                    c2 = square_colour(bsq) == 0 ? SQ_H1 : SQ_H8;
                auto manhattan = [](int x, int y) {
                    return iabs(sq_file(x) - sq_file(y)) + iabs(sq_rank(x) - sq_rank(y));
                };
                int d1 = manhattan(them.king, c1), d2 = manhattan(them.king, c2);
                // The distances to two opposite corners add up to 14, so the nearer one is at most
                // 7 away. The bonus therefore runs from 30 in the middle up to 240 with the bare
                // king in the corner.
                int d = d1 < d2 ? d1 : d2;
                score += (side == 0 ? 1 : -1) * (8 - d) * 30;
            }
        }
    } else if (w.queens || b.queens) {
        // With queens on the board, one extra minor piece at equal heavy units is rarely enough,
        // so a quarter of the score is kept. The same goes for heavy units made up by minors, as
        // with a queen against rook and minor: 2 - 1 equals 1 - 0.
        int heavy_w = w.rooks + 2 * w.queens, heavy_b = b.rooks + 2 * b.queens;
        if (heavy_w == heavy_b) {
            if (score > 0 && minor_w == minor_b + 1)
                score >>= 2;
            if (score < 0 && minor_b == minor_w + 1)
                score >>= 2;
        } else if (heavy_w - heavy_b == minor_b - minor_w) {
            score >>= 2;
        }
    } else {
        int s8 = score >> 3;
        if (w.rooks == 1 && b.rooks == 0) {
            // A lone rook against one or two minors keeps an eighth of the score. White gets 20
            // more when no black minor stands in near_box around the black king, since scattered
            // defenders are easier to win.
            if (!minor_w && (minor_b == 1 || minor_b == 2)) {
                uint64_t minors_b = piece_bb[black_knight] | piece_bb[black_bishop];
                score = s8 + ((minors_b & near_box[bit_of_square[black_king_sq]]) ? 0 : 20);
            } else if (score > 0 && minor_b == minor_w + 1) {
                score >>= 2;
            }
        } else if (b.rooks == 1 && w.rooks == 0) {
            if (!minor_b && (minor_w == 1 || minor_w == 2)) {
                uint64_t minors_w = piece_bb[white_knight] | piece_bb[white_bishop];
                score = s8 - ((minors_w & near_box[bit_of_square[white_king_sq]]) ? 0 : 20);
            } else if (score < 0 && minor_w == minor_b + 1) {
                score >>= 2;
            }
        } else if (w.rooks == 1 && b.rooks == 1 && minor_w <= 1 && minor_b <= 1) {
            // A rook each, with at most one minor beside it, is close to a draw even when one side
            // has the extra minor.
            score = s8;
        } else if (w.rooks == b.rooks) {
            if (score > 0 && minor_w == minor_b + 1)
                score >>= 1;
            if (score < 0 && minor_b == minor_w + 1)
                score >>= 1;
        } else if (w.rooks - b.rooks == minor_b - minor_w) {
            score >>= 2;
        }
    }
    return score;
}

// King danger from castling state and shelter for one king; adds the storm that applies
// to *score. The opponent has a queen.
static int shelter_danger(int side, const pawn_entry* e, int* score)
{
    // Works for either king through squares, pawns and directions picked by side. The result is a
    // danger count that evaluate keeps adding to in its piece loop, so it isn't a score yet; the
    // storm, by contrast, goes straight into *score.
    int king = side == 0 ? white_king_sq : black_king_sq;
    int enemy_king = side == 0 ? black_king_sq : white_king_sq;
    int home = side == 0 ? SQ_E1 : SQ_E8, hrook = side == 0 ? SQ_H1 : SQ_H8,
        arook = side == 0 ? SQ_A1 : SQ_A8;
    int own_pawn = side == 0 ? white_pawn : black_pawn,
        enemy_pawn = side == 0 ? black_pawn : white_pawn;
    int enemy_bishop = side == 0 ? black_bishop : white_bishop;
    int fwd = side == 0 ? 12 : -12;
    auto rel = [side](int file0, int rank1) {
        return square_at(file0, side == 0 ? rank1 - 1 : 8 - rank1);
    };
    // The shelter parts were computed with the pawn entry, so what follows adds just what the pawn
    // hash can't know: castling state, bishops and king squares.
    const pawn_shelter_s& sh = e->shelter[side];
    const uint8_t* enemy_mobile = side == 0 ? e->black_mobile : e->white_mobile;

    int zone = castle_zone(king, side), enemy_zone = castle_zone(enemy_king, 1 - side);
    // touch_count tells whether a piece has left or reached a square. Castling on a wing counts as
    // possible while both the king's home square and that wing's rook square are untouched.
    bool king_moved = touch_count[home] > 0;
    bool unmoved_k = !king_moved && !touch_count[hrook];
    bool unmoved_q = !king_moved && !touch_count[arook];

    // 1-2. Base.
    int base = 0;
    if (zone == 0) {
        // Judges a king still in the centre. A moved king and two touched rooks cost the same, for
        // neither can castle any more. A touched h-rook alone costs less, and a touched a-rook
        // alone costs nothing.
        if (king_moved)
            base = lost_castling_danger;
        else if (touch_count[hrook] && touch_count[arook])
            base = lost_castling_danger;
        else if (touch_count[hrook])
            base = rook_moved_danger;
    }
    int enemy_pieces =
        side == 0 ? piece_tally[black_rook] + piece_tally[black_knight] + piece_tally[black_bishop]
                  : piece_tally[white_rook] + piece_tally[white_knight] + piece_tally[white_bishop];
    // With fewer than two enemy rooks and minors, an unsettled king isn't charged. Otherwise the
    // centre costs most, and the half-settled zones 3 and 4 add 1.
    if (enemy_pieces > 1) {
        if (zone == 0)
            base += centre_king_pieces_danger;
        else if (zone == 3 || zone == 4)
            base += 1;
    }

    auto bishop_on = [](int code, uint64_t colour_mask) {
        return (piece_bb[code] & colour_mask) != 0;
    };
    auto enemy_pawn_or_bishop = [&](int q) {
        return board[q] == enemy_pawn || board[q] == enemy_bishop;
    };
    bool enemy_immobile = enemy_mobile[1] == 0 && enemy_mobile[0] < 2 && enemy_mobile[2] < 2;

    int danger = base;
    // A central king that may still castle short is judged by its kingside shelter as well. This
    // test comes first, so a king with both options is measured by the kingside.
    if (zone == 1 || zone == 3 || (zone == 0 && unmoved_k)) {
        // 3. Kingside.
        danger = base + sh.kingside_shelter;
        if (board[rel(6, 2)] == own_pawn) {
            if (enemy_pawn_or_bishop(rel(6, 3)))
                danger += 1;
        } else {
            // The g-pawn has left its square, which weakens the squares of that colour (light for
            // white's g2, dark for black's g7). Own bishop on that colour: nothing. No bishop on
            // either side: 1. Enemy bishop alone: 2.
            uint64_t colour = square_colour(rel(6, 2)) == 0 ? light_squares : dark_squares;
            bool own_b = bishop_on(side == 0 ? white_bishop : black_bishop, colour);
            bool enemy_b = bishop_on(enemy_bishop, colour);
            if (!own_b && !enemy_b)
                danger += 1;
            else if (enemy_b && !own_b)
                danger += 2;
            if (enemy_pawn_or_bishop(rel(5, 3)) || enemy_pawn_or_bishop(rel(7, 3)))
                danger += 2;
        }
        // A pawn storm counts when the enemy can advance without exposing its own king: its king
        // isn't on the same wing, or its pawns meet the immobile test. The stored value is added
        // unchanged for both colours, so it has to be in white's view in the entry.
        if (enemy_immobile || !(enemy_zone == 1 || enemy_zone == 3) || (zone == 0 && unmoved_k)) {
            *score += sh.kingside_storm;
            danger += sh.kingside_open;
        }
        // A king that hasn't castled yet carries just part of the wing's danger. With a base of 3
        // and a total of 8, the surplus of 5 loses 2 and 6 remains.
        if (zone == 0)
            danger -= (danger - base) >> 1;
    } else if (zone == 2 || zone == 4 || (zone == 0 && unmoved_q)) {
        // 4. Queenside.
        danger = base + sh.queenside_shelter;
        if (board[rel(1, 2)] != own_pawn) {
            uint64_t colour = square_colour(rel(1, 2)) == 0 ? light_squares : dark_squares;
            bool own_b = bishop_on(side == 0 ? white_bishop : black_bishop, colour);
            bool enemy_b = bishop_on(enemy_bishop, colour);
            if (!own_b && !enemy_b)
                danger += 1;
            else if (enemy_b && !own_b)
                danger += 2;
            if (enemy_pawn_or_bishop(rel(0, 3)) || enemy_pawn_or_bishop(rel(2, 3)))
                danger += 2;
        }
        if (enemy_immobile || enemy_zone == 1 || enemy_zone == 3 || zone == 0) {
            *score += sh.queenside_storm;
            danger += sh.queenside_open;
        }
        if (zone == 0)
            danger -= (danger - base) >> 1;
    }

    // 5. Central king.
    int kf = file_of[king];
    // Files are counted from 1 in these arrays. The result is 0, 1 or 2: how many of the two
    // colours have no pawn on the file.
    auto no_pawn_colours = [e](int file1) {
        return (e->white_count[file1] == 0) + (e->black_count[file1] == 0);
    };
    // For a king on the c- to f-files, open lines on the c- and f-files matter. A king on d or e
    // counts both, one on c just the c-file and one on f just the f-file.
    if (kf >= 3 && kf <= 6) {
        if (kf <= 5)
            danger += no_pawn_colours(3);
        if (kf >= 4)
            danger += no_pawn_colours(6);
        danger += sh.centre_open;
    }
    // 6. Enemy pawn in front of the king.
    if (board[king + fwd] == enemy_pawn)
        danger -= 2;
    // 7. King out in the open.
    int kr = side == 0 ? rank_of[king] : 9 - rank_of[king];
    // Beyond its second rank the king is exposed on its own file and both neighbours. The tests on
    // 8 and 1 keep the neighbour index on the board.
    if (kr > 2) {
        danger += 1;
        if (kf < 8)
            danger += no_pawn_colours(kf + 1);
        danger += king_file_open_danger * no_pawn_colours(kf);
        if (kf > 1)
            danger += no_pawn_colours(kf - 1);
    }
    return danger;
}

static inline int king_safety_value(int danger, int attacker_mat)
{
    // The cap comes before the relief, so very high counts don't outweigh missing attackers: 45
    // against 12 points gives 37 - 20 = 17. The result lies between 0 and 37 and serves as the
    // index into king_safety_table.
    if (danger > 37)
        danger = 37;
    danger -= danger_relief[attacker_mat];
    if (danger < 0)
        danger = 0;
    return danger;
}

static inline int weigh_style(int kw, int kb)
{
    // Both arguments are penalties, and the result is in white's view. A defensive style doubles
    // the engine's own danger, an offensive one the opponent's. With kw 40, kb 30 and the engine
    // white, the normal result is -10, the defensive one -50 and the offensive one 20.
    if (personality.style == STYLE_DEFENSIVE)
        return engine_side ? kb - 2 * kw : 2 * kb - kw;
    if (personality.style == STYLE_OFFENSIVE)
        return engine_side ? 2 * kb - kw : kb - 2 * kw;
    return kb - kw;
}

static inline bool lazy_exit(int score, int m, int alpha, int beta, int* out)
{
    // The score arrives in white's view and is compared and returned in the side to move's view,
    // like the final result of evaluate. m has to cover whatever the remaining stages may still
    // add.
    int s = white_to_play ? score : -score;
    // Even the most hopeful value fails to reach alpha. With s 100, m 300 and alpha 450, the sum
    // 400 is returned: an upper estimate, not the plain score, so the search isn't told more than
    // is known.
    if (s + m < alpha) {
        *out = s + m;
        return true;
    }
    if (s - m > beta) {
        *out = s - m;
        return true;
    }
    return false;
}

// A knight's or bishop's attacks on the enemy rooks and queens.
static inline int minor_threats(uint64_t attacks, int enemy_rook, int enemy_queen)
{
    // Counts direct attacks, whether or not the target is defended. evaluate adds it for white's
    // minors and subtracts it for black's.
    return minor_threat_rook_penalty * bit_count(attacks & piece_bb[enemy_rook]) +
           minor_threat_queen_penalty * bit_count(attacks & piece_bb[enemy_queen]);
}

// One side's knights, bishops, rooks and queens on squares the enemy pawns attack.
static inline int pawn_threats(uint64_t pawn_attacks, int knight, int bishop, int rook, int queen)
{
    // The attack set is a union, so a piece hit by two pawns counts once. The caller charges the
    // sum to the side that owns the pieces.
    return pawn_threat_minor_penalty *
               bit_count(pawn_attacks & (piece_bb[knight] | piece_bb[bishop])) +
           pawn_threat_rook_penalty * bit_count(pawn_attacks & piece_bb[rook]) +
           pawn_threat_queen_penalty * bit_count(pawn_attacks & piece_bb[queen]);
}

// Most advanced pawn of a colour on a 0-based file, as a board square (0 when none).
static inline int front_pawn(int code, int f0)
{
    uint64_t m = piece_bb[code] & file_mask[f0];
    if (!m)
        return 0;
    // Low bits are the high ranks, so white's most advanced pawn is the lowest bit and black's the
    // highest. Any code other than white_pawn is treated as black's.
    return square_of_bit[code == white_pawn ? lowest_bit(m) : highest_bit(m)];
}

template <bool REPORT> static int evaluate(int alpha, int beta, eval_breakdown* br)
{
    // REPORT selects between the fast search version and the full breakdown at compile time, and
    // br is touched only in the latter, so the search may pass a null pointer. The order of the
    // stages matters: the margins measure how far later stages moved the score from earlier ones.
    const int wk = white_king_sq, bk = black_king_sq;
    const int wkf = file_of[wk], wkr = rank_of[wk], bkf = file_of[bk], bkr = rank_of[bk];
    const int wp = piece_tally[white_pawn], bp = piece_tally[black_pawn];
    const int wn = piece_tally[white_knight], bn = piece_tally[black_knight];
    const int wb = piece_tally[white_bishop], bb = piece_tally[black_bishop];
    const int wr = piece_tally[white_rook], brk = piece_tally[black_rook];
    const int wq = piece_tally[white_queen], bq = piece_tally[black_queen];
    // Without lazy exits a report runs through all stages, so its total isn't an estimate that
    // depends on the window.
    const bool lazy = !REPORT && personality.lazy_eval;
    int out;
    int snap;
    // Books a change of the score under a report group and does nothing in the search version. A
    // new term has to lie between a snapshot and a mark, or the groups no longer add up to the
    // total.
    auto mark = [&](int group, int before, int now) {
        if constexpr (REPORT)
            br->group[group] += now - before;
    };

    // 1-2. Material and imbalance.
    int wmat = 3 * (wn + wb) + 5 * wr + 9 * wq;
    int bmat = 3 * (bn + bb) + 5 * brk + 9 * bq;
    int score = material_sum;
    // Skipped while neither side has more than a single minor piece, where the imbalance rules
    // have little to say. wmat and bmat are still uncapped here.
    if (wmat > 3 || bmat > 3)
        score += material_imbalance();
    if constexpr (REPORT)
        br->group[G_MATERIAL] += score;

    // 3. First lazy exit.
    if (lazy && lazy_exit(score, lazy_margin, alpha, beta, &out)) {
        lazy_exit_count++;
        return out;
    }

    // 4. Pawn hash.
    pawn_entry fresh;
    const pawn_entry* e;
    if constexpr (REPORT) {
        // A report works on a local entry, so asking for it changes neither the shared hash nor
        // its counters.
        fresh.key = pawn_key;
        pawn_structure(&fresh);
        e = &fresh;
    } else {
        // The low 16 bits of the pawn key choose the slot and the whole key confirms it. A
        // mismatch is overwritten without any chain or ageing, so the table needs at least 65536
        // entries.
        pawn_entry* slot = &pawn_hash[(uint32_t)pawn_key & 0xffff];
        pawn_hash_probes++;
        if (slot->key == pawn_key) {
            pawn_hash_hits++;
        } else {
            // The key is set before pawn_structure fills the rest, as in the report path, and e
            // then points into the table for the remainder of this evaluation.
            slot->key = pawn_key;
            pawn_structure(slot);
        }
        e = slot;
    }

    // 5. Pawn structure by phase.
    wmat = min40(wmat);
    bmat = min40(bmat);
    snap = score;
    // The scale is in sixteenths, so 16 applies the pawn score unchanged. The index is the capped
    // material of both sides together, at most 80.
    score += (pawn_phase_scale[wmat + bmat] * e->score) >> 4;
    mark(G_PAWNS, snap, score);

    // 6. Anti-human terms.
    if (personality.anti_human) {
        snap = score;
        // Steers the engine away from closed positions: 10 per ram, 10 more when a side still has
        // all eight pawns, and 12 when the engine has no queen. The sign follows the engine's
        // colour, so the penalty falls on the engine either way.
        int d = 10 * e->rams + ((wp == 8 || bp == 8) ? 10 : 0);
        if (engine_side) {
            score -= d;
            if (!wq)
                score -= 12;
        } else {
            score += d;
            if (!bq)
                score += 12;
        }
        mark(G_ANTI_HUMAN, snap, score);
    }

    // 7. Stage A: outside passers, potential passers and pawn races.
    snap = score;
    const int flags = e->passer_flags;
    if (e->white_passed_files | e->black_passed_files) {
        // The high bit of each flag pair doubles the bonus. White's passers are weighed by black's
        // remaining material and the reverse, because a passer grows with fewer defenders.
        int v = (flags & 8)   ? 2 * outside_passer_bonus[bmat]
                : (flags & 4) ? outside_passer_bonus[bmat]
                              : 0;
        v -= (flags & 0x80)   ? 2 * outside_passer_bonus[wmat]
             : (flags & 0x40) ? outside_passer_bonus[wmat]
                              : 0;
        score += v;
        // The pawn race needs a passer and an opponent without pieces. It depends on who moves,
        // which the report notes.
        if ((wmat == 0 && e->black_passed_files) || (bmat == 0 && e->white_passed_files)) {
            score += pawn_race(wmat, bmat, e);
            if constexpr (REPORT)
                br->side_dependent = true;
        }
    }
    if (!(flags & 0x0c))
        score += (flags & 2)   ? 2 * potential_passer_bonus[bmat]
                 : (flags & 1) ? potential_passer_bonus[bmat]
                               : 0;
    if (!(flags & 0xc0))
        score -= (flags & 0x20)   ? 2 * potential_passer_bonus[wmat]
                 : (flags & 0x10) ? potential_passer_bonus[wmat]
                                  : 0;
    if (wmat == 0 && bmat == 0) {
        if constexpr (REPORT)
            br->side_dependent = true;
        // Kings on the same side of the enemy pawns: the nearer one wins the race to them.
        int wkf0 = wkf - 1, bkf0 = bkf - 1;
        // Both kings stand on the same side of black's pawns and white must be nearer by one file,
        // or by two when black moves first. With pawns from the f-file on, a white king on d (2
        // away) beats a black king on c (3 away) only with white to move.
        if (e->black_files) {
            int lo = leftmost_file(e->black_files), hi = rightmost_file(e->black_files);
            int need = white_to_play ? 1 : 2;
            if ((wkf0 < lo && bkf0 < lo && (lo - bkf0) - (lo - wkf0) >= need) ||
                (wkf0 > hi && bkf0 > hi && (bkf0 - hi) - (wkf0 - hi) >= need))
                score += 100;
        }
        if (e->white_files) {
            int lo = leftmost_file(e->white_files), hi = rightmost_file(e->white_files);
            int need = white_to_play ? 2 : 1;
            if ((wkf0 < lo && bkf0 < lo && (lo - wkf0) - (lo - bkf0) >= need) ||
                (wkf0 > hi && bkf0 > hi && (wkf0 - hi) - (bkf0 - hi) >= need))
                score -= 100;
        }
    } else {
        // Passers far apart against a side without pieces.
        auto widest_gap = [e](int mask) {
            // Finds the widest gap between neighbouring passers or candidates, counting just the
            // files between them that hold no pawn of either colour. Passers on a and f with
            // another pawn on c leave b, d and e, so the gap is 3 and the bonus 50 x (3 - 1) =
            // 100.
            int pawn_files = e->white_files | e->black_files;
            int best = 0, last = -1;
            for (int f = 0; f < 8; f++) {
                if (!(mask & file_bit(f)))
                    continue;
                if (last >= 0) {
                    int g = 0;
                    for (int x = last + 1; x < f; x++)
                        if (!(pawn_files & file_bit(x)))
                            g++;
                    if (g > best)
                        best = g;
                }
                last = f;
            }
            return best;
        };
        if (bmat == 0) {
            int g = widest_gap(e->white_passed_files | e->white_candidate_files);
            if (g > 1)
                score += 50 * (g - 1);
        }
        if (wmat == 0) {
            int g = widest_gap(e->black_passed_files | e->black_candidate_files);
            if (g > 1)
                score -= 50 * (g - 1);
        }
    }
    mark(G_PASSED, snap, score);

    // 8. King placement.
    snap = score;
    if (wmat >= 15 || bmat >= 15) {
        // Middlegame rules hold while either side still has 15 points, because even one strong
        // army endangers a king in the centre.
        score += king_mg_table[wk] - king_mg_table[flipped(bk)];
    } else {
        int files = e->white_files | e->black_files;
        // Rows are counted from each king's own side, so one table serves both colours. When the
        // pawns stand on one wing, that wing selects whether the table is read as written or with
        // its files mirrored.
        int wr0 = wkr - 1, wf0 = wkf - 1, br0 = 8 - bkr, bf0 = bkf - 1; // owner's rows
        if (!files)
            score += king_eg_pawnless[wr0][wf0] - king_eg_pawnless[br0][bf0];
        else if (!(files & 0xf0))
            score += king_eg_kingside[wr0][wf0] - king_eg_kingside[br0][bf0];
        else if (!(files & 0x0f))
            score += king_eg_kingside[wr0][7 - wf0] - king_eg_kingside[br0][7 - bf0];
        else
            score += king_eg_center[wr0][7 - wf0] - king_eg_center[br0][7 - bf0];
    }
    mark(G_KING_PLACEMENT, snap, score);

    // 9. Trapped bishops and knights.
    snap = score;
    // Minor pieces that captured or strayed into a corner pocket closed by enemy pawns. The
    // penalty goes in white's favour for black's piece and the other way round below. On the
    // h-side a king on f2 shuts the pocket just as a pawn does.
    if ((board[SQ_A2] == black_bishop || board[SQ_B1] == black_bishop) &&
        board[SQ_B3] == white_pawn && board[SQ_C2] == white_pawn)
        score += trapped_minor_penalty;
    if ((board[SQ_H2] == black_bishop || board[SQ_G1] == black_bishop) &&
        board[SQ_G3] == white_pawn && (board[SQ_F2] == white_pawn || board[SQ_F2] == white_king))
        score += trapped_minor_penalty;
    if (board[SQ_H2] == black_knight && board[SQ_F3] == white_pawn && board[SQ_G2] == white_pawn)
        score += trapped_minor_penalty;
    if ((board[SQ_A7] == white_bishop || board[SQ_B8] == white_bishop) &&
        board[SQ_B6] == black_pawn && board[SQ_C7] == black_pawn)
        score -= trapped_minor_penalty;
    if ((board[SQ_H7] == white_bishop || board[SQ_G8] == white_bishop) &&
        board[SQ_G6] == black_pawn && (board[SQ_F7] == black_pawn || board[SQ_F7] == black_king))
        score -= trapped_minor_penalty;
    if (board[SQ_H7] == white_knight && board[SQ_F6] == black_pawn && board[SQ_G7] == black_pawn)
        score -= trapped_minor_penalty;
    mark(G_PIECES, snap, score);

    // 10. Stage B: connected passed pawns.
    snap = score;
    const uint64_t wk_bb = square_bit(wk), bk_bb = square_bit(bk);
    for (int side = 0; side < 2; side++) {
        int passed = side == 0 ? e->white_passed_files : e->black_passed_files;
        // A bit survives when the file and its neighbour both have a passer, so three passers side
        // by side make two pairs and are scored twice.
        int pairs = passed & (passed >> 1);
        if (!pairs)
            continue;
        int own_pawn = side == 0 ? white_pawn : black_pawn;
        int enemy_mat = side == 0 ? bmat : wmat;
        int enemy_king = side == 0 ? bk : wk;
        uint64_t enemy_king_bb = side == 0 ? bk_bb : wk_bb;
        int fwd = side == 0 ? 12 : -12;
        int sign = side == 0 ? 1 : -1;
        for (int f0 = 0; f0 < 7; f0++) {
            if (!(pairs & file_bit(f0 + 1)))
                continue; // the pair is files f0 and f0 + 1
            // Both files are known to hold a passer, so neither lookup can return 0 and the rank
            // lookups are valid.
            int p1 = front_pawn(own_pawn, f0), p2 = front_pawn(own_pawn, f0 + 1);
            int r1 = side == 0 ? rank_of[p1] : 9 - rank_of[p1];
            int r2 = side == 0 ? rank_of[p2] : 9 - rank_of[p2];
            int rr = r1 < r2 ? r1 : r2;
            int bonus = connected_passer_bonus[rr];
            // The less advanced pawn sets the bonus, raised by a third when the enemy has fewer
            // than 10 points of pieces. The deductions below are quarters of the unraised bonus.
            score += sign * (enemy_mat < 10 ? bonus * 4 / 3 : bonus);
            auto enemy_on = [side](int q) {
                return side == 0 ? is_black_piece(board[q]) : is_white_piece(board[q]);
            };
            bool blocked = enemy_on(p1 + fwd) || enemy_on(p2 + fwd);
            if (blocked) {
                score -= sign * (bonus >> 2);
                if (near_box[bit_of_square[p1]] & enemy_king_bb ||
                    near_box[bit_of_square[p2]] & enemy_king_bb)
                    score -= sign * (bonus >> 2);
            }
            if (r1 >= 6 && r2 >= 6 && enemy_mat < 10 && !blocked) {
                // Both pawns are at least on their sixth rank with nothing in front, against few
                // pieces. The enemy_mat < 10 test also keeps the index in range. Against a rook
                // that is 90, and 90 more when the enemy king is outside the squares of both
                // pawns.
                score += sign * connected_runner_bonus[enemy_mat];
                if constexpr (REPORT)
                    br->side_dependent = true;
                int idx = side == 0 ? (white_to_play ? 0 : 1) : (white_to_play ? 1 : 0);
                const uint64_t(*sq)[64] = side == 0 ? white_pawn_square : black_pawn_square;
                uint64_t ek = 1ULL << bit_of_square[enemy_king];
                if (!(sq[idx][bit_of_square[p1]] & ek) && !(sq[idx][bit_of_square[p2]] & ek))
                    score += sign * connected_runner_bonus[enemy_mat];
            }
        }
    }
    mark(G_PASSED, snap, score);

    // 11. Second lazy exit.
    if (lazy && lazy_exit(score, king_safety_margin + eval_margin, alpha, beta, &out)) {
        lazy_exit_count++;
        return out;
    }
    // Remembered so that the effect of king safety can be measured against it; the exit above
    // relies on that measurement through king_safety_margin.
    const int stage2_score = score;

    // 12. King-safety counters from castling state and shelter, and the estimate.
    snap = score;
    // Without an enemy queen the shelter isn't examined, and its storm isn't added either. With
    // one, the call changes score as a side effect, so both calls must come before the estimate.
    int white_danger = bq ? shelter_danger(0, e, &score) : 0;
    int black_danger = wq ? shelter_danger(1, e, &score) : 0;
    mark(G_KING_SAFETY, snap, score);
    {
        // A cheap forecast of king danger before the piece loop: each enemy unit in near_box
        // counts 2. pw and pb are used for the estimate alone; the loop builds the real counters
        // from white_danger and black_danger.
        int pw = white_danger + 2 * bit_count(near_box[bit_of_square[wk]] & black_occ);
        int pb = black_danger + 2 * bit_count(near_box[bit_of_square[bk]] & white_occ);
        int kw = king_safety_table[king_safety_value(pw, bmat)];
        int kb = king_safety_table[king_safety_value(pb, wmat)];
        int estimate = score + weigh_style(kw, kb);
        int swing = iabs(stage2_score - estimate);
        // The margin learns before the exit test, so a position with a large swing widens it at
        // once, even if that position then leaves early.
        if (!REPORT && swing > king_safety_margin)
            king_safety_margin = swing;
        // 13. Third lazy exit, on the estimate.
        if (lazy && lazy_exit(estimate, eval_margin, alpha, beta, &out)) {
            lazy_exit_count++;
            return out;
        }
        // The estimate stays out of score. It is kept as the reference for eval_margin, because
        // the third exit judges by the same value.
        snap = estimate; // stage3_score
    }
    const int stage3_score = snap;

    // 14. Piece loop.
    int w_passed = 0, b_passed = 0, w_runaway = 0, b_runaway = 0;
    int w_rooks = 0, b_rooks = 0, w_rook_rank = 0, b_rook_rank = 0;
    int w_outpost = 0, b_outpost = 0;
    const int wp_idx = white_to_play ? 0 : 1; // white pawns: attacker to move when white is
    const int bp_idx = white_to_play ? 1 : 0;
    const uint64_t empty = ~all_occ;
    // Squares the pawns attack (bit 0 is a8: white pawns attack toward the lower bits).
    const uint64_t w_pawns = piece_bb[white_pawn], b_pawns = piece_bb[black_pawn];
    // The file masks stop wrapping: a pawn on the a-file can't capture to the left and one on the
    // h-file can't capture to the right.
    const uint64_t w_pawn_att = ((w_pawns & ~file_mask[0]) >> 9) | ((w_pawns & ~file_mask[7]) >> 7);
    const uint64_t b_pawn_att = ((b_pawns & ~file_mask[0]) << 7) | ((b_pawns & ~file_mask[7]) << 9);
    // Where the knights and queens count their mobility: no own piece, no enemy pawn attack.
    const uint64_t w_mobility_area = ~white_occ & ~b_pawn_att,
                   b_mobility_area = ~black_occ & ~w_pawn_att;
    // The piece list starts at 1 and may have holes marked 0. Counting the pieces seen ends the
    // loop early, and the size bound protects it if the total were larger than the list's
    // contents.
    for (int i = 1, seen = 0; seen < piece_total && i < PIECE_LIST_SIZE; i++) {
        const int q = piece_list[i];
        if (!q)
            continue;
        seen++;
        const int code = board[q];
        const int f = file_of[q], r = rank_of[q], bit = bit_of_square[q];
        int before = score;
        switch (code) {
        case white_pawn: {
            if (e->white_passed_files & file_bit(f - 1)) {
                w_passed++;
                // The file flag may belong to another pawn of the file, so this pawn is checked
                // itself: no black pawn on its own or a neighbouring file may stand ahead of it.
                // For edge files the arrays are read at 0 and 9.
                if (e->black_highest[f - 1] <= r && e->black_highest[f] <= r &&
                    e->black_highest[f + 1] <= r) {
                    int front = q + 12;
                    if (board[front] == empty_square) {
                        if constexpr (REPORT)
                            br->side_dependent = true;
                        // The black king is outside the pawn's square. The pawn counts as a
                        // runaway at any material, but the bonus needs fewer than 14 points, which
                        // is also the table's limit.
                        if (!(white_pawn_square[wp_idx][bit] & bk_bb)) {
                            w_runaway++;
                            if (bmat < 14) {
                                score += free_passer_bonus[r][bmat];
                                // Below 4 points a knight is black's last piece, and a distant one
                                // can't stop the pawn. At 5 king steps away it adds 25.
                                if (bmat < 4 && bn)
                                    score += 5 * king_distance[square_of_bit[lowest_bit(
                                                     piece_bb[black_knight])]][q];
                            }
                        }
                    } else {
                        score -= blocked_passer_penalty[r];
                        // A queen makes a poor blockader, so half of the penalty is given back.
                        if (board[front] == black_queen)
                            score += blocked_passer_penalty[r] >> 1;
                    }
                    // Full support comes from a king on a neighbouring file, level with the pawn
                    // or ahead. A king merely touching the pawn gives half, or a quarter when the
                    // enemy king is within two steps and in front.
                    if (iabs(wkf - f) == 1 && wkr >= r)
                        score += king_support_bonus[r];
                    else if (king_distance[wk][q] < 2)
                        score += (king_distance[bk][q] < 3 && bkr > r) ? king_support_bonus[r] >> 2
                                                                       : king_support_bonus[r] >> 1;
                }
            }
            if (r == 7 && bkr == 8)
                score += 9;
            mark(G_PASSED, before, score);
            break;
        }
        case black_pawn: {
            // Tables are written for white's ranks, so black's rank is turned round: a pawn on
            // rank 3 reads row 6. Board ranks are still compared directly, with the inequalities
            // reversed.
            const int rr = 9 - r;
            if (e->black_passed_files & file_bit(f - 1)) {
                b_passed++;
                if (e->white_lowest[f - 1] >= r && e->white_lowest[f] >= r &&
                    e->white_lowest[f + 1] >= r) {
                    int front = q - 12;
                    if (board[front] == empty_square) {
                        if constexpr (REPORT)
                            br->side_dependent = true;
                        if (!(black_pawn_square[bp_idx][bit] & wk_bb)) {
                            b_runaway++;
                            if (wmat < 14) {
                                score -= free_passer_bonus[rr][wmat];
                                if (wmat < 4 && wn)
                                    score -= 5 * king_distance[square_of_bit[lowest_bit(
                                                     piece_bb[white_knight])]][q];
                            }
                        }
                    } else {
                        score += blocked_passer_penalty[rr];
                        if (board[front] == white_queen)
                            score -= blocked_passer_penalty[rr] >> 1;
                    }
                    if (iabs(bkf - f) == 1 && bkr <= r)
                        score -= king_support_bonus[rr];
                    else if (king_distance[bk][q] < 2)
                        score -= (king_distance[wk][q] < 3 && wkr < r)
                                     ? king_support_bonus[rr] >> 2
                                     : king_support_bonus[rr] >> 1;
                }
            }
            if (r == 2 && wkr == 1)
                score -= 9;
            mark(G_PASSED, before, score);
            break;
        }
        case white_knight: {
            score += knight_square_table[q];
            {
                const uint64_t a = knight_attacks[bit];
                score += knight_mobility[bit_count(a & w_mobility_area)];
                score += minor_threats(a, black_rook, black_queen);
            }
            black_danger += knight_attraction[king_distance[q][bk]];
            int v = knight_outpost_table[q];
            // An outpost needs a positive table value and no black pawn ahead on the neighbouring
            // files that could ever attack the square. A pawn level with the knight is already
            // past it.
            if (v > 0 && e->black_highest[f - 1] <= r && e->black_highest[f + 1] <= r) {
                score += v;
                if (r >= 5)
                    black_danger += r - 4;
                // On the 12-wide board, 11 and 13 back are the squares from which a white pawn
                // protects. Two such pawns double the outpost at once; with one, the square is
                // remembered and step 16 decides the extra. If several knights qualify, the last
                // one in the list is kept.
                int support = (board[q - 13] == white_pawn) + (board[q - 11] == white_pawn);
                if (support == 2)
                    score += v;
                else if (support == 1)
                    w_outpost = q;
            }
            if ((q == SQ_D6 || q == SQ_E6) && board[q + 12] == black_pawn)
                score += knight_blockade_bonus;
            mark(G_PIECES, before, score);
            break;
        }
        case black_knight: {
            score -= knight_square_table[turned(q)];
            {
                const uint64_t a = knight_attacks[bit];
                score -= knight_mobility[bit_count(a & b_mobility_area)];
                score -= minor_threats(a, white_rook, white_queen);
            }
            white_danger += knight_attraction[king_distance[q][wk]];
            int v = knight_outpost_table[turned(q)];
            if (v > 0 && e->white_lowest[f - 1] >= r && e->white_lowest[f + 1] >= r) {
                score -= v;
                if (9 - r >= 5)
                    white_danger += 9 - r - 4;
                int support = (board[q + 13] == black_pawn) + (board[q + 11] == black_pawn);
                if (support == 2)
                    score -= v;
                else if (support == 1)
                    b_outpost = q;
            }
            if ((q == SQ_D3 || q == SQ_E3) && board[q - 12] == white_pawn)
                score -= knight_blockade_bonus;
            mark(G_PIECES, before, score);
            break;
        }
        case white_bishop: {
            // Bishops use the same attraction table as rooks, so a change of that table affects
            // both.
            black_danger += rook_attraction[king_distance[q][bk]];
            int mob = bishop_diagonal_mobility(bit);
            score += bishop_square_table[q] + bishop_mobility[mob > 32 ? 32 : mob];
            score += minor_threats(bishop_attacks(bit), black_rook, black_queen);
            if (q == SQ_D6 || q == SQ_E6) {
                int support = (board[q - 13] == white_pawn) + (board[q - 11] == white_pawn);
                score += bishop_centre_bonus[support];
                if (board[q + 12] == black_pawn)
                    score += bishop_blockade_bonus;
            }
            mark(G_PIECES, before, score);
            break;
        }
        case black_bishop: {
            white_danger += rook_attraction[king_distance[q][wk]];
            int mob = bishop_diagonal_mobility(bit);
            score -= bishop_square_table[turned(q)] + bishop_mobility[mob > 32 ? 32 : mob];
            score -= minor_threats(bishop_attacks(bit), white_rook, white_queen);
            if (q == SQ_D3 || q == SQ_E3) {
                int support = (board[q + 13] == black_pawn) + (board[q + 11] == black_pawn);
                score -= bishop_centre_bonus[support];
                if (board[q - 12] == white_pawn)
                    score -= bishop_blockade_bonus;
            }
            mark(G_PIECES, before, score);
            break;
        }
        case white_rook: {
            int mob = rook_file_mobility(bit);
            score += rook_square_table[q] + rook_mobility[mob > 32 ? 32 : mob];
            {
                const uint64_t a = rook_attacks(bit);
                score += rook_threat_queen_penalty * bit_count(a & piece_bb[black_queen]);
                score += rook_rank_mobility[bit_count(a & rank_mask[bit >> 3] & ~white_occ)];
            }
            w_rooks++;
            // The rank of the first rook met is kept so that the second can recognise a pair on
            // the seventh. The pair bonus is therefore given once, when the second rook is
            // handled.
            if (w_rooks == 1)
                w_rook_rank = r;
            // The file's rear rook counts what the file's rooks do together, once.
            const uint64_t file_rooks = piece_bb[white_rook] & file_mask[f - 1];
            // White's rear rook is the one with the highest bit. file_rooks contains at least this
            // rook, so the count of leading zeros is defined.
            const bool rear = bit == 63 - __builtin_clzll(file_rooks);
            black_danger += rook_attraction[king_distance[q][bk]];
            if (r == 7) {
                if (bkr >= 7 || (piece_bb[black_pawn] & rank_mask[1])) {
                    score += rook_seventh_bonus;
                    // The mask 0x7e00 selects b7 to g7. The extra needs those squares free of
                    // black units, a white passer on the rook's file and the black king on its
                    // last two ranks.
                    if ((e->white_passed_files & file_bit(f - 1)) && bkr >= 7 &&
                        !(black_occ & rank_mask[1] & 0x7e00ULL))
                        score += rook_seventh_passer_bonus;
                    if (w_rooks == 2 && w_rook_rank == 7)
                        score += rook_seventh_pair_bonus;
                }
            } else if (r == 8 && bkr >= 7) {
                score += rook_eighth_bonus;
            }
            // The file counts as half open also when the rook stands in front of its rearmost pawn
            // there. The extra terms for an open file are nested inside, so an open file earns
            // both bonuses.
            if (!e->white_count[f] || r > e->white_lowest[f]) {
                score += rook_half_open_bonus;
                int df = iabs(bkf - f);
                if (df <= 1) {
                    black_danger += df == 0 ? rook_king_file_danger : rook_king_side_file_danger;
                    if (rear) {
                        int n = bit_count((piece_bb[white_rook] | piece_bb[white_queen]) &
                                          file_mask[f - 1]);
                        // Two or more rooks and queens on or beside the king's file add their
                        // number to the danger. The rear-rook test keeps two doubled rooks from
                        // adding it twice.
                        if (n >= 2)
                            black_danger += n;
                    }
                }
                bool doubled = rear && (file_rooks & (file_rooks - 1));
                if (doubled)
                    score += rook_doubled_bonus;
                if (!e->black_count[f]) {
                    score += rook_open_bonus;
                    if (df <= 1)
                        black_danger += rook_king_open_file_danger;
                    if (doubled)
                        score += rook_doubled_open_bonus;
                }
            }
            // The border also differs from empty_square, so a rook on the edge is boxed in by a
            // single neighbour.
            if (board[q - 1] != empty_square && board[q + 1] != empty_square)
                score -= rook_boxed_penalty;
            if (((wkf == 2 || wkf == 3) && ((f == 1 && r <= 2) || (q == SQ_B1 && wkf == 3))) ||
                ((wkf == 6 || wkf == 7) && ((f == 8 && r <= 2) || (q == SQ_G1 && wkf == 6)))) {
                score -= trapped_rook_penalty;
                white_danger += 3;
            }
            if (e->white_passed_files & file_bit(f - 1)) {
                // The passer must be ahead of the rook. A rook behind it earns one bonus if a
                // black piece blocks the pawn and the other if not.
                int p = front_pawn(white_pawn, f - 1);
                if (p && rank_of[p] > r)
                    score += is_black_piece(board[p + 12]) ? rook_behind_blocked_bonus
                                                           : rook_behind_passer_bonus;
            }
            if (e->black_passed_files & file_bit(f - 1)) {
                int p = front_pawn(black_pawn, f - 1);
                if (p && rank_of[p] < r)
                    score += rook_behind_enemy_passer_bonus;
            }
            mark(G_PIECES, before, score);
            break;
        }
        case black_rook: {
            int mob = rook_file_mobility(bit);
            score -= rook_square_table[turned(q)] + rook_mobility[mob > 32 ? 32 : mob];
            {
                const uint64_t a = rook_attacks(bit);
                score -= rook_threat_queen_penalty * bit_count(a & piece_bb[white_queen]);
                score -= rook_rank_mobility[bit_count(a & rank_mask[bit >> 3] & ~black_occ)];
            }
            b_rooks++;
            if (b_rooks == 1)
                b_rook_rank = r;
            const uint64_t file_rooks = piece_bb[black_rook] & file_mask[f - 1];
            // For black the rear rook is nearest the eighth rank, which is the lowest bit, so
            // trailing zeros are counted instead.
            const bool rear = bit == __builtin_ctzll(file_rooks);
            white_danger += rook_attraction[king_distance[q][wk]];
            if (r == 2) {
                if (wkr <= 2 || (piece_bb[white_pawn] & rank_mask[6])) {
                    score -= rook_seventh_bonus;
                    if ((e->black_passed_files & file_bit(f - 1)) && wkr <= 2 &&
                        !(white_occ & rank_mask[6] & 0x7e000000000000ULL))
                        score -= rook_seventh_passer_bonus;
                    if (b_rooks == 2 && b_rook_rank == 2)
                        score -= rook_seventh_pair_bonus;
                }
            } else if (r == 1 && wkr <= 2) {
                score -= rook_eighth_bonus;
            }
            if (!e->black_count[f] || r < e->black_highest[f]) {
                score -= rook_half_open_bonus;
                int df = iabs(wkf - f);
                if (df <= 1) {
                    white_danger += df == 0 ? rook_king_file_danger : rook_king_side_file_danger;
                    if (rear) {
                        int n = bit_count((piece_bb[black_rook] | piece_bb[black_queen]) &
                                          file_mask[f - 1]);
                        if (n >= 2)
                            white_danger += n;
                    }
                }
                bool doubled = rear && (file_rooks & (file_rooks - 1));
                if (doubled)
                    score -= rook_doubled_bonus;
                if (!e->white_count[f]) {
                    score -= rook_open_bonus;
                    if (df <= 1)
                        white_danger += rook_king_open_file_danger;
                    if (doubled)
                        score -= rook_doubled_open_bonus;
                }
            }
            if (board[q - 1] != empty_square && board[q + 1] != empty_square)
                score += rook_boxed_penalty;
            if (((bkf == 2 || bkf == 3) && ((f == 1 && r >= 7) || (q == SQ_B8 && bkf == 3))) ||
                ((bkf == 6 || bkf == 7) && ((f == 8 && r >= 7) || (q == SQ_G8 && bkf == 6)))) {
                score += trapped_rook_penalty;
                black_danger += 3;
            }
            if (e->black_passed_files & file_bit(f - 1)) {
                int p = front_pawn(black_pawn, f - 1);
                if (p && rank_of[p] < r)
                    score -= is_white_piece(board[p - 12]) ? rook_behind_blocked_bonus
                                                           : rook_behind_passer_bonus;
            }
            if (e->white_passed_files & file_bit(f - 1)) {
                int p = front_pawn(white_pawn, f - 1);
                if (p && rank_of[p] > r)
                    score -= rook_behind_enemy_passer_bonus;
            }
            mark(G_PIECES, before, score);
            break;
        }
        case white_queen: {
            score += queen_square_table[q];
            // Unlike the bishop and rook tables, this counts captures of enemy pieces but leaves
            // out squares that enemy pawns attack.
            score += queen_mobility[bit_count(queen_attacks(bit) & w_mobility_area)];
            black_danger += queen_attraction[king_distance[q][bk]];
            if (r == 7 && bkr == 8)
                score += queen_seventh_bonus;
            // A queen on the far wing can't help its own king, so the danger goes to white's
            // counter, not black's.
            if ((f <= 2 && wkf >= 6) || (f >= 7 && wkf <= 3))
                white_danger += queen_away_danger;
            if (q != SQ_D1 && (board[SQ_C1] == white_bishop || board[SQ_F1] == white_bishop ||
                               board[SQ_B1] == white_knight || board[SQ_G1] == white_knight))
                score -= queen_early_penalty;
            mark(G_PIECES, before, score);
            break;
        }
        case black_queen: {
            score -= queen_square_table[turned(q)];
            score -= queen_mobility[bit_count(queen_attacks(bit) & b_mobility_area)];
            white_danger += queen_attraction[king_distance[q][wk]];
            if (r == 2 && wkr == 1)
                score -= queen_seventh_bonus;
            if ((f <= 2 && bkf >= 6) || (f >= 7 && bkf <= 3))
                black_danger += queen_away_danger;
            if (q != SQ_D8 && (board[SQ_C8] == black_bishop || board[SQ_F8] == black_bishop ||
                               board[SQ_B8] == black_knight || board[SQ_G8] == black_knight))
                score += queen_early_penalty;
            mark(G_PIECES, before, score);
            break;
        }
        default:
            break;
        }
    }
    // Pieces that an enemy pawn attacks, each once.
    snap = score;
    score -= pawn_threats(b_pawn_att, white_knight, white_bishop, white_rook, white_queen);
    score += pawn_threats(w_pawn_att, black_knight, black_bishop, black_rook, black_queen);
    mark(G_PIECES, snap, score);

    // 15. Back rank, then the king-safety conversion.
    snap = score;
    if (wkr == 1 && (bq || brk)) {
        // One escape is assumed unless an own pawn stands directly in front of the king. Then just
        // the two diagonal squares are examined, and those off the board or holding an own pawn
        // don't help. A king on h1 behind g2 and h2 loses 2 for the corner and 4 for having no
        // escape.
        int escapes = 1;
        if (board[wk + 12] == white_pawn) {
            escapes = 0;
            for (int x : {wk + 11, wk + 13})
                if (board[x] != off_board && board[x] != white_pawn)
                    escapes++;
            if (wkf == 1 || wkf == 8)
                score -= 2;
        }
        if (!escapes)
            score -= 4;
    }
    if (bkr == 8 && (wq || wr)) {
        int escapes = 1;
        if (board[bk - 12] == black_pawn) {
            escapes = 0;
            for (int x : {bk - 11, bk - 13})
                if (board[x] != off_board && board[x] != black_pawn)
                    escapes++;
            if (bkf == 1 || bkf == 8)
                score += 2;
        }
        if (!escapes)
            score += 4;
    }
    // The piece loop adds to both counters whatever the material, so they are cleared here when
    // the attacker has no queen. Without this, rooks and minors alone would produce king danger.
    if (!bq)
        white_danger = 0;
    if (!wq)
        black_danger = 0;
    {
        // This is where the real king danger first enters score; the earlier estimate was never
        // added. The attacker's material decides the relief, so white's danger is read with
        // black's points.
        int dw = king_safety_value(white_danger, bmat), db = king_safety_value(black_danger, wmat);
        int kw = king_safety_table[dw], kb = king_safety_table[db];
        score += weigh_style(kw, kb);
        if constexpr (REPORT) {
            br->white_raw = white_danger;
            br->black_raw = black_danger;
            br->white_danger = dw;
            br->black_danger = db;
            br->white_table = kw;
            br->black_table = kb;
        }
    }
    mark(G_KING_SAFETY, snap, score);

    // 16. Outpost knights with one supporting pawn.
    snap = score;
    if (w_outpost) {
        uint64_t colour = square_colour(w_outpost) == 0 ? light_squares : dark_squares;
        int v = knight_outpost_table[w_outpost];
        // The loop has already added the value once. It's added again in full when black has no
        // knight and no bishop of that colour to exchange the outpost, otherwise by half.
        score += (!bn && !(piece_bb[black_bishop] & colour)) ? v : v >> 1;
    }
    if (b_outpost) {
        uint64_t colour = square_colour(b_outpost) == 0 ? light_squares : dark_squares;
        int v = knight_outpost_table[turned(b_outpost)];
        score -= (!wn && !(piece_bb[white_bishop] & colour)) ? v : v >> 1;
    }

    // 17. Opening development.
    if (wmat > 21 && bmat > 21) {
        // Any piece in front of the unmoved centre pawn counts, of either colour, since the pawn
        // is held back all the same.
        if (board[SQ_D2] == white_pawn && board[SQ_D3] != empty_square)
            score -= blocked_centre_pawn_penalty;
        if (board[SQ_E2] == white_pawn && board[SQ_E3] != empty_square)
            score -= blocked_centre_pawn_penalty;
        if (board[SQ_D7] == black_pawn && board[SQ_D6] != empty_square)
            score += blocked_centre_pawn_penalty;
        if (board[SQ_E7] == black_pawn && board[SQ_E6] != empty_square)
            score += blocked_centre_pawn_penalty;
        score -= undeveloped_knight_penalty *
                 ((board[SQ_B1] == white_knight) + (board[SQ_G1] == white_knight));
        score -= undeveloped_bishop_penalty *
                 ((board[SQ_C1] == white_bishop) + (board[SQ_F1] == white_bishop));
        score += undeveloped_knight_penalty *
                 ((board[SQ_B8] == black_knight) + (board[SQ_G8] == black_knight));
        score += undeveloped_bishop_penalty *
                 ((board[SQ_C8] == black_bishop) + (board[SQ_F8] == black_bishop));
        auto blocked_c_pawn = [](int pawn_sq, int pawn, int front, int knight, int bishop) {
            return board[pawn_sq] == pawn && (board[front] == knight || board[front] == bishop);
        };
        // When both d4 and d5 are occupied by pawns and neither side has its e-pawn beside them,
        // this block and the next both apply, so a blocked c-pawn counts twice.
        if (board[SQ_D4] == white_pawn && board[SQ_E4] != white_pawn) {
            if (blocked_c_pawn(SQ_C7, black_pawn, SQ_C6, black_knight, black_bishop))
                score += blocked_c_pawn_penalty;
            if (blocked_c_pawn(SQ_C2, white_pawn, SQ_C3, white_knight, white_bishop))
                score -= blocked_c_pawn_penalty;
        }
        if (board[SQ_D5] == black_pawn && board[SQ_E5] != black_pawn) {
            if (blocked_c_pawn(SQ_C2, white_pawn, SQ_C3, white_knight, white_bishop))
                score -= blocked_c_pawn_penalty;
            if (blocked_c_pawn(SQ_C7, black_pawn, SQ_C6, black_knight, black_bishop))
                score += blocked_c_pawn_penalty;
        }
    }

    // 18. Long diagonal blocked by the own c-pawn.
    if (wmat > 13 && bmat > 13) {
        if (board[SQ_C6] == black_pawn &&
            (board[SQ_B7] == black_bishop || board[SQ_A8] == black_bishop))
            score += long_diagonal_penalty;
        if (board[SQ_C3] == white_pawn &&
            (board[SQ_B2] == white_bishop || board[SQ_A1] == white_bishop))
            score -= long_diagonal_penalty;
    }

    // 19. Single bishop and its pawns (the pair bonus is material).
    if (wb == 1) {
        // Index 0 stands for light squares and 1 for dark. The charge grows with the own pawns
        // fixed on the bishop's colour.
        int c = (piece_bb[white_bishop] & light_squares) ? 0 : 1;
        score -= bishop_pawns_penalty * e->white_on_colour[c];
    }
    if (bb == 1) {
        int c = (piece_bb[black_bishop] & light_squares) ? 0 : 1;
        score += bishop_pawns_penalty * e->black_on_colour[c];
    }
    mark(G_PIECES, snap, score);
    // The bishop pair and the phase-dependent pawn value are booked as material. The latter
    // applies with equal heavy units and equal minors: with a rook each, five pawns against four
    // give 15 x 5 - 15 x 4 = 15.
    snap = score;
    if (wb == 2)
        score += bishop_pair_bonus[wp > 8 ? 8 : wp];
    if (bb == 2)
        score -= bishop_pair_bonus[bp > 8 ? 8 : bp];

    // 20. Pawn value by phase.
    if (wr + 2 * wq == brk + 2 * bq && wn + wb == bn + bb)
        score += pawn_count_bonus[bmat] * wp - pawn_count_bonus[wmat] * bp;
    mark(G_MATERIAL, snap, score);

    // 21. Queen endings.
    snap = score;
    if (wmat < 15 && bmat < 15 && wq && bq) {
        // Takes a quarter off, so 100 becomes 75, because perpetual check makes an advantage with
        // queens less certain.
        score -= score >> 2;
        if constexpr (REPORT)
            if (score != snap)
                br->rules |= R_QUEEN_ENDING;
    }

    // 22. Opposite-coloured bishops.
    if (wb == 1 && bb == 1 &&
        !(piece_bb[white_bishop] & light_squares) != !(piece_bb[black_bishop] & light_squares)) {
        // The factor is in sixteenths. The black bishop is counted in the last sum and is 1 here,
        // so bare bishops start at 8, half the score. Passers, runaways and a difference in pawns
        // raise it, each rook or knight adds 2 and each queen 4. One extra pawn that is a passer
        // makes 10: 160 becomes 100.
        int f = iabs(w_passed - b_passed) + iabs(w_runaway - b_runaway) + iabs(wp - bp) + 6 +
                2 * (brk + 2 * (bq + wq) + bn + bb + wr + wn);
        if (f > 16)
            f = 16;
        int before = score;
        score = (f * score) >> 4;
        if constexpr (REPORT)
            if (score != before)
                br->rules |= R_OPPOSITE_BISHOPS;
    }
    mark(G_SCALING, snap, score);

    // 23. Fixed-margin exit in ordinary middlegames.
    if (lazy && wp && bp && wmat > 5 && bmat > 5 && lazy_exit(score, 25, alpha, beta, &out)) {
        // A small margin of 25 is used because little is left: with pawns on both sides and more
        // than 5 points each, none of the draw rules of step 25 can apply, and just the pins
        // remain.
        lazy_exit_count++;
        return out;
    }

    // 24. Pins against king and queen.
    snap = score;
    {
        // Pawns and the king are left out, so a pinned pawn isn't charged. A queen remains in the
        // set and may itself be pinned against its king.
        uint64_t w_own = white_occ & ~piece_bb[white_pawn] & ~wk_bb;
        uint64_t b_own = black_occ & ~piece_bb[black_pawn] & ~bk_bb;
        uint64_t w_rq = piece_bb[white_rook] | piece_bb[white_queen];
        uint64_t w_bq = piece_bb[white_bishop] | piece_bb[white_queen];
        uint64_t b_rq = piece_bb[black_rook] | piece_bb[black_queen];
        uint64_t b_bq = piece_bb[black_bishop] | piece_bb[black_queen];
        if (b_rq | b_bq) {
            score -= king_pin_penalty * count_pins(bit_of_square[wk], w_own, b_rq, b_bq, empty);
            // Against every queen (the side's pieces read alike for both colours).
            for (uint64_t qs = piece_bb[white_queen]; qs; qs &= qs - 1) {
                int qb = lowest_bit(qs);
                // The target queen is removed from the pieces that may be pinned, while a second
                // queen of the same side still counts. The loop clears one queen bit per round.
                score -=
                    queen_pin_penalty * count_pins(qb, w_own & ~(1ULL << qb), b_rq, b_bq, empty);
            }
        }
        if (w_rq | w_bq) {
            score += king_pin_penalty * count_pins(bit_of_square[bk], b_own, w_rq, w_bq, empty);
            // Against every queen (the side's pieces read alike for both colours).
            for (uint64_t qs = piece_bb[black_queen]; qs; qs &= qs - 1) {
                int qb = lowest_bit(qs);
                score +=
                    queen_pin_penalty * count_pins(qb, b_own & ~(1ULL << qb), w_rq, w_bq, empty);
            }
        }
    }
    mark(G_PIECES, snap, score);

    // 25. Draw recognition and endgame scaling.
    snap = score;
    {
        side_material w = material_of(0, 3 * (wn + wb) + 5 * wr + 9 * wq);
        side_material b = material_of(1, 3 * (bn + bb) + 5 * brk + 9 * bq);
        w.mat = min40(w.mat);
        b.mat = min40(b.mat);
        int before = score;
        if (!wp && bp) {
            score = rule_no_pawns(score, w, b, 0);
            if constexpr (REPORT)
                if (score != before)
                    br->rules |= R_NO_PAWNS_WHITE;
        } else if (!bp && wp) {
            // The rule wants the pawnless side's view, so black's score is negated both ways. The
            // shifts then round in the same manner for either colour.
            score = -rule_no_pawns(-score, b, w, 1);
            if constexpr (REPORT)
                if (score != before)
                    br->rules |= R_NO_PAWNS_BLACK;
        } else if (!wp && !bp) {
            score = rule_pawnless(score, w, b);
            if constexpr (REPORT)
                if (score != before)
                    br->rules |= R_PAWNLESS;
        }
        if (wmat == 3 && wb == 1 && wp == 1) {
            if constexpr (REPORT)
                br->side_dependent = true;
            // The score is tested first: a draw claim can only take away an advantage of the side
            // with the pawn. The material test above supplies the single pawn and single bishop
            // that the rule relies on.
            if (score > 0 && wrong_bishop_draw(0)) {
                score = 0;
                if constexpr (REPORT)
                    br->rules |= R_WRONG_BISHOP_WHITE;
            }
        }
        if (bmat == 3 && bb == 1 && bp == 1) {
            if constexpr (REPORT)
                br->side_dependent = true;
            if (score < 0 && wrong_bishop_draw(1)) {
                score = 0;
                if constexpr (REPORT)
                    br->rules |= R_WRONG_BISHOP_BLACK;
            }
        }
    }
    mark(G_SCALING, snap, score);

    // 26. Margins and counters.
    if constexpr (REPORT) {
        br->total = score;
    } else {
        // Compares the plain material sum with the finished score and widens the first margin if
        // needed. Evaluations that left early don't come here, so the margins learn from complete
        // scores, apart from king_safety_margin, which is updated at stage 12.
        int swing = iabs(material_sum - score);
        if (swing > lazy_margin)
            lazy_margin = swing;
        // The same for the second and third exits, measured from the king-safety estimate.
        swing = iabs(stage3_score - score);
        if (swing > eval_margin)
            eval_margin = swing;
        eval_count++;
    }
    // The one place where a complete score leaves white's view. The lazy exits have already done
    // their own conversion.
    return white_to_play ? score : -score;
}

int eval(int alpha, int beta)
{
    // The breakdown pointer may be null because the search version contains no access to it.
    return evaluate<false>(alpha, beta, nullptr);
}

// ---- The "eval" console command ----

static void report_line(const char* fmt, int a, int b)
{
    // Formats with one number ignore the second argument, which is permitted for printf-style
    // calls. The finished text is then passed through "%s", so it isn't interpreted as a format
    // again.
    char text[256];
    snprintf(text, sizeof text, fmt, a, b);
    log_remark("%s\n", text);
}

void eval_report()
{
    eval_breakdown br;
    memset(&br, 0, sizeof br);
    // The return value is dropped: the report shows br.total, which stays in white's view. The
    // structure must be zeroed beforehand because the groups are accumulated.
    evaluate<true>(-1000000, 1000000, &br);
    log_remark("Static evaluation (white's view, centipawns):\n");
    report_line("  material and imbalance  %+6d", br.group[G_MATERIAL], 0);
    report_line("  pawn structure          %+6d", br.group[G_PAWNS], 0);
    report_line("  passed pawns            %+6d", br.group[G_PASSED], 0);
    report_line("  king placement          %+6d", br.group[G_KING_PLACEMENT], 0);
    report_line("  pieces and mobility     %+6d", br.group[G_PIECES], 0);
    report_line("  king safety             %+6d", br.group[G_KING_SAFETY], 0);
    char text[256];
    // Shows both steps of the conversion, the raw counter and the index after cap and relief, so a
    // table value can be traced back to its cause.
    snprintf(text, sizeof text,
             "    white king danger %d (after relief %d) -> %d, black king danger %d (after relief "
             "%d) -> %d",
             br.white_raw, br.white_danger, br.white_table, br.black_raw, br.black_danger,
             br.black_table);
    log_remark("%s\n", text);
    if (personality.anti_human)
        report_line("  anti-human              %+6d", br.group[G_ANTI_HUMAN], 0);
    report_line("  scaling                 %+6d", br.group[G_SCALING], 0);
    if (br.rules) {
        // The order has to follow the bits of the rule flags, since name i is printed for bit i. A
        // new rule needs its name at the matching place and a larger loop bound.
        static const char* names[] = {"queen ending",
                                      "opposite-coloured bishops",
                                      "white without pawns",
                                      "black without pawns",
                                      "no pawns",
                                      "wrong bishop (white)",
                                      "wrong bishop (black)"};
        char list[256] = "";
        for (int i = 0; i < 7; i++)
            if (br.rules & (1u << i)) {
                // The separator is written before each name but the first. The remaining room is
                // recomputed each time, less one for the terminator, which strncat adds beyond its
                // count.
                if (list[0])
                    strncat(list, ", ", sizeof list - strlen(list) - 1);
                strncat(list, names[i], sizeof list - strlen(list) - 1);
            }
        log_remark("    rules that fired: %s\n", list);
    }
    report_line("  total                   %+6d  (%d for the side to move)", br.total,
                white_to_play ? br.total : -br.total);
}

void eval_breakdown_of(eval_breakdown* out)
{
    // Cleared here, so the caller may pass an uninitialised structure. Unlike eval_report this
    // prints nothing, and like it, it leaves the margins, counters and pawn hash unchanged.
    memset(out, 0, sizeof *out);
    evaluate<true>(-1000000, 1000000, out);
}
