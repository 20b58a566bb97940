// scoreboard.cpp - the shared scoreboard: creation by the master, attachment by
// a worker, release, and removal of both shared objects when the master ends.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdint.h>

#include "parallel/smp.h"
#include "game/game.h"
#include "game/log.h"

int proc_id = 0;
int map_id = 0;
scoreboard_s* scoreboard = nullptr;
int workers_running = 0;
int search_processes = 1;

// Both names of the current instance, kept ready for the signal handler.
static char sb_name[64];
static char tt_name[64];
static int sb_created = 0;      // this process created the scoreboard object
static int tt_created = 0;      // this process created the table object under map_id
static int stale_collected = 0; // the master removed the objects of killed engines
static void build_signal_paths();

static void build_names(int id)
{
    snprintf(sb_name, sizeof sb_name, "/QuillonSBMapFile_Hash%d", id);
    snprintf(tt_name, sizeof tt_name, "/QuillonMapFile_Hash%d", id);
}

// Instance numbers are drawn from 0 .. INSTANCE_SPACE - 1, so that no local user can
// take every name in advance. For the tests that make names collide,
// QUILLON_INSTANCE_SPACE=n narrows the draw to the n highest numbers (which engines of the
// small old space never used).
constexpr uint32_t INSTANCE_SPACE = 0x7fffffff;

int draw_map_id()
{
    uint32_t r = 0;
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != (ssize_t)sizeof r)
        r = ((uint32_t)rand() << 16) ^ (uint32_t)rand() ^ ((uint32_t)getpid() << 8);
    const char* narrowed = getenv("QUILLON_INSTANCE_SPACE");
    long n = narrowed ? atol(narrowed) : 0;
    if (n >= 1 && n < 1000000)
        return (int)(INSTANCE_SPACE - (uint32_t)n + r % (uint32_t)n);
    return (int)(r % INSTANCE_SPACE);
}

