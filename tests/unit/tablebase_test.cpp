// tablebase_test.cpp - the tablebase probe against the Gaviota library's own answers,
// the score conversion, initialisation messages and bad table directories.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "board/make_move.h"
#include "board/position.h"
#include "game/game.h"
#include "driver/driver.h"
#include "search/gaviota_adapter.h"
#include "search/tablebase.h"

#ifdef QUILLON_HAVE_GAVIOTA
#include <gtb-probe.h>
#endif

namespace
{

const char* const GTB4 = "/usr/share/gaviotatb/gtb4";

bool tables_installed()
{
    return access("/usr/share/gaviotatb/gtb4/kqk.gtb.cp4", R_OK) == 0;
}

// Runs tb_initialise with the given path and cache; returns what it printed.
std::string initialise(const char* path, int cache)
{
    snprintf(egtb_path, sizeof egtb_path, "%s", path);
    egtb_cache_bytes = cache;
    testing::internal::CaptureStdout();
    tb_initialise();
    return testing::internal::GetCapturedStdout();
}

std::string temp_dir()
{
    char name[] = "/tmp/quillon_tb_XXXXXX";
    const char* made = mkdtemp(name);
    return made ? made : "/tmp";
}

void copy_file(const std::string& from, const std::string& to, long bytes)
{
    FILE* in = fopen(from.c_str(), "rb");
    FILE* out = fopen(to.c_str(), "wb");
    ASSERT_TRUE(in && out);
    int c;
    for (long n = 0; (bytes < 0 || n < bytes) && (c = fgetc(in)) != EOF; n++)
        fputc(c, out);
    fclose(in);
    fclose(out);
}

void write_file(const std::string& path, const char* text)
{
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    fputs(text, out);
    fclose(out);
}

class tablebase_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        uci_mode = 0;
        if (!tables_installed())
            GTEST_SKIP() << "Debian's gaviotatb tables are not installed";
        initialise(GTB4, 1 << 20);
        tb_enabled = 1;
        tb_reset_counters();
    }
    void TearDown() override
    {
        tb_release();
        init_board();
        compute_keys();
    }
};

} // namespace

struct conversion_case {
    int value, ply, score;
};
const conversion_case conversion_cases[] = {
    {32766, 4, 32763},          // win in one at ply 4: mate on ply 5
    {32766, 0, 32767},          // win in one at the root
    {32767 - 8, 0, 32768 - 15}, // win in 8 moves: 15 plies
    {-32766, 0, -32768},        // mated now
    {-32766, 3, 3 - 32768},
    {1 - 32766, 2, 4 - 32768}, // mated in one: on ply 2 below the node
    {0, 7, 0},
};

TEST(tablebase_conversion, values_to_scores)
{
    for (const conversion_case& c : conversion_cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tb_value_to_score(c.value, c.ply), c.score);
    }
}

TEST_F(tablebase_test, initialisation_messages_and_counts)
{
    std::string out = initialise(GTB4, 1 << 20);
    EXPECT_EQ(out, "3 piece endgame tablebases found\nAllocated 1Kb for indices and tables.\n");
    EXPECT_EQ(tb_max_pieces, 3);
    EXPECT_EQ(egtb_report.scheme, 4);
    EXPECT_EQ(egtb_report.tables, 5);

    // Under UCI the lines are not printed.
    uci_mode = 1;
    EXPECT_EQ(initialise(GTB4, 1 << 20), "");
    EXPECT_EQ(tb_max_pieces, 3);
    uci_mode = 0;
}

