// gaviota_adapter.cpp - the Gaviota library behind the tablebase operations: finds the
// table files and their compression scheme, checks their headers, keeps the list of
// tables by material, and turns the library's answers into the engine's value scale.
#include "search/gaviota_adapter.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "board/le_bytes.h"

#ifdef QUILLON_HAVE_GAVIOTA
#include <gtb-probe.h>
#endif

egtb_report_s egtb_report;

namespace
{

constexpr int MAX_DIRS = 64;
constexpr int PATH_TEXT_SIZE = 4096;
constexpr int KIND_PAWN = 1, KIND_KING = 6;

// A table by its material: per side the counts of pawns, knights, bishops, rooks, queens.
struct table_s {
    int counts[10];
};

table_s tables[EGTB_MAX_TABLES];
int table_count;

// Material signature: three bits per count, White's five counts in the low half.
inline uint32_t signature(const int counts[10])
{
    uint32_t s = 0;
    for (int i = 0; i < 10; i++)
        s |= (uint32_t)(counts[i] & 7) << (3 * i);
    return s;
}

// Open addressing from signature to table number (1-based; 0 = empty slot).
constexpr int SLOT_COUNT = 2048;
int slot_table[SLOT_COUNT];

inline int slot_of(uint32_t s)
{
    return (int)((s * 2654435761u) >> 21) & (SLOT_COUNT - 1);
}

int lookup(uint32_t s)
{
    for (int i = slot_of(s);; i = (i + 1) & (SLOT_COUNT - 1)) {
        int t = slot_table[i];
        if (t == 0)
            return 0;
        if (signature(tables[t - 1].counts) == s)
            return t;
    }
}

// 1 when the material was not registered before.
int insert(const int counts[10])
{
    uint32_t s = signature(counts);
    if (lookup(s) || table_count >= EGTB_MAX_TABLES)
        return 0;
    tables[table_count] = table_s{};
    memcpy(tables[table_count].counts, counts, sizeof tables[table_count].counts);
    table_count++;
    int i = slot_of(s);
    while (slot_table[i])
        i = (i + 1) & (SLOT_COUNT - 1);
    slot_table[i] = table_count;
    return 1;
}

// Letter of a piece in a table name to its place in the counts (0..4), or -1.
int count_place(char c)
{
    switch (c) {
    case 'p':
        return 0;
    case 'n':
        return 1;
    case 'b':
        return 2;
    case 'r':
        return 3;
    case 'q':
        return 4;
    default:
        return -1;
    }
}

// "kqkr.gtb.cp4" -> counts and scheme 4. 1 when the name is a table file name.
int parse_table_name(const char* name, int counts[10], int* scheme)
{
    const char* dot = strstr(name, ".gtb.cp");
    if (!dot || dot[7] < '1' || dot[7] > '4' || dot[8] != 0 || name[0] != 'k')
        return 0;
    for (int i = 0; i < 10; i++)
        counts[i] = 0;
    int side = 0, pieces = 1;
    for (const char* p = name + 1; p < dot; p++) {
        if (*p == 'k') {
            if (side == 1)
                return 0;
            side = 1;
            pieces++;
            continue;
        }
        int place = count_place(*p);
        if (place < 0)
            return 0;
        counts[5 * side + place]++;
        pieces++;
    }
    if (side != 1 || pieces > 7)
        return 0;
    *scheme = dot[7] - '0';
    return 1;
}

// Whether the library reads a table file of that name ("kqkr.gtb.cp4"): at most five pieces,
// each side's pieces strongest first (q r b n p), the side with more pieces first and, with
// as many, the stronger first ("kqkr", never "krkq" or "kpqk"). Other names are registered
// but never read.
int library_knows(const char* name)
{
    char sides[2][8];
    int sizes[2] = {0, 0}, side = -1;
    for (const char* p = name; *p && *p != '.'; p++) {
        if (*p == 'k') {
            side++;
            continue;
        }
        if (side < 0 || side > 1 || sizes[side] >= 7)
            return 0;
        char strength = (char)('0' + count_place(*p));
        if (sizes[side] > 0 && sides[side][sizes[side] - 1] < strength)
            return 0;
        sides[side][sizes[side]++] = strength;
    }
    if (side != 1 || 2 + sizes[0] + sizes[1] > 5 || sizes[0] < sizes[1])
        return 0;
    return sizes[0] > sizes[1] || memcmp(sides[0], sides[1], (size_t)sizes[0]) >= 0;
}

// Copies src into dst of size bytes; 0 (and an empty dst) when it does not fit.
int copy_text(char* dst, size_t size, const char* src)
{
    size_t n = strlen(src);
    if (n >= size) {
        dst[0] = 0;
        return 0;
    }
    memcpy(dst, src, n + 1);
    return 1;
}

// dir "/" name into dst; 0 when it does not fit.
int join_path(char* dst, size_t size, const char* dir, const char* name)
{
    size_t a = strlen(dir), b = strlen(name);
    if (a + 1 + b >= size)
        return 0;
    memcpy(dst, dir, a);
    dst[a] = '/';
    memcpy(dst + a + 1, name, b + 1);
    return 1;
}

// The library trusts a file's header and block index without a check and crashes on a
// truncated file or one that is no table. The header is ten 32-bit words (the block size
// in word 2, the two tail block sizes in words 4 and 6, the start of the data in word 8),
// followed by the block index: the file offsets of every block and of the data's end.
// *index_bytes gets the size of that index, which the library keeps in memory.
int table_file_is_sound(const char* file_path, uint32_t* index_bytes)
{
    *index_bytes = 0;
    int fd = open(file_path, O_RDONLY);
    if (fd < 0)
        return 0;
    struct stat st;
    int sound = 0;
    unsigned char head[40];
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 48 &&
        pread(fd, head, sizeof head, 0) == (ssize_t)sizeof head) {
        uint32_t block = get32(head + 8), tail1 = get32(head + 16), tail2 = get32(head + 24);
        uint32_t offset = get32(head + 32);
        uint64_t size = (uint64_t)st.st_size;
        if (block > 0 && block <= (1u << 24) && tail1 <= block && tail2 <= block && offset >= 48 &&
            (offset - 40) % 4 == 0 && offset <= size && offset <= (1u << 26)) {
            uint32_t n = (offset - 40) / 4;
            unsigned char* index = (unsigned char*)malloc((size_t)n * 4);
            if (index && pread(fd, index, (size_t)n * 4, 40) == (ssize_t)(n * 4)) {
                sound = get32(index) == offset;
                *index_bytes = offset - 40;
                for (uint32_t i = 1; sound && i < n; i++) {
                    uint32_t previous = get32(index + 4 * (i - 1)), here = get32(index + 4 * i);
                    sound = here > previous && here <= size;
                }
            }
            free(index);
        }
    }
    close(fd);
    return sound;
}

