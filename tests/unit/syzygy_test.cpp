// syzygy_test.cpp - the Syzygy tables through the engine: win-draw-loss and distance-to-zero
// answers and the root's kept moves against Fathom's command line (answers stored below,
// checked again when /usr/games/fathom is installed), the probe rules, and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "game/game.h"
#include "search/search.h"
#include "search/syzygy_adapter.h"
#include "search/tablebase.h"

namespace
{

std::string tables_dir()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/unit/")) + "/tests/data/syzygy";
}

// A position, its 50-move count, and what "fathom --path=tests/data/syzygy FEN" prints:
// the verdict, the distance to zero, and the moves that keep the verdict (winning moves
// for a win, drawing moves for a draw or a cursed win) or, for a loss, all losing moves.
struct oracle_case {
    const char* fen;
    int fifty;
    const char* wdl;
    int dtz;
    const char* moves;
};

const oracle_case oracle_cases[] = {
    {"8/8/8/8/8/4k3/8/KQ6 w - - 0 1", 0, "Win", 13,
     "Ka2 Kb2 Qc1 Qd1 Qe1 Qf1 Qg1 Qh1 Qa2 Qb2 Qc2 Qb3 Qb4 Qb5 Qf5 Qb6 Qg6 Qb7 Qh7 Qb8"},
    {"8/8/8/8/8/4k3/8/KQ6 b - - 0 1", 0, "Loss", 18, "Kd2 Ke2 Kf2 Kf3 Kd4 Kf4"},
    {"8/8/8/8/8/2k5/2R5/7K b - - 0 1", 0, "Draw", 0, "Kxc2"},
    {"8/8/8/8/8/2k5/1R6/K7 b - - 0 1", 0, "Loss", 32, "Kd3 Kc4 Kd4"},
    // KPK: the defender in front of the pawn holds; a pawn that runs wins.
    {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", 0, "Draw", 0, "Kd1 Kf1"},
    {"8/8/8/8/8/4k3/4P3/4K3 b - - 0 1", 0, "Draw", 0, "Kd4 Ke4 Kf4"},
    {"8/8/8/8/8/5k2/1P6/K7 w - - 0 1", 0, "Win", 1, "Kb1 Ka2 b3"},
    // KQKR, and the same position ever closer to the 50-move edge.
    {"7r/8/8/8/8/4k3/8/KQ6 w - - 0 1", 0, "Win", 13,
     "Qc1 Qd1 Qe1 Qf1 Qg1 Qb2 Qc2 Qb3 Qb4 Qb5 Qf5 Qb6 Qg6 Qb7"},
    {"7r/8/8/8/8/4k3/8/KQ6 w - - 87 1", 87, "Win", 13, "Qb3 Qb6"},
    {"7r/8/8/8/8/4k3/8/KQ6 w - - 88 1", 88, "CursedWin", 13,
     "Qc1 Qd1 Qe1 Qf1 Qg1 Qb2 Qc2 Qb3 Qb4 Qb5 Qf5 Qb6 Qg6 Qb7 Ka2 Kb2 Qa2"},
    {"7r/8/8/8/8/4k3/8/KQ6 b - - 0 1", 0, "Draw", 0, "Ra8"},
    // En passant: the capture is one of the winning moves.
    {"8/8/8/3pP3/8/8/8/K6k w - d6 0 1", 0, "Win", 1, "Kb1 Ka2 Kb2 exd6 e6"},
    {"8/8/8/8/3Pp3/8/8/1k5K b - d3 0 1", 0, "Win", 1, "Kc1 Kc2 exd3 e3"},
    // The side to move in check.
    {"8/8/8/8/8/2k5/8/K1q5 w - - 0 1", 0, "Loss", 2, "Ka2"},
};

int wdl_of(const std::string& name)
{
    if (name == "Win")
        return SYZYGY_WIN;
    if (name == "CursedWin")
        return SYZYGY_CURSED_WIN;
    if (name == "Draw")
        return SYZYGY_DRAW;
    if (name == "BlessedLoss")
        return SYZYGY_BLESSED_LOSS;
    return SYZYGY_LOSS;
}

std::set<std::string> words(const std::string& text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        out.insert(w);
    return out;
}

// Fathom's own lines for a position: "WDL", "DTZ", "WinningMoves", ... to their values.
std::string fathom_field(const std::string& output, const std::string& field)
{
    std::string key = "[" + field + " \"";
    size_t at = output.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    std::string value = output.substr(at, output.find('"', at) - at);
    std::replace(value.begin(), value.end(), ',', ' ');
    return value;
}

std::string run_fathom(const char* fen)
{
    std::string command = "/usr/games/fathom --path=" + tables_dir() + " '" + fen + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// The position of a FEN as the component takes it (the test's own reading of the FEN).
syzygy_board_s fen_board(const char* fen, int fifty)
{
    syzygy_board_s b{};
    int rank = 7, file = 0;
    const char* s = fen;
    for (; *s && *s != ' '; s++) {
        if (*s == '/') {
            rank--;
            file = 0;
        } else if (*s >= '1' && *s <= '8') {
            file += *s - '0';
        } else {
            uint64_t bit = (uint64_t)1 << (8 * rank + file++);
            (isupper((unsigned char)*s) ? b.white : b.black) |= bit;
            switch (tolower((unsigned char)*s)) {
            case 'k':
                b.kings |= bit;
                break;
            case 'q':
                b.queens |= bit;
                break;
            case 'r':
                b.rooks |= bit;
                break;
            case 'b':
                b.bishops |= bit;
                break;
            case 'n':
                b.knights |= bit;
                break;
            default:
                b.pawns |= bit;
                break;
            }
        }
    }
    char side = 'w', castling[8] = "", ep[4] = "-";
    sscanf(s, " %c %7s %3s", &side, castling, ep);
    b.white_to_move = side == 'w';
    if (ep[0] != '-')
        b.ep_square = (unsigned)(8 * (ep[1] - '1') + (ep[0] - 'a'));
    b.rule50 = (unsigned)fifty;
    return b;
}

void set_position(const oracle_case& c)
{
    ASSERT_EQ(set_board_fen(c.fen), 0) << c.fen;
    ASSERT_EQ(fifty_clock, c.fifty) << c.fen; // the FEN's half-move count
    game_ply = 0;
    game_keys[0] = hash_key;
    search_ply = 1;
}

// The legal moves of the position on the board.
int legal_root_moves(move_s* list)
{
    move_s all[MAX_MOVES];
    int n = generate_moves(all), kept = 0, checked = in_check() ? 1 : 0;
    for (int i = 0; i < n; i++) {
        make_move(all, i);
        bool legal = check_legal(all, i, checked);
        unmake_move(all, i);
        if (legal)
            list[kept++] = all[i];
    }
    return kept;
}

// SAN without the check sign, as fathom writes it.
std::string san(const move_s& m)
{
    char text[16];
    write_san(m, text);
    std::string s = text;
    while (!s.empty() && (s.back() == '+' || s.back() == '#'))
        s.pop_back();
    return s;
}

// The moves tb_rank_root_moves keeps, in SAN.
std::set<std::string> kept_moves(int* table_index_out = nullptr)
{
    move_s list[MAX_MOVES];
    int scores[MAX_MOVES];
    int n = legal_root_moves(list);
    for (int i = 0; i < n; i++)
        scores[i] = 0;
    std::set<std::string> out;
    if (tb_rank_root_moves(list, scores, n) < 0)
        return out;
    int best = SCORE_REMOVED;
    for (int i = 0; i < n; i++) {
        if (scores[i] <= SCORE_REMOVED)
            continue;
        out.insert(san(list[i]));
        if (scores[i] > best) {
            best = scores[i];
            if (table_index_out)
                *table_index_out = i;
        }
    }
    return out;
}

class syzygy_test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
#ifndef QUILLON_HAVE_FATHOM
        GTEST_SKIP() << "built without Debian's Fathom library (libfathom-dev)";
#endif
        uci_mode = 1;
        egtb_cache_bytes = 0; // the Gaviota tables stay out of these tests
        snprintf(syzygy_path, sizeof syzygy_path, "%s", tables_dir().c_str());
        syzygy_probe_depth = 1;
        syzygy_50_move_rule = 1;
        testing::internal::CaptureStdout();
        tb_initialise();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(syzygy_pieces, 4) << "no Syzygy tables under " << tables_dir();
        tb_enabled = 1;
        tb_reset_counters();
    }
    void TearDown() override
    {
        syzygy_path[0] = 0;
        syzygy_50_move_rule = 1;
        tb_release();
        egtb_cache_bytes = 1048576;
        uci_mode = 0;
        init_board();
        compute_keys();
    }
};

} // namespace

