// split_search.cpp - searching at split points: offering a node to idle
// processes, the owner's merging of results, a helper's move loop, and an
// owner's help at deeper split points while its helpers finish.
#include <sched.h>
#include <string.h>
#include <stdint.h>

#include "parallel/smp.h"
#include "game/game.h"
#include "parallel/split.h"
#include "search/smp_search.h"
#include "board/position.h"
#include "search/search.h"
#include "search/tt.h"

static inline split_point_s* sp_of(int s)
{
    return &scoreboard->split_point[s];
}

// 1. Offering a node.  The conditions are tested cheapest first (the first
// ones inline in try_split); the ones of the record itself again under the lock.
int try_split_offer(search_node_s* n)
{
    if (n->generated > SP_MAX_MOVES || search_ply + 2 > SP_MAX_PLY)
        return 0;
    int idle = 0;
    for (int i = 0; i < search_processes && !idle; i++)
        idle = sb_read(&scoreboard->proc_busy[i].busy) == 0;
    if (!idle || search_aborted() || must_stop(n->worker_ctx))
        return 0;
    int left = 0;
    for (int i = 0; i < n->generated && !left; i++)
        left = n->scores[i] > SP_TAKEN;
    if (!left)
        return 0;

    // The record is claimed under the lock, filled outside it (nobody joins
    // a record that is not open yet), and opened under the lock.
    sb_take();
    int s = 0;
    while (s < SPLIT_POINTS && scoreboard->split_point[s].sp_active)
        s++;
    if (s == SPLIT_POINTS) {
        sb_give();
        return 0;
    }
    split_point_s* sp = sp_of(s);
    sp->sp_open = 0;
    sp->sp_stale = 0;
    sp->sp_helper_count = 1;
    sp->sp_helpers[0] = proc_id;
    sp->sp_parent = n->worker_ctx;
    sp->sp_entry_alpha = n->entry_alpha;
    sp->sp_beta = n->beta;
    sp->sp_depth = n->depth;
    sp->sp_alpha = n->best > n->alpha ? n->best : n->alpha;
    for (int i = 0; i < MAX_CPUS; i++) {
        sp->sp_best_score[i] = SP_TAKEN;
        sp->sp_best_index[i] = -1;
    }
    sp->sp_best_score[proc_id] = n->best;
    sp->sp_best_index[proc_id] = n->best_index;
    sp->sp_moves_done = n->moves_done;
    sp->sp_move_count = 0;
    sp->sp_pruned = 0;
    sb_write(&sp->sp_active, 1);
    sb_give();
    forget_stop_test(s);

    for (int i = 0; i < n->generated; i++) {
        memcpy(sp->sp_moves[i], &n->moves[i], 6);
        sp->sp_scores[i] = n->scores[i] < SP_TAKEN ? SP_TAKEN : n->scores[i];
    }
    sp->mate_threat = n->mate_threat;
    sp->recapture_ext = n->recapture_ext;
    sp->single_reply_ext = n->single_reply_ext;
    save_to_split(s);

    sb_take();
    sp->sp_move_count = n->generated;
    if (sp->sp_active && !sp->sp_stale) {
        sb_write(&sp->sp_open, 1);
        sb_write(&scoreboard->split_offers, scoreboard->split_offers + 1);
    }
    sb_give();
    splits++;
    n->split = s;
    return 1;
}

// The node's best and its principal variation take the split point's best
// when that is better.  Returns the score that ended the node, or SP_TAKEN.
static void adopt_best(search_node_s* n, int score, int index)
{
    n->best = score;
    n->best_index = index >= 0 && index < n->generated ? index : -1;
    if (score > n->alpha && index >= 0 && index < n->generated) {
        n->alpha = score;
        pv[search_ply][search_ply] = n->moves[index];
        pv_length[search_ply] = search_ply + 1;
    }
}

static int valid_index(const search_node_s* n, int index)
{
    return index >= 0 && index < n->generated ? index : TT_NO_MOVE;
}

