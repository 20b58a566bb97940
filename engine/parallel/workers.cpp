// workers.cpp - starting, watching and stopping the worker processes, and the
// worker process's own start-up.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <bits/types/sig_atomic_t.h>
#include <stdint.h>

#include "parallel/smp.h"
#include "game/game.h"
#include "game/log.h"

extern char** environ;

void (*settings_block_writer)() = nullptr;

static pid_t worker_pid[MAX_CPUS];   // 0: no process in this slot
static int worker_lost[MAX_CPUS];    // ended by itself; restarted at the next search
static int worker_stalled[MAX_CPUS]; // killed for not running; its end is not reported again

// The output routine turns these remarks into comments of the protocol.
static void report(const char* text, int n)
{
    log_printf(text, n);
}

// 1. Starting workers.

static int spawn_one(int n)
{
    char self[PATH_MAX];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        len = snprintf(self, sizeof self, "/proc/self/exe");
    self[len] = 0;
    char number[16], instance[16];
    snprintf(number, sizeof number, "%d", n);
    snprintf(instance, sizeof instance, "%d", map_id);
    char smp[] = "smp";
    char* argv[] = {self, smp, number, instance, nullptr};

    // Standard input and output are /dev/null: a worker reads and prints
    // nothing, and must not keep the interface's pipes open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // /proc/self/exe is this very binary even if the file was replaced since.
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        log_printf("Could not spawn\n");
        worker_pid[n] = 0;
        return 0;
    }
    worker_pid[n] = pid;
    worker_lost[n] = 0;
    worker_stalled[n] = 0;
    sb_write(&scoreboard->proc_busy[n].heartbeat, 0);
    return 1;
}

int spawn_workers()
{
    if (cpu_count < 1)
        cpu_count = 1;
    if (cpu_count > MAX_CPUS) {
        log_printf("Too many CPU's requested.\n");
        cpu_count = 1;
    }
    if (cpu_count == 1 || !is_master || !scoreboard)
        return 0;
    if (workers_running)
        stop_workers();

    if (settings_block_writer)
        settings_block_writer();
    sb_take();
    scoreboard->shutdown_request = 0;
    for (int i = 0; i < MAX_CPUS; i++) {
        scoreboard->shutdown_ack[i] = 0;
        scoreboard->reset_done[i] = 0;
        if (i > 0)
            sb_write(&scoreboard->proc_busy[i].busy, 0);
    }
    sb_give();
    for (int i = 1; i < cpu_count; i++)
        spawn_one(i);
    workers_running = 1;
    search_processes = cpu_count;
    return cpu_count - 1;
}

// 2. Watching workers.  A worker that ended by itself (crashed, killed) is
// reported once, counts as idle, and is started again at the next search.

static int reap_one(int i, int wait)
{
    if (worker_pid[i] <= 0)
        return 1;
    int status = 0;
    pid_t r = waitpid(worker_pid[i], &status, wait ? 0 : WNOHANG);
    if (r == worker_pid[i] || (r < 0 && errno == ECHILD)) {
        worker_pid[i] = 0;
        return 1;
    }
    return 0;
}

void reap_dead_workers()
{
    if (!is_master || !workers_running)
        return;
    for (int i = 1; i < cpu_count; i++) {
        if (worker_pid[i] > 0 && reap_one(i, 0)) {
            worker_lost[i] = 1;
            if (!worker_stalled[i])
                report("Worker %d ended unexpectedly.\n", i);
            sb_take();
            sb_write(&scoreboard->proc_busy[i].busy, 0);
            sb_write(&scoreboard->proc_busy[i].working, 0);
            sb_give();
        }
    }
}

static int64_t monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The worker is killed at once rather than only left alone: a stopped process that
// resumes later would write into split points that are no longer its own. Nothing here
// takes the scoreboard lock, which the stalled worker may hold (it is freed if so).
static void give_up_on_worker(int i)
{
    report("Worker %d does not respond; the search goes on without it, and it is started "
           "again at the next search.\n",
           i);
    kill(worker_pid[i], SIGKILL);
    worker_stalled[i] = 1;
    worker_lost[i] = 1;
    for (int s = 0; s < SPLIT_POINTS; s++) {
        split_point_s* sp = &scoreboard->split_point[s];
        int count = sb_read(&sp->sp_helper_count);
        for (int k = 0; k < count && k < MAX_CPUS; k++)
            if (sb_read(&sp->sp_helpers[k]) == i)
                sb_write(&sp->sp_pruned, 1);
    }
    sb_write(&scoreboard->proc_busy[i].busy, 0);
    sb_write(&scoreboard->proc_busy[i].working, 0);
    int32_t held = i + 1;
    __atomic_compare_exchange_n(&scoreboard->sb_lock, &held, 0, false, __ATOMIC_RELEASE,
                                __ATOMIC_RELAXED);
}

static int32_t beat_seen[MAX_CPUS];
static int64_t beat_seen_ms[MAX_CPUS];

void check_stalled_workers(int limit_ms)
{
    if (!is_master || !workers_running || !scoreboard)
        return;
    int64_t now = monotonic_ms();
    for (int i = 1; i < cpu_count && i < MAX_CPUS; i++) {
        if (worker_pid[i] <= 0 || worker_stalled[i])
            continue;
        // A worker that has not reached its polling loop yet (still loading tables, say)
        // has not beaten at all and is not watched.
        int32_t beat = sb_read(&scoreboard->proc_busy[i].heartbeat);
        if (beat != beat_seen[i] || beat == 0 || limit_ms < 0) {
            beat_seen[i] = beat;
            beat_seen_ms[i] = now;
        } else if (now - beat_seen_ms[i] >= limit_ms) {
            give_up_on_worker(i);
        }
    }
}