TEST_F(syzygy_test, the_stored_answers_are_fathoms)
{
    if (access("/usr/games/fathom", X_OK) != 0)
        GTEST_SKIP() << "fathom is not installed";
    for (const oracle_case& c : oracle_cases) {
        SCOPED_TRACE(c.fen);
        std::string out = run_fathom(c.fen);
        EXPECT_EQ(fathom_field(out, "WDL"), c.wdl);
        EXPECT_EQ(atoi(fathom_field(out, "DTZ").c_str()), c.dtz);
        int wdl = wdl_of(c.wdl);
        const char* field = wdl == SYZYGY_WIN    ? "WinningMoves"
                            : wdl >= SYZYGY_DRAW ? "DrawingMoves"
                                                 : "LosingMoves";
        EXPECT_EQ(words(fathom_field(out, field)), words(c.moves));
    }
}

TEST_F(syzygy_test, root_verdicts_distances_and_kept_moves)
{
    for (const oracle_case& c : oracle_cases) {
        SCOPED_TRACE(c.fen);
        set_position(c);
        int want = wdl_of(c.wdl);

        int kept_index = -1;
        std::set<std::string> kept = kept_moves(&kept_index);
        ASSERT_GE(kept_index, 0);

        // The engine keeps exactly the moves that hold the verdict; in a loss, the
        // longest resistance among the losing moves; in a cursed win, of the drawing moves
        // those that would still win without the 50-move rule (the same position's
        // winning moves at a count of 0, oracle_cases[7]).
        if (want == SYZYGY_CURSED_WIN) {
            std::set<std::string> both;
            for (const std::string& m : words(oracle_cases[7].moves))
                if (words(c.moves).count(m))
                    both.insert(m);
            EXPECT_EQ(kept, both);
        } else if (want == SYZYGY_LOSS) {
            std::set<std::string> losing = words(c.moves);
            EXPECT_FALSE(kept.empty());
            for (const std::string& m : kept)
                EXPECT_TRUE(losing.count(m)) << m;
        } else {
            EXPECT_EQ(kept, words(c.moves));
        }
        move_s table_move{};
        EXPECT_TRUE(tb_root_table_move(&table_move));
        EXPECT_TRUE(kept.count(san(table_move))) << san(table_move);
    }
}

