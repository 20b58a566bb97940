// pawns.cpp - the pawn-structure pass that fills a pawn-hash entry (weak, isolated, doubled,
// passed, backward, candidate and mobile pawns, outside passers, king shelter), the pawn
// race of pawn endings and the opposition test.
#include <string.h>
#include <stdint.h>
#include <initializer_list>

#include "eval/eval_internal.h"
#include "board/position.h"
#include "eval/eval.h"

// The pawn weights are working tables of eval_tables.cpp.
static int weak_pawn_open(int q)
{
    return weak_pawn_open_rows[sq_rank(q)][sq_file(q)];
}

// The pawn pass runs for one side at a time in that side's own coordinates: relative
// ranks 1..8 counted from its own first rank, fwd = the step towards its last rank.
struct side_view {
    // The view is filled by init_view from the entry's per-file arrays; the counters further down
    // start at zero and are accumulated by first_terms and second_terms.
    int side; // 0 white, 1 black
    int fwd;
    int own_pawn, enemy_pawn;
    int sign; // +1 white, -1 black
    int own_count[10], enemy_count[10];
    // Both rear arrays use this side's relative ranks, so the enemy's least advanced pawn is the
    // one with the highest value here. The defaults 7 and 2 let empty files and the guard files 0
    // and 9 drop out of the comparisons without a bounds test.
    int own_rear[10];   // relative rank of the least advanced own pawn, 7 when none
    int enemy_rear[10]; // relative rank of the enemy's least advanced pawn, 2 when none
    uint64_t region;    // safe-advance region
    // isolated counts pawns rather than files, so two isolated pawns on one file count twice.
    // centre is a sum of points, not a pawn count.
    int isolated, centre;
    // File masks in the entry's layout, with 0x80 for the a-file.
    int passed_files, candidate_files;
    int mobile[3];
};

// The pass depends on the pawns alone (its cache key is the pawn key): "occupied" and
// "empty" below mean holding a pawn or not.
static bool holds_pawn(int q)
{
    return board[q] == white_pawn || board[q] == black_pawn;
}

// A black pawn on rank 7 gets 9 - 7 = 2, the same value as a white pawn on rank 2, which lets one
// set of rank tests serve both colours.
static int rel_rank(const side_view& v, int q)
{
    return v.side == 0 ? rank_of[q] : 9 - rank_of[q];
}
// Square at 1-based file and relative rank of this side.
static int rel_square(const side_view& v, int file1, int rr)
{
    return v.side == 0 ? square_at(file1 - 1, rr - 1) : square_at(file1 - 1, 8 - rr);
}
// The half-turn mirrors files as well as ranks. That is harmless for the pawn tables, whose rows
// read the same from either end, but a table with uneven rows would give black the wrong wing.
static int table_square(const side_view& v, int q)
{
    return v.side == 0 ? q : turned(q);
}
// Counts own pawns that attack x, which stand one row behind it on the neighbouring files. The
// result is 0 to 2; a margin square beyond the a- or h-file holds no pawn code and adds nothing.
static int own_attackers(const side_view& v, int x)
{
    return (board[x - v.fwd - 1] == v.own_pawn) + (board[x - v.fwd + 1] == v.own_pawn);
}
// The mirror of own_attackers: enemy pawns capture towards this side, so they stand one row ahead
// of x.
static int enemy_attackers(const side_view& v, int x)
{
    return (board[x + v.fwd - 1] == v.enemy_pawn) + (board[x + v.fwd + 1] == v.enemy_pawn);
}
// Needs v.region to be built first. While the region is still zero this returns 0 for every
// square, so it can't be used in first_terms.
static int region_defenders(const side_view& v, int x)
{
    int n = 0;
    for (int d : {x - v.fwd - 1, x - v.fwd + 1})
        if (board[d] == v.own_pawn && (v.region & square_bit(d)))
            n++;
    return n;
}
// An enemy pawn on one of the files file1 - 1 .. file1 + 1 above relative rank rr.
static bool enemy_pawn_ahead(const side_view& v, int file1, int rr, int spread)
{
    for (int f = file1 - spread; f <= file1 + spread; f++) {
        // Files outside 1..8 have no square to look up, so an edge pawn is judged by the files
        // that exist.
        if (f < 1 || f > 8)
            continue;
        // The search starts one rank above rr, so an enemy pawn level with it is not counted as
        // ahead.
        for (int r = rr + 1; r <= 8; r++)
            if (board[rel_square(v, f, r)] == v.enemy_pawn)
                return true;
    }
    return false;
}
// Both ends of the range are included, and an empty range gives false. Callers rely on the file
// test: the breakthrough check can ask for files from -1 to 10.
static bool enemy_pawn_in_ranks(const side_view& v, int file1, int lo, int hi)
{
    if (file1 < 1 || file1 > 8)
        return false;
    for (int r = lo < 1 ? 1 : lo; r <= hi && r <= 8; r++)
        if (board[rel_square(v, file1, r)] == v.enemy_pawn)
            return true;
    return false;
}