TEST_F(tablebase_test, cache_zero_prints_nothing_and_probes_nothing)
{
    EXPECT_EQ(initialise(GTB4, 0), "");
    EXPECT_EQ(tb_max_pieces, 0);
    ASSERT_EQ(set_board_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1"), 0);
    EXPECT_EQ(tb_probe_position(), NO_TB_RESULT);
    EXPECT_EQ(tb_probes, 0);
    EXPECT_EQ(initialise(GTB4, -5), "");
    EXPECT_EQ(tb_max_pieces, 0);
}

TEST_F(tablebase_test, path_without_tables)
{
    for (const char* path : {"/nonexistent/tables", "", "/tmp", "c:\\tb\\", ";;;"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(initialise(path, 1 << 20),
                  "0 piece endgame tablebases found\nAllocated 0Kb for indices and tables.\n");
        EXPECT_EQ(tb_max_pieces, 0);
        ASSERT_EQ(set_board_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1"), 0);
        EXPECT_EQ(tb_probe_position(), NO_TB_RESULT);
        EXPECT_EQ(tb_hits, 0);
    }
}

TEST_F(tablebase_test, paths_list_and_scheme_directories)
{
    // The package's root holds one directory per scheme: the newest scheme is chosen.
    initialise("/usr/share/gaviotatb", 1 << 20);
    EXPECT_EQ(tb_max_pieces, 3);
    EXPECT_EQ(egtb_report.scheme, 4);
    initialise("/nonexistent; /usr/share/gaviotatb/gtb2/ ", 1 << 20);
    EXPECT_EQ(tb_max_pieces, 3);
    EXPECT_EQ(egtb_report.scheme, 2);
    ASSERT_EQ(set_board_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1"), 0);
    EXPECT_NE(tb_probe_position(), NO_TB_RESULT);
}

TEST_F(tablebase_test, truncated_and_foreign_files_are_not_used)
{
    std::string bad = temp_dir(), good = temp_dir();
    copy_file(std::string(GTB4) + "/kqk.gtb.cp4", bad + "/kqk.gtb.cp4", 3000);
    copy_file(std::string(GTB4) + "/krk.gtb.cp4", bad + "/krk.gtb.cp4", 30);
    write_file(bad + "/kpk.gtb.cp4", "not a table at all, but long enough to hold a header....");
    write_file(bad + "/kbk.gtb.cp4", "");
    copy_file(std::string(GTB4) + "/krk.gtb.cp4", good + "/krk.gtb.cp4", -1);

    // Each broken file alone, and all of them together, leave the directory out.
    std::string out = initialise(bad.c_str(), 1 << 20);
    EXPECT_NE(out.find("not a sound table file"), std::string::npos) << out;
    EXPECT_NE(out.find("0 piece endgame tablebases found"), std::string::npos) << out;
    EXPECT_EQ(tb_max_pieces, 0);

    // A sound directory beside it still serves.
    out = initialise((bad + ";" + good).c_str(), 1 << 20);
    EXPECT_NE(out.find("3 piece endgame tablebases found"), std::string::npos) << out;
    EXPECT_EQ(tb_max_pieces, 3);
    ASSERT_EQ(set_board_fen("8/8/8/8/8/2k5/8/K6R w - - 0 1"), 0);
    EXPECT_NE(tb_probe_position(), NO_TB_RESULT);
    ASSERT_EQ(set_board_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1"), 0);
    EXPECT_EQ(tb_probe_position(), NO_TB_RESULT); // kqk only in the broken directory
    tb_release();
    std::string cleanup = "rm -rf '" + bad + "' '" + good + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
}

TEST_F(tablebase_test, reinitialisation_follows_the_path)
{
    initialise("/nonexistent", 1 << 20);
    EXPECT_EQ(tb_max_pieces, 0);
    initialise(GTB4, 1 << 20);
    EXPECT_EQ(tb_max_pieces, 3);
    ASSERT_EQ(set_board_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1"), 0);
    EXPECT_NE(tb_probe_position(), NO_TB_RESULT);
    initialise(GTB4, 4 << 20);
    EXPECT_NE(tb_probe_position(), NO_TB_RESULT);
}

TEST_F(tablebase_test, known_positions)
{
    struct known {
        const char* fen;
        int ply;
        int score;
    };
    const known cases[] = {
        // Black is mated now (the tables answer 0 plies).
        {"R3k3/8/4K3/8/8/8/8/8 b - - 0 1", 0, -32768},
        {"R3k3/8/4K3/8/8/8/8/8 b - - 0 1", 3, 3 - 32768},
        // White mates in one: Ra8#.
        {"4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 4, 32763},
        // Bare kings with a knight or a bishop: draws.
        {"4k3/8/4K3/8/8/8/8/N7 w - - 0 1", 0, 0},
        {"4k3/8/4K3/8/8/8/8/b7 b - - 0 1", 0, 0},
        // KPK: a draw with the king in front, and the tables see it from both colours.
        {"4k3/8/8/4P3/8/8/8/4K3 b - - 0 1", 0, 0},
        {"4k3/8/8/8/8/4p3/8/4K3 w - - 0 1", 0, 0},
    };
    for (const known& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), 0);
        search_ply = c.ply;
        EXPECT_EQ(tb_probe_position(), c.score);
        search_ply = 0;
    }
}

TEST_F(tablebase_test, castling_rights_and_large_positions_are_not_looked_up)
{
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), 0);
    EXPECT_EQ(tb_probe_position(), NO_TB_RESULT);
    // The same with the king one square aside: no castling, a table position.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/5K1R w - - 0 1"), 0);
    EXPECT_NE(tb_probe_position(), NO_TB_RESULT);
    // Four pieces beside a king are never handed over; nor is a four-piece position
    // without a table.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/NNBBK3 w - - 0 1"), 0);
    EXPECT_EQ(tb_probe_position(), NO_TB_RESULT);
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1"), 0);
    EXPECT_EQ(tb_probe_position(), NO_TB_RESULT);
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
    EXPECT_EQ(tb_probe_position(), NO_TB_RESULT);
}

TEST_F(tablebase_test, en_passant_target_without_a_capturing_pawn)
{
    // The pawn just advanced two squares; no black pawn can take it, so the position is
    // the plain one.
    ASSERT_EQ(set_board_fen("k7/8/8/8/4P3/8/8/7K b - e3 0 1"), 0);
    int with_target = tb_probe_position();
    ASSERT_EQ(set_board_fen("k7/8/8/8/4P3/8/8/7K b - - 0 1"), 0);
    EXPECT_EQ(with_target, tb_probe_position());
    EXPECT_NE(with_target, NO_TB_RESULT);
}

TEST_F(tablebase_test, counters)
{
    ASSERT_EQ(set_board_fen("8/8/8/8/8/2k5/8/K6Q w - - 0 1"), 0);
    tb_probe_position();
    tb_probe_position();
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1"), 0);
    tb_probe_position();
    EXPECT_EQ(tb_probes, 3);
    EXPECT_EQ(tb_hits, 2);
    tb_reset_counters();
    EXPECT_EQ(tb_probes, 0);
    EXPECT_EQ(tb_hits, 0);
}

#ifdef QUILLON_HAVE_GAVIOTA
// The library's own distance to mate for the position given by square and kind lists,
// turned into a score at the given ply by the plain rule: the side that mates at ply q
// below the node scores 32768 - q, the mated side q - 32768.
static int library_score(int white_to_move, const unsigned* ws, const unsigned char* wp,
                         const unsigned* bs, const unsigned char* bp, int ply, int* known)
{
    unsigned info = 0, plies = 0;
    *known = tb_probe_hard(white_to_move ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE, tb_NOSQUARE,
                           tb_NOCASTLE, ws, bs, wp, bp, &info, &plies);
    if (!*known || info == tb_FORBID || info == tb_UNKNOWN) {
        *known = 0;
        return 0;
    }
    if (info == tb_DRAW)
        return 0;
    bool mover_wins = (info == tb_WMATE) == (white_to_move != 0);
    return mover_wins ? 32768 - (int)plies - ply : (int)plies + ply - 32768;
}

TEST_F(tablebase_test, agrees_with_the_library_on_random_positions)
{
    struct material {
        char letter;
        int pawn;
    };
    const material materials[] = {{'Q', 0}, {'R', 0}, {'P', 1}, {'q', 0}, {'r', 0}, {'p', 1}};
    std::mt19937 rng(20261222);
    int compared = 0, wins = 0, losses = 0, draws = 0;
    for (const material& m : materials) {
        int done = 0;
        while (done < 2000) {
            int wk = rng() % 64, bk = rng() % 64, pc = rng() % 64;
            if (wk == bk || wk == pc || bk == pc)
                continue;
            if (m.pawn && (pc / 8 == 0 || pc / 8 == 7))
                continue;
            char placement[64];
            for (int i = 0; i < 64; i++)
                placement[i] = 0;
            placement[wk] = 'K';
            placement[bk] = 'k';
            placement[pc] = m.letter;
            char fen[100];
            int n = 0;
            for (int rank = 7; rank >= 0; rank--) {
                int empty = 0;
                for (int file = 0; file < 8; file++) {
                    char c = placement[8 * rank + file];
                    if (!c) {
                        empty++;
                        continue;
                    }
                    if (empty)
                        fen[n++] = (char)('0' + empty);
                    empty = 0;
                    fen[n++] = c;
                }
                if (empty)
                    fen[n++] = (char)('0' + empty);
                if (rank)
                    fen[n++] = '/';
            }
            int white = rng() % 2;
            snprintf(fen + n, sizeof fen - n, " %c - - 0 1", white ? 'w' : 'b');
            if (set_board_fen(fen) != 0)
                continue; // the side not to move is in check, or the kings touch
            int ply = rng() % 12;
            search_ply = ply;
            int got = tb_probe_position();
            search_ply = 0;

            bool white_piece = m.letter >= 'A' && m.letter <= 'Z';
            unsigned char kind = m.letter == 'Q' || m.letter == 'q'   ? tb_QUEEN
                                 : m.letter == 'R' || m.letter == 'r' ? tb_ROOK
                                                                      : tb_PAWN;
            unsigned ws[3] = {(unsigned)wk, tb_NOSQUARE, tb_NOSQUARE};
            unsigned bs[3] = {(unsigned)bk, tb_NOSQUARE, tb_NOSQUARE};
            unsigned char wp[3] = {tb_KING, tb_NOPIECE, tb_NOPIECE};
            unsigned char bp[3] = {tb_KING, tb_NOPIECE, tb_NOPIECE};
            if (white_piece) {
                ws[1] = (unsigned)pc;
                wp[1] = kind;
            } else {
                bs[1] = (unsigned)pc;
                bp[1] = kind;
            }
            int known = 0;
            int want = library_score(white, ws, wp, bs, bp, ply, &known);
            SCOPED_TRACE(fen);
            ASSERT_TRUE(known);
            ASSERT_EQ(got, want);
            wins += want > 0;
            losses += want < 0;
            draws += want == 0;
            done++;
            compared++;
        }
    }
    EXPECT_EQ(compared, 12000);
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
    EXPECT_GT(draws, 0);
    EXPECT_EQ(tb_hits, compared);
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// A cache the process cannot get: the message, no tables, and the engine goes on.
TEST_F(tablebase_test, cache_that_cannot_be_allocated)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        struct rlimit limit = {(rlim_t)512 << 20, (rlim_t)512 << 20};
        setrlimit(RLIMIT_AS, &limit);
        snprintf(egtb_path, sizeof egtb_path, "%s", GTB4);
        egtb_cache_bytes = 1024 << 20;
        tb_initialise();
        _exit(tb_max_pieces == 0 ? 0 : 1);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "Could not allocate EGTB buffer.\n");
}
#endif

#ifdef QUILLON_HAVE_GAVIOTA
// The piece count and index memory are reported from the files before the library has
// started (it starts on a thread of its own): they must be the library's own figures, also
// when a file's name is one the library does not read ("krkq" is its "kqkr").
TEST_F(tablebase_test, reported_figures_are_the_library_s)
{
    std::string mixed = temp_dir();
    for (const char* name : {"kqk", "kqkr", "krpkr", "krkq", "kpqk"})
        copy_file(std::string(GTB4) + "/kqk.gtb.cp4", mixed + "/" + name + ".gtb.cp4", -1);
    std::string misnamed = temp_dir();
    copy_file(std::string(GTB4) + "/kqk.gtb.cp4", misnamed + "/krkq.gtb.cp4", -1);
    for (const std::string& dir : {std::string(GTB4), mixed, misnamed}) {
        SCOPED_TRACE(dir);
        tb_release();
        size_t bytes = 0;
        int pieces = egtb_init(dir.c_str(), &bytes);
        ASSERT_TRUE(egtb_set_cache(1 << 20, nullptr));
        unsigned long memory_hits, drive_hits;
        egtb_stats(&memory_hits, &drive_hits); // waits for the library
        int largest = 0;
        if (pieces) {
            unsigned availability = tb_availability();
            for (int n = 3; n <= 5; n++)
                if (availability & (1u << (2 * (n - 3))))
                    largest = n;
            EXPECT_EQ(bytes, tb_indexmemory());
        }
        EXPECT_EQ(pieces, largest);
        egtb_done();
    }
    EXPECT_EQ(system(("rm -rf '" + mixed + "' '" + misnamed + "'").c_str()), 0);
}
#endif

// Larger sets: files named for four- and five-piece tables (with the sound header of a
// three-piece file, so the library registers them; they are never probed here). The piece
// count comes from the library, and tables are found by material in either colour order.
TEST_F(tablebase_test, larger_sets_are_registered_by_material)
{
    std::string dir = temp_dir();
    copy_file(std::string(GTB4) + "/kqk.gtb.cp4", dir + "/kqk.gtb.cp4", -1);
    copy_file(std::string(GTB4) + "/kqk.gtb.cp4", dir + "/kqkr.gtb.cp4", -1);
    copy_file(std::string(GTB4) + "/kqk.gtb.cp4", dir + "/krpkr.gtb.cp4", -1);
    initialise(dir.c_str(), 1 << 20);
    EXPECT_EQ(tb_max_pieces, 5);
    EXPECT_EQ(egtb_report.tables, 3);
    const int kqkr[10] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int krkq[10] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const int krpkr[10] = {1, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const int krkrp[10] = {0, 0, 0, 1, 0, 1, 0, 0, 1, 0};
    const int kqkq[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int t = egtb_find_table(kqkr);
    EXPECT_GT(t, 0);
    EXPECT_EQ(egtb_find_table(krkq), -t);
    int u = egtb_find_table(krpkr);
    EXPECT_GT(u, 0);
    EXPECT_NE(u, t);
    EXPECT_EQ(egtb_find_table(krkrp), -u);
    EXPECT_EQ(egtb_find_table(kqkq), 0);
    EXPECT_TRUE(egtb_registered(u, 0));
    EXPECT_TRUE(egtb_registered(u, 1));
    EXPECT_FALSE(egtb_registered(u + 10, 0));
    tb_release();
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
}