TEST_F(syzygy_test, distance_to_zero_of_the_tables_move)
{
    for (const oracle_case& c : oracle_cases) {
        SCOPED_TRACE(c.fen);
        set_position(c);
        // What the component reports for every move.
        static syzygy_root_move_s verdicts[SYZYGY_MAX_MOVES];
        int n = syzygy_probe_root(fen_board(c.fen, c.fifty), verdicts);
        ASSERT_GT(n, 0);
        int best = SYZYGY_LOSS;
        for (int k = 0; k < n; k++)
            best = std::max(best, verdicts[k].wdl);
        EXPECT_EQ(best, wdl_of(c.wdl));
        if (best == SYZYGY_DRAW)
            continue;
        int dtz = best > 0 ? 1000 : 0;
        for (int k = 0; k < n; k++)
            if (verdicts[k].wdl == best)
                dtz = best > 0 ? std::min(dtz, verdicts[k].dtz) : std::max(dtz, verdicts[k].dtz);
        EXPECT_EQ(dtz, c.dtz);
    }
}

TEST_F(syzygy_test, search_probe_scores_and_rules)
{
    struct probe_case {
        const char* fen;
        int fifty;
        int score; // at search_ply 3
    };
    const probe_case cases[] = {
        {"7r/8/8/8/8/4k3/8/KQ6 w - - 0 1", 0, MATE_BOUND - 3},
        {"8/8/8/8/8/4k3/8/KQ6 b - - 0 1", 0, 3 - MATE_BOUND},
        {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", 0, 0},
        {"8/8/8/3pP3/8/8/8/K6k w - d6 0 1", 0, MATE_BOUND - 3},
        {"8/8/8/8/8/2k5/8/K1q5 w - - 0 1", 0, 3 - MATE_BOUND},
        // After a quiet move the table's answer does not hold for the 50-move count: no
        // probe; the root's test asks anyway.
        {"7r/8/8/8/8/4k3/8/KQ6 w - - 0 1", 5, NO_TB_RESULT},
        // Five pieces: no table.
        {"7r/8/8/8/8/4k3/P7/KQ6 w - - 0 1", 0, NO_TB_RESULT},
    };
    for (const probe_case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), 0);
        fifty_clock = c.fifty;
        search_ply = 3;
        int hits = tb_hits, probes = tb_probes;
        EXPECT_EQ(tb_probe_position(), c.score);
        EXPECT_EQ(tb_probes, probes + 1);
        EXPECT_EQ(tb_hits, hits + (c.score != NO_TB_RESULT));
        if (c.fifty) {
            EXPECT_EQ(tb_probe_root_position(), MATE_BOUND - 3);
        }
    }

    // Castling rights: no probe.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), 0);
    EXPECT_EQ(tb_probe_position(), NO_TB_RESULT);

    // A position with as many pieces as the largest table needs the probe depth.
    ASSERT_EQ(set_board_fen("7r/8/8/8/8/4k3/8/KQ6 w - - 0 1"), 0);
    search_ply = 3;
    syzygy_probe_depth = 6;
    EXPECT_EQ(tb_probe_position(5), NO_TB_RESULT);
    EXPECT_EQ(tb_probe_position(6), MATE_BOUND - 3);
    ASSERT_EQ(set_board_fen("8/8/8/8/8/4k3/8/KQ6 w - - 0 1"), 0);
    search_ply = 3;
    EXPECT_EQ(tb_probe_position(0), MATE_BOUND - 3); // fewer pieces: always
}