// Pawns of one colour, sorted by relative rank (least advanced first), then by file.
static int collect_pawns(const side_view& v, int* out)
{
    // The order is part of the result: second_terms skips its majority test once an earlier pawn
    // has marked the a-file, so another order could change the candidate mask. The caller's 64
    // slots cover the whole board.
    int n = 0;
    for (int rr = 1; rr <= 8; rr++)
        for (int f = 1; f <= 8; f++) {
            int q = rel_square(v, f, rr);
            if (board[q] == v.own_pawn)
                out[n++] = q;
        }
    return n;
}

// Step 3 of the pass: the per-pawn terms that need only the file counts.
static int first_terms(side_view& v, const int* pawns, int n, int* rams)
{
    // The sum is from this side's own view and the caller multiplies it by v.sign. Ram terms are
    // added in white's pass alone, where the sign is +1, so each blocked pair is scored once.
    int s = 0;
    for (int i = 0; i < n; i++) {
        int q = pawns[i], f = file_of[q], r = rel_rank(v, q);
        s += pawn_square_table[table_square(v, q)];
        // Rams of white pawns (white only).
        if (v.side == 0 && board[q + STEP_UP] == black_pawn) {
            (*rams)++;
            // The two ram terms cancel under an exchange of colours. White e3 against black e4
            // costs white 3 at base weights; the mirrored position, white e5 against black e6,
            // gives white 3. A ram on ranks 4 and 5 is only counted.
            if (r <= 3)
                s -= ram_low_penalty;
            if (r >= 5)
                s += ram_high_bonus;
        }
        // Weak means strictly behind every own pawn on both neighbouring files. Since an empty
        // file reads as 7, an isolated pawn below rank 7 is weak too and pays for both; pawns side
        // by side on rank 2 are not weak.
        bool weak = r < v.own_rear[f - 1] && r < v.own_rear[f + 1];
        bool isolated = v.own_count[f - 1] == 0 && v.own_count[f + 1] == 0;
        if (weak)
            s -= weak_pawn_by_file[f];
        if (isolated)
            v.isolated++;
        // Duo, and the centre counter of connected central pawns.
        if (board[q - 1] == v.own_pawn)
            s += duo_bonus;
        // Any own pawn beside it or diagonally before or behind it counts as a connection.
        bool neighbour = board[q - 1] == v.own_pawn || board[q + 1] == v.own_pawn ||
                         board[q + v.fwd - 1] == v.own_pawn || board[q + v.fwd + 1] == v.own_pawn ||
                         board[q - v.fwd - 1] == v.own_pawn || board[q - v.fwd + 1] == v.own_pawn;
        // Only pawns on files c to f from the fourth rank on, with no enemy pawn directly in
        // front, earn centre points: 3 on a half-open file, otherwise 1. The entry's score uses
        // the total only from 3 points up.
        if (neighbour && f >= 3 && f <= 6 && r >= 4 && board[q + v.fwd] != v.enemy_pawn)
            v.centre += v.enemy_count[f] == 0 ? 3 : 1;
        // These come on top of the weak-pawn charge above. An isolated white pawn on e4 with no
        // black e-pawn pays 10, then 4 + 10, then 12 from the square table: 36 at base weights.
        if (v.enemy_count[f] == 0) {
            if (weak)
                s -= weak_open_penalty + weak_pawn_by_file[f];
            if (isolated)
                s -= weak_pawn_open(table_square(v, q));
        }
        // Each pawn on the file pays for all the others, so a pair is charged two weights and a
        // trio six.
        if (v.own_count[f] > 1)
            s -= doubled_pawn_penalty * (v.own_count[f] - 1);
        // Passed pawn.
        if (v.enemy_rear[f - 1] <= r && v.enemy_rear[f] <= r && v.enemy_rear[f + 1] <= r) {
            // No enemy pawn on the three files stands further ahead, as is_passed tests it; an
            // enemy pawn level with this one doesn't stop it.
            s += passed_bonus[r];
            v.passed_files |= file_bit(f - 1);
            // With another own pawn behind it on the file, the front passer keeps only half.
            // Passed pawns on d5 and d3 earn 54 - 27 and 2 at base weights, before the other
            // terms.
            if (v.own_rear[f] < r)
                s -= passed_bonus[r] >> 1;
            if (!isolated)
                s += passer_support_bonus;
        }
    }
    return s;
}

// Pawns diagonally ahead are left out: in a chain d4-e5 the white pawn on e5 is supported, while
// the one on d4 is not.
static bool supported(const side_view& v, int q)
{
    return board[q - 1] == v.own_pawn || board[q + 1] == v.own_pawn ||
           board[q - v.fwd - 1] == v.own_pawn || board[q - v.fwd + 1] == v.own_pawn;
}

// The test needs only the three rear values. Files without enemy pawns read 2, the lowest rank a
// pawn can have, so they pass for every pawn, and so do the guards beside the a- and h-files.
static bool is_passed(const side_view& v, int q)
{
    int f = file_of[q], r = rel_rank(v, q);
    return v.enemy_rear[f - 1] <= r && v.enemy_rear[f] <= r && v.enemy_rear[f + 1] <= r;
}

