// book_build_test.cpp - building the book from PGN (key cache, result codes, ply limit, odd
// input), weeding, clearing, the text book marks and the FBK tree reader. Expected keys come
// from replaying the moves in the test with the board's generator and SAN writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"

namespace
{

// The source tree, from this file's own path.
std::string source_dir()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/unit/"));
}

// Book keys after each move of a line of SAN moves from the start position.
std::vector<uint64_t> line_keys(const std::vector<std::string>& moves)
{
    std::vector<uint64_t> keys;
    init_board();
    compute_keys();
    search_ply = 0;
    for (const std::string& san : moves) {
        move_s list[MAX_MOVES];
        int n = generate_moves(list);
        int found = -1;
        for (int i = 0; i < n && found < 0; i++) {
            char text[MOVE_TEXT_SIZE];
            write_san(list[i], text);
            if (san == text)
                found = i;
        }
        EXPECT_GE(found, 0) << san;
        if (found < 0)
            break;
        make_move(list, found);
        search_ply = 0;
        keys.push_back(hash_key ^ (white_to_play ? 0 : 1));
    }
    init_board();
    compute_keys();
    return keys;
}

std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    char buffer[4096];
    snprintf(buffer, sizeof buffer, "%s", text);
    for (char* w = strtok(buffer, " "); w; w = strtok(nullptr, " "))
        out.push_back(w);
    return out;
}

book_entry lookup(uint64_t key)
{
    book_entry e = {};
    book_lookup(key, &e);
    return e;
}

bool present(uint64_t key)
{
    return book_contains(key);
}

