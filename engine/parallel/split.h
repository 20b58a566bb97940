// split.h - split points: a node's remaining moves handed to idle processes,
// their results merged back, and the stop test of every node.
#pragma once

#include <stdint.h>

#include "board/position.h"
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

// Worker joining: copies the position and checks under the lock that the
// split point is still the one it joined.  Returns 0 to go back to polling.
int worker_enter_split(int s);

// A node of the principal search as its move loop and the split logic share it.
struct search_node_s {
    move_s* moves;
    int* scores;    // ordering scores; taken moves hold -1000000
    int generated;  // entries of moves
    int move_count; // moves of the node (legal evasions, at most 2, in check)
    int alpha, beta, entry_alpha, depth;
    int in_check, mate_threat, singular, singular_extended;
    int recapture_ext, single_reply_ext;
    int worker_ctx; // split point the node is searched under, -1 for none
    int best, best_index;
    int moves_done, first, pruned, no_legal;
    int split; // split point the node is split at, -1 for none
};

// The principal search's side: offer the node, merge after each own move
// (1: the node is finished with *result), the owner's own cutoff, and the end
// of the node's moves.  With one process nothing is ever split.  The cheap
// conditions of an offer are tested inline, since the move loop asks after
// every move.
int try_split_offer(search_node_s* n);
inline int try_split(search_node_s* n)
{
    if (search_processes <= 1 || n->split >= 0 || n->no_legal || n->move_count < 6 ||
        n->depth < SPLIT_MIN_DEPTH * 8) // depths are in eighths of a ply
        return 0;
    return try_split_offer(n);
}
int split_merge(search_node_s* n, int* result);
void split_owner_cutoff(search_node_s* n, int score, int index);
void split_finish(search_node_s* n);
int split_moves_done(int s);
void split_count_move(int s);

int help_at_split(int s);
void help_while_waiting(int s);
void save_to_split(int s);
void load_from_split(int s);