// Walks each pawn straight ahead and marks its own square and every square it can reach. The walk
// depends on the pawns on the board and not on bits already set, so the paths simply add up.
static void build_region(side_view& v, const int* pawns, int n)
{
    v.region = 0;
    for (int i = n - 1; i >= 0; i--) { // most advanced first
        int cur = pawns[i];
        for (;;) {
            v.region |= square_bit(cur);
            int front = cur + v.fwd;
            int c = board[front];
            // The off-board test ends the walk after the last rank; pieces other than pawns don't
            // block, because the entry is shared by all positions with these pawns.
            if (c == off_board || c == white_pawn || c == black_pawn)
                break;
            // Equal numbers let the pawn pass: a square hit by one enemy pawn and covered by one
            // own pawn still belongs to the region, while one hit by two and covered by one ends
            // the walk.
            if (own_attackers(v, front) < enemy_attackers(v, front))
                break;
            cur = front;
        }
    }
}

// Step 6: mobility, backward pawns, candidates, majority candidates, breakthroughs.
static int second_terms(side_view& v, const int* pawns, int n)
{
    int s = 0;
    for (int i = 0; i < n; i++) {
        int q = pawns[i], f = file_of[q], r = rel_rank(v, q);
        // The zero counts in the guard files make this valid for edge pawns. A pawn without own
        // neighbours is never counted as mobile.
        bool adjacent_own = v.own_count[f - 1] > 0 || v.own_count[f + 1] > 0;

        // 1. Mobility.
        if (adjacent_own) {
            bool mobile = true;
            int x = q;
            // Looks at the pawn's own square first and then at up to two squares ahead.
            for (int k = 0; k < 3 && rel_rank(v, x) < 8; k++, x += v.fwd) {
                int d = region_defenders(v, x), a = enemy_attackers(v, x);
                if (a - d > 1) {
                    mobile = false;
                    break;
                }
                // Contact with an enemy pawn settles the matter as mobile, before the blockade
                // test below. A white pawn on e4 attacked by d5 and undefended has a - d = 1, so
                // it is mobile even with a black pawn on e5.
                if (a > 0)
                    break;
                if (holds_pawn(x + v.fwd)) {
                    mobile = false;
                    break;
                }
            }
            if (mobile) {
                int f0 = f - 1;
                v.mobile[f0 <= 2 ? 0 : f0 <= 4 ? 1 : 2]++;
            }
        }

        // 2. Backward pawn.
        if (!enemy_pawn_in_ranks(v, f, r + 1, 8) && own_attackers(v, q) <= enemy_attackers(v, q)) {
            // Reached only if no enemy pawn is ahead on the file and the pawn has no more
            // defenders than attackers. It is then judged by whether the square in front is under
            // enemy pawn control that own pawns don't outnumber.
            int front = q + v.fwd;
            int a = enemy_attackers(v, front), d = own_attackers(v, front);
            if (a > 0 && d <= a) {
                bool helper = false;
                for (int af : {f - 1, f + 1}) {
                    // The test of helper keeps a helper found on the left file from being
                    // overwritten by a failure on the right one.
                    if (af < 1 || af > 8 || helper)
                        continue;
                    // Most advanced own pawn below the backward pawn on that file.
                    int h = 0;
                    for (int rr = r - 1; rr >= 1 && !h; rr--)
                        if (board[rel_square(v, af, rr)] == v.own_pawn)
                            h = rel_square(v, af, rr);
                    if (!h)
                        continue;
                    // A helper must be free of pawn attack where it stands and on each step up to
                    // the rank just below this pawn, from which it would defend it. Any pawn in
                    // its way, own or enemy, rules it out.
                    bool ok = enemy_attackers(v, h) == 0;
                    for (int x = h + v.fwd; ok && rel_rank(v, x) <= r - 1; x += v.fwd)
                        if (holds_pawn(x) || enemy_attackers(v, x) > 0)
                            ok = false;
                    helper = ok;
                }
                if (!helper) {
                    // k reaches 3 only with two attackers and no defender of the stop square. For
                    // a white pawn on e3 the table gives 12, so that case costs 4 + 12 = 16 and
                    // the others 12 >> 1 = 6 at base weights.
                    int k = a - d + 1;
                    int w = weak_pawn_open(table_square(v, q));
                    s -= k == 3 ? backward_pawn_penalty + w : w >> 1;
                }
            }
        }

        // 3. Candidate passer.
        if (!is_passed(v, q) && v.enemy_count[f] == 0 && adjacent_own &&
            enemy_attackers(v, q) == 0) {
            int x = q;
            while (rel_rank(v, x) < 7 && !holds_pawn(x + v.fwd)) {
                x += v.fwd;
                if (enemy_attackers(v, x) > 0)
                    break;
            }
            if (enemy_attackers(v, x) <= region_defenders(v, x) &&
                !enemy_pawn_ahead(v, f, rel_rank(v, x), 1))
                v.candidate_files |= file_bit(f - 1);
        }

        // 4. Majority candidate (skipped once an a-file candidate is known).
        if (!(v.candidate_files & 0x80)) {
            // The test looks from the pawn towards the opposite wing, which keeps f + 3 * dir
            // within 2..7 and inside the arrays. White pawns on a, b and c against a single black
            // b-pawn, with no black pawn on a, c or d, mark the a-file.
            int dir = f <= 4 ? 1 : -1;
            if (v.own_count[f + dir] > 0 && v.own_count[f + 2 * dir] > 0 && v.enemy_count[f] == 0 &&
                v.enemy_count[f + 2 * dir] == 0 && v.enemy_count[f + 3 * dir] == 0 &&
                v.enemy_count[f + dir] <= 2)
                v.candidate_files |= file_bit(f - 1);
        }

        // 5. Breakthrough.
        if ((r == 6 || r == 7) && board[q + v.fwd] == v.enemy_pawn &&
            !enemy_pawn_in_ranks(v, f - 1, 1, r - 2) && !enemy_pawn_in_ranks(v, f, 1, r - 2) &&
            !enemy_pawn_in_ranks(v, f + 1, 1, r - 2)) {
            // The pawn must be rammed on its sixth or seventh rank, with an own pawn diagonally
            // behind it. White b6 and a5 against b7, with no other black pawns on a to c, gives 10
            // at base weights.
            for (int side_dir : {-1, 1}) {
                int af = f + side_dir;
                if (board[q - v.fwd + side_dir] != v.own_pawn)
                    continue;
                if (!enemy_pawn_in_ranks(v, af, r, 8) &&
                    !enemy_pawn_in_ranks(v, af + side_dir, r, 8)) {
                    s += breakthrough_bonus[r];
                    // One side is enough; the bonus is paid at most once per pawn.
                    break;
                }
            }
        }
    }
    return s;
}

