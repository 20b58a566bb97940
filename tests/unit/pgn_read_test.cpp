// pgn_read_test.cpp - the PGN reader of book building, checked move by move against two
// independent readers: pgn-extract (Debian's package) and chess.js (the match tool's chess
// library), on a corpus with one game per construct of the format
// (tests/data/book/constructs.pgn) and on real collections under /usr/share (PyChess's
// lessons and puzzles, pgn-extract's ECO file). Neither oracle reads everything the format
// allows (this pgn-extract refuses ";" comments, chess.js escape lines, byte-order marks and
// escaped quotes), so a game must agree with each oracle that reads it, and every game of the
// corpus is read by at least one.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/pgn_read.h"

namespace
{

std::string source_dir()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/unit/"));
}

std::string read_text(const std::string& path)
{
    std::string all;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return all;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        all.append(buffer, n);
    fclose(f);
    return all;
}

std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

const char* const PGN_EXTRACT = "/usr/games/pgn-extract";
// The shared directory beside the source tree (or above a work tree), or QUILLON_SHARED.
std::string chess_js()
{
    const char* shared = getenv("QUILLON_SHARED");
    std::vector<std::string> bases = {source_dir() + "/../shared", source_dir() + "/../../shared"};
    if (shared)
        bases.insert(bases.begin(), shared);
    for (const std::string& base : bases) {
        std::string path = base + "/tools/match/node_modules/chess.js";
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return bases[0] + "/tools/match/node_modules/chess.js";
}

// The collection cut into games by its text alone: a game starts at a line that begins
// with "[" after a line that does not. Each gets a first tag [Event "#n"] in place of its
// own, so that the oracles' answers can be told apart.
std::vector<std::string> split_games(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    std::vector<std::string> games;
    std::string current;
    bool last_was_tag = false, current_has_tag = false;
    for (const std::string& line : lines) {
        size_t first = line.find_first_not_of(" \t\r\n");
        bool blank = first == std::string::npos;
        bool tag = !blank && line[first] == '[' && first == line.find('[');
        if (tag && !last_was_tag && current_has_tag) {
            games.push_back(current);
            current.clear();
            current_has_tag = false;
        }
        current += line;
        current_has_tag |= tag;
        if (!blank)
            last_was_tag = tag;
    }
    if (!current.empty())
        games.push_back(current);
    for (size_t i = 0; i < games.size(); i++) {
        std::string& g = games[i];
        std::string mark = "[Event \"#" + std::to_string(i) + "\"]";
        size_t e = g.compare(0, 8, "[Event \"") == 0 ? 0 : g.find("\n[Event \"");
        if (e != std::string::npos && e > 0)
            e++;
        if (e != std::string::npos) {
            size_t close = e + 8;
            while (close < g.size() && g[close] != '"') {
                if (g[close] == '\\')
                    close++;
                close++;
            }
            size_t bracket = g.find(']', close);
            g.replace(e, bracket + 1 - e, mark);
        } else {
            size_t t = g.find('[');
            g.insert(t == std::string::npos ? 0 : t, mark + "\n");
        }
    }
    return games;
}

struct our_game {
    int status = -1;
    int from_setup = 0;
    int games = 0; // games found in the text
    std::vector<std::string> moves;
};

our_game read_ours(const std::string& text)
{
    our_game out;
    static pgn_reader_s reader;
    static pgn_game_s game;
    FILE* f = fmemopen((void*)text.data(), text.size(), "r");
    pgn_reader_start(&reader, f);
    while (read_pgn_game(&reader, &game, PGN_MAX_MOVES) != PGN_NO_GAME) {
        if (out.games++ > 0)
            continue;
        out.status = game.status;
        out.from_setup = game.from_setup;
        for (int i = 0; i < game.plies; i++) {
            char text_move[MOVE_TEXT_SIZE];
            write_coord(game.moves[i], text_move);
            out.moves.push_back(lower(text_move));
        }
    }
    fclose(f);
    init_board();
    compute_keys();
    search_ply = 0;
    return out;
}

// pgn-extract's moves of each game it reads, by the "#n" of its Event tag.
std::map<int, std::vector<std::string>> read_pgn_extract(const std::vector<std::string>& games)
{
    std::map<int, std::vector<std::string>> out;
    char name[] = "/tmp/pgn_oracle_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return out;
    FILE* f = fdopen(fd, "wb");
    for (const std::string& g : games)
        fputs((g + "\n").c_str(), f);
    fclose(f);
    std::string text =
        run(std::string(PGN_EXTRACT) + " -Wuci -w100000 -s " + name + " 2>/dev/null");
    unlink(name);
    int current = -1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 9, "[Event \"#") == 0) {
            current = atoi(line.c_str() + 9);
            out[current];
        } else if (!line.empty() && line[0] != '[' && current >= 0) {
            char* copy = strdup(line.c_str());
            for (char* w = strtok(copy, " "); w; w = strtok(nullptr, " ")) {
                std::string word = w;
                if (word != "1-0" && word != "0-1" && word != "1/2-1/2" && word != "*")
                    out[current].push_back(lower(word));
            }
            free(copy);
        }
    }
    return out;
}