// One directory of the path with the table files of each scheme it holds.
struct dir_s {
    char path[PATH_TEXT_SIZE];
    int files[5]; // per scheme 1..4
};

dir_s dirs[MAX_DIRS];
int dir_count;

int count_table_files(const char* dir_path, int files[5])
{
    for (int i = 0; i < 5; i++)
        files[i] = 0;
    DIR* d = opendir(dir_path);
    if (!d)
        return 0;
    int total = 0;
    while (struct dirent* e = readdir(d)) {
        int counts[10], scheme;
        if (parse_table_name(e->d_name, counts, &scheme)) {
            files[scheme]++;
            total++;
        }
    }
    closedir(d);
    return total;
}

void add_dir(const char* dir_path)
{
    if (dir_count >= MAX_DIRS || strlen(dir_path) >= PATH_TEXT_SIZE)
        return;
    dir_s& dir = dirs[dir_count];
    copy_text(dir.path, sizeof dir.path, dir_path);
    if (count_table_files(dir.path, dir.files)) {
        dir_count++;
        return;
    }
    // No tables here: look one level down (a directory per compression scheme, as the
    // Debian package lays them out).
    DIR* d = opendir(dir_path);
    if (!d)
        return;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' || dir_count >= MAX_DIRS)
            continue;
        char sub[PATH_TEXT_SIZE];
        if (!join_path(sub, sizeof sub, dir_path, e->d_name))
            continue;
        dir_s& inner = dirs[dir_count];
        copy_text(inner.path, sizeof inner.path, sub);
        if (count_table_files(inner.path, inner.files))
            dir_count++;
    }
    closedir(d);
}

