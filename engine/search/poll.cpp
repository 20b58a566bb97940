// poll.cpp - the periodic check of a running search: input waiting, the clock, and the two
// time extensions (after a fail low, and while a new best root move is re-searched).
#include <stdint.h>
#include <ctime>

#include "game/game.h"
#include "game/input.h"
#include "game/log.h"
#include "parallel/smp.h"
#include "search/search.h"
#include "search/smp_search.h"

namespace
{

int64_t start_ms;
uint64_t last_poll_block = ~0ull;
int near_deadline; // poll every 2^8 nodes once the end of the allotment is close
// The poll interval in use: at most 2^node_check_shift nodes, and shorter while polls
// come more than 2 ms apart, so "stop", "isready" and "?" are answered within a few
// milliseconds whatever the speed of the machine.
int poll_shift = 8;
// A poll costs a clock read and one poll(2): even at 2^10 nodes (about a millisecond) that
// is far below one per cent of the search, and it keeps answers to "stop" prompt.
const int POLL_SHIFT_CAP = 10;
int64_t last_poll_ms;
// The other processes' nodes at the last poll, for the node limit between polls.
uint64_t other_nodes;
// Input asked the search to stop before its first iteration was done: it stops as soon as
// that iteration is, so that the move answered was searched.
int stop_waiting;

int64_t now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// An extended allotment stays within the share of the clock one move may take (and never
// below what it was).
void bound_extension(int before)
{
    int limit = extension_limit();
    if (limit < before)
        limit = before;
    if (time_for_move > limit)
        time_for_move = limit;
}

void stop_now()
{
    time_exit = 1;
    stop_all_workers();
}

} // namespace

void mark_search_start()
{
    start_ms = now_ms();
    last_poll_block = ~0ull;
    near_deadline = 0;
    poll_shift = node_check_shift < 8 ? node_check_shift : 8;
    last_poll_ms = start_ms;
    other_nodes = 0;
    stop_waiting = 0;
}

int search_stop_waiting()
{
    return stop_waiting;
}

int node_limit_reached()
{
    return node_limit && all_process_nodes() >= node_limit;
}

int elapsed_centis()
{
    int64_t ms = now_ms() - start_ms;
    return (int)(ms / 10);
}

int elapsed_millis()
{
    return (int)(now_ms() - start_ms);
}

int search_poll()
{
    // A worker only shows it is alive, once per 2^10 nodes.
    if (!is_master) {
        if (smp_active() && (nodes >> 10) != last_poll_block) {
            last_poll_block = nodes >> 10;
            worker_heartbeat();
        }
        return 0;
    }
    // The node limit is tested at every call (with the other processes' count of the last
    // poll), so that one process stops at the limit exactly; never before a first result.
    if (node_limit && nodes + other_nodes >= node_limit && completed_depth >= 1) {
        stop_now();
        return 1;
    }
    // Poll once per block of 2^node_check_shift nodes (the first node of each block that
    // reaches a poll); near the deadline the blocks shrink so the move is never late.
    int shift = near_deadline && poll_shift > 8 ? 8 : poll_shift;
    uint64_t block = nodes >> shift;
    if (block == last_poll_block)
        return 0;
    last_poll_block = block;
    int64_t now = now_ms();
    int64_t gap = now - last_poll_ms;
    last_poll_ms = now;
    if (gap > 40 && poll_shift > 5)
        poll_shift -= 2;
    else if (gap > 2 && poll_shift > 4)
        poll_shift--;
    else if (gap < 1 && poll_shift < node_check_shift && poll_shift < POLL_SHIFT_CAP)
        poll_shift++;

    if (node_limit)
        other_nodes = all_process_nodes() - nodes;

    // Helpers that stopped running are given up on as soon as they are noticed.
    if (smp_active())
        check_stalled_workers(stall_limit_ms());

    // 1. Input that must be handled stops the search, once the first iteration is done.
    if (!bench_mode && (stop_waiting || input_pending())) {
        if (completed_depth < 1) {
            stop_waiting = 1;
            return 0;
        }
        stop_now();
        return 1;
    }
    // 2. Within the allotment, or too early to stop.
    int elapsed = (int)((now - start_ms) / 10);
    if (time_for_move != NO_TIME_LIMIT && time_for_move - elapsed < 20)
        near_deadline = 1;
    if (elapsed < time_for_move)
        return 0;
    if (iteration_depth <= 2) {
        // A fixed time per move is a hard bound once a move is known.
        if (fixed_time > 0 && iteration_depth == 2) {
            stop_now();
            return 1;
        }
        return 0;
    }
    // 3. A fail low earns the long extension.
    int floor1000 = 1000;
    if (failed == 1 && time_extension_state != 2 && fixed_time == 0 &&
        time_left > (7 * time_for_move > floor1000 ? 7 * time_for_move : floor1000)) {
        int t = time_for_move;
        if (time_extension_state == 0)
            time_for_move += 2 * allocate_time();
        time_for_move += 3 * allocate_time();
        bound_extension(t);
        time_extension_state = 2;
        if (!uci_mode)
            log_printf("Extended from %d to %d, time left %d\n", t, time_for_move, time_left);
        near_deadline = 0;
        return 0;
    }
    // 4. A new best move being re-searched earns the short one.
    if (new_best_pending == 1 && time_extension_state == 0 && fixed_time == 0 &&
        time_left > (6 * time_for_move > floor1000 ? 6 * time_for_move : floor1000)) {
        time_extension_state = 1;
        int t = time_for_move;
        time_for_move += 2 * allocate_time();
        bound_extension(t);
        near_deadline = 0;
        return 0;
    }
    // 5. Time is up.
    stop_now();
    return 1;
}

// A process waiting for its helpers at a split point counts no nodes, so the block test
// above would never fire; the master still has to see the clock and the input.
int search_poll_waiting()
{
    last_poll_block = ~0ull;
    return search_poll();
}