// chess.js's moves of each game (an empty entry with ok false when it refuses the game).
struct js_game {
    bool ok = false;
    std::vector<std::string> moves;
};
std::vector<js_game> read_chess_js(const std::vector<std::string>& games)
{
    std::vector<js_game> out(games.size());
    char name[] = "/tmp/pgn_oracle_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return out;
    FILE* f = fdopen(fd, "wb");
    for (const std::string& g : games) {
        fputs(g.c_str(), f);
        fputc('\0', f);
    }
    fclose(f);
    std::string script =
        "const { Chess } = require(process.argv[1]);"
        "const games = require('fs').readFileSync(process.argv[2], 'latin1').split('\\0');"
        "for (const g of games.slice(0, -1)) { const c = new Chess();"
        "  try { c.loadPgn(g, { strict: false });"
        "    console.log('ok ' + c.history({ verbose: true }).map(m => m.lan).join(' ')); }"
        "  catch (e) { console.log('refused'); } }";
    std::string text =
        run("node -e \"" + script + "\" " + chess_js() + " " + name + " 2>/dev/null");
    unlink(name);
    size_t at = 0;
    for (size_t i = 0; i < games.size() && at < text.size(); i++) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 2, "ok") == 0) {
            out[i].ok = true;
            char* copy = strdup(line.c_str() + 2);
            for (char* w = strtok(copy, " "); w; w = strtok(nullptr, " "))
                out[i].moves.push_back(lower(w));
            free(copy);
        }
    }
    return out;
}

bool have_oracles()
{
    return access(PGN_EXTRACT, X_OK) == 0 && access(chess_js().c_str(), F_OK) == 0 &&
           system("node --version > /dev/null 2>&1") == 0;
}

struct check_totals {
    int games = 0, read = 0, skipped = 0, by_extract = 0, by_js = 0;
    int unverified = 0; // read by us and by neither oracle
};

// Reads every game of the text with our reader and both oracles; every game we read agrees
// with each oracle that reads it. Returns our results by game.
std::vector<our_game> check_collection(const std::string& text, const char* what,
                                       check_totals* totals)
{
    std::vector<std::string> games = split_games(text);
    // The oracles read null moves only in variations: they get the game cut at its null
    // move, which is as far as we play it.
    std::vector<std::string> oracle_input = games;
    for (std::string& g : oracle_input) {
        size_t null_move = g.find(" -- ");
        if (null_move != std::string::npos)
            g = g.substr(0, null_move) + " *\n";
    }
    std::map<int, std::vector<std::string>> extract = read_pgn_extract(oracle_input);
    std::vector<js_game> js = read_chess_js(oracle_input);
    std::vector<our_game> ours;
    for (size_t i = 0; i < games.size(); i++) {
        SCOPED_TRACE(std::string(what) + " game #" + std::to_string(i) + ": " +
                     games[i].substr(0, 160));
        our_game g = read_ours(games[i]);
        ours.push_back(g);
        if (g.games == 0)
            continue; // text without a game (a leading comment)
        totals->games++;
        EXPECT_EQ(g.games, 1);
        // (this pgn-extract gives up on a game at a ";" comment, writing it without moves)
        bool by_extract = extract.count((int)i) && (!extract[(int)i].empty() || g.moves.empty());
        bool by_js = js[i].ok && (!js[i].moves.empty() || g.moves.empty());
        if (g.status == PGN_READ || g.status == PGN_NULL_MOVE) {
            totals->read++;
            if (by_extract) {
                EXPECT_EQ(g.moves, extract[(int)i]) << "pgn-extract";
            }
            if (by_js) {
                EXPECT_EQ(g.moves, js[i].moves) << "chess.js";
            }
        } else {
            totals->skipped++;
            // A game we skip is one the oracles cannot read either.
            EXPECT_FALSE(by_js) << "chess.js read a game we skipped";
        }
        totals->by_extract += by_extract;
        totals->by_js += by_js;
        if (g.status == PGN_READ || g.status == PGN_NULL_MOVE)
            totals->unverified += !by_extract && !by_js;
    }
    return ours;
}