// 2. The owner after each of its own moves.
int split_merge(search_node_s* n, int* result)
{
    int s = n->split;
    split_point_s* sp = sp_of(s);
    // Most moves change nothing: nobody found better, and the owner's own
    // best and alpha are already in the record.  That is seen without the lock.
    int best = split_best(s);
    if (best == n->best && sb_read(&sp->sp_best_score[proc_id]) == n->best &&
        sb_read(&sp->sp_alpha) >= n->alpha)
        return 0;
    int index = split_best_index(s);
    if (best >= n->beta) {
        sb_write(&sp->sp_open, 0);
        bad_splits++;
        tt_store(best, n->entry_alpha, n->beta, valid_index(n, index), n->mate_threat, 0, n->depth,
                 0);
        leave_split(s);
        *result = best;
        return 1;
    }
    if (n->best < best)
        adopt_best(n, best, index);
    else if (n->best > best)
        split_publish(s, n->best, n->best_index);
    // Only the owner raises the alpha helpers start from.
    if (n->alpha > sb_read(&sp->sp_alpha))
        sb_write(&sp->sp_alpha, n->alpha);
    return 0;
}

// The owner's own move reached beta: published first, so that every helper's
// stop test sees it.
void split_owner_cutoff(search_node_s* n, int score, int index)
{
    int s = n->split;
    bad_splits++;
    split_publish(s, score, index);
    leave_split(s);
}

// 3. The owner has no move left: wait for the helpers, helping at deeper
// split points meanwhile, then take their result.
void split_finish(search_node_s* n)
{
    int s = n->split;
    split_point_s* sp = sp_of(s);
    sb_write(&sp->sp_open, 0);
    sb_write(&scoreboard->proc_busy[proc_id].busy, 0);
    // The helper list is read without the lock: a join or leave racing with
    // the look is seen at the next one.
    int spins = 0;
    int offers_seen = -1;
    for (;;) {
        int waiting = 0;
        int count = sb_read(&sp->sp_helper_count);
        for (int i = 0; i < count && i < MAX_CPUS; i++) {
            int p = sb_read(&sp->sp_helpers[i]);
            if (p != proc_id && p >= 0 && p < MAX_CPUS && sb_read(&scoreboard->proc_busy[p].busy))
                waiting = 1;
        }
        if (!waiting || time_exit || sb_read(&scoreboard->is_aborted))
            break;
        // Help at a deeper split point, looking again only when new ones opened.
        int offers = sb_read(&scoreboard->split_offers);
        if (offers != offers_seen || (spins & 255) == 0) {
            offers_seen = offers;
            help_while_waiting(s);
        }
        cpu_pause();
        if (spins > 4096)
            sched_yield();
        if (is_master && (++spins & 1023) == 0) {
            if (search_poll_waiting())
                break;
            check_stalled_workers(stall_limit_ms());
            if ((spins & 65535) == 0)
                reap_dead_workers();
        } else if (!is_master && (++spins & 1023) == 0) {
            worker_heartbeat();
        }
    }
    // The busy flag comes back only while the search runs: stop_all_workers
    // clears the flags and sets is_aborted under the lock.
    sb_take();
    if (!sb_read(&scoreboard->is_aborted))
        sb_write(&scoreboard->proc_busy[proc_id].busy, 1);
    int best = split_best(s);
    int index = split_best_index(s);
    // A move a helper pruned unsearched makes the node's result a bound of
    // the same kind as a move the owner pruned.
    if (sp->sp_pruned)
        n->pruned = 1;
    leave_split_locked(s);
    sb_give();
    if (best > n->best) {
        int old_alpha = n->alpha;
        n->best = best;
        n->best_index = index >= 0 && index < n->generated ? index : -1;
        if (best >= n->beta)
            bad_splits++;
        else if (best > old_alpha && index >= 0 && index < n->generated) {
            semi_bad_splits++;
            n->alpha = best;
            pv[search_ply][search_ply] = n->moves[index];
            pv_length[search_ply] = search_ply + 1;
        }
    }
    n->split = -1;
}

