// split.h - split points: a node's remaining moves handed to idle processes,
// their results merged back, and the stop test of every node.
#pragma once

#include <stdint.h>

#include "parallel/smp.h"

// Statistics of the current search, printed as "SMP splits: ..." after a move.
extern int splits;          // nodes this process split
extern int bad_splits;      // split nodes that ended in a beta cutoff
extern int semi_bad_splits; // split nodes whose best move came from another process

void reset_split_stats();
void print_split_stats(); // "SMP splits: %d   semi-bad: %d   bad: %d\n"

// Operations on split point s.  Moves are taken and results published without
// the lock: a move is taken by one atomic exchange of its score, and each
// process writes only its own result slot.  The helper list (join and leave)
// is changed under sb_lock.
int split_pick(int s);       // -1 when no move is left
int split_best(int s);       // the best published score
int split_best_index(int s); // the index of the move that holds it
void split_publish(int s, int score, int index);
int join_split(int min_ply); // -1 when there is none to join
void leave_split(int s);
void leave_split_locked(int s); // caller holds the lock

// The stop test of every node; with one process it is always false.
int must_stop_shared(int worker_ctx);
void forget_stop_test(int s); // the process attached to s: its earlier answers are void
inline int must_stop(int worker_ctx)
{
    return search_processes > 1 && must_stop_shared(worker_ctx);
}

// Under the lock: whether split point s is still the one this process joined; marks the
// process busy when it is, and leaves the point when it is not. 0: go back to polling.
int confirm_joined_split(int s);

// Moves done at split point s, counted by every process that searches there.
int split_moves_done(int s);
void split_count_move(int s);