TEST_F(syzygy_test, without_the_50_move_rule_a_cursed_win_is_a_win)
{
    syzygy_50_move_rule = 0;
    const oracle_case edge = oracle_cases[9];
    set_position(edge);
    EXPECT_EQ(kept_moves(), words(oracle_cases[7].moves));
}

TEST_F(syzygy_test, a_repeated_win_keeps_only_the_quickest_moves)
{
    set_position(oracle_cases[7]); // KQKR, distance 13 by Qb3 and Qb6... among others
    fifty_clock = 8;
    game_ply = 8;
    for (int i = 0; i <= 8; i++)
        game_keys[i] = i % 4 == 0 ? hash_key : (uint64_t)i;
    std::set<std::string> kept = kept_moves();
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), words(oracle_cases[7].moves).size());
    for (const std::string& m : kept)
        EXPECT_TRUE(words(oracle_cases[7].moves).count(m)) << m;
}

// ------------------------------------------------------------------- damaged files

namespace
{

std::string copy_tables(const char* name)
{
    char dir[] = "/tmp/quillon_syzygy_XXXXXX";
    std::string made = mkdtemp(dir);
    std::string command = "cp " + tables_dir() + "/*.rtb? " + made + "/";
    EXPECT_EQ(system(command.c_str()), 0);
    (void)name;
    return made;
}

void damage(const std::string& file, long offset, int bytes)
{
    FILE* f = fopen(file.c_str(), "r+b");
    ASSERT_TRUE(f);
    for (int i = 0; i < bytes; i++) {
        fseek(f, offset + 7 * i, SEEK_SET);
        int c = fgetc(f);
        fseek(f, offset + 7 * i, SEEK_SET);
        fputc(c ^ 0x5a, f);
    }
    fclose(f);
}

} // namespace

