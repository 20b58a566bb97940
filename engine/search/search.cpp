// search.cpp - the principal search below the root: table and tablebase cut-offs,
// recognizers, null move with endgame verification, internal iterative deepening,
// multi-cut, the singular test, fractional extensions, late-move reductions, futility.
#include <cmath>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "parallel/split.h"
#include "search/smp_search.h"
#include "search/tablebase.h"
#include "search/search.h"
#include "search/tt.h"

int iteration_depth, seldepth;
uint64_t nodes, qnodes;
search_stats_s search_stats;

namespace
{

// Extension schedule: full near the root, shrinking with distance (D = iteration depth).
inline int schedule(int p, int a, int b, int c)
{
    const int d = iteration_depth;
    if (p <= d)
        return a;
    if (p <= 2 * d)
        return b;
    if (p <= 3 * d)
        return c;
    return 0;
}
// A check: a ply near the root, then a half and a quarter of one.
inline int check_extension(int p)
{
    return schedule(p, ONE_PLY, ONE_PLY / 2, ONE_PLY / 4);
}
// The other extensions: three quarters of a ply near the root, then 3/8 and 1/8.
inline int move_extension(int p)
{
    return schedule(p, 3 * ONE_PLY / 4, 3 * ONE_PLY / 8, ONE_PLY / 8);
}

// Late-move reduction in eighths of a ply for a quiet move: about
// ln(depth) x ln(move number) / 2.25 plies, from two thirds of a ply up.
int late_move_reduction(int depth, int move_number)
{
    static int table[64][64];
    static bool ready = false;
    if (!ready) {
        for (int d = 1; d < 64; d++)
            for (int n = 1; n < 64; n++)
                table[d][n] =
                    (int)(8.0 * (0.67 + std::log((double)d) * std::log((double)n) / 2.25));
        ready = true;
    }
    int d = depth / ONE_PLY;
    d = d < 1 ? 1 : (d > 63 ? 63 : d);
    int n = move_number < 1 ? 1 : (move_number > 63 ? 63 : move_number);
    return table[d][n];
}

// How far the rest of a move's effect may lift the score at depth 1 to 3 plies.
inline int futility_margin(int depth)
{
    return 50 + 100 * depth / ONE_PLY;
}

inline int stopped(int worker_ctx)
{
    return time_exit || must_stop(worker_ctx) || search_aborted();
}

// Whether the tablebases are worth a probe at this node.
bool tablebase_probe_wanted()
{
    if (!tb_enabled || tb_max_pieces <= 0)
        return false;
    const int p = search_ply, d = iteration_depth, n = piece_total;
    const move_s& last = path_move[p];
    bool forcing = last.captured_piece != empty_square || last.promo_piece != 0;
    if (!forcing && p != 2)
        return false;
    int five = tb_max_pieces < 5 ? tb_max_pieces : 5;
    return (n <= tb_max_pieces && (p == 2 || p < d / 2)) || (p < d && n <= five) ||
           (tb_max_pieces >= 3 && n <= 3) || (tb_max_pieces >= 3 && n == 4 && p <= d + 1);
}

// The move that keeps a tablebase position's value: the legal move whose position the
// tables score best for the side to move (index in the generated list), or TT_NO_MOVE.
int tablebase_best_index(int in_check)
{
    move_s moves[MAX_MOVES];
    const int n = in_check ? generate_evasions(moves, in_check_class()) : generate_moves(moves);
    const int probes = tb_probes, hits = tb_hits;
    int best = TT_NO_MOVE, best_value = -NO_TB_RESULT;
    for (int i = 0; i < n; i++) {
        make_move(moves, i);
        if (check_legal(moves, i, in_check)) {
            int v = tb_probe_position();
            if (v != NO_TB_RESULT && -v > best_value) {
                best_value = -v;
                best = i;
            }
        }
        unmake_move(moves, i);
    }
    tb_probes = probes; // the statistics count the search's own probes
    tb_hits = hits;
    return best;
}

inline void copy_pv_row(int ply, const move_s& m)
{
    pv[ply][ply] = m;
    int len = pv_length[ply + 1];
    if (len > MAX_PLY)
        len = MAX_PLY;
    for (int j = ply + 1; j < len; j++)
        pv[ply][j] = pv[ply + 1][j];
    pv_length[ply] = len > ply + 1 ? len : ply + 1;
}

// Adds to a history entry; when one passes the limit either way the whole table is
// halved, so that old cut-offs fade and the scores stay far inside the killers' bands.
inline void add_history(int piece, int sq, int delta)
{
    int& h = history[piece][sq];
    h += delta;
    if (h > HISTORY_LIMIT || h < -HISTORY_LIMIT)
        for (auto& row : history)
            for (int& x : row)
                x /= 2;
}

} // namespace