// What the registered tables need of the library: the largest piece count of a table it
// reads, and the memory of their block indexes (what the library reports once started).
int registered_pieces;
size_t registered_index_bytes;

// Checks every file of the scheme in the directory; registers its tables when all are
// sound. 1 when the directory is used.
int register_dir(const dir_s& dir, int scheme)
{
    DIR* d = opendir(dir.path);
    if (!d)
        return 0;
    struct file_s {
        int counts[10];
        uint32_t index_bytes;
        int read; // the library reads it
    };
    std::vector<file_s> files;
    int sound = 1;
    while (struct dirent* e = readdir(d)) {
        file_s file;
        int file_scheme;
        if (!parse_table_name(e->d_name, file.counts, &file_scheme) || file_scheme != scheme)
            continue;
        char file_path[PATH_TEXT_SIZE + 256];
        if (!join_path(file_path, sizeof file_path, dir.path, e->d_name) ||
            !table_file_is_sound(file_path, &file.index_bytes)) {
            sound = 0;
            if (!egtb_report.bad_file[0])
                copy_text(egtb_report.bad_file, sizeof egtb_report.bad_file, file_path);
            break;
        }
        file.read = library_knows(e->d_name);
        files.push_back(file);
    }
    closedir(d);
    if (!sound)
        return 0;
    // The files the library reads first, so that a misnamed copy never stands in for one.
    std::stable_partition(files.begin(), files.end(), [](const file_s& f) { return f.read; });
    for (const file_s& file : files) {
        egtb_report.tables++;
        // A table already found in an earlier directory is read from there.
        if (!insert(file.counts) || !file.read)
            continue;
        int pieces = 2;
        for (int count : file.counts)
            pieces += count;
        if (pieces > registered_pieces)
            registered_pieces = pieces;
        registered_index_bytes += file.index_bytes;
    }
    return 1;
}

#ifdef QUILLON_HAVE_GAVIOTA
const char** gaviota_paths;
int gaviota_scheme;
int gaviota_registered; // tables registered: the library may be started
int gaviota_ready;      // the library is started
int cache_ready;

// The library builds large tables of its own when it starts, the longest step of the
// engine's start-up: it starts on a thread of its own, together with its cache, and every
// call into it first waits for that thread.
pthread_t starter;
int starter_running;
size_t starter_cache_size;
int starter_cache_failed;

void start_library()
{
    tb_init(0, gaviota_scheme, gaviota_paths);
    gaviota_ready = 1;
    // Only distance-to-mate probes are made, so the whole cache goes to those.
    if (tbcache_init(starter_cache_size, 0))
        cache_ready = 1;
    else
        starter_cache_failed = 1;
}

void* starter_thread(void*)
{
    start_library();
    return nullptr;
}

void wait_for_library()
{
    if (!starter_running)
        return;
    pthread_join(starter, nullptr);
    starter_running = 0;
    if (starter_cache_failed) { // the engine goes on without these tables
        tb_done();
        gaviota_ready = 0;
    }
}
#endif

} // namespace

