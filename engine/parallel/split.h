// split.h - split points: a node's remaining moves handed to idle processes,
// their results merged back, and the stop test of every node.
#pragma once

#include <stdint.h>

// Statistics of the current search, printed as "SMP splits: ..." after a move.
extern int splits;          // nodes this process split
extern int bad_splits;      // split nodes that ended in a beta cutoff
extern int semi_bad_splits; // split nodes whose best move came from another process

void reset_split_stats();
void print_split_stats(); // "SMP splits: %d   semi-bad: %d   bad: %d\n"

// Operations on split point s; the caller holds sb_lock where noted.
int split_pick(int s);                           // takes the lock; -1 when no move is left
int split_best(int s);                           // caller holds the lock
int split_best_index(int s);                     // caller holds the lock
void split_publish(int s, int score, int index); // caller holds the lock
int join_split(int min_ply);                     // -1 when there is none to join
void leave_split(int s);                         // takes the lock
int must_stop(int worker_ctx);

// Worker joining: copies the position under the lock and checks that the
// split point is still the one it joined.  Returns 0 to go back to polling.
int worker_enter_split(int s);

// Search side (the principal search calls these at a node).
struct split_node_s;
int help_at_split(int s);
void help_while_waiting(int s);
void save_to_split(int s);
void load_from_split(int s);