TEST_F(syzygy_test, damaged_files_leave_their_directory_out)
{
    struct damage_case {
        const char* what;
        const char* file;
        long truncate_to; // -1: keep the size
        long offset;
        int bytes;
    };
    const damage_case cases[] = {
        {"truncated", "KQvKR.rtbw", 3000, 0, 0},
        {"truncated to a plausible size", "KQvKR.rtbz", 16 + 64 * 20, 0, 0},
        {"bad magic", "KQvKR.rtbw", -1, 0, 1},
        {"damaged header", "KQvKR.rtbw", -1, 4, 40},
        {"damaged header", "KQvKR.rtbz", -1, 4, 40},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.file);
        std::string bad = copy_tables(c.file);
        std::string file = bad + "/" + c.file;
        if (c.truncate_to >= 0) {
            ASSERT_EQ(truncate(file.c_str(), c.truncate_to), 0);
        }
        if (c.bytes)
            damage(file, c.offset, c.bytes);
        std::string good = copy_tables("");
        snprintf(syzygy_path, sizeof syzygy_path, "%s:%s", bad.c_str(), good.c_str());
        uci_mode = 0;
        testing::internal::CaptureStdout();
        tb_initialise();
        std::string out = testing::internal::GetCapturedStdout();
        // The file named is the damaged one, or one the library crashed on after it.
        EXPECT_NE(out.find("Syzygy: not a sound table file, its directory is not used: " + bad +
                           "/KQvKR.rtb"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("4 piece Syzygy tablebases found"), std::string::npos) << out;
        EXPECT_EQ(std::string(syzygy_used_path()), good);

        // The good copy answers.
        ASSERT_EQ(set_board_fen("7r/8/8/8/8/4k3/8/KQ6 w - - 0 1"), 0);
        search_ply = 1;
        EXPECT_EQ(tb_probe_position(), MATE_BOUND - 1);
        ASSERT_EQ(system(("rm -rf " + bad + " " + good).c_str()), 0);
    }
    uci_mode = 1;
}

TEST_F(syzygy_test, no_directory_no_tables)
{
    for (const char* path : {"", "/nonexistent/syzygy", "/tmp"}) {
        SCOPED_TRACE(path);
        snprintf(syzygy_path, sizeof syzygy_path, "%s", path);
        testing::internal::CaptureStdout();
        tb_initialise();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(syzygy_pieces, 0);
        EXPECT_EQ(tb_max_pieces, 0);
    }
}

TEST_F(syzygy_test, settings_for_the_workers_round_trip)
{
    char area[8192];
    snprintf(egtb_path, sizeof egtb_path, "/gaviota one");
    snprintf(syzygy_path, sizeof syzygy_path, "/s a:/s b");
    syzygy_probe_depth = 7;
    syzygy_50_move_rule = 0;
    ASSERT_TRUE(tb_write_settings(area, sizeof area));
    egtb_path[0] = syzygy_path[0] = 0;
    syzygy_probe_depth = 1;
    syzygy_50_move_rule = 1;
    tb_read_settings(area, sizeof area);
    EXPECT_STREQ(egtb_path, "/gaviota one");
    EXPECT_STREQ(syzygy_path, "/s a:/s b");
    EXPECT_EQ(syzygy_probe_depth, 7);
    EXPECT_EQ(syzygy_50_move_rule, 0);
    snprintf(egtb_path, sizeof egtb_path, "%s", DEFAULT_EGTB_PATH);
}