// Wings (0..2) on which the outermost file of A lies beyond the other side's pawns B
// (without that file): by at least two files for passers (weak = false), or at most one
// file inside for candidates (weak = true).
static int outside_wings(int a, int b, bool weak)
{
    // The early return also protects the file helpers, which need a non-empty mask.
    if (!a)
        return 0;
    int count = 0;
    int la = leftmost_file(a), ra = rightmost_file(a);
    // The file under test is taken out of B first, so an enemy pawn on that very file doesn't hide
    // the distance to the rest.
    int bq = b & ~file_bit(la);
    if (!bq) {
        if (weak || la <= 5)
            count++;
    } else if (weak ? la <= leftmost_file(bq) + 1 : la <= leftmost_file(bq) - 2) {
        count++;
    }
    // An empty remainder adds nothing on this side; the left-hand test has already dealt with that
    // case. With passers on a and h against pawns on d and e, both tests hold (0 <= 3 - 2 and 7 >=
    // 4 + 2) and the result is 2.
    int bk = b & ~file_bit(ra);
    if (bk && (weak ? ra >= rightmost_file(bk) - 1 : ra >= rightmost_file(bk) + 2))
        count++;
    // A single file can satisfy both tests but is still only one wing.
    if (bit_count((uint64_t)((unsigned)a)) == 1 && count > 1)
        count = 1;
    return count;
}

// Reads the entry's counts and extreme ranks, so those must be complete before a view is made. The
// memset matters because the region, counters and masks are only added to afterwards.
static void init_view(side_view& v, int side, const pawn_entry* e)
{
    memset(&v, 0, sizeof v);
    v.side = side;
    v.fwd = side == 0 ? STEP_UP : STEP_DOWN;
    v.own_pawn = side == 0 ? white_pawn : black_pawn;
    v.enemy_pawn = side == 0 ? black_pawn : white_pawn;
    v.sign = side == 0 ? 1 : -1;
    for (int f = 0; f < 10; f++) {
        if (side == 0) {
            v.own_count[f] = e->white_count[f];
            v.enemy_count[f] = e->black_count[f];
            v.own_rear[f] = e->white_lowest[f];
            v.enemy_rear[f] = e->black_highest[f];
        } else {
            v.own_count[f] = e->black_count[f];
            v.enemy_count[f] = e->white_count[f];
            // Subtracting from 9 also maps the defaults onto each other: 2 for no black pawn
            // becomes 7 as own rear, and 7 for no white pawn becomes 2 as enemy rear.
            v.own_rear[f] = 9 - e->black_highest[f];
            v.enemy_rear[f] = 9 - e->white_lowest[f];
        }
    }
}

