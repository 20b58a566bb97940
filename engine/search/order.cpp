// order.cpp - move ordering, selection, the static exchange evaluator and the periodic
// clock and input check of a running search.
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "search/pending.h"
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
    int best = 0;
    for (int i = 1; i < count; i++)
        if (scores[i] > scores[best])
            best = i;
    if (scores[best] < -999999)
        return -1;
    scores[best] = SCORE_REMOVED;
    return best;
}

// ---- Static exchange evaluation on the mailbox ----
//
// Attackers are collected by walking the eight lines out of the target square; a piece
// that is used up uncovers the next piece behind it on the same line (x-ray), whichever
// colour it has. The mover itself is taken out first, which uncovers what stood behind it.
namespace {

constexpr int LINE_STEPS[8] = {12, -12, 1, -1, 13, 11, -13, -11};   // 4 straight, 4 diagonal
constexpr int KNIGHT_STEPS[8] = {10, -10, 14, -14, 23, -23, 25, -25};

struct see_attacker {
    int square;
    int rank;    // pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5
    int dir;     // index into LINE_STEPS, -1 for knights
};

inline int kind_rank(int code)
{
    switch (code) {
    case white_pawn: case black_pawn: return 0;
    case white_knight: case black_knight: return 1;
    case white_bishop: case black_bishop: return 2;
    case white_rook: case black_rook: return 3;
    case white_queen: case black_queen: return 4;
    default: return 5;
    }
}


inline int colour_white(int code) { return code & 1; }

// Whether a piece standing `distance` steps from the target along line `dir` attacks it.
bool line_attacker(int code, int dir, int distance)
{
    bool straight = dir < 4;
    switch (code) {
    case white_rook: case black_rook: return straight;
    case white_bishop: case black_bishop: return !straight;
    case white_queen: case black_queen: return true;
    case white_king: case black_king: return distance == 1;
    case white_pawn:   // a white pawn attacks upwards: it stands at target - 11 or - 13
        return distance == 1 && (LINE_STEPS[dir] == -11 || LINE_STEPS[dir] == -13);
    case black_pawn:
        return distance == 1 && (LINE_STEPS[dir] == 11 || LINE_STEPS[dir] == 13);
    default: return false;
    }
}

// The first piece along line dir beyond square `from` (exclusive), skipping `skip`;
// adds it to the list of its colour if it attacks the target through the line.
void add_line_piece(int to, int dir, int from, int skip, see_attacker* w, int* nw,
                    see_attacker* b, int* nb)
{
    int step = LINE_STEPS[dir];
    int distance = (from - to) / step;
    int sq = from + step;
    distance++;
    while (board[sq] != off_board) {
        int code = board[sq];
        if (code != empty_square && sq != skip) {
            if (is_piece(code) && line_attacker(code, dir, distance)) {
                see_attacker a{sq, kind_rank(code), dir};
                if (colour_white(code))
                    w[(*nw)++] = a;
                else
                    b[(*nb)++] = a;
            }
            return;
        }
        sq += step;
        distance++;
    }
}

}  // namespace

int see(int from_sq, int to_sq, int side, int promo_piece)
{
    see_attacker white_list[32], black_list[32];
    int nw = 0, nb = 0;
    for (int d = 0; d < 8; d++)
        add_line_piece(to_sq, d, to_sq, from_sq, white_list, &nw, black_list, &nb);
    for (int k = 0; k < 8; k++) {
        int sq = to_sq + KNIGHT_STEPS[k];
        if (sq < 0 || sq >= 144 || sq == from_sq)
            continue;
        int code = board[sq];
        if (code == white_knight)
            white_list[nw++] = see_attacker{sq, 1, -1};
        else if (code == black_knight)
            black_list[nb++] = see_attacker{sq, 1, -1};
    }

    int mover = board[from_sq];
    int target = board[to_sq];
    int gains[40];
    int depth = 0;
    int victim = is_piece(target) ? abs_value(target) : 0;
    if (!is_piece(target) && (mover == white_pawn || mover == black_pawn) &&
        (to_sq - from_sq) % 12 != 0)
        victim = abs_value(white_pawn);   // en passant
    gains[0] = victim;
    int on_square = promo_piece ? abs_value(promo_piece) : abs_value(mover);
    int stm = side ? 0 : 1;   // the opponent answers first (1 = white)
    for (;;) {
        see_attacker* list = stm ? white_list : black_list;
        int* n = stm ? &nw : &nb;
        if (*n == 0 || depth >= 38)
            break;
        int best = 0;
        for (int i = 1; i < *n; i++)
            if (list[i].rank < list[best].rank)
                best = i;
        see_attacker a = list[best];
        list[best] = list[--(*n)];
        depth++;
        gains[depth] = on_square - gains[depth - 1];
        int code = board[a.square];
        on_square = abs_value(code);
        // A pawn reaching the last rank would promote; the usual swap ignores that.
        if (a.dir >= 0)
            add_line_piece(to_sq, a.dir, a.square, from_sq, white_list, &nw, black_list, &nb);
        stm ^= 1;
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