void restart_lost_workers()
{
    for (int i = 1; i < cpu_count; i++) {
        if (worker_lost[i] && worker_pid[i] == 0) {
            sb_write(&scoreboard->shutdown_ack[i], 0);
            sb_write(&scoreboard->reset_done[i], 0);
            sb_write(&scoreboard->proc_busy[i].busy, 0);
            spawn_one(i);
        }
    }
}

// 3. Stopping workers: ask, wait for every acknowledgement (an exited worker
// counts as done), reap.  A worker that neither answers nor ends within two
// seconds is killed, so "quit" and option changes never hang.

void stop_workers()
{
    if (!is_master || !workers_running || !scoreboard)
        return;
    sb_take();
    for (int i = 0; i < MAX_CPUS; i++)
        scoreboard->shutdown_ack[i] = 0;
    scoreboard->shutdown_request = 1;
    sb_give();
    wake_idle_workers();

    for (int i = 1; i < MAX_CPUS; i++) {
        if (worker_pid[i] <= 0)
            continue;
        int acked = 0;
        for (int ms = 0; ms < 2000 && !acked; ms++) {
            if (sb_read(&scoreboard->shutdown_ack[i]))
                acked = 1;
            else if (reap_one(i, 0)) {
                report("Worker %d ended unexpectedly.\n", i);
                break;
            } else
                sleep_one_ms();
        }
        // An acknowledged worker exits at once; give it a second, then force it.
        for (int ms = 0; ms < 1000 && worker_pid[i] > 0; ms++) {
            if (!reap_one(i, 0))
                sleep_one_ms();
        }
        if (worker_pid[i] > 0) {
            kill(worker_pid[i], SIGKILL);
            reap_one(i, 1);
        }
    }
    sb_take();
    scoreboard->shutdown_request = 0;
    for (int i = 1; i < MAX_CPUS; i++) {
        sb_write(&scoreboard->proc_busy[i].busy, 0);
        worker_lost[i] = 0;
        worker_pid[i] = 0;
    }
    sb_give();
    workers_running = 0;
    search_processes = 1;
}

void restart_workers()
{
    if (!is_master || !scoreboard)
        return;
    stop_workers();
    spawn_workers();
}

void set_cpu_count(int n)
{
    if (n < 1)
        n = 1;
    if (n == cpu_count)
        return;
    stop_workers();
    cpu_count = n;
    spawn_workers();
}

void stop_all_workers()
{
    if (!scoreboard)
        return;
    sb_take();
    for (int i = 0; i < MAX_CPUS; i++)
        sb_write(&scoreboard->proc_busy[i].busy, 0);
    sb_write(&scoreboard->is_aborted, 1);
    sb_give();
}

void master_ready()
{
    if (scoreboard)
        sb_write(&scoreboard->master_idle, 1);
}

// 4. The worker's side.

static int parse_number(const char* text, int lo, int hi, int* out)
{
    if (!text || !*text || strlen(text) > 10)
        return 0;
    long long v = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9')
            return 0;
        v = v * 10 + (*c - '0');
    }
    if (v < lo || v > hi)
        return 0;
    *out = (int)v;
    return 1;
}

int is_worker_command_line(int argc, char** argv)
{
    return argc >= 2 && strcmp(argv[1], "smp") == 0;
}

void parse_worker_command_line(int argc, char** argv)
{
    is_master = 0;
    int n = 0, id = 0;
    if (argc != 4 || !parse_number(argv[2], 1, MAX_CPUS - 1, &n) ||
        !parse_number(argv[3], 0, INT_MAX, &id)) {
        dprintf(2,
                "usage: %s smp <worker 1..%d> <instance 0..%d>\n"
                "(workers are started by the engine itself)\n",
                argc > 0 ? argv[0] : "quillon", MAX_CPUS - 1, INT_MAX);
        exit(1);
    }
    proc_id = n;
    map_id = id;
}

// The master ending by any means sends SIGTERM here (PR_SET_PDEATHSIG).  When
// the master is gone without its shutdown, the worker removes the shared
// names the master could not remove any more.
static volatile sig_atomic_t master_pid_seen = 0;
static char dead_sb_path[80];
static char dead_tt_path[80];

static void worker_on_term(int)
{
    if (master_pid_seen && getppid() != (pid_t)master_pid_seen) {
        unlink(dead_sb_path);
        unlink(dead_tt_path);
    }
    _exit(0);
}

void worker_process_setup()
{
    snprintf(dead_sb_path, sizeof dead_sb_path, "/dev/shm/QuillonSBMapFile_Hash%d", map_id);
    snprintf(dead_tt_path, sizeof dead_tt_path, "/dev/shm/QuillonMapFile_Hash%d", map_id);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = worker_on_term;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGINT, SIG_IGN);
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    // The scoreboard first: it names the master and holds the table's size.
    scoreboard_attach();
    master_pid_seen = scoreboard->master_pid;
    if (getppid() != (pid_t)master_pid_seen)
        _exit(1); // the master ended before the death signal was armed
}