void pawn_structure(pawn_entry* e)
{
    // 1-2. Clear; count pawns per file, lowest white and highest black rank.
    uint64_t key = e->key;
    // The key is saved around the memset because the caller's key lives in the same entry.
    // Clearing is required, since the file masks and supported_passers are only OR-ed into later
    // and would keep bits of the previous structure.
    memset(e, 0, sizeof *e);
    e->key = key;
    // The defaults are also the starting points of the searches below. A lone white pawn on rank 7
    // leaves 7 as well, so white_count is what tells that file from an empty one.
    for (int f = 0; f < 10; f++) {
        e->white_lowest[f] = 7;
        e->black_highest[f] = 2;
    }
    uint64_t wp = piece_bb[white_pawn], bp = piece_bb[black_pawn];
    for (uint64_t m = wp; m; m &= m - 1) {
        int q = square_of_bit[lowest_bit(m)], f = file_of[q], r = rank_of[q];
        e->white_count[f]++;
        if (r < e->white_lowest[f])
            e->white_lowest[f] = (uint8_t)r;
        e->white_on_colour[square_colour(q)]++;
    }
    for (uint64_t m = bp; m; m &= m - 1) {
        int q = square_of_bit[lowest_bit(m)], f = file_of[q], r = rank_of[q];
        e->black_count[f]++;
        if (r > e->black_highest[f])
            e->black_highest[f] = (uint8_t)r;
        e->black_on_colour[square_colour(q)]++;
    }
    // Guards.
    e->white_count[0] = e->white_count[9] = e->black_count[0] = e->black_count[9] = 0;
    e->white_lowest[0] = e->white_lowest[9] = 7;
    e->black_highest[0] = e->black_highest[9] = 2;

    side_view v[2];
    int pawns[2][64], n[2];
    int rams = 0;
    int s = 0;
    // Both views must exist before any later step. Each side's terms are computed in its own view
    // and turned to white's by the sign.
    for (int side = 0; side < 2; side++) {
        init_view(v[side], side, e);
        n[side] = collect_pawns(v[side], pawns[side]);
        s += v[side].sign * first_terms(v[side], pawns[side], n[side], &rams);
    }
    e->rams = (uint8_t)rams;
    e->white_passed_files = (uint8_t)v[0].passed_files;
    e->black_passed_files = (uint8_t)v[1].passed_files;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < n[side]; i++)
            if (is_passed(v[side], pawns[side][i]) && supported(v[side], pawns[side][i]))
                e->supported_passers |= side == 0 ? 1 : 2;

    // 4. Centre counters and isolated pawns.
    // Each side's connected centre counts on its own (colour-exchanged positions score alike).
    if (v[0].centre >= 3)
        s += centre_pawn_bonus * (v[0].centre - 2);
    // Three points are the threshold: one connected central pawn on a half-open file already has 3
    // and brings 8 * (3 - 2) = 8 at base weight.
    if (v[1].centre >= 3)
        s -= centre_pawn_bonus * (v[1].centre - 2);
    // The cap at 8 keeps the index inside the nine-entry table. Two isolated white pawns against
    // one black give 5 - 18 = -13 at base weights.
    s += isolated_count_penalty[v[1].isolated > 8 ? 8 : v[1].isolated] -
         isolated_count_penalty[v[0].isolated > 8 ? 8 : v[0].isolated];

    // 5-6. Safe-advance regions, then the per-pawn pass in order of advance.
    for (int side = 0; side < 2; side++) {
        for (int i = 0; i < n[side]; i++) {
            int bit = file_bit(file_of[pawns[side][i]] - 1);
            if (side == 0)
                e->white_files |= (uint8_t)bit;
            else
                e->black_files |= (uint8_t)bit;
        }
        // Must come before second_terms, which reads the region through region_defenders.
        build_region(v[side], pawns[side], n[side]);
    }
    for (int side = 0; side < 2; side++)
        s += v[side].sign * second_terms(v[side], pawns[side], n[side]);
    e->white_candidate_files = (uint8_t)v[0].candidate_files;
    e->black_candidate_files = (uint8_t)v[1].candidate_files;
    for (int w = 0; w < 3; w++) {
        e->white_mobile[w] = (uint8_t)v[0].mobile[w];
        e->black_mobile[w] = (uint8_t)v[1].mobile[w];
    }

    // 7. Outside passers and potential outside passers.
    int flags = 0;
    // Each side's passers are measured against all enemy pawn files, so both file masks have to be
    // filled by now.
    int cw = outside_wings(e->white_passed_files, e->black_files, false);
    int cb = outside_wings(e->black_passed_files, e->white_files, false);
    // A flag is set only if the other side has no such wing. Two wings give 8; a single wing gives
    // 4, and only to a side with more than one pawn.
    if (cw && !cb)
        flags |= cw >= 2 ? 8 : (n[0] > 1 ? 4 : 0);
    if (cb && !cw)
        flags |= cb >= 2 ? 0x80 : (n[1] > 1 ? 0x40 : 0);
    // The same comparison for candidates, with the looser distance, sets the potential flags.
    cw = outside_wings(e->white_candidate_files, e->black_files, true);
    cb = outside_wings(e->black_candidate_files, e->white_files, true);
    if (cw && !cb)
        flags |= cw >= 2 ? 2 : 1;
    if (cb && !cw)
        flags |= cb >= 2 ? 0x20 : 0x10;
    // 0xcc covers the outside-passer bits of both colours. Without any of them, having candidates
    // when the opponent has none is enough for a potential flag, wherever those candidates stand.
    if (!(flags & 0xcc)) {
        if (e->white_candidate_files && !e->black_candidate_files)
            flags |= 1;
        if (e->black_candidate_files && !e->white_candidate_files)
            flags |= 0x10;
    }
    // A supported passer also earns the outside-passer flag if the opponent has no supported
    // passer and passed pawns on fewer than two files. This runs after the 0xcc test, so it
    // doesn't suppress the potential flags.
    if ((e->supported_passers & 1) && !(e->supported_passers & 2) &&
        bit_count((uint64_t)(e->black_passed_files)) < 2)
        flags |= 4;
    if ((e->supported_passers & 2) && !(e->supported_passers & 1) &&
        bit_count((uint64_t)(e->white_passed_files)) < 2)
        flags |= 0x40;
    e->passer_flags = (uint8_t)flags;

    // 8. Pawn mobility of crowded boards.
    if (n[0] > 5 && n[1] > 5) {
        // Applies only if both sides have at least six pawns. A side with one mobile pawn is
        // charged 12 * (3 - 1) = 24 at base weight; three or more cost nothing.
        int sw = v[0].mobile[0] + v[0].mobile[1] + v[0].mobile[2];
        int sb = v[1].mobile[0] + v[1].mobile[1] + v[1].mobile[2];
        if (sw < 3)
            s -= immobile_pawns_penalty * (3 - sw);
        if (sb < 3)
            s += immobile_pawns_penalty * (3 - sb);
    }

    // 9. Score, then the king shelter.
    e->score = s;
    // Reads the per-file counts and extreme ranks, and writes only the shelter fields, so the
    // score stored above stays as it is.
    fill_shelter(e);
}

