// bracket.cpp - what the master does around every search: workers told to
// start afresh, and at the end every split point freed and every helper home.
#include <stdint.h>

#include "parallel/smp.h"
#include "parallel/split.h"
#include "search/smp_search.h"
#include "game/game.h"
#include "search/search.h"

void smp_search_begin()
{
    // The split counts are those of one search, like the other statistics.
    reset_split_stats();
    if (!scoreboard || !is_master)
        return;
    reap_dead_workers();
    restart_lost_workers();
    stop_all_workers();
    copy_search_limits_to_block(); // before the workers' reset reads them
    if (smp_active()) {
        sb_write(&scoreboard->proc_busy[0].busy, 1);
        sb_write(&scoreboard->is_aborted, 0);
    }
    for (int i = 0; i < MAX_CPUS; i++) {
        sb_write(&scoreboard->reset_done[i], i == 0);
        scoreboard->proc_nodes[i].nodes = 0;
        scoreboard->proc_nodes[i].qnodes = 0;
        for (int k = 0; k < 3; k++)
            scoreboard->proc_nodes[i].unused[k] = 0;
    }
    sb_write(&scoreboard->master_idle, 0);
    if (smp_active()) {
        wake_idle_workers();
        check_stalled_workers(-1);
    }
}

int stall_limit_ms()
{
    // A tenth of the move's time, between 40 ms and a second; a second without a limit.
    if (time_for_move == NO_TIME_LIMIT || time_for_move <= 0)
        return 1000;
    int ms = time_for_move; // centiseconds: a tenth of it in milliseconds
    return ms < 40 ? 40 : ms > 1000 ? 1000 : ms;
}

void smp_search_end()
{
    if (!scoreboard || !is_master)
        return;
    sb_take();
    for (int s = 0; s < SPLIT_POINTS; s++) {
        sb_write(&scoreboard->split_point[s].sp_active, 0);
        sb_write(&scoreboard->split_point[s].sp_stale, 1);
        sb_write(&scoreboard->split_point[s].sp_open, 0);
    }
    for (int i = 0; i < MAX_CPUS; i++)
        sb_write(&scoreboard->proc_busy[i].busy, 0);
    sb_write(&scoreboard->is_aborted, 1);
    sb_give();

    // Helpers notice the cleared busy flag at their next node and go back to
    // their polling loop; only then are their node counts final.  A helper that
    // died meanwhile is reaped so it cannot hold the master, and one that shows
    // no sign of life for the stall limit is given up (check_stalled_workers).
    int limit = stall_limit_ms();
    for (int spins = 1, naps = 0;; spins++) {
        int away = 0;
        for (int i = 1; i < search_processes && i < MAX_CPUS; i++)
            away |= sb_read(&scoreboard->proc_busy[i].working);
        if (!away)
            break;
        if ((spins & 1023) == 0) {
            reap_dead_workers();
            check_stalled_workers(limit);
            if (++naps > 20000)
                break;
            sleep_one_us();
        } else {
            cpu_pause();
        }
    }
    // The master's totals become those of all processes.
    if (smp_active()) {
        for (int i = 1; i < search_processes && i < MAX_CPUS; i++) {
            sb_nodes_line_s* line = &scoreboard->proc_nodes[i];
            nodes += __atomic_exchange_n(&line->nodes, 0, __ATOMIC_RELAXED);
            qnodes += __atomic_exchange_n(&line->qnodes, 0, __ATOMIC_RELAXED);
        }
    }
    sb_write(&scoreboard->master_idle, 1);
}

int search_aborted()
{
    return smp_active() && sb_read(&scoreboard->is_aborted);
}

int own_proc_busy()
{
    return !smp_active() || sb_read(&scoreboard->proc_busy[proc_id].busy);
}

void set_proc_busy(int busy)
{
    if (smp_active())
        sb_write(&scoreboard->proc_busy[proc_id].busy, busy);
}

uint64_t all_process_nodes()
{
    uint64_t total = nodes;
    if (smp_active() && is_master)
        for (int i = 1; i < search_processes && i < MAX_CPUS; i++)
            total += __atomic_load_n(&scoreboard->proc_nodes[i].nodes, __ATOMIC_RELAXED);
    return total;
}

void publish_nodes()
{
    if (smp_active()) {
        __atomic_store_n(&scoreboard->proc_nodes[proc_id].nodes, nodes, __ATOMIC_RELAXED);
        __atomic_store_n(&scoreboard->proc_nodes[proc_id].qnodes, qnodes, __ATOMIC_RELAXED);
        sb_nodes_line_s* line = &scoreboard->proc_nodes[proc_id];
        __atomic_store_n(&line->unused[0], (uint64_t)splits, __ATOMIC_RELAXED);
        __atomic_store_n(&line->unused[1], (uint64_t)semi_bad_splits, __ATOMIC_RELAXED);
        __atomic_store_n(&line->unused[2], (uint64_t)bad_splits, __ATOMIC_RELAXED);
    }
}
