// worker_loop.cpp - a worker process's life: its start-up with the master's settings and
// its polling loop, which joins split points and helps search them.
#include <sched.h>
#include <stdint.h>

#include "parallel/smp.h"
#include "parallel/split.h"
#include "search/smp_search.h"

int worker_enter_split(int s)
{
    load_from_split(s);
    if (!confirm_joined_split(s))
        return 0;
    worker_clear_time_exit();
    return 1;
}

void worker_start()
{
    worker_process_setup();
    copy_settings_from_block();
    worker_attach_table();
    worker_apply_settings();
    worker_main();
}

void worker_main()
{
    sb_write(&scoreboard->proc_busy[proc_id].busy, 0);
    int offers_seen = -1;
    unsigned idle_looks = 0;
    for (;;) {
        worker_heartbeat();
        cpu_pause();
        if (sb_read(&scoreboard->master_idle))
            sleep_while_master_idle();
        if (sb_read(&scoreboard->shutdown_request)) {
            sb_write(&scoreboard->shutdown_ack[proc_id], 1);
            worker_exit();
        }
        if (sb_read(&scoreboard->reset_done[proc_id]) == 0) {
            worker_reset_search();
            sb_write(&scoreboard->reset_done[proc_id], 1);
        }
        // The split points are scanned only when new ones were opened (and now
        // and then regardless), so idle workers do not keep pulling the
        // cache lines their owners write.
        int offers = sb_read(&scoreboard->split_offers);
        if (offers == offers_seen && (++idle_looks & 255) != 0) {
            // Long idle stretches give the processor away to whoever waits
            // for one (an immediate return when nobody does).
            if (idle_looks > 4096)
                sched_yield();
            continue;
        }
        offers_seen = offers;
        // Away from the loop from before the join: the master's end of a
        // search waits for that flag, so no record it frees is copied later.
        sb_write(&scoreboard->proc_busy[proc_id].working, 1);
        int s = join_split(1);
        if (s < 0) {
            sb_write(&scoreboard->proc_busy[proc_id].working, 0);
            continue;
        }
        offers_seen = -1;
        idle_looks = 0;
        if (!worker_enter_split(s)) {
            sb_write(&scoreboard->proc_busy[proc_id].working, 0);
            continue;
        }
        help_at_split(s);
        sb_write(&scoreboard->proc_busy[proc_id].busy, 0);
        sb_write(&scoreboard->proc_busy[proc_id].working, 0);
    }
}