// ---- King shelter (cached with the pawns) ----

static bool own_at(const side_view& v, int file1, int rr)
{
    return board[rel_square(v, file1, rr)] == v.own_pawn;
}
static bool enemy_at(const side_view& v, int file1, int rr)
{
    return board[rel_square(v, file1, rr)] == v.enemy_pawn;
}

// Storm and open-file count over three files, for one king.
static void storm_and_open(const side_view& v, const pawn_entry* e, int first_file, int* storm,
                           int* open)
{
    *storm = 0;
    *open = 0;
    // A file with an enemy pawn feeds the storm, the others the open count. For the white king a
    // rearmost black pawn on g5 gives 2 * (5 - 7) = -4; for the black king a white pawn on g4
    // gives -2 * (5 - 7) = +4. An unmoved pawn gives 0.
    for (int f = first_file; f < first_file + 3; f++) {
        if (v.enemy_count[f]) {
            // Pawns standing face to face are locked and don't count as a storm.
            bool rammed = e->white_count[f] && e->black_count[f] &&
                          e->black_highest[f] == e->white_lowest[f] + 1;
            if (!rammed)
                *storm += v.sign * 2 * (v.enemy_rear[f] - 7);
        } else {
            (*open)++;
            // A file without pawns of either colour counts twice, a half-open one once.
            if (!v.own_count[f])
                (*open)++;
        }
    }
}

// Scores each wing for both kings whatever square the king is on, since the entry is keyed by
// pawns alone. The points start from zero for unmoved pawns and grow as they advance or disappear.
void fill_shelter(pawn_entry* e)
{
    // Counts each colour missing on the d- and e-files, so it runs from 0 to 4 and is the same for
    // both kings.
    int centre = 0;
    for (int f = 4; f <= 5; f++)
        centre += (e->white_count[f] == 0) + (e->black_count[f] == 0);
    for (int side = 0; side < 2; side++) {
        side_view v;
        init_view(v, side, e);
        pawn_shelter_s& sh = e->shelter[side];
        enum { A = 1, B, C, D, E, F, G, H };

        // Kingside: files f, g, h.
        int storm, open;
        storm_and_open(v, e, F, &storm, &open);
        int s = 0;
        // The g-pawn weighs most: 5 if it is gone, 3 on its third rank, 4 if further up, and one
        // more if an enemy pawn has reached the third rank on f or h.
        if (!v.own_count[G])
            s += 5;
        else if (!own_at(v, G, 2))
            s += (enemy_at(v, F, 3) || enemy_at(v, H, 3) ? 1 : 0) + (own_at(v, G, 3) ? 3 : 4);
        if (!v.own_count[H]) {
            s += 2;
            // Added to what storm_and_open counted: an h-file with no pawns at all makes 2 + 3 =
            // 5, one with only an enemy pawn 0 + 1 = 1.
            open += v.enemy_count[H] ? 1 : 3;
        } else if (!own_at(v, H, 2)) {
            s += own_at(v, H, 3) ? 1 : 3;
        }
        if (!v.own_count[F] || !own_at(v, F, 2))
            s += 3;
        // The chain stops at the first pattern that fits, so its order matters and at most one
        // correction applies. Pawns on f2, g3 and h2 have 3 points and match the g3-h2 pattern,
        // leaving 1. Pawns on f2, g2, g3 and h2 go from 0 to -2, which is why the field is signed.
        if (own_at(v, H, 2) && own_at(v, G, 3) && own_at(v, F, 4))
            s -= 2;
        else if (own_at(v, G, 2) && own_at(v, H, 3) && !v.own_count[F])
            s -= 2;
        else if (own_at(v, F, 2) && own_at(v, G, 3) && own_at(v, H, 3))
            s -= 2;
        else if (own_at(v, G, 2) && own_at(v, G, 3))
            s -= 2;
        else if (own_at(v, G, 4) && own_at(v, H, 3))
            s -= 2;
        else if (own_at(v, G, 3) && own_at(v, H, 2))
            s -= 2;
        else if (own_at(v, H, 3) && own_at(v, G, 2) && own_at(v, F, 3))
            s += 2;
        if (own_at(v, H, 2) && own_at(v, G, 3) && own_at(v, F, 2) && own_at(v, E, 3) &&
            enemy_at(v, E, 4))
            s += 2;
        sh.kingside_shelter = (int8_t)s;
        sh.kingside_open = (uint8_t)open;
        sh.kingside_storm = (int8_t)storm;

        // Queenside: files a, b, c.
        storm_and_open(v, e, A, &storm, &open);
        // storm_and_open clears its own outputs, but the shelter sum is shared with the kingside
        // block and has to be reset here.
        s = 0;
        if (!v.own_count[A])
            s += 3;
        else if (!own_at(v, A, 2))
            s += 1;
        // A b-pawn on its third rank costs as much as a missing one, and more than one that has
        // gone further.
        if (!v.own_count[B])
            s += 7;
        else if (own_at(v, B, 3))
            s += 7;
        else if (!own_at(v, B, 2))
            s += 5;
        if (!v.own_count[C])
            s += 3;
        else if (!own_at(v, C, 2))
            s += 1;
        sh.queenside_shelter = (int8_t)s;
        sh.queenside_open = (uint8_t)open;
        sh.queenside_storm = (int8_t)storm;
        sh.centre_open = (uint8_t)centre;
    }
}