struct corpus_case {
    const char* event; // start of the game's Event tag
    int status;
    int from_setup;
    int plies;
};

TEST(pgn_read_test, corpus_of_every_construct_against_two_readers)
{
    if (!have_oracles())
        GTEST_SKIP() << "pgn-extract, node or chess.js missing";
    std::string text = read_text(source_dir() + "/tests/data/book/constructs.pgn");
    ASSERT_FALSE(text.empty());
    check_totals totals;
    std::vector<our_game> ours = check_collection(text, "corpus", &totals);
    // The games in order (the first text is the byte-order mark and the escape line).
    const corpus_case cases[] = {
        {"Export format", PGN_READ, 0, 57},
        {"Annotations", PGN_READ, 0, 46},
        {"Import format: castling with zeros", PGN_READ, 0, 62},
        {"Import format: from-squares", PGN_READ, 0, 21},
        {"A long line", PGN_READ, 0, 46},
        {"En passant", PGN_READ, 0, 21},
        {"A null move", PGN_NULL_MOVE, 0, 3},
        {"A set-up position\"", PGN_READ, 1, 1},
        {"A set-up position with Black", PGN_READ, 1, 5},
        {"An illegal move", PGN_BAD_MOVE, 0, 2},
        {"No termination marker", PGN_READ, 0, 4},
        {"After a game without an end", PGN_READ, 0, 3},
        {"Carriage returns", PGN_READ, 0, 4},
    };
    std::vector<our_game> games;
    for (const our_game& g : ours)
        if (g.games)
            games.push_back(g);
    ASSERT_EQ(games.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < games.size(); i++) {
        SCOPED_TRACE(cases[i].event);
        EXPECT_EQ(games[i].status, cases[i].status);
        EXPECT_EQ(games[i].from_setup, cases[i].from_setup);
        EXPECT_EQ((int)games[i].moves.size(), cases[i].plies);
    }
    // every game that can be read is read by an oracle too
    EXPECT_EQ(totals.unverified, 0) << "every game read is read by an oracle too";
    EXPECT_EQ(totals.skipped, 1);
    EXPECT_GE(totals.by_extract, 9);
    EXPECT_GE(totals.by_js, 4);

    // The whole corpus at once reads the same games as one by one.
    static pgn_reader_s reader;
    static pgn_game_s game;
    FILE* f = fmemopen((void*)text.data(), text.size(), "r");
    pgn_reader_start(&reader, f);
    size_t n = 0;
    while (read_pgn_game(&reader, &game, PGN_MAX_MOVES) != PGN_NO_GAME) {
        ASSERT_LT(n, games.size());
        EXPECT_EQ(game.status, games[n].status) << cases[n].event;
        EXPECT_EQ(game.plies, (int)games[n].moves.size()) << cases[n].event;
        n++;
    }
    fclose(f);
    EXPECT_EQ(n, games.size());
    init_board();
    compute_keys();
}