// Creates the scoreboard object exclusively under a fresh instance number, drawing again
// when the name is taken. Returns the descriptor, or -1 when every number drawn was taken.
static int create_scoreboard_object()
{
    for (int tries = 0; tries < MAP_ID_TRIES; tries++) {
        map_id = draw_map_id();
        build_names(map_id);
        int fd = shm_open(sb_name, O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

static void say_names_taken(const char* object)
{
    if (errno == EEXIST)
        log_remark("The shared-memory names of %d instance numbers drawn for the %s were all "
                   "taken by others; the engine cannot start.\n",
                   MAP_ID_TRIES, object);
    else
        log_remark("Shared memory for the %s cannot be created: %s\n", object, strerror(errno));
}

// Objects of an engine that was killed outright (SIGKILL, with no worker to
// clean up after it) would stay until the machine restarts: a master coming up
// removes every scoreboard whose master process is gone, with its table.
static void collect_stale_objects()
{
    DIR* dir = opendir("/dev/shm");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        int id = -1;
        char tail = 0;
        if (sscanf(entry->d_name, "QuillonSBMapFile_Hash%d%c", &id, &tail) != 1 || id < 0)
            continue;
        char name[300];
        snprintf(name, sizeof name, "/%s", entry->d_name);
        int fd = shm_open(name, O_RDONLY, 0);
        if (fd < 0)
            continue;
        struct stat st;
        int32_t pid = 0;
        int stale = fstat(fd, &st) == 0 && st.st_size == SCOREBOARD_BYTES &&
                    pread(fd, &pid, sizeof pid, offsetof(scoreboard_s, master_pid)) == sizeof pid &&
                    pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
        close(fd);
        if (stale) {
            shm_unlink(name);
            snprintf(name, sizeof name, "/QuillonMapFile_Hash%d", id);
            shm_unlink(name);
        }
    }
    closedir(dir);
}

// Every exit() of the master removes the names too.
static void unlink_at_exit()
{
    if (is_master)
        shm_names_unlink();
}

// The two objects share one instance number. The scoreboard is made first, under a
// number whose scoreboard name was free; when the table's name under it is taken, both
// move to a fresh number (scoreboard_renumber).
void scoreboard_create()
{
    int fd = create_scoreboard_object();
    if (fd < 0) {
        say_names_taken("scoreboard");
        log_printf("CreateFileMapping failed for scoreboard!\n");
        exit(1);
    }
    sb_created = 1;
    atexit(unlink_at_exit);
    if (ftruncate(fd, SCOREBOARD_BYTES) != 0) {
        close(fd);
        log_printf("Error mapping scoreboard\n");
        shm_names_unlink();
        exit(1);
    }
    void* p = mmap(nullptr, SCOREBOARD_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        log_printf("Error mapping scoreboard\n");
        shm_names_unlink();
        exit(1);
    }
    scoreboard = static_cast<scoreboard_s*>(p);
    // A new object reads as zero: only the fields that start otherwise are written.
    scoreboard->master_pid = (int32_t)getpid();
    scoreboard->is_aborted = 1;
    for (int s = 0; s < SPLIT_POINTS; s++)
        scoreboard->split_point[s].sp_stale = 1;
    output_lock_hook = output_lock;
    install_cleanup_signals();
}

// A worker maps the scoreboard of its own master only: the object must have
// the scoreboard's exact size and name the worker's parent as its master.
// Messages go to standard error, since a worker prints nothing.
void scoreboard_attach()
{
    build_names(map_id);
    int fd = shm_open(sb_name, O_RDWR, 0);
    if (fd < 0) {
        dprintf(2, "Error opening mapping of scoreboard\n");
        exit(1);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size != SCOREBOARD_BYTES) {
        close(fd);
        dprintf(2, "Error mapping scoreboard\n");
        exit(1);
    }
    void* p = mmap(nullptr, SCOREBOARD_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        dprintf(2, "Error mapping scoreboard\n");
        exit(1);
    }
    scoreboard_s* sb = static_cast<scoreboard_s*>(p);
    if (sb->master_pid != (int32_t)getppid()) {
        munmap(p, SCOREBOARD_BYTES);
        dprintf(2, "The scoreboard of instance %d belongs to another engine.\n", map_id);
        exit(1);
    }
    scoreboard = sb;
}

int scoreboard_renumber()
{
    char old_name[64];
    snprintf(old_name, sizeof old_name, "%s", sb_name);
    int old_id = map_id;
    int fd = create_scoreboard_object();
    void* p = MAP_FAILED;
    if (fd >= 0 && ftruncate(fd, SCOREBOARD_BYTES) == 0)
        p = mmap(nullptr, SCOREBOARD_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd >= 0)
        close(fd);
    if (p == MAP_FAILED) {
        if (fd >= 0)
            shm_unlink(sb_name);
        else
            say_names_taken("transposition table");
        map_id = old_id;
        build_names(map_id);
        return -1;
    }
    memcpy(p, scoreboard, SCOREBOARD_BYTES);
    scoreboard_s* previous = scoreboard;
    scoreboard = static_cast<scoreboard_s*>(p);
    munmap(previous, SCOREBOARD_BYTES);
    shm_unlink(old_name);
    build_signal_paths();
    return 0;
}

void scoreboard_release()
{
    if (scoreboard) {
        munmap(scoreboard, SCOREBOARD_BYTES);
        scoreboard = nullptr;
    }
    if (is_master)
        shm_names_unlink();
}

void shm_names_unlink()
{
    build_names(map_id);
    if (sb_created)
        shm_unlink(sb_name);
    sb_created = 0;
    if (tt_created)
        shm_unlink(tt_name);
    tt_created = 0;
}

// The master removes both names when a signal ends it, then dies of that
// signal as it would have without the handler.  unlink() on /dev/shm is the
// async-signal-safe form of shm_unlink().
static char sb_path[80];
static char tt_path[80];

// Only names this process created: another engine's objects are never removed.
static void build_signal_paths()
{
    snprintf(sb_path, sizeof sb_path, "%s%s", sb_created ? "/dev/shm" : "",
             sb_created ? sb_name : "");
    snprintf(tt_path, sizeof tt_path, "%s%s", tt_created ? "/dev/shm" : "",
             tt_created ? tt_name : "");
}

void scoreboard_table_owned(int owned)
{
    tt_created = owned;
    build_signal_paths();
}

static void cleanup_on_signal(int sig)
{
    if (sb_path[0])
        unlink(sb_path);
    if (tt_path[0])
        unlink(tt_path);
    signal(sig, SIG_DFL);
    raise(sig);
}

// The master's first call, right after the random generator is seeded, also removes
// what killed engines left behind; scoreboard_create then draws the instance number.
void install_cleanup_signals()
{
    if (is_master && !stale_collected) {
        collect_stale_objects();
        stale_collected = 1;
    }
    build_names(map_id);
    build_signal_paths();
    const int sigs[] = {SIGTERM, SIGHUP, SIGINT};
    for (int sig : sigs) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = cleanup_on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}