// ---- Pawn endings ----

bool opposition(int attacking_king, int defending_king, int flag)
{
    int df = sq_file(attacking_king) - sq_file(defending_king);
    int dr = sq_rank(attacking_king) - sq_rank(defending_king);
    if (df < 0)
        df = -df;
    if (dr < 0)
        dr = -dr;
    // Kings less than two rows apart pass at once, whatever their files.
    if (dr < 2)
        return true;
    if (flag) {
        if (dr & 1)
            dr--;
        if (df & 1)
            df--;
    }
    // Both distances must be even. With flag 0, kings on e4 and e6 (0 and 2) pass, while e4 and e7
    // (0 and 3) do not.
    return !(df & 1) && !(dr & 1);
}

// Empty squares only between two squares on one file or diagonal.
static bool clear_file_or_diagonal(int from, int to)
{
    // Two squares on one rank, or the same square twice, give false.
    int df = sq_file(to) - sq_file(from), dr = sq_rank(to) - sq_rank(from);
    int step;
    if (df == 0 && dr != 0)
        step = dr > 0 ? 12 : -12;
    else if (df != 0 && (df == dr || df == -dr))
        step = (dr > 0 ? 12 : -12) + (df > 0 ? 1 : -1);
    else
        return false;
    // The alignment test above guarantees that the steps land exactly on the target. The target is
    // not examined, so a king may stand there.
    for (int x = from + step; x != to; x += step)
        if (board[x] != empty_square)
            return false;
    return true;
}

// A queen just made on promo: does it check the enemy king or control the enemy's
// promotion square (with the enemy king not next to it)?
static bool queen_wins_race(int promo, int enemy_king, int enemy_promo)
{
    if (clear_file_or_diagonal(promo, enemy_king))
        return true;
    return clear_file_or_diagonal(promo, enemy_promo) && king_distance[enemy_king][enemy_promo] > 1;
}

// Most advanced pawn of a colour (leftmost on ties), 0 when none.
static int most_advanced_pawn(int code, int file_only)
{
    int best = 0;
    for (int i = 0; i < 8; i++) {
        int rr = 7 - i; // relative ranks 7 down to 2
        for (int f = 0; f < 8; f++) {
            // A negative file_only searches the whole board.
            if (file_only >= 0 && f != file_only)
                continue;
            // rr is a 0-based row from the owner's side, so black's row 6 is board row 1: a black
            // pawn on a2 is found before one on a3.
            int q = code == white_pawn ? square_at(f, rr) : square_at(f, 7 - rr);
            if (board[q] == code)
                return q;
        }
    }
    return best;
}