TEST(pgn_read_test, real_collections_against_two_readers)
{
    if (!have_oracles())
        GTEST_SKIP() << "pgn-extract, node or chess.js missing";
    std::string list = run("find /usr/share/pychess /usr/share/pgn-extract -name '*.pgn' "
                           "2>/dev/null | sort");
    if (list.empty())
        GTEST_SKIP() << "no PGN collections under /usr/share (pychess, pgn-extract)";
    check_totals totals;
    std::vector<std::string> paths;
    for (size_t at = 0, end; at < list.size(); at = end + 1) {
        end = list.find('\n', at);
        if (end == std::string::npos)
            end = list.size();
        if (end > at)
            paths.push_back(list.substr(at, end - at));
    }
    for (const std::string& path : paths)
        check_collection(read_text(path), path.c_str(), &totals);
    printf("%d games: %d read, %d skipped; read by pgn-extract %d, by chess.js %d; read by us "
           "alone %d\n",
           totals.games, totals.read, totals.skipped, totals.by_extract, totals.by_js,
           totals.unverified);
    // PyChess's 1314 lessons and puzzles and pgn-extract's 2014 ECO lines: one puzzle has a
    // move its position does not allow; every game read is read by an oracle too.
    EXPECT_GT(totals.games, 3000);
    EXPECT_LE(totals.skipped, 2);
    EXPECT_EQ(totals.unverified, 0);
}

// Odd input: variants (lichess's "From Position" is standard chess), bad FENs, over-long tokens,
// binary noise, comments that never end, ambiguous moves. Each is one skipped game, and the game
// after it is read as it is.
TEST(pgn_read_test, bad_games_do_not_spill_into_the_next)
{
    std::string next = "[Event \"next\"]\n[Result \"1-0\"]\n\n1. d4 d5 2. c4 1-0\n\n";
    struct bad_case {
        const char* what;
        std::string text;
        int status;
    };
    std::string noise;
    for (int i = 0; i < 3000; i++)
        noise += (char)((i * 131 + 7) & 0xff);
    const bad_case cases[] = {
        {"variant", "[Event \"v\"]\n[Variant \"Chess960\"]\n\n1. e4 e5 *\n\n", PGN_BAD_SETUP},
        {"standard game from a position",
         "[Event \"s\"]\n[Variant \"From Position\"]\n[SetUp \"1\"]\n"
         "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 *\n\n",
         PGN_READ},
        {"bad FEN", "[Event \"f\"]\n[SetUp \"1\"]\n[FEN \"8/8/8 w - -\"]\n\n1. e4 *\n\n",
         PGN_BAD_SETUP},
        {"long token", "[Event \"l\"]\n\n1. " + std::string(20000, 'Q') + " e5 *\n\n",
         PGN_BAD_MOVE},
        {"ambiguous", "[Event \"a\"]\n\n1. e4 e5 2. Nc3 Nc6 3. Ne2 *\n\n", PGN_BAD_MOVE},
        {"unclosed comment", "[Event \"c\"]\n\n1. e4 {a comment that never ends\n\n", PGN_READ},
        {"unclosed variation", "[Event \"p\"]\n\n1. e4 (1. d4 d5\n\n", PGN_READ},
        {"noise", noise + "\n\n", PGN_BAD_MOVE},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text + next;
        FILE* f = fmemopen((void*)text.data(), text.size(), "r");
        static pgn_reader_s reader;
        static pgn_game_s game;
        pgn_reader_start(&reader, f);
        std::vector<int> statuses;
        std::vector<std::string> events;
        int last_plies = -1;
        while (read_pgn_game(&reader, &game, PGN_MAX_MOVES) != PGN_NO_GAME) {
            statuses.push_back(game.status);
            events.push_back(game.event);
            last_plies = game.plies;
        }
        fclose(f);
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(events.back(), "next");
        EXPECT_EQ(statuses.back(), PGN_READ);
        EXPECT_EQ(last_plies, 3);
        if (std::string(c.what) != "noise") {
            EXPECT_EQ(statuses.size(), 2u);
            EXPECT_EQ(statuses[0], c.status);
        }
    }
    init_board();
    compute_keys();
    search_ply = 0;
}

} // namespace
