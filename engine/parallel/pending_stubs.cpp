// pending_stubs.cpp - temporary forms of the routines that need the search,
// board and evaluation modules; each goes when its module is in place.
#include "parallel/smp.h"
#include "parallel/split.h"
#include "parallel/pending_stubs.h"

#include <sys/mman.h>
#include <unistd.h>

void copy_settings_to_block()
{
    scoreboard->settings.cpu_count = cpu_count;
    scoreboard->settings.split_min_depth = SPLIT_MIN_DEPTH;
}

void copy_settings_from_block()
{
    search_processes = scoreboard->settings.cpu_count;
}

void worker_attach_table() {}
void worker_apply_settings() {}
void worker_reset_search() {}
void worker_clear_time_exit() {}

void worker_exit()
{
    munmap(scoreboard, SCOREBOARD_BYTES);
    _exit(0);
}

int help_at_split(int s)
{
    while (split_pick(s) >= 0) {
    }
    leave_split(s);
    return 0;
}

void help_while_waiting(int) {}
void save_to_split(int) {}
void load_from_split(int) {}