// Adds up two parts in centipawns from white's view: a fixed 500 for a king leading its pawn
// against a bare king, and a race between the fastest uncatchable passers. The entry must belong
// to the current pawns, since its passed-file masks select the runners; kings and side to move
// come from the board.
int pawn_race(int wmat, int bmat, const pawn_entry* e)
{
    int wk = white_king_sq, bk = black_king_sq;
    int result = 0;
    bool white_pawns = piece_tally[white_pawn] > 0, black_pawns = piece_tally[black_pawn] > 0;

    // 1. King and pawns against the bare king.
    if (wmat == 0 && bmat == 0 && white_pawns && !black_pawns) {
        int p = most_advanced_pawn(white_pawn, -1);
        int pf = sq_file(p), pr = sq_rank(p), kf = sq_file(wk), kr = sq_rank(wk);
        // The king has to be on a row in front of the pawn. A rook pawn then needs it on the
        // neighbouring file and closer to the corner than the enemy king; other pawns need it
        // closer to the pawn and either two rows ahead or on the sixth rank (row 5), or one row
        // ahead with the opposition.
        if (kr > pr) {
            if (pf == 0) {
                if (kf == 1 && king_distance[wk][SQ_A8] < king_distance[bk][SQ_A8])
                    result = 500;
            } else if (pf == 7) {
                if (kf == 6 && king_distance[wk][SQ_H8] < king_distance[bk][SQ_H8])
                    result = 500;
            } else if ((king_distance[wk][p] < king_distance[bk][p] && (kr >= pr + 2 || kr == 5)) ||
                       (kr == pr + 1 && opposition(wk, bk, white_to_play))) {
                result = 500;
            }
        }
    } else if (wmat == 0 && bmat == 0 && black_pawns && !white_pawns) {
        int p = most_advanced_pawn(black_pawn, -1);
        int pf = sq_file(p), pr = sq_rank(p), kf = sq_file(bk), kr = sq_rank(bk);
        // The same rules turned round for black: in front means a lower row, and row 2 is black's
        // sixth rank.
        if (kr < pr) {
            if (pf == 0) {
                int a1 = square_at(0, 0);
                if (kf == 1 && king_distance[bk][a1] < king_distance[wk][a1])
                    result = -500;
            } else if (pf == 7) {
                int h1 = square_at(7, 0);
                if (kf == 6 && king_distance[bk][h1] < king_distance[wk][h1])
                    result = -500;
            } else if ((king_distance[bk][p] < king_distance[wk][p] && (kr <= pr - 2 || kr == 2)) ||
                       (kr == pr - 1 && opposition(bk, wk, !white_to_play))) {
                result = -500;
            }
        }
    }

    // 2. Runners: passers the defending king cannot catch.
    int bm = 8, bfile = 0, wm = 8, wfile = 0;
    if (wmat == 0) {
        // Index 0 is for the attacker to move and 1 for the defender, so the side to move selects
        // opposite indices for the two colours.
        int idx = white_to_play ? 1 : 0; // black is the attacker here
        for (int f = 0; f < 8; f++) {
            if (!(e->black_passed_files & file_bit(f)))
                continue;
            int p = most_advanced_pawn(black_pawn, f);
            if (!p || (black_pawn_square[idx][bit_of_square[p]] & square_bit(wk)))
                continue;
            int m = black_pawn_moves(p);
            // An own king in front of its runner costs one move to step aside. On a rook file the
            // 100 exceeds the starting value 8, so that pawn is dropped from the race.
            if (sq_file(bk) == f && sq_rank(bk) < sq_rank(p))
                m = (f == 0 || f == 7) ? 100 : m + 1;
            if (m < bm) {
                bm = m;
                bfile = f;
            }
        }
    }
    if (bmat == 0) {
        int idx = white_to_play ? 0 : 1;
        for (int f = 0; f < 8; f++) {
            if (!(e->white_passed_files & file_bit(f)))
                continue;
            int p = most_advanced_pawn(white_pawn, f);
            if (!p || (white_pawn_square[idx][bit_of_square[p]] & square_bit(bk)))
                continue;
            int m = white_pawn_moves(p);
            if (sq_file(wk) == f && sq_rank(wk) > sq_rank(p))
                m = (f == 0 || f == 7) ? 100 : m + 1;
            if (m < wm) {
                wm = m;
                wfile = f;
            }
        }
    }

    // 3. Who queens first.
    int white_wins = (55 - wm) * 10, black_wins = (5 * bm - 275) * 2;
    // 8 still means no runner, as a real one needs at most 5 moves plus 1 for its king.
    if (bm == 8 && wm == 8)
        return result;
    // The sooner the pawn queens, the larger the score, and both formulas mirror each other: three
    // moves give (55 - 3) * 10 = 520 for white and (15 - 275) * 2 = -520 for black.
    if (wm == 8)
        return result + black_wins;
    if (bm == 8)
        return result + white_wins;
    // Black's first move is taken off so that both counts compare as if white were to move, and
    // its score is recomputed to match: from 3 moves to 2 it goes from -520 to -530.
    if (!white_to_play) {
        bm--;
        black_wins = (5 * bm - 275) * 2;
    }
    int wpromo = square_at(wfile, 7), bpromo = square_at(bfile, 0);
    // With white to move, fewer moves for white mean that it queens with at least one full move to
    // spare. Black needs a lead of two in the counts for the same margin, because white moves
    // first.
    if (wm < bm)
        return result + white_wins;
    if (bm < wm - 1)
        return result + black_wins;
    // Equal counts mean white queens first and black replies by queening at once, so white's score
    // stands only if the new queen gives check or controls black's promotion square; otherwise the
    // race adds nothing.
    if (wm == bm)
        return result + (queen_wins_race(wpromo, bk, bpromo) ? white_wins : 0);
    // bm == wm - 1: black queens first.
    return result + (queen_wins_race(bpromo, wk, wpromo) ? black_wins : 0);
}