void record_quiet_cutoff(const move_s& m, int depth)
{
    const int ply = search_ply;
    // The square of the depth, so that deep cut-offs outweigh the many shallow ones.
    const int plies = depth / ONE_PLY;
    add_history(board[m.from_sq], m.to_sq, plies * plies);
    if (!same_move(m, killer1[ply])) {
        killer3[ply] = killer2[ply];
        killer2[ply] = killer1[ply];
        killer1[ply] = m;
    }
}

void record_quiet_failure(const move_s& m, int depth)
{
    const int plies = depth / ONE_PLY;
    add_history(board[m.from_sq], m.to_sq, -plies * plies);
}

int in_check_class()
{
    return in_check();
}

// One move of a node for the move loop: make it, test its legality, extend or reduce it,
// prune it or search it (re-searching as needed), and unmake it.
// Returns -1 for an illegal move, 0 for a move pruned unsearched, 1 for a move searched,
// with its score in *score. fut_count and lmr_count are the move counts the futility and
// late-move tests compare (at a split point they come from the split point).
int search_move(search_node_s* n, int i, int fut_count, int lmr_count, int child_ctx, int* score)
{
    const int ply = search_ply;
    const int max_ply = search_depth_limit();
    const int mover_white = white_to_play;
    move_s* moves = n->moves;
    const int in_check = n->in_check, move_count = n->move_count, mate_threat = n->mate_threat;
    const int singular = n->singular, first = n->first, depth = n->depth;
    const int alpha = n->alpha, beta = n->beta, best = n->best;
    const int recapture_ext = n->recapture_ext, single_reply_ext = n->single_reply_ext;
    int& singular_extended = n->singular_extended;
    const move_s m = moves[i];
    // Futility near the horizon compares the node's own score, taken once per node with
    // the lazy evaluation's window at alpha.
    const bool futile_depth = personality.futility_pruning && !in_check && !mate_threat &&
                              fut_count > 1 && depth <= 3 * ONE_PLY;
    if (futile_depth && n->static_eval == NO_STATIC_EVAL)
        n->static_eval = eval(alpha, alpha + 1);
    // 1. Make it.
    make_move(moves, i);
    tt_prefetch();
    store_search_key();
    path_move[ply + 1] = m;
    if (!check_legal(moves, i, in_check)) {
        unmake_move(moves, i);
        return -1;
    }
    // 2. Extensions and reductions, in eighths of a ply.
    const int gives = gives_check(moves, i) ? 1 : 0;
    in_check_at[ply + 1] = gives;
    const int p = ply + 1;
    int e = 0, reduction = 0, child_recapture = 0, child_single = 0;
    const int mover = board[m.to_sq];
    // a) Check.
    if (p < max_ply + 1 && gives) {
        e = check_extension(p);
        search_stats.check_exts++;
        if (personality.extra_tactics && single_reply_ext == 0 && p >= 2 && in_check_at[p - 2] &&
            (p < 5 || !in_check_at[p - 4]))
            e += move_extension(p);
        int lead = mover_white ? material_sum : -material_sum;
        if (lead > 1300 + lazy_margin / 2)
            e /= 2;
    }
    // b) Pawn to the seventh or promotion.
    if (p < max_ply + 1 && ((mover == white_pawn && rank_of[m.to_sq] >= 7) ||
                            (mover == black_pawn && rank_of[m.to_sq] <= 2) || m.promo_piece)) {
        e += move_extension(p);
        search_stats.pawn_exts++;
    }
    // c) Single reply.
    if (personality.extra_tactics && move_count == 1 && p <= max_ply + 1) {
        e += move_extension(p);
        child_single = 1;
        search_stats.single_reply_exts++;
    }
    // d) Mate threat.
    if (mate_threat && p <= max_ply + 1) {
        e += move_extension(p);
        search_stats.mate_threat_exts++;
    }
    // e) Recapture.
    const move_s& prev = path_move[ply];
    if (e == 0 && recapture_ext == 0 && p > 2 && p < max_ply + 1 &&
        m.captured_piece != empty_square && prev.captured_piece != empty_square &&
        prev.to_sq == m.to_sq && !is_null_move(prev)) {
        e = move_extension(p);
        child_recapture = 1;
        search_stats.recapture_exts++;
    }
    // f) Into a pure pawn ending.
    if (m.captured_piece != empty_square && m.captured_piece != white_pawn &&
        m.captured_piece != black_pawn && pieces_of(1) + pieces_of(0) == 0)
        e += 3 * ONE_PLY;
    // g) Singular move.
    if (singular && e > 0 && first) {
        singular_extended = 1;
    } else if (personality.singular_extensions && e == 0 && singular && first) {
        e = move_extension(p);
        singular_extended = 0;
        search_stats.singular_exts++;
    }
    // h) Underpromotion.
    if (m.promo_piece && m.promo_piece != white_queen && m.promo_piece != black_queen)
        e -= ONE_PLY;
    // i) Late-move reduction: quiet moves late in the list lose more depth the deeper the
    // node and the later the move; captures and promotions one ply from the eleventh move.
    if (personality.selectivity > 0 && e == 0) {
        const bool quiet = m.captured_piece == empty_square && !m.promo_piece;
        if (quiet && !in_check && lmr_count > 3 && depth >= 24) {
            reduction = late_move_reduction(depth, lmr_count);
            // Inside the window (a principal-variation node) a ply less.
            if (beta - alpha > 1)
                reduction = reduction > ONE_PLY ? reduction - ONE_PLY : 0;
            reduction *= personality.selectivity;
        } else if (lmr_count > 10) {
            reduction = personality.selectivity * ONE_PLY;
        }
        // The reduced search keeps at least one ply.
        const int keep = depth - 2 * ONE_PLY, least = personality.selectivity * ONE_PLY;
        if (reduction > 0 && reduction > keep)
            reduction = keep > least ? keep : least;
        e = -reduction;
    }
    // j) One ply at most.
    if (personality.limit_extensions && e > ONE_PLY)
        e = ONE_PLY;

    // 3. Futility near the horizon: a move whose gain (the victim, a promotion) and a
    // margin by depth cannot lift the node's static score above alpha is not searched (it
    // still counts as done).
    int v = 0;
    bool searched = false;
    bool skip = false;
    if (futile_depth && (e == 0 || reduction) && !gives) {
        int gain = m.captured_piece != empty_square ? abs_value(m.captured_piece) : 0;
        if (m.promo_piece)
            gain += abs_value(m.promo_piece) - abs_value(white_pawn);
        if (n->static_eval + gain + futility_margin(depth) <= alpha) {
            skip = true;
            n->pruned = 1;
        }
        // Late quiet moves outside the window are not searched either: past 3 + d x d
        // moves at d plies from the horizon the ordering has little left to offer.
        const int plies = depth / ONE_PLY;
        if (!skip && beta - alpha == 1 && m.captured_piece == empty_square && !m.promo_piece &&
            fut_count > 3 + plies * plies) {
            skip = true;
            n->pruned = 1;
        }
    }
    if (!skip) {
        // 4. Search it.
        count_node(0);
        if (first) {
            v = -search(-beta, -alpha, depth + e - ONE_PLY, 0, child_recapture, child_single,
                        child_ctx);
        } else {
            v = -search(-alpha - 1, -alpha, depth + e - ONE_PLY, 0, child_recapture, child_single,
                        child_ctx);
            if (v > best && !time_exit && v > alpha) {
                if (reduction)
                    e += reduction;
                if (v < beta || reduction) {
                    search_stats.researches++;
                    v = -search(-beta, -alpha, depth + e - ONE_PLY, 0, child_recapture,
                                child_single, child_ctx);
                }
            }
        }
        searched = true;
    }
    unmake_move(moves, i);
    *score = v;
    return searched ? 1 : 0;
}

