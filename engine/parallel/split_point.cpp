// split_point.cpp - the bookkeeping of split points: picking moves, merging
// results, joining and leaving, and the stop test of a node.
#include <stdint.h>

#include "parallel/split.h"
#include "parallel/smp.h"
#include "game/game.h"
#include "game/log.h"

int splits = 0;
int bad_splits = 0;
int semi_bad_splits = 0;

void reset_split_stats()
{
    splits = 0;
    bad_splits = 0;
    semi_bad_splits = 0;
}

// The master prints the counts of every process of the search: workers
// publish theirs with their node counts.
void print_split_stats()
{
    int total[3] = {splits, semi_bad_splits, bad_splits};
    if (scoreboard && is_master)
        for (int i = 1; i < search_processes && i < MAX_CPUS; i++)
            for (int k = 0; k < 3; k++)
                total[k] +=
                    (int)__atomic_load_n(&scoreboard->proc_nodes[i].unused[k], __ATOMIC_RELAXED);
    log_printf("SMP splits: %d   semi-bad: %d   bad: %d\n", total[0], total[1], total[2]);
}

static inline split_point_s* sp_of(int s)
{
    return &scoreboard->split_point[s];
}

static inline int participants()
{
    return search_processes < MAX_CPUS ? search_processes : MAX_CPUS;
}

