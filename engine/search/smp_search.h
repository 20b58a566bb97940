// smp_search.h - the parallel search: the search's side of split points, the copy of a
// split node's position and search state, the settings workers copy, the bracket the
// master puts around every search, and a worker process's loop.
#pragma once

#include <stdint.h>

#include "board/position.h"
#include "parallel/smp.h"

// A node of the principal search as its move loop and the split logic share it.
constexpr int NO_STATIC_EVAL = -1000000;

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
    int split;                        // split point the node is split at, -1 for none
    int static_eval = NO_STATIC_EVAL; // the node's own score for futility, once needed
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

int help_at_split(int s);
void help_while_waiting(int s);
void save_to_split(int s);
void load_from_split(int s);

// Worker joining: copies the position and checks under the lock that the
// split point is still the one it joined.  Returns 0 to go back to polling.
int worker_enter_split(int s);

// Settings block and the other modules' state a worker needs (smp_settings.cpp).
void copy_settings_to_block();        // master, before it starts workers
void copy_settings_from_block();      // worker, once at start
void copy_search_limits_to_block();   // master, at the start of every search
void copy_search_limits_from_block(); // worker, at its reset for every search
void worker_attach_table();           // worker: the transposition table at the master's size
void worker_apply_settings();         // worker: tablebases and personality weights
void worker_reset_search();           // worker: the per-search tables, as the master resets them
[[noreturn]] void worker_exit();      // worker: release the shared memory and end with status 0
void worker_clear_time_exit();        // a helper starts at a split point unstopped

// A worker process (worker_loop.cpp).
[[noreturn]] void worker_start(); // attach, copy the settings, run worker_main
[[noreturn]] void worker_main();

// Search bracket (master's move decision): begin before the tables are reset
// for a new search, end when the search is over (stopped or not).
void smp_search_begin();
void smp_search_end();
// How long the master waits for a helper that shows no sign of life: a small share of
// the move's time.
int stall_limit_ms();

// What the search asks of the parallel layer.  With one process all of these
// are trivial: never aborted, always busy, the process's own node count.
int search_aborted(); // is_aborted while several processes search
int own_proc_busy();
void set_proc_busy(int busy);
uint64_t all_process_nodes(); // this process's nodes plus the workers' published counts
void publish_nodes();         // a worker's node counts into its scoreboard line