int egtb_init(const char* path, size_t* bytes)
{
    egtb_done();
    *bytes = 0;
    egtb_report = egtb_report_s{};
    table_count = 0;
    memset(slot_table, 0, sizeof slot_table);
    dir_count = 0;

    // 1. The directories of the path.
    const char* p = path ? path : "";
    while (*p) {
        const char* end = strchr(p, ';');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        while (length > 0 && (*p == ' ' || *p == '\t')) {
            p++;
            length--;
        }
        while (length > 1 &&
               (p[length - 1] == ' ' || p[length - 1] == '\t' || p[length - 1] == '/'))
            length--;
        if (length > 0 && length < PATH_TEXT_SIZE) {
            char one[PATH_TEXT_SIZE];
            memcpy(one, p, length);
            one[length] = 0;
            add_dir(one);
        }
        p += length;
        while (*p && *p != ';')
            p++;
        if (*p == ';')
            p++;
    }

    // 2. The schemes by the number of files they have, the newest first on a tie: the
    //    library reads one scheme, the first of which some directory is wholly sound (a
    //    damaged file in one scheme's set leaves the complete sets of the others).
    int files[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < dir_count; i++)
        for (int s = 1; s <= 4; s++)
            files[s] += dirs[i].files[s];
    int order[4], schemes = 0;
    for (int s = 4; s >= 1; s--) {
        if (!files[s])
            continue;
        int k = schemes++;
        for (; k > 0 && files[order[k - 1]] < files[s]; k--)
            order[k] = order[k - 1];
        order[k] = s;
    }
    if (schemes == 0)
        return 0;
    egtb_report.scheme = order[0];

    // 3. The directories of that scheme whose files are all sound.
#ifdef QUILLON_HAVE_GAVIOTA
    const char** paths = nullptr;
    int used = 0, scheme = 0;
    for (int k = 0; k < schemes && !used; k++) {
        scheme = order[k];
        registered_pieces = 0;
        registered_index_bytes = 0;
        paths = tbpaths_init();
        for (int i = 0; i < dir_count; i++) {
            if (!dirs[i].files[scheme])
                continue;
            if (register_dir(dirs[i], scheme)) {
                paths = tbpaths_add(paths, dirs[i].path);
                used++;
            } else {
                egtb_report.skipped_dirs++;
            }
        }
        if (!used || !paths) {
            tbpaths_done(paths);
            paths = nullptr;
            used = 0;
            table_count = 0;
            memset(slot_table, 0, sizeof slot_table);
        }
    }
    if (!used)
        return 0;
    egtb_report.scheme = scheme;

    // 4. The largest piece count of which the library reads a table, and its memory for
    //    their indexes; the library itself starts with the cache.
    if (!registered_pieces) {
        tbpaths_done(paths);
        table_count = 0;
        memset(slot_table, 0, sizeof slot_table);
        return 0;
    }
    gaviota_paths = paths;
    gaviota_scheme = scheme;
    gaviota_registered = 1;
    *bytes = registered_index_bytes;
    return registered_pieces;
#else
    return 0;
#endif
}

int egtb_set_cache(size_t size, void* buffer)
{
    (void)buffer;
#ifdef QUILLON_HAVE_GAVIOTA
    if (!gaviota_registered || gaviota_ready || starter_running)
        return 1;
    starter_cache_size = size;
    starter_cache_failed = 0;
    // On another processor than this thread's, where there is one: the scheduler would
    // otherwise often start it here and hold up the caller while the library starts.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    cpu_set_t allowed;
    int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
        CPU_ISSET(here, &allowed) && CPU_COUNT(&allowed) > 1) {
        CPU_CLR(here, &allowed);
        pthread_attr_setaffinity_np(&attr, sizeof allowed, &allowed);
    }
    int started = pthread_create(&starter, &attr, starter_thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (started) {
        starter_running = 1;
        return 1;
    }
    start_library();
    return !starter_cache_failed;
#else
    (void)size;
    return 1;
#endif
}

