// tt_shm.cpp - the transposition table's named POSIX shared-memory object: creation by the
// master, attachment by workers, release, and sizing from megabytes in 64 bits.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/log.h"
#include "parallel/smp.h"
#include "search/tt.h"

namespace
{

int tt_fd = -1;
size_t tt_mapped_bytes = 0;
char tt_name[64];
int tt_owner = 0; // this process created the object and unlinks it

void make_name(int instance)
{
    snprintf(tt_name, sizeof tt_name, "/QuillonMapFile_Hash%d", instance);
}

uint64_t physical_memory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0)
        return 0;
    return (uint64_t)pages * (uint64_t)page;
}

// Creates the object under the current instance number (another one when the name is
// taken), reserves its memory and maps it. Returns 0 on success, 1 when the object could
// not be created, 2 when it could not be sized or mapped.
// Large tables have their pages mapped at once, so that the first searches do not pay a
// page fault per write; a small one (the default 9.6 MB) is had page by page, which costs
// the search next to nothing and keeps the start quick.
constexpr size_t POPULATE_BYTES = (size_t)64 << 20;
int populate_flag(size_t bytes)
{
    return bytes >= POPULATE_BYTES ? MAP_POPULATE : 0;
}

// Whether the file system holding the object has room for bytes more.
bool shm_has_room(int fd, size_t bytes)
{
    struct statvfs fs;
    if (fstatvfs(fd, &fs) != 0)
        return true; // no figure to go by: the pages are had as they are written
    return (uint64_t)fs.f_bavail * (uint64_t)fs.f_frsize >= (uint64_t)bytes;
}

int create_mapping(size_t bytes)
{
    int fd = -1;
    // The scoreboard was made first under this instance number. When the table's name
    // under it is taken, the scoreboard moves to a fresh number and the table follows, so
    // that both keep one number (the workers find them by it).
    // Without a scoreboard (a test of the table alone) only the table's number changes.
    int said = 0;
    for (int tries = 0; tries < MAP_ID_TRIES; tries++) {
        make_name(map_id);
        fd = shm_open(tt_name, O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd >= 0 || errno != EEXIST)
            break;
        if (!scoreboard)
            map_id = draw_map_id();
        else if (scoreboard_renumber() != 0) {
            said = 1;
            break;
        }
    }
    if (fd < 0) {
        if (!said)
            log_remark("Shared memory for the transposition table cannot be created: %s\n",
                       errno == EEXIST ? "every instance number drawn was taken" : strerror(errno));
        return 1;
    }
    scoreboard_table_owned(1);
    // A table larger than the shared-memory file system has room for fails here with a
    // message instead of faulting later when a page is touched. The pages themselves are
    // not reserved now: a new object reads as zero, and each page is had at its first write,
    // so the start does not pay for the whole table.
    if (!shm_has_room(fd, bytes) || ftruncate(fd, (off_t)bytes) != 0) {
        close(fd);
        shm_unlink(tt_name);
        scoreboard_table_owned(0);
        return 2;
    }
    // A large table's pages are mapped now (see populate_flag).
    void* base =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | populate_flag(bytes), fd, 0);
    if (base == MAP_FAILED) {
        close(fd);
        shm_unlink(tt_name);
        scoreboard_table_owned(0);
        return 2;
    }
    tt_fd = fd;
    tt_table = static_cast<tt_entry*>(base);
    tt_mapped_bytes = bytes;
    tt_owner = 1;
    return 0;
}

void print_allocated()
{
    log_printf("Allocated %u hash entries, totalling %zu bytes, in shared memory.\n", tt_entries,
               tt_mapped_bytes);
}

// Without a table the engine cannot search: failing to create or map it ends the process.
void map_or_exit(size_t bytes)
{
    int r = create_mapping(bytes);
    if (r == 1) {
        log_printf("CreateFileMapping failed for transposition table!\n");
        exit(1);
    }
    if (r == 2) {
        log_printf("Error mapping transposition table\n");
        exit(1);
    }
    print_allocated();
}

} // namespace

void tt_create()
{
    if (tt_entries == 0)
        tt_entries = TT_DEFAULT_ENTRIES;
    size_t bytes = (size_t)tt_entries * sizeof(tt_entry);
    map_or_exit(bytes);
}