class book_build_test : public ::testing::Test
{
  protected:
    char dir[64] = "/tmp/book_build_XXXXXX";
    char old_dir[4096] = "";
    void SetUp() override
    {
        ASSERT_TRUE(mkdtemp(dir));
        ASSERT_TRUE(getcwd(old_dir, sizeof old_dir));
        ASSERT_EQ(chdir(dir), 0);
        init_board();
        compute_keys();
        ASSERT_EQ(book_open("quillon.bok"), 1);
    }
    void TearDown() override
    {
        book_close();
        init_board();
        compute_keys();
        search_ply = 0;
        ASSERT_EQ(chdir(old_dir), 0);
        std::string cmd = std::string("rm -rf ") + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Builds from PGN text; returns what was printed.
    std::string build(const std::string& pgn, int min_games = 2)
    {
        FILE* f = fmemopen((void*)pgn.data(), pgn.size(), "r");
        EXPECT_TRUE(f);
        EXPECT_EQ(alloc_key_cache(1 << 20), 0);
        testing::internal::CaptureStdout();
        build_book_from_pgn(f, min_games);
        std::string out = testing::internal::GetCapturedStdout();
        fclose(f);
        return out;
    }
    std::string run_text(const std::string& text)
    {
        book_close();
        FILE* f = fmemopen((void*)text.data(), text.size(), "r");
        testing::internal::CaptureStdout();
        import_text_book(f);
        std::string out = testing::internal::GetCapturedStdout();
        fclose(f);
        EXPECT_EQ(book_open("quillon.bok"), 1);
        return out;
    }
    std::string run_fbk(const std::vector<unsigned char>& bytes)
    {
        book_close();
        FILE* f = fmemopen((void*)bytes.data(), bytes.size(), "rb");
        testing::internal::CaptureStdout();
        import_fbk_book(f);
        std::string out = testing::internal::GetCapturedStdout();
        fclose(f);
        EXPECT_EQ(book_open("quillon.bok"), 1);
        return out;
    }
};

std::string repeat(const std::string& game, int times)
{
    std::string all;
    for (int i = 0; i < times; i++)
        all += game;
    return all;
}

const char* const short_game = "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n";

// ---- PGN ----

TEST_F(book_build_test, third_sighting_enters_the_book)
{
    std::vector<uint64_t> keys = line_keys(words("e4 e5 Nf3"));
    build(repeat(short_game, 2));
    for (uint64_t k : keys)
        EXPECT_FALSE(present(k));

    book_close();
    remove("quillon.bok");
    ASSERT_EQ(book_open("quillon.bok"), 1);
    build(repeat(short_game, 3));
    for (uint64_t k : keys)
        EXPECT_EQ(entry_played(lookup(k)), 2u);
    // counted from the third game: white's moves won, black's lost
    EXPECT_EQ(entry_wins(lookup(keys[0])), 1u);
    EXPECT_EQ(entry_losses(lookup(keys[0])), 0u);
    EXPECT_EQ(entry_wins(lookup(keys[1])), 0u);
    EXPECT_EQ(entry_losses(lookup(keys[1])), 1u);
    book_entry e = lookup(keys[2]);
    EXPECT_EQ(entry_flag(e), FLAG_NONE);
    EXPECT_EQ(entry_score_pct(e), NO_SCORE_PCT);
    EXPECT_EQ(e.learn, 0);

    book_close();
    remove("quillon.bok");
    ASSERT_EQ(book_open("quillon.bok"), 1);
    std::string out = build(repeat(short_game, 5));
    EXPECT_EQ(entry_played(lookup(keys[0])), 4u);
    EXPECT_EQ(entry_wins(lookup(keys[0])), 3u);
    EXPECT_EQ(entry_losses(lookup(keys[1])), 3u);
    EXPECT_EQ(out,
              "Building\nRead 5 games, skipped 0.\nWeeding book moves.\nWeeded 0 moves.\nDone.\n");
}

struct result_case {
    const char* tag;
    uint32_t white_wins, white_losses;
};

TEST_F(book_build_test, result_codes)
{
    const result_case cases[] = {
        {"[Result \"1-0\"]\n", 1, 0},
        {"[Result \"0-1\"]\n", 0, 1},
        {"[Result \"1/2-1/2\"]\n", 0, 0},
        {"[Result \"*\"]\n", 0, 0},
        {"", 0, 0}, // no Result tag: neither side won
    };
    std::vector<uint64_t> keys = line_keys(words("d4 d5"));
    for (const result_case& c : cases) {
        SCOPED_TRACE(c.tag);
        book_close();
        remove("quillon.bok");
        ASSERT_EQ(book_open("quillon.bok"), 1);
        std::string game = std::string("[Event \"r\"]\n") + c.tag + "\n1. d4 d5 *\n\n";
        build(repeat(game, 3));
        book_entry w = lookup(keys[0]), b = lookup(keys[1]);
        EXPECT_EQ(entry_played(w), 2u);
        EXPECT_EQ(entry_wins(w), c.white_wins);
        EXPECT_EQ(entry_losses(w), c.white_losses);
        EXPECT_EQ(entry_wins(b), c.white_losses);
        EXPECT_EQ(entry_losses(b), c.white_wins);
    }
}

// The fixture's sixth game is 133 plies long, without a repeated position in its first 61.
std::string fixture_game(int number)
{
    std::string path = source_dir() + "/tests/data/book/match_games.pgn";
    FILE* f = fopen(path.c_str(), "r");
    EXPECT_TRUE(f);
    std::string all;
    int c;
    while (f && (c = getc(f)) != EOF)
        all += (char)c;
    if (f)
        fclose(f);
    size_t at = 0;
    for (int i = 0; i < number; i++)
        at = all.find("[Event ", at + 1);
    size_t end = all.find("[Event ", at + 1);
    return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<std::string> san_moves_of(const std::string& game)
{
    std::vector<std::string> out;
    size_t i = game.find("\n\n");
    int depth = 0;
    std::string token;
    for (i += 2; i < game.size(); i++) {
        char c = game[i];
        if (c == '{')
            depth++;
        else if (c == '}')
            depth--;
        else if (depth == 0 && (c == ' ' || c == '\n')) {
            if (!token.empty() && isalpha((unsigned char)token[0]))
                out.push_back(token);
            token.clear();
        } else if (depth == 0)
            token += c;
    }
    return out;
}

TEST_F(book_build_test, sixty_plies_reach_the_book)
{
    std::string game = fixture_game(5);
    std::vector<std::string> moves = san_moves_of(game);
    ASSERT_GE(moves.size(), 62u);
    std::vector<uint64_t> keys = line_keys(moves);
    for (int i = 0; i < 61; i++)
        for (int j = 0; j < i; j++)
            ASSERT_NE(keys[i], keys[j]);
    std::string out = build(repeat(game, 3));
    EXPECT_EQ(out.find("No move match"), std::string::npos) << out;
    for (int i = 0; i < 60; i++)
        EXPECT_TRUE(present(keys[i])) << "ply " << i + 1;
    EXPECT_FALSE(present(keys[60]));
    EXPECT_FALSE(present(keys[61]));

    // The same collection with CR LF line ends and tabs builds the same book.
    book_close();
    remove("quillon.bok");
    ASSERT_EQ(book_open("quillon.bok"), 1);
    std::string crlf;
    for (char c : game) {
        if (c == '\n')
            crlf += "\r\n";
        else if (c == ' ' && crlf.size() % 7 == 0)
            crlf += '\t';
        else
            crlf += c;
    }
    out = build(repeat(crlf, 3));
    EXPECT_EQ(out.find("No move match"), std::string::npos) << out;
    for (int i = 0; i < 60; i++)
        EXPECT_TRUE(present(keys[i])) << "ply " << i + 1;
    EXPECT_FALSE(present(keys[60]));
}

TEST_F(book_build_test, annotated_move_text)
{
    std::vector<uint64_t> keys = line_keys(words("e4 c5 Nf3 d6"));
    // Comments, an embedded command, a NAG, suffixes and a variation are passed over; the
    // whole game is read.
    const char* game = "[Event \"odd\"]\n[Result \"1-0\"]\n\n1. e4! {a comment} c5?! [%clk 0:01] "
                       "2.Nf3 $1 (2. c3 d5) 2...d6 1-0\n\n";
    std::string out = build(repeat(game, 3));
    for (uint64_t k : keys)
        EXPECT_TRUE(present(k));
    EXPECT_EQ(entry_wins(lookup(keys[2])), 1u);

    // A game whose move text ends without a result does not swallow the next game, and
    // without a Result tag the termination marker gives the result.
    book_close();
    remove("quillon.bok");
    ASSERT_EQ(book_open("quillon.bok"), 1);
    std::vector<uint64_t> other = line_keys(words("d4 Nf6"));
    std::string two = "[Event \"open\"]\n\n1. e4 c5\n\n[Event \"next\"]\n\n1. d4 Nf6 0-1\n\n";
    out = build(repeat(two, 3));
    EXPECT_NE(out.find("Read 6 games, skipped 0."), std::string::npos) << out;
    EXPECT_TRUE(present(keys[1]));
    EXPECT_TRUE(present(other[1]));
    EXPECT_EQ(entry_wins(lookup(other[1])), 1u);
    EXPECT_EQ(entry_wins(lookup(keys[1])), 0u);
}

// A game that cannot be read is named once and left out whole; the games after it are read;
// the summary counts both and why.
TEST_F(book_build_test, unreadable_games_are_skipped_and_counted)
{
    std::vector<uint64_t> keys = line_keys(words("e4 e5"));
    std::vector<uint64_t> other = line_keys(words("d4 d5"));
    std::string bad = "[Event \"x\"]\n\n1. e4 e5 2. Ke3?? Nc6 *\n\n";
    std::string good = "[Event \"g\"]\n[Result \"1-0\"]\n\n1. d4 d5 1-0\n\n";
    std::string variant = "[Event \"v\"]\n[Variant \"Chess960\"]\n\n1. d4 d5 *\n\n";
    std::string fen = "[Event \"f\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]"
                      "\n\n1. e4 Kd7 2. e5 *\n\n";
    std::string null_move = "[Event \"n\"]\n\n1. d4 -- 2. c4 *\n\n";
    std::string long_token = "[Event \"y\"]\n\n1. " + std::string(20000, 'Q') + " e5 *\n\n";
    std::string out = build(repeat(bad + good + variant + fen + null_move, 3) + long_token);
    EXPECT_FALSE(present(keys[0])); // the bad game's moves before its bad one are left out too
    EXPECT_TRUE(present(other[1]));
    EXPECT_EQ(entry_played(lookup(other[0])), 5u); // six sightings: good x3, null-move game x3
    EXPECT_NE(out.find("Game 1 (line 1) skipped: \"Ke3\" at move 2. is not a legal move.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Game 3 (line 10) skipped: a game of the variant \"Chess960\".\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Game 16 (line 73) skipped: \"" + std::string(40, 'Q') + "...\" at move 1."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nRead 9 games, skipped 7.\n"
                       "  4 for a move that is not legal or not understood\n"
                       "  3 for a start position that cannot be set up, or another variant\n"
                       "3 games start from a set-up position (FEN) and were read from there.\n"
                       "3 games were read up to a null move (\"--\").\n"
                       "Weeding book moves.\n"),
              std::string::npos)
        << out;
    // the set-up game's positions entered from its FEN
    EXPECT_EQ(pgn_counts.from_setup, 3);
    EXPECT_EQ(pgn_counts.read, 9);
}

TEST_F(book_build_test, progress_dot_every_fifty_games)
{
    std::string out = build(repeat(short_game, 100));
    EXPECT_EQ(
        out,
        "Building..\nRead 100 games, skipped 0.\nWeeding book moves.\nWeeded 0 moves.\nDone.\n");
    EXPECT_EQ(pgn_game, 100);
}

TEST_F(book_build_test, weeding)
{
    std::vector<uint64_t> keys = line_keys(words("e4 e5 Nf3 Nc6"));
    const uint32_t played[] = {1, 2, 3, 1};
    const int flag[] = {FLAG_NONE, FLAG_BAD, FLAG_NONE, FLAG_GOOD};
    for (int i = 0; i < 4; i++) {
        book_entry e = new_book_entry(played[i], flag[i], 0, 0);
        ASSERT_EQ(book_store(keys[i], &e), 0);
    }
    for (int minimum : {0, -5}) {
        testing::internal::CaptureStdout();
        weed_book(minimum);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Weeded 0 moves.\nDone.\n");
        for (uint64_t k : keys)
            EXPECT_TRUE(present(k));
    }
    testing::internal::CaptureStdout();
    weed_book(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Weeded 2 moves.\nDone.\n");
    EXPECT_FALSE(present(keys[0]));
    EXPECT_FALSE(present(keys[1]));
    EXPECT_TRUE(present(keys[2]));
    EXPECT_TRUE(present(keys[3])); // good moves stay
}

TEST_F(book_build_test, clearing_counts)
{
    std::vector<uint64_t> keys = line_keys(words("c4 c5 g3"));
    book_entry a = new_book_entry(5, FLAG_GOOD, 1, 1);
    a.learn = -3;
    book_entry b = new_book_entry(5, FLAG_RISKY, 0, 0);
    set_lost(b, 1);
    book_entry c = new_book_entry(5, FLAG_NONE, 0, 0);
    set_score_pct(c, 50);
    ASSERT_EQ(book_store(keys[0], &a), 0);
    ASSERT_EQ(book_store(keys[1], &b), 0);
    ASSERT_EQ(book_store(keys[2], &c), 0);
    testing::internal::CaptureStdout();
    clear_book_data(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done clearing 2 positions.\n");
    EXPECT_EQ(lookup(keys[0]).learn, 0);
    EXPECT_EQ(entry_lost(lookup(keys[1])), 0);
    EXPECT_EQ(entry_flag(lookup(keys[0])), FLAG_GOOD);
    testing::internal::CaptureStdout();
    clear_book_data(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done clearing 3 positions.\n");
    for (uint64_t k : keys) {
        EXPECT_EQ(entry_flag(lookup(k)), FLAG_NONE);
        EXPECT_EQ(entry_score_pct(lookup(k)), NO_SCORE_PCT);
        EXPECT_EQ(entry_played(lookup(k)), 5u);
    }
    testing::internal::CaptureStdout();
    clear_book_data(7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done clearing 0 positions.\n");
}

// ---- Text books ----

TEST_F(book_build_test, text_book_marks)
{
    std::vector<uint64_t> k = line_keys(words("e4 e5 Nf3"));
    // "!" after e5 marks the position after e5 good; e4 has no mark; Nf3 ends the line.
    std::string out = run_text("e4 e5! Nf3\n");
    EXPECT_EQ(out, "Flagged 0 book moves\n");
    EXPECT_FALSE(present(k[0]));
    EXPECT_EQ(entry_flag(lookup(k[1])), FLAG_GOOD);
    EXPECT_EQ(entry_played(lookup(k[1])), 1u);
    EXPECT_FALSE(present(k[2]));

    // every mark, coordinate notation, tabs, comments and CR LF
    std::vector<uint64_t> d = line_keys(words("d4 d5 c4 e6 Nc3 Nf6"));
    out = run_text("d2d4!!\td5 {a comment} c4?? e6= Nc3% /another/ Nf6 \r\n");
    EXPECT_EQ(entry_flag(lookup(d[0])), FLAG_WINNER);
    EXPECT_FALSE(present(d[1]));
    EXPECT_EQ(entry_flag(lookup(d[2])), FLAG_LOSER);
    EXPECT_EQ(entry_flag(lookup(d[3])), FLAG_DRAWISH);
    EXPECT_EQ(entry_flag(lookup(d[4])), FLAG_RISKY);
    EXPECT_FALSE(present(d[5])); // the space before CR LF played it, but it has no mark

    // a mark on an existing entry counts as flagged; a contradiction keeps the stored mark
    out = run_text("e4 e5? \n");
    EXPECT_EQ(out, "Book contains contradiction!\nFlagged 1 book moves\n");
    EXPECT_EQ(entry_flag(lookup(k[1])), FLAG_GOOD);
    out = run_text("e4 e5= \n");
    EXPECT_EQ(out, "Flagged 1 book moves\n");
    EXPECT_EQ(entry_flag(lookup(k[1])), FLAG_DRAWISH);
}

TEST_F(book_build_test, text_book_bad_side_rule)
{
    // "?" on a Black move, later "!" on another Black move: an existing entry keeps its
    // mark, a new one is created bad.
    std::vector<uint64_t> k = line_keys(words("e4 c5 Nf3 d6"));
    book_entry e = new_book_entry(7, FLAG_RISKY, 0, 0);
    ASSERT_EQ(book_store(k[3], &e), 0);
    run_text("e4 c5? Nf3 d6! \n");
    EXPECT_EQ(entry_flag(lookup(k[1])), FLAG_BAD);
    EXPECT_EQ(entry_flag(lookup(k[3])), FLAG_RISKY);
    book_delete(k[3]);
    run_text("e4 c5? Nf3 d6! \n");
    EXPECT_EQ(entry_flag(lookup(k[3])), FLAG_BAD);
    // a White move may still be marked good after that
    run_text("e4 c5? Nf3! \n");
    EXPECT_EQ(entry_flag(lookup(k[2])), FLAG_GOOD);
}

TEST_F(book_build_test, text_book_errors)
{
    std::vector<uint64_t> k = line_keys(words("e4 f6 Qh5+ g6"));
    // a7a6 is pseudo-legal while Black is in check: it is taken back and the rest of the
    // line is ignored; the next line starts afresh.
    std::string out = run_text("e4 f6 Qh5+ a7a6! g6!\ne4! \n");
    EXPECT_EQ(out, "Illegal move!\nFlagged 0 book moves\n");
    EXPECT_FALSE(present(k[3]));
    EXPECT_EQ(entry_flag(lookup(k[0])), FLAG_GOOD);
    out = run_text("e4 Zz9! e5\n");
    EXPECT_EQ(out.substr(0, 18), "No move match -Zz9");
    std::string huge(100000, 'x');
    out = run_text(huge + " e4!\n");
    EXPECT_NE(out.find("No move match -"), std::string::npos);
    EXPECT_EQ(search_ply, 0);
}

// ---- FBK ----

unsigned char fbk_from(const char* sq, int last, int leaf)
{
    return (unsigned char)((sq[0] - 'a') | ((sq[1] - '1') << 3) | (last << 6) | (leaf << 7));
}
unsigned char fbk_to(const char* sq, int code)
{
    return (unsigned char)((sq[0] - 'a') | ((sq[1] - '1') << 3) | (code << 6));
}

TEST_F(book_build_test, fbk_tree_walk)
{
    // The tree 1. e4 (e5 (Nf3)) and 1. d4, written by hand:
    //   e2e4 not last, not leaf, code 0 -> 0x0c 0x1c
    //     e7e5 last, not leaf, code 2   -> 0x74 0xa4
    //       g1f3 last, leaf, code 3     -> 0xc6 0xd5
    //   d2d4 last, leaf, code 1         -> 0xcb 0x5b
    std::vector<unsigned char> tree = {
        fbk_from("e2", 0, 0), fbk_to("e4", 0), fbk_from("e7", 1, 0), fbk_to("e5", 2),
        fbk_from("g1", 1, 1), fbk_to("f3", 3), fbk_from("d2", 1, 1), fbk_to("d4", 1)};
    EXPECT_EQ(tree, (std::vector<unsigned char>{0x0c, 0x1c, 0x74, 0xa4, 0xc6, 0xd5, 0xcb, 0x5b}));
    std::string path = source_dir() + "/tests/data/book/small.fbk";
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    std::vector<unsigned char> file(8);
    ASSERT_EQ(fread(file.data(), 1, 8, f), 8u);
    fclose(f);
    EXPECT_EQ(file, tree);

    uint64_t start = hash_key;
    std::vector<uint64_t> e = line_keys(words("e4 e5 Nf3"));
    std::vector<uint64_t> d = line_keys(words("d4"));
    std::string out = run_fbk(tree);
    EXPECT_EQ(out, "Importing FBK book...\nSet 4 move flags.\nAdded 4 moves.\n");
    EXPECT_EQ(entry_flag(lookup(e[0])), FLAG_GOOD);
    EXPECT_EQ(entry_flag(lookup(e[1])), FLAG_LOSER);
    EXPECT_EQ(entry_flag(lookup(e[2])), FLAG_RISKY);
    EXPECT_EQ(entry_flag(lookup(d[0])), FLAG_RISKY);
    EXPECT_EQ(entry_played(lookup(d[0])), 1u);
    EXPECT_EQ(hash_key, start);
    EXPECT_EQ(search_ply, 0);

    // importing again changes no mark
    out = run_fbk(tree);
    EXPECT_EQ(out, "Importing FBK book...\nSet 4 move flags.\nAdded 0 moves.\n");
    EXPECT_EQ(entry_flag(lookup(e[2])), FLAG_RISKY);
}

TEST_F(book_build_test, fbk_bad_input)
{
    uint64_t start = hash_key;
    // e2e4, then a move from the empty square e3: refused at offset 2, back to the start
    std::vector<unsigned char> bad = {fbk_from("e2", 1, 0), fbk_to("e4", 0), fbk_from("e3", 1, 1),
                                      fbk_to("e4", 0)};
    std::string out = run_fbk(bad);
    EXPECT_NE(out.find("Error reading file. No legal move at offset 2."), std::string::npos) << out;
    EXPECT_EQ(hash_key, start);
    EXPECT_EQ(search_ply, 0);
    std::vector<uint64_t> e = line_keys(words("e4"));
    EXPECT_TRUE(present(e[0]));

    // A line deeper than the reader allows: knights going back and forth.
    std::vector<unsigned char> deep;
    const char* hops[4][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
    for (int i = 0; i < 400; i++) {
        deep.push_back(fbk_from(hops[i % 4][0], 1, 0));
        deep.push_back(fbk_to(hops[i % 4][1], 0));
    }
    out = run_fbk(deep);
    EXPECT_NE(out.find("deeper than"), std::string::npos) << out;
    EXPECT_EQ(hash_key, start);
    EXPECT_EQ(search_ply, 0);

    // a truncated file (odd length) and an empty one
    out = run_fbk({fbk_from("e2", 1, 1), fbk_to("e4", 0), 0x55});
    EXPECT_EQ(out, "Importing FBK book...\nSet 1 move flags.\nAdded 0 moves.\n");
    out = run_fbk({});
    EXPECT_EQ(out, "Importing FBK book...\nSet 0 move flags.\nAdded 0 moves.\n");

    // a Polyglot book is not an FBK tree
    FILE* f = fopen("/usr/share/games/gnuchess/book.bin", "rb");
    if (f) {
        std::vector<unsigned char> bytes(4096);
        size_t n = fread(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        bytes.resize(n);
        out = run_fbk(bytes);
        EXPECT_NE(out.find("Error reading file."), std::string::npos) << out;
        EXPECT_EQ(hash_key, start);
    }
}

} // namespace
