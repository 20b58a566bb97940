// syzygy_adapter.cpp - the Fathom library behind the Syzygy operations: checks the table
// files before the library sees them, registers the sound directories, and turns the
// library's answers into the engine's values.
#include "search/syzygy_adapter.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef QUILLON_HAVE_FATHOM
#include <tbprobe.h>
#endif

syzygy_report_s syzygy_report;

namespace
{

constexpr int MAX_DIRS = 64;
constexpr unsigned char WDL_MAGIC[4] = {0x71, 0xe8, 0x23, 0x5d};
constexpr unsigned char DTZ_MAGIC[4] = {0xd7, 0x66, 0x0c, 0xa5};
constexpr int CHECK_SECONDS = 60; // the checking process's whole allowance

std::string used_path;
int registered;

void copy_text(char* to, size_t size, const char* from)
{
    snprintf(to, size, "%s", from);
}

bool ends_with(const std::string& s, const char* tail)
{
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A table file: "KQvKR.rtbw". Only names of kings, pieces and pawns count.
bool table_name(const std::string& name)
{
    if (!ends_with(name, ".rtbw") && !ends_with(name, ".rtbz"))
        return false;
    std::string stem = name.substr(0, name.size() - 5);
    size_t v = stem.find('v');
    if (v == std::string::npos || stem[0] != 'K' || v + 1 >= stem.size() || stem[v + 1] != 'K')
        return false;
    for (size_t i = 0; i < stem.size(); i++)
        if (i != v && !strchr("KQRBNP", stem[i]))
            return false;
    return stem.size() - 1 <= 7;
}

// The library accepts a file whose size is 16 more than a multiple of 64 and whose first
// four bytes are the magic number of its kind; anything else it either refuses with a
// message on standard output or maps and reads beyond its end.
bool sound_header(const std::string& file)
{
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    unsigned char head[4] = {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 80 &&
              (st.st_size & 63) == 16 && read(fd, head, 4) == 4;
    close(fd);
    const unsigned char* magic = ends_with(file, ".rtbw") ? WDL_MAGIC : DTZ_MAGIC;
    return ok && memcmp(head, magic, 4) == 0;
}

struct dir_s {
    std::string path;
    std::vector<std::string> tables; // file names
};

// The directory's table files, sorted by piece count (smaller tables first, as the bigger
// ones read them for captures); false when it holds one that is not sound.
bool scan_dir(dir_s& d)
{
    DIR* dir = opendir(d.path.c_str());
    if (!dir)
        return true;
    bool sound = true;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (!table_name(name))
            continue;
        if (!sound_header(d.path + "/" + name)) {
            if (!syzygy_report.bad_file[0])
                copy_text(syzygy_report.bad_file, sizeof syzygy_report.bad_file,
                          (d.path + "/" + name).c_str());
            sound = false;
        }
        d.tables.push_back(name);
    }
    closedir(dir);
    std::sort(d.tables.begin(), d.tables.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return sound;
}

std::string join(const std::vector<dir_s>& dirs)
{
    std::string s;
    for (const dir_s& d : dirs) {
        if (d.tables.empty())
            continue;
        if (!s.empty())
            s += ':';
        s += d.path;
    }
    return s;
}

#ifdef QUILLON_HAVE_FATHOM

unsigned bad_answer()
{
    return TB_RESULT_FAILED;
}

// Fathom's tb_init shares its name with the Gaviota library's (which the engine links
// first, so a plain call reaches Gaviota's). The library's own is looked up in the library
// that holds the rest of Fathom (a look-up by handle starts in that library).
bool fathom_init(const char* path)
{
    using init_fn = bool (*)(const char*);
    static init_fn init;
    if (!init) {
        for (const char* name : {"libfathom.so.1", "libfathom.so"}) {
            void* library = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
            if (!library)
                continue;
            init = (init_fn)dlsym(library, "tb_init");
            dlclose(library);
            if (init)
                break;
        }
        if (!init)
            return false;
    }
    return init(path);
}

// The library in the engine's own process: what it prints (a table it cannot map, a
// release) would land in the protocol, so its output goes nowhere meanwhile.
bool quiet_fathom_init(const char* path)
{
    fflush(stdout);
    int saved_out = dup(1), saved_err = dup(2), null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        close(null_fd);
    }
    bool ok = fathom_init(path);
    fflush(stdout);
    if (saved_out >= 0) {
        dup2(saved_out, 1);
        close(saved_out);
    }
    if (saved_err >= 0) {
        dup2(saved_err, 2);
        close(saved_err);
    }
    return ok;
}

// The library's tb_free leaves it unable to start again, but a new registration releases
// the old one: a path that cannot hold tables gives everything back.
constexpr const char* NO_TABLES_PATH = "/dev/null/no-tables";

inline uint64_t bit(int sq)
{
    return (uint64_t)1 << sq;
}

// Whether the side that has just moved is out of check (the library assumes it).
bool legal_position(const syzygy_board_s& b)
{
    const uint64_t mover = b.white_to_move ? b.white : b.black;
    const uint64_t other = b.white_to_move ? b.black : b.white;
    const uint64_t king = b.kings & other, occupied = b.white | b.black;
    if (!king)
        return false;
    const unsigned sq = tb_lsb(king);
    if ((tb_king_attacks(sq) & b.kings & mover) || (tb_knight_attacks(sq) & b.knights & mover))
        return false;
    if (tb_rook_attacks(sq, occupied) & (b.rooks | b.queens) & mover)
        return false;
    if (tb_bishop_attacks(sq, occupied) & (b.bishops | b.queens) & mover)
        return false;
    // A pawn of the mover attacks the king when the king, as a pawn of its own colour,
    // would attack the pawn's square.
    return (tb_pawn_attacks(sq, !b.white_to_move) & b.pawns & mover) == 0;
}

// Random positions of the table's material until the library answers one; then its
// distance-to-zero file is read as well. A table the library cannot answer (a smaller one
// it needs is missing) is no fault.
void exercise_table(const std::string& name, std::mt19937& rng)
{
    std::string stem = name.substr(0, name.size() - 5);
    const bool dtz = ends_with(name, ".rtbz");
    for (int attempt = 0; attempt < 64; attempt++) {
        syzygy_board_s b{};
        uint64_t used = 0;
        int side = 0;
        bool placed = true;
        for (char c : stem) {
            if (c == 'v') {
                side = 1;
                continue;
            }
            int sq = 0, tries = 0;
            do {
                sq = c == 'P' ? 8 + (int)(rng() % 48) : (int)(rng() % 64);
            } while ((used & bit(sq)) && ++tries < 100);
            if (used & bit(sq)) {
                placed = false;
                break;
            }
            used |= bit(sq);
            (side ? b.black : b.white) |= bit(sq);
            uint64_t& kind = c == 'K'   ? b.kings
                             : c == 'Q' ? b.queens
                             : c == 'R' ? b.rooks
                             : c == 'B' ? b.bishops
                             : c == 'N' ? b.knights
                                        : b.pawns;
            kind |= bit(sq);
        }
        if (!placed)
            continue;
        b.white_to_move = (int)(attempt & 1) == 0;
        if (!legal_position(b) || syzygy_probe_wdl(b) == SYZYGY_NO_VALUE)
            continue;
        if (dtz) {
            syzygy_root_move_s moves[SYZYGY_MAX_MOVES];
            syzygy_probe_root(b, moves);
        }
        return;
    }
}

// In a child process: register the directories and exercise every table, naming each on
// the pipe before it is read. Returns "" when all went through, else the file at which the
// child died (or ran out of time).
std::string first_crashing_file(const std::vector<dir_s>& dirs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    if (pid == 0) {
        close(fds[0]);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        alarm(CHECK_SECONDS);
        std::string path = join(dirs);
        if (!fathom_init(path.c_str()))
            _exit(0);
        std::mt19937 rng(12345);
        for (const dir_s& d : dirs)
            for (const std::string& name : d.tables) {
                std::string line = d.path + "/" + name + "\n";
                if (write(fds[1], line.data(), line.size()) < 0)
                    _exit(2);
                exercise_table(name, rng);
            }
        if (write(fds[1], "done\n", 5) < 0)
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (ends_with(text, "done\n") && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    // Out of time is no proof of a fault (a large set on a slow disk): the tables stay.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "";
    if (text.empty())
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "?";
    text.pop_back();
    size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

#endif

} // namespace

int syzygy_init(const char* path)
{
    used_path.clear();
    syzygy_report = syzygy_report_s{};
    if (!path || !path[0]) {
        syzygy_done();
        return 0;
    }

    // 1. The directories, each with sound headers only.
    std::vector<dir_s> dirs;
    const char* s = path;
    while (*s && (int)dirs.size() < MAX_DIRS) {
        const char* end = strchr(s, ':');
        size_t n = end ? (size_t)(end - s) : strlen(s);
        dir_s d;
        d.path.assign(s, n);
        while (d.path.size() > 1 && d.path.back() == '/')
            d.path.pop_back();
        if (!d.path.empty()) {
            if (scan_dir(d))
                dirs.push_back(d);
            else
                syzygy_report.skipped_dirs++;
        }
        if (!end)
            break;
        s = end + 1;
    }

#ifdef QUILLON_HAVE_FATHOM
    // 2. What the library makes of them, tried in a process of its own: a directory with
    // a table that crashes it is left out, and the rest is tried again.
    while (!join(dirs).empty()) {
        std::string bad = first_crashing_file(dirs);
        if (bad.empty())
            break;
        if (!syzygy_report.bad_file[0])
            copy_text(syzygy_report.bad_file, sizeof syzygy_report.bad_file, bad.c_str());
        syzygy_report.skipped_dirs++;
        auto it = std::find_if(dirs.begin(), dirs.end(), [&](const dir_s& d) {
            return bad.compare(0, d.path.size() + 1, d.path + "/") == 0;
        });
        if (it == dirs.end()) {
            dirs.clear(); // the child died outside any table: trust none
            break;
        }
        dirs.erase(it);
    }

    // 3. The library.
    used_path = join(dirs);
    if (used_path.empty() || !quiet_fathom_init(used_path.c_str())) {
        used_path.clear();
        syzygy_done();
        return 0;
    }
    registered = 1;
    for (const dir_s& d : dirs)
        syzygy_report.files += (int)d.tables.size();
    return (int)TB_LARGEST;
#else
    return 0;
#endif
}

const char* syzygy_used_path()
{
    return used_path.c_str();
}

int syzygy_probe_wdl(const syzygy_board_s& b)
{
#ifdef QUILLON_HAVE_FATHOM
    unsigned r = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                              b.pawns, 0, 0, b.ep_square, b.white_to_move != 0);
    if (r == bad_answer())
        return SYZYGY_NO_VALUE;
    return (int)r - 2; // TB_LOSS 0 .. TB_WIN 4
#else
    (void)b;
    return SYZYGY_NO_VALUE;
#endif
}

int syzygy_probe_root(const syzygy_board_s& b, syzygy_root_move_s* moves)
{
#ifdef QUILLON_HAVE_FATHOM
    static unsigned results[TB_MAX_MOVES];
    unsigned r = tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                               b.pawns, b.rule50, 0, b.ep_square, b.white_to_move != 0, results);
    if (r == bad_answer())
        return -1;
    if (r == TB_RESULT_CHECKMATE || r == TB_RESULT_STALEMATE)
        return 0;
    int n = 0;
    for (int i = 0; i < TB_MAX_MOVES && n < SYZYGY_MAX_MOVES && results[i] != bad_answer(); i++) {
        unsigned m = results[i];
        syzygy_root_move_s& out = moves[n++];
        out.from = (int)TB_GET_FROM(m);
        out.to = (int)TB_GET_TO(m);
        // Fathom's promotions: 1 queen, 2 rook, 3 bishop, 4 knight.
        static constexpr int kind_of_promotion[5] = {0, 5, 4, 3, 2};
        unsigned p = TB_GET_PROMOTES(m);
        out.promotion = p < 5 ? kind_of_promotion[p] : 0;
        out.wdl = (int)TB_GET_WDL(m) - 2;
        out.dtz = (int)TB_GET_DTZ(m);
    }
    return n;
#else
    (void)b;
    (void)moves;
    return -1;
#endif
}

void syzygy_done()
{
#ifdef QUILLON_HAVE_FATHOM
    if (registered)
        quiet_fathom_init(NO_TABLES_PATH);
#endif
    registered = 0;
    used_path.clear();
}