void tt_attach()
{
    make_name(map_id);
    int fd = shm_open(tt_name, O_RDWR, 0600);
    if (fd < 0) {
        log_printf("Error opening mapping of hashtables\n");
        exit(1);
    }
    size_t bytes = (size_t)tt_entries * sizeof(tt_entry);
    struct stat st;
    if (fstat(fd, &st) != 0 || (uint64_t)st.st_size != (uint64_t)bytes || bytes == 0) {
        close(fd);
        log_printf("Error mapping hashtables\n");
        exit(1);
    }
    void* base =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | populate_flag(bytes), fd, 0);
    if (base == MAP_FAILED) {
        close(fd);
        log_printf("Error mapping hashtables\n");
        exit(1);
    }
    tt_fd = fd;
    tt_table = static_cast<tt_entry*>(base);
    tt_mapped_bytes = bytes;
    tt_owner = 0;
}

void tt_release()
{
    if (tt_table)
        munmap(static_cast<void*>(tt_table), tt_mapped_bytes);
    tt_table = nullptr;
    tt_mapped_bytes = 0;
    if (tt_fd >= 0)
        close(tt_fd);
    tt_fd = -1;
    tt_unlink_name();
}

void tt_unlink_name()
{
    if (tt_owner && tt_name[0]) {
        shm_unlink(tt_name);
        scoreboard_table_owned(0);
    }
    tt_owner = 0;
}

long long tt_max_mb()
{
    uint64_t phys = physical_memory();
    long long half = phys ? (long long)(phys >> 21) : 1LL << 40;
    // An address-space limit on the process bounds it as well.
    rlimit r;
    if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY &&
        (long long)(r.rlim_cur >> 21) < half)
        half = (long long)(r.rlim_cur >> 21);
    // The entry count is 32 bits.
    const long long most = (long long)((0xffffffffull * sizeof(tt_entry)) >> 20);
    if (half > most)
        half = most;
    return half < 1 ? 1 : half;
}

int tt_set_size_mb(long long megabytes)
{
    uint64_t phys = physical_memory();
    uint64_t bytes = megabytes > 0 ? (uint64_t)megabytes << 20 : 0;
    if (megabytes < 1 || megabytes > (1LL << 40) || (phys && bytes > phys)) {
        log_printf("Hash size of %lld MB refused, keeping %" PRIu64 " MB.\n", megabytes,
                   ((uint64_t)tt_entries * sizeof(tt_entry)) >> 20);
        return 0;
    }
    if (megabytes > tt_max_mb()) {
        log_printf("Hash size of %lld MB cut to %lld MB, half of the memory available.\n",
                   megabytes, tt_max_mb());
        megabytes = tt_max_mb();
        bytes = (uint64_t)megabytes << 20;
    }
    tt_entries = (uint32_t)(bytes / sizeof(tt_entry));
    return 1;
}

int tt_resize_mb(long long megabytes)
{
    uint32_t previous = tt_entries;
    if (!tt_set_size_mb(megabytes))
        return 0;
    if (!tt_table)
        return 1;
    if (previous == tt_entries && tt_table) {
        tt_clear();
        return 1;
    }
    tt_release();
    int r = create_mapping((size_t)tt_entries * sizeof(tt_entry));
    if (r != 0) {
        log_printf("Hash size of %lld MB could not be allocated, keeping %" PRIu64 " MB.\n",
                   megabytes, ((uint64_t)previous * sizeof(tt_entry)) >> 20);
        tt_entries = previous;
        map_or_exit((size_t)tt_entries * sizeof(tt_entry));
        return 0;
    }
    print_allocated();
    return 1;
}

int tt_resize_entries(uint32_t entries)
{
    uint32_t previous = tt_entries;
    if (entries == 0)
        return 0;
    tt_entries = entries;
    if (!tt_table)
        return 1;
    if (previous == entries) {
        tt_clear();
        return 1;
    }
    tt_release();
    if (create_mapping((size_t)tt_entries * sizeof(tt_entry)) != 0) {
        tt_entries = previous;
        map_or_exit((size_t)tt_entries * sizeof(tt_entry));
        return 0;
    }
    return 1;
}