static int helper_stopped(int s)
{
    return time_exit || must_stop(s) || search_aborted();
}

// 4. A helper's move loop at split point s (its position is the node's).
int help_at_split(int s)
{
    split_point_s* sp = sp_of(s);
    move_s moves[SP_MAX_MOVES];
    int scores[SP_MAX_MOVES];
    search_node_s n{};
    n.generated = sp->sp_move_count;
    if (n.generated < 0 || n.generated > SP_MAX_MOVES)
        n.generated = 0;
    for (int i = 0; i < n.generated; i++) {
        memcpy(&moves[i], sp->sp_moves[i], 6);
        scores[i] = 0;
    }
    n.moves = moves;
    n.scores = scores;
    n.move_count = n.generated;
    n.alpha = sp->sp_alpha;
    n.entry_alpha = sp->sp_entry_alpha;
    n.beta = sp->sp_beta;
    n.depth = sp->sp_depth;
    n.in_check = in_check_at[search_ply];
    n.mate_threat = sp->mate_threat;
    n.recapture_ext = sp->recapture_ext;
    n.single_reply_ext = sp->single_reply_ext;
    n.worker_ctx = s;
    n.split = s;
    n.best = SP_TAKEN;
    n.best_index = -1;
    const int ply = search_ply;

    // Moves are taken, counted and merged without the lock; it is taken only
    // to leave.
    int i = split_pick(s);
    while (i >= 0) {
        int done = sb_read(&sp->sp_moves_done);
        int v = 0;
        int r = search_move(&n, i, done, done + 1, s, &v);
        if (r < 0) { // illegal: not counted
            i = split_pick(s);
            continue;
        }
        if (r == 0 && !sb_read(&sp->sp_pruned))
            sb_write(&sp->sp_pruned, 1);
        int stopped = helper_stopped(s);
        if (r > 0 && !stopped && v > n.best) {
            n.best = v;
            n.best_index = i;
        }
        publish_nodes();
        split_count_move(s);
        if (stopped) {
            leave_split(s);
            return 0;
        }
        if (r > 0 && v > n.alpha) {
            const move_s& m = moves[i];
            if (m.captured_piece == empty_square && !m.promo_piece)
                record_quiet_cutoff(m, n.depth);
            if (v >= n.beta) {
                search_stats.cutoffs++;
                tt_store(v, n.entry_alpha, n.beta, i, n.mate_threat, 0, n.depth, 0);
                split_publish(s, v, i);
                leave_split(s);
                return v;
            }
            n.best_index = i;
            n.alpha = v;
            pv[ply][ply] = m;
            pv_length[ply] = ply + 1;
        }
        int d = split_best(s);
        if (n.best < d) {
            n.best = d;
            if (d > n.alpha)
                n.alpha = d;
            int index = split_best_index(s);
            n.best_index = index >= 0 && index < n.generated ? index : -1;
        } else if (n.best > d) {
            split_publish(s, n.best, n.best_index);
        }
        if (n.best >= n.beta) {
            leave_split(s);
            return n.best;
        }
        i = split_pick(s);
    }
    split_publish(s, n.best, n.best_index);
    leave_split(s);
    publish_nodes();
    return n.best;
}

// 5. An owner with nothing left to do helps at a deeper split point, then
// takes its own node back (its own record cannot change while it is attached).
void help_while_waiting(int s)
{
    int b = join_split(sb_read(&sp_of(s)->search_ply));
    if (b < 0)
        return;
    const int pv_flag = searching_pv;
    if (!worker_enter_split(b)) {
        load_from_split(s);
        searching_pv = pv_flag;
        return;
    }
    help_at_split(b);
    sb_write(&scoreboard->proc_busy[proc_id].busy, 0);
    load_from_split(s);
    searching_pv = pv_flag;
}