int search(int alpha, int beta, int depth, int after_null, int recapture_ext, int single_reply_ext,
           int worker_ctx)
{
    const int ply = search_ply;
    const int max_ply = search_depth_limit();

    // 1. Horizon.
    if (depth <= 0 || ply >= max_ply) {
        count_node(0);
        return quiesce(alpha, beta, 3 * iteration_depth, after_null ? 2 : 1, 0, worker_ctx);
    }

    // 2. Stops.
    if (must_stop(worker_ctx))
        return 0;
    if (search_aborted())
        return 0;
    if (search_poll())
        return 0;

    // 3. Draws by repetition and the fifty-move rule.
    pv_length[ply] = ply;
    if (is_repetition() || fifty_clock > 99)
        return draw_score_here();

    // 4. Node kind, presumed from the ply until the table says more.
    const int in_check = in_check_at[ply];
    int cut_node = (ply % 2) == 0;

    // 5. Transposition table.
    tt_hit hit = {SCORE_REMOVED, TT_NO_MOVE, 0, 0, 0, 1};
    int found = tt_probe(depth, beta, &hit);
    if (found == TT_EXACT)
        return hit.score;
    if (found == TT_UPPER) {
        if (hit.score <= alpha)
            return hit.score;
        cut_node = 0;
    } else if (found == TT_LOWER) {
        if (hit.score >= beta)
            return hit.score;
        cut_node = 1;
    } else if (found == TT_SHALLOW) {
        if (hit.score >= beta)
            cut_node = 1;
    } else {
        hit.best_index = TT_NO_MOVE;
        hit.mate_threat = hit.singular = hit.singular_extended = 0;
    }
    int table_best = hit.best_index == TT_NO_MOVE ? -1 : hit.best_index;
    int mate_threat = hit.mate_threat;
    int singular = hit.singular;
    int singular_extended = hit.singular_extended;

    // 6. Tablebases.
    if (tablebase_probe_wanted()) {
        int r = tb_probe_position(depth / ONE_PLY);
        if (r != NO_TB_RESULT) {
            if (r == 0) {
                int own = white_to_play ? material_sum : -material_sum;
                r = own > 0 ? 1 : (own < 0 ? -1 : 0);
            }
            tt_store(r, SCORE_REMOVED, -SCORE_REMOVED, tablebase_best_index(in_check), 0, 0,
                     64 * ONE_PLY, 0);
            return r;
        }
    }

    // 7. Endgame recognizers.
    const int W = pieces_of(1), B = pieces_of(0);
    int best = -MATE;
    if (W <= 2 && B <= 2 && recognizer_registered()) {
        int rscore;
        int r = probe_recognizer(&rscore);
        if (r == REC_EXACT)
            return rscore;
        if (r == REC_LOWER) {
            if (rscore >= beta)
                return rscore;
            if (rscore > alpha)
                alpha = rscore;
            if (rscore > -MATE)
                best = rscore;
        } else if (r == REC_UPPER) {
            if (rscore <= alpha)
                return rscore;
            if (rscore < beta)
                beta = rscore;
        }
    }
    const int entry_alpha = alpha;

    // 8. Material on both sides.
    const int both_have_pieces = W > 0 && B > 0;
    const int own_pieces = white_to_play ? W : B;

    // 9. Null move.
    if (personality.nullmove_mode != 0 && !after_null && own_pieces > 0 && !in_check &&
        hit.null_ok && !mate_threat) {
        bool try_null = true;
        // a. In the endgame a shallower real search must reach beta first (zugzwang).
        if (game_phase == 2) {
            int v = search(beta - 1, beta, depth - 6 * ONE_PLY, 1, 0, 0, worker_ctx);
            if (stopped(worker_ctx))
                return 0;
            if (v < beta)
                try_null = false;
        }
        if (try_null) {
            // b. Reduction by mode.
            int R;
            switch (personality.nullmove_mode) {
            case 1:
                R = 3 * ONE_PLY;
                break;
            case 2:
                R = 4 * ONE_PLY;
                break;
            case 3:
                R = depth >= 6 * ONE_PLY ? 4 * ONE_PLY : 3 * ONE_PLY;
                break;
            default:
                R = (depth <= 5 * ONE_PLY || king_attack_signs()) ? 3 * ONE_PLY : 4 * ONE_PLY;
                break;
            }
            // c. Pass the move.
            const int saved_ep = ep_target;
            const int saved_fifty = fifty_clock;
            white_to_play ^= 1;
            fifty_clock++;
            ep_target = 0;
            search_ply++;
            in_check_at[ply + 1] = 0;
            path_move[ply + 1] = move_s{};
            store_search_key();
            search_stats.null_tries++;
            count_node(0);
            int v = -search(-beta, 1 - beta, depth - R, 1, 0, 0, worker_ctx);
            search_ply--;
            white_to_play ^= 1;
            fifty_clock = saved_fifty;
            ep_target = saved_ep;
            // d. The result.
            if (stopped(worker_ctx))
                return 0;
            if (v >= beta) {
                search_stats.null_cutoffs++;
                tt_store(v, alpha, beta, table_best < 0 ? TT_NO_MOVE : table_best, 0, 0, depth,
                         singular_extended);
                return v;
            }
            if (v < 600 - MATE)
                mate_threat = 1;
        }
    }

    // 10. Moves.
    move_s moves[MAX_MOVES];
    int gain[MAX_MOVES], scores[MAX_MOVES], saved_scores[MAX_MOVES];
    int generated;
    int move_count;
    if (in_check) {
        generated = generate_evasions(moves, in_check_class());
        move_count = 0;
        for (int i = 0; i < generated && move_count < 2; i++) {
            make_move(moves, i);
            if (check_legal(moves, i, 1))
                move_count++;
            unmake_move(moves, i);
        }
    } else {
        generated = generate_moves(moves);
        move_count = generated;
    }
    if (table_best >= generated)
        table_best = -1;

    // 11. Ordering.
    order_moves(moves, gain, scores, generated, table_best, -MATE);

    // 12. Internal iterative deepening.
    if (depth >= 4 * ONE_PLY && table_best < 0) {
        bool good_capture = false;
        for (int i = 0; i < generated; i++)
            if (moves[i].captured_piece != empty_square && gain[i] > 0)
                good_capture = true;
        if (!good_capture) {
            int pv_flag = searching_pv;
            search(alpha, beta, depth / 2, 0, recapture_ext, single_reply_ext, worker_ctx);
            if (stopped(worker_ctx))
                return 0;
            searching_pv = pv_flag;
            order_moves(moves, gain, scores, generated, -1, -MATE);
        }
    }
    const int on_pv = searching_pv;

    // 13. Multi-cut: two of the first moves already beat beta at reduced depth.
    if (personality.forward_pruning && !on_pv && !in_check && !mate_threat &&
        depth >= 3 * ONE_PLY && move_count > 8 && cut_node && !(ply >= 2 && in_check_at[ply - 1]) &&
        !(ply >= 3 && in_check_at[ply - 2]) && !(ply >= 4 && in_check_at[ply - 3])) {
        for (int i = 0; i < generated; i++)
            saved_scores[i] = scores[i];
        search_stats.multicut_tries++;
        int cuts = 0;
        for (int tries = 0; tries < 9; tries++) {
            int i = pick_move(scores, generated);
            if (i < 0)
                break;
            make_move(moves, i);
            store_search_key();
            path_move[ply + 1] = moves[i];
            int legal = check_legal(moves, i, in_check);
            int v = 0;
            if (legal) {
                in_check_at[ply + 1] = gives_check(moves, i) ? 1 : 0;
                count_node(0);
                v = -search(-beta, 1 - beta, depth - 3 * ONE_PLY, 0, recapture_ext,
                            single_reply_ext, worker_ctx);
            }
            unmake_move(moves, i);
            if (stopped(worker_ctx))
                break;
            if (legal && v >= beta && ++cuts >= 2) {
                search_stats.multicut_cutoffs++;
                tt_store(beta, alpha, beta, table_best < 0 ? TT_NO_MOVE : table_best, 0, 0, depth,
                         singular_extended);
                return beta;
            }
        }
        if (stopped(worker_ctx))
            return 0;
        for (int i = 0; i < generated; i++)
            scores[i] = saved_scores[i];
    }

    // 14. Singular test: the first move is better than all others by a margin.
    if (personality.singular_extensions && !singular && !singular_extended && !mate_threat &&
        depth >= 5 * ONE_PLY && move_count > 1 && game_phase != 2 && both_have_pieces) {
        for (int i = 0; i < generated; i++)
            saved_scores[i] = scores[i];
        int pv_flag = searching_pv;
        int tested = 0;
        bool fail = false;
        while (tested < 3 && !fail) {
            int i = pick_move(scores, generated);
            if (i < 0)
                break;
            make_move(moves, i);
            store_search_key();
            path_move[ply + 1] = moves[i];
            if (!check_legal(moves, i, in_check)) {
                unmake_move(moves, i);
                continue;
            }
            in_check_at[ply + 1] = gives_check(moves, i) ? 1 : 0;
            count_node(0);
            if (tested == 0) {
                int v = -search(-alpha - 1, -alpha, depth - 4 * ONE_PLY, 0, recapture_ext,
                                single_reply_ext, worker_ctx);
                if (!(v > alpha))
                    fail = true;
            } else {
                int v = -search(49 - alpha, 50 - alpha, depth - 4 * ONE_PLY, 0, recapture_ext,
                                single_reply_ext, worker_ctx);
                if (!(v <= alpha - 50))
                    fail = true;
            }
            unmake_move(moves, i);
            tested++;
            if (stopped(worker_ctx))
                return 0;
        }
        if (!fail && tested > 0)
            singular = 1;
        searching_pv = pv_flag;
        for (int i = 0; i < generated; i++)
            scores[i] = saved_scores[i];
    }

    // 15. The move loop. Once the node is split its moves come from the split point, and
    // the results of the other processes are merged after each move (parallel/split.h).
    search_node_s n;
    n.moves = moves;
    n.scores = scores;
    n.generated = generated;
    n.move_count = move_count;
    n.alpha = alpha;
    n.beta = beta;
    n.entry_alpha = entry_alpha;
    n.depth = depth;
    n.in_check = in_check;
    n.mate_threat = mate_threat;
    n.singular = singular;
    n.singular_extended = singular_extended;
    n.recapture_ext = recapture_ext;
    n.single_reply_ext = single_reply_ext;
    n.worker_ctx = worker_ctx;
    n.best = best;
    n.best_index = -1;
    n.moves_done = 1;
    n.first = 1;
    n.pruned = 0;
    n.no_legal = 1;
    n.split = -1;
    int was_split = 0;
    // The quiet moves this process searched without a cut-off, which lose history when a
    // later move cuts off.
    move_s quiets_tried[64];
    int quiets = 0;
    for (;;) {
        int fut_count = n.moves_done, lmr_count = n.moves_done;
        int i;
        if (n.split >= 0) {
            i = split_pick(n.split);
            fut_count = split_moves_done(n.split);
            lmr_count = fut_count + 1;
        } else {
            i = pick_move(scores, generated);
        }
        if (i < 0)
            break;
        // a. Search it.
        const move_s m = moves[i];
        int v = 0;
        const int r = search_move(&n, i, fut_count, lmr_count, worker_ctx, &v);
        if (r < 0)
            continue;
        const bool searched = r > 0;
        // b. Done.
        n.no_legal = 0;
        if (searched && v > n.best) {
            n.best = v;
            n.best_index = i;
        }
        if (n.split >= 0)
            split_count_move(n.split);
        // c. Stopped.
        if (stopped(worker_ctx)) {
            if (n.split >= 0)
                leave_split(n.split);
            return 0;
        }
        // d. A better move.
        const bool quiet = m.captured_piece == empty_square && !m.promo_piece;
        if (searched && v > n.alpha) {
            if (quiet)
                record_quiet_cutoff(m, depth);
            if (v >= beta) {
                if (quiet)
                    for (int q = 0; q < quiets; q++)
                        record_quiet_failure(quiets_tried[q], depth);
                search_stats.cutoffs++;
                if (n.first)
                    search_stats.first_cutoffs++;
                if (n.split >= 0)
                    split_owner_cutoff(&n, v, i);
                tt_store(v, entry_alpha, beta, i, n.mate_threat, n.singular, depth,
                         n.singular_extended);
                return v;
            }
            n.alpha = v;
            copy_pv_row(ply, m);
        } else if (searched && quiet && quiets < 64) {
            quiets_tried[quiets++] = m;
        }
        // e. Count it.
        n.moves_done++;
        n.first = 0;
        // f. Split offer to idle processes, and the merge of what they found.
        if (n.split >= 0 || try_split(&n)) {
            was_split = 1;
            int result;
            if (split_merge(&n, &result))
                return result;
            if (time_exit) {
                leave_split(n.split);
                return 0;
            }
        }
    }
    if (was_split) {
        if (n.split >= 0)
            split_finish(&n);
        if (stopped(worker_ctx))
            return 0;
    }
    int best_index = n.best_index;
    best = n.best;
    const int pruned = n.pruned, no_legal = n.no_legal;
    singular_extended = n.singular_extended;
    mate_threat = n.mate_threat;
    singular = n.singular;

    // 16. After the loop.
    const int store_index = best_index < 0 ? TT_NO_MOVE : best_index;
    if (no_legal && !time_exit) {
        int v = in_check ? ply - MATE : 0;
        tt_store(v, SCORE_REMOVED, -SCORE_REMOVED, 0, mate_threat, singular, depth,
                 singular_extended);
        return v;
    }
    if (fifty_clock >= 99)
        return 0;
    if (time_exit)
        return best;
    if (best > entry_alpha) {
        if (pruned)
            tt_store(best, SCORE_REMOVED, SCORE_REMOVED, store_index, mate_threat, singular, depth,
                     singular_extended);
        else
            tt_store(best, entry_alpha, beta, store_index, mate_threat, singular, depth,
                     singular_extended);
        return best;
    }
    if (!pruned)
        tt_store(best, entry_alpha, beta, store_index, mate_threat, singular, depth,
                 singular_extended);
    return best;
}