int egtb_find_table(const int counts[10])
{
    if (!table_count)
        return 0;
    int t = lookup(signature(counts));
    if (t)
        return t;
    int swapped[10];
    for (int i = 0; i < 5; i++) {
        swapped[i] = counts[i + 5];
        swapped[i + 5] = counts[i];
    }
    return -lookup(signature(swapped));
}

int egtb_registered(int table, int side)
{
    // One Gaviota file holds both sides to move.
    return table >= 1 && table <= table_count && (side == 0 || side == 1);
}

int egtb_probe(int side, int table, const int* first, const int* second, int ep_square,
               int mirrored)
{
#ifdef QUILLON_HAVE_GAVIOTA
    wait_for_library();
    if (!gaviota_ready || !egtb_registered(table, side))
        return EGTB_NO_VALUE;
    // The library takes the sides by colour: undo the exchange of a mirrored table.
    const int* white = mirrored ? second : first;
    const int* black = mirrored ? first : second;
    unsigned stm = mirrored ? (unsigned)(side ^ 1) : (unsigned)side;
    unsigned white_sq[5], black_sq[5];
    unsigned char white_pc[5], black_pc[5];
    const int* lists[2] = {white, black};
    unsigned* squares[2] = {white_sq, black_sq};
    unsigned char* kinds[2] = {white_pc, black_pc};
    for (int c = 0; c < 2; c++) {
        int n = 0;
        for (int i = 0; i < 4; i++) {
            int kind = lists[c][i], sq = lists[c][4 + i];
            if (kind < KIND_PAWN || kind > KIND_KING)
                break;
            if (sq < 0 || sq > 63)
                return EGTB_NO_VALUE;
            squares[c][n] = (unsigned)sq;
            kinds[c][n] = (unsigned char)kind;
            n++;
        }
        if (n == 0 || kinds[c][0] != KIND_KING)
            return EGTB_NO_VALUE;
        squares[c][n] = tb_NOSQUARE;
        kinds[c][n] = tb_NOPIECE;
    }
    unsigned ep = (ep_square >= 0 && ep_square <= 63) ? (unsigned)ep_square : (unsigned)tb_NOSQUARE;
    unsigned info = tb_UNKNOWN, plies = 0;
    if (!tb_probe_hard(stm, ep, tb_NOCASTLE, white_sq, black_sq, white_pc, black_pc, &info, &plies))
        return EGTB_NO_VALUE;
    if (info == tb_DRAW)
        return 0;
    if (info != tb_WMATE && info != tb_BMATE)
        return EGTB_NO_VALUE;
    int mover_wins = (info == tb_WMATE) == (stm == tb_WHITE_TO_MOVE);
    if (mover_wins)
        return 32767 - (int)((plies + 1) / 2);
    return (int)(plies / 2) - 32766;
#else
    (void)side, (void)table, (void)first, (void)second, (void)ep_square, (void)mirrored;
    return EGTB_NO_VALUE;
#endif
}

void egtb_done()
{
#ifdef QUILLON_HAVE_GAVIOTA
    wait_for_library();
    if (cache_ready)
        tbcache_done();
    if (gaviota_ready)
        tb_done();
    if (gaviota_paths)
        tbpaths_done(gaviota_paths);
    cache_ready = gaviota_ready = gaviota_registered = 0;
    gaviota_paths = nullptr;
#endif
    table_count = 0;
    memset(slot_table, 0, sizeof slot_table);
}

void egtb_stats(unsigned long* memory_hits, unsigned long* drive_hits)
{
    *memory_hits = *drive_hits = 0;
#ifdef QUILLON_HAVE_GAVIOTA
    wait_for_library();
    if (!gaviota_ready)
        return;
    struct TB_STATS stats;
    tbstats_get(&stats);
    *memory_hits = stats.memory_hits[0];
    *drive_hits = stats.drive_hits[0];
#endif
}
