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
static int sb_created = 0;   // this process created the scoreboard object
static int map_id_drawn = 0; // the master's instance number is chosen

static void build_names(int id)
{
    snprintf(sb_name, sizeof sb_name, "/QuillonSBMapFile_Hash%d", id);
    snprintf(tt_name, sizeof tt_name, "/QuillonMapFile_Hash%d", id);
}

static int name_exists(const char* name)
{
    int fd = shm_open(name, O_RDONLY, 0);
    if (fd >= 0) {
        close(fd);
        return 1;
    }
    return errno != ENOENT;
}

int draw_map_id()
{
    // An instance whose names are both free; creation with O_EXCL still
    // decides, this only avoids names left behind by a killed engine.
    int id = rand() % 20000;
    for (int tries = 0; tries < 100; tries++) {
        build_names(id);
        if (!name_exists(sb_name) && !name_exists(tt_name))
            break;
        id = rand() % 20000;
    }
    return id;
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

// The two objects share one instance number.  The scoreboard is made first:
// when its name is taken (another engine drew the same number, or a killed one
// left it), a fresh number is drawn, under which the table is made afterwards.
void scoreboard_create()
{
    build_names(map_id);
    int fd = shm_open(sb_name, O_RDWR | O_CREAT | O_EXCL, 0600);
    for (int tries = 0; fd < 0 && errno == EEXIST && tries < 100; tries++) {
        map_id = draw_map_id();
        build_names(map_id);
        fd = shm_open(sb_name, O_RDWR | O_CREAT | O_EXCL, 0600);
    }
    if (fd < 0) {
        log_printf("CreateFileMapping failed for scoreboard!\n");
        shm_names_unlink();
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
    map_id_drawn = 1;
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
    shm_unlink(tt_name);
}

// The master removes both names when a signal ends it, then dies of that
// signal as it would have without the handler.  unlink() on /dev/shm is the
// async-signal-safe form of shm_unlink().
static char sb_path[80];
static char tt_path[80];

static void cleanup_on_signal(int sig)
{
    unlink(sb_path);
    unlink(tt_path);
    signal(sig, SIG_DFL);
    raise(sig);
}

// The master's first call, right after the random generator is seeded: the
// instance number is drawn here.
void install_cleanup_signals()
{
    if (is_master && !map_id_drawn) {
        collect_stale_objects();
        map_id = draw_map_id();
        map_id_drawn = 1;
    }
    build_names(map_id);
    snprintf(sb_path, sizeof sb_path, "/dev/shm%s", sb_name);
    snprintf(tt_path, sizeof tt_path, "/dev/shm%s", tt_name);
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