// The untaken move with the highest score (the first of equals) is taken by
// exchanging its score for the taken mark; when another process took it
// first, the exchange fails and the look is repeated.  Scores only ever
// change to the taken mark while the record is open, so every move goes to
// exactly one process.
int split_pick(int s)
{
    split_point_s* sp = sp_of(s);
    if (!sb_read(&sp->sp_active) || sb_read(&sp->sp_stale))
        return -1;
    int count = sb_read(&sp->sp_move_count);
    if (count > SP_MAX_MOVES)
        count = SP_MAX_MOVES;
    for (;;) {
        int best = -1, best_score = SP_TAKEN;
        for (int i = 0; i < count; i++) {
            int v = sb_read(&sp->sp_scores[i]);
            if (v > best_score) {
                best_score = v;
                best = i;
            }
        }
        if (best < 0)
            return -1;
        if (__atomic_compare_exchange_n(&sp->sp_scores[best], &best_score, SP_TAKEN, false,
                                        __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
            return best;
    }
}

// The best published score; every word is read once.
int split_best(int s)
{
    split_point_s* sp = sp_of(s);
    int best = __atomic_load_n(&sp->sp_best_score[0], __ATOMIC_ACQUIRE);
    for (int i = 1; i < participants(); i++) {
        int v = __atomic_load_n(&sp->sp_best_score[i], __ATOMIC_ACQUIRE);
        if (v > best)
            best = v;
    }
    return best;
}

// A slot's index is written before its score, so the index read after a
// score belongs to that score or to a later, higher one of the same process.
int split_best_index(int s)
{
    split_point_s* sp = sp_of(s);
    int best = __atomic_load_n(&sp->sp_best_score[0], __ATOMIC_ACQUIRE);
    int index = sb_read(&sp->sp_best_index[0]);
    for (int i = 1; i < participants(); i++) {
        int v = __atomic_load_n(&sp->sp_best_score[i], __ATOMIC_ACQUIRE);
        if (v > best) {
            best = v;
            index = sb_read(&sp->sp_best_index[i]);
        }
    }
    return index;
}

// Only the process itself writes its slot (the owner fills all of them before
// the record opens).
// A score at or above the node's beta is also counted in stop_events, after
// it is stored: that count is what the stop test of every node watches.
void split_publish(int s, int score, int index)
{
    split_point_s* sp = sp_of(s);
    if (score >= sb_read(&sp->sp_best_score[proc_id])) {
        sb_write(&sp->sp_best_index[proc_id], index);
        __atomic_store_n(&sp->sp_best_score[proc_id], score, __ATOMIC_RELEASE);
        if (score >= sb_read(&sp->sp_beta))
            __atomic_fetch_add(&scoreboard->stop_events, 1, __ATOMIC_SEQ_CST);
    }
}

static int joinable(const split_point_s* sp, int min_ply)
{
    return sb_read(&sp->sp_active) && sb_read(&sp->sp_open) && !sb_read(&sp->sp_stale) &&
           sb_read(&sp->search_ply) > min_ply;
}

int join_split(int min_ply)
{
    int deepest = -1;
    for (int s = 0; s < SPLIT_POINTS; s++) {
        const split_point_s* sp = sp_of(s);
        if (joinable(sp, min_ply) && sb_read(&sp->sp_depth) > deepest)
            deepest = sb_read(&sp->sp_depth);
    }
    if (deepest < 0)
        return -1;
    for (int s = 0; s < SPLIT_POINTS; s++) {
        split_point_s* sp = sp_of(s);
        if (!joinable(sp, min_ply) || sb_read(&sp->sp_depth) < deepest)
            continue;
        sb_take();
        if (joinable(sp, min_ply) && sp->sp_depth >= deepest && sp->sp_helper_count < MAX_CPUS) {
            sp->sp_helpers[sp->sp_helper_count] = proc_id;
            sp->sp_helper_count++;
            sb_give();
            forget_stop_test(s);
            return s;
        }
        sb_give();
    }
    return -1;
}

// A process that is not (or no longer) in the helper list leaves nothing:
// the master may have freed the record at the end of a search meanwhile.
void leave_split_locked(int s)
{
    split_point_s* sp = sp_of(s);
    int n = sp->sp_helper_count;
    if (n > MAX_CPUS)
        n = MAX_CPUS;
    for (int i = 0; i < n; i++) {
        if (sp->sp_helpers[i] == proc_id) {
            for (int j = i; j + 1 < n; j++)
                sp->sp_helpers[j] = sp->sp_helpers[j + 1];
            sp->sp_helper_count = n - 1;
            if (sp->sp_helper_count == 0)
                sb_write(&sp->sp_active, 0);
            sb_write(&sp->sp_open, 0);
            break;
        }
    }
}

void leave_split(int s)
{
    sb_take();
    leave_split_locked(s);
    sb_give();
}

int split_moves_done(int s)
{
    return sb_read(&sp_of(s)->sp_moves_done);
}

// The count is a plain atomic increment: every participant adds to it, and
// it is only ever read for the pruning and reduction tests.
void split_count_move(int s)
{
    __atomic_fetch_add(&sp_of(s)->sp_moves_done, 1, __ATOMIC_RELAXED);
}

// The answer for a split point can only turn to true when a score at or above
// its beta, or its parent's, is published, and every such publication adds
// to stop_events.  So a split point found clear is not read again until the
// count moves: the stop test of most nodes reads the process's own busy line
// and the count's line, which other processes rarely write, instead of the
// result slots next to the move counter every participant writes.  The count
// is read before the slots, so a publication racing with the reading is seen
// at the next test.  clear_at[s] is forgotten whenever the process attaches
// to s (the record may be another node's by then).
static uint32_t clear_at[SPLIT_POINTS];
static bool clear_known[SPLIT_POINTS];

void forget_stop_test(int s)
{
    if (s >= 0 && s < SPLIT_POINTS)
        clear_known[s] = false;
}

int must_stop_shared(int worker_ctx)
{
    if (sb_read(&scoreboard->proc_busy[proc_id].busy) == 0)
        return 1;
    if (worker_ctx < 0 || worker_ctx >= SPLIT_POINTS)
        return 0;
    const uint32_t events = __atomic_load_n(&scoreboard->stop_events, __ATOMIC_ACQUIRE);
    if (clear_known[worker_ctx] && clear_at[worker_ctx] == events)
        return 0;
    const split_point_s* sp = sp_of(worker_ctx);
    if (split_best(worker_ctx) >= sb_read(&sp->sp_beta))
        return 1;
    int parent = sb_read(&sp->sp_parent);
    if (parent >= 0 && parent < SPLIT_POINTS &&
        split_best(parent) >= sb_read(&sp_of(parent)->sp_beta))
        return 1;
    clear_known[worker_ctx] = true;
    clear_at[worker_ctx] = events;
    return 0;
}

static int attached(const split_point_s* sp)
{
    int n = sp->sp_helper_count;
    for (int i = 0; i < n && i < MAX_CPUS; i++)
        if (sp->sp_helpers[i] == proc_id)
            return 1;
    return 0;
}

// The position block of a split point is written only while the record is
// being opened, so it is copied without the lock, and the record is checked
// under the lock after the copy.  An attached process keeps the record from
// being freed, except by the end of a search, which marks every record stale
// under the lock; a re-opened record has a new helper list.  So a copy that
// passes the check is the joined node's, whole.
static int still_joined(const split_point_s* sp)
{
    return sp->sp_active && !sp->sp_stale && attached(sp) && !sb_read(&scoreboard->is_aborted);
}

int confirm_joined_split(int s)
{
    split_point_s* sp = sp_of(s);
    sb_take();
    int ok = still_joined(sp);
    if (ok) {
        sb_write(&scoreboard->proc_busy[proc_id].busy, 1);
        sb_write(&scoreboard->proc_busy[proc_id].working, 1);
    } else {
        leave_split_locked(s);
    }
    sb_give();
    return ok;
}
