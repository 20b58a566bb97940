// host_book_test.cpp - the host book-manager client with its messages, the registry files,
// the component factory and the book component's choice of moves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/position.h"
#include "book/book_manager.h"
#include "book/host_book.h"
#include "book/host_registry.h"
#include "book/polyglot_book.h"
#include "game/game.h"
#include "driver/driver.h"

namespace
{

// Directory of the program's entry below the configuration root: the registry path with its
// leading "Software" dropped and slashes for backslashes. It must name the same three levels that
// SetUp creates, and its last part is the text of ID_ENGINE_ENTRY, which factory_and_interfaces
// checks.
const char* const ENTRY_DIR = "Veltrana/Tessaline 5.0/{6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string make_temp_dir()
{
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array. The returned
    // pointer refers to that local array and is copied into the string before the function ends.
    char pattern[] = "/tmp/quillon_hb_XXXXXX";
    return mkdtemp(pattern);
}

// Replaces the whole file. The length is passed explicitly and the mode is binary, so book data
// with zero bytes is written unchanged. The ASSERT leaves only this function, not the calling
// test, and it needs a void return type.
void write_text(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Packs a move in the Polyglot layout: target file in bits 0-2, target rank in 3-5, source file in
// 6-8, source rank in 9-11. For e2e4, from is 12 and to is 28, which gives 4 + 24 + 256 + 512 =
// 796. Only four characters are read, so a promotion piece cannot be expressed.
uint16_t book_move_of(const char* coord)
{
    int from = (coord[0] - 'a') + 8 * (coord[1] - '1');
    int to = (coord[2] - 'a') + 8 * (coord[3] - '1');
    return (uint16_t)((to % 8) | (to / 8) << 3 | (from % 8) << 6 | (from / 8) << 9);
}

// A book from (FEN, coordinate move, weight) rows, sorted by key as the format wants.
void write_book(const std::string& path,
                const std::vector<std::tuple<const char*, const char*, int>>& rows)
{
    std::vector<pg_entry_s> entries;
    for (const auto& [fen, move, weight] : rows) {
        pg_position_s pos;
        ASSERT_TRUE(pg_read_fen(fen, &pos));
        entries.push_back({pg_key(&pos), book_move_of(move), (uint16_t)weight, 0});
    }
    // The sort is stable, so rows for the same position stay in the order the test lists them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const pg_entry_s& a, const pg_entry_s& b) { return a.key < b.key; });
    // Entries have a fixed size, so the buffer is sized up front and entry i is encoded at offset
    // i * PG_ENTRY_SIZE, with no header before the first one.
    std::string bytes(entries.size() * PG_ENTRY_SIZE, '\0');
    for (size_t i = 0; i < entries.size(); i++)
        pg_encode_entry(&entries[i], (unsigned char*)&bytes[i * PG_ENTRY_SIZE]);
    write_text(path, bytes);
}

// Gives each test its own temporary tree with a configuration directory and two books. The
// manager, the board, uci_mode, polyglot_book_file and the environment are process-wide, so SetUp
// and TearDown put them into a known state around each test.
class host_book_test : public ::testing::Test
{
  protected:
    // config has no trailing slash because it becomes XDG_CONFIG_HOME. books ends in a slash, so
    // file names are appended directly and the string can be compared with host_book_dir.
    std::string root, config, books;

    void SetUp() override
    {
        root = make_temp_dir();
        config = root + "/config";
        books = root + "/books/";
        mkdir(config.c_str(), 0700);
        mkdir(books.c_str(), 0700);
        std::string dir = config;
        // mkdir creates one level at a time, so the parts must run from the outermost to the
        // innermost. write_key cannot create its file unless all three exist.
        for (const char* part :
             {"/Veltrana", "/Tessaline 5.0", "/{6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}"}) {
            dir += part;
            mkdir(dir.c_str(), 0700);
        }
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        uci_mode = 0;
        // The book manager outlives a single test, so one left by an earlier test is dropped
        // before this one starts.
        host_book_reset();
        write_book(books + "main.bin", {{START_FEN, "e2e4", 100}, {START_FEN, "d2d4", 50}});
        write_book(books + "second.bin", {{START_FEN, "c2c4", 100}});
        // host_book_move is given no position and works from the program's own board. That board
        // has to be back at the start position here, since opens_books_and_sets_parameters leaves
        // a bare two-king position on it.
        init_board();
        compute_keys();
    }
    void TearDown() override
    {
        // The manager is reset before its book files and key file are deleted below.
        host_book_reset();
        polyglot_book_file[0] = 0;
        unsetenv("XDG_CONFIG_HOME");
        std::string cleanup = "rm -rf '" + root + "'";
        EXPECT_EQ(system(cleanup.c_str()), 0);
        uci_mode = 0;
    }
    // The leaf is the last part of the registry key and becomes a file name. A second call with
    // the same leaf replaces the earlier text, which bad_configurations relies on.
    void write_key(const std::string& leaf, const std::string& text)
    {
        write_text(config + "/" + ENTRY_DIR + "/" + leaf, text);
    }
    std::string good_key(const std::string& more = "")
    {
        // The smallest key that opens without an error: a primary book and both parameters.
        // Dropping either parameter makes host_book_open fail, as bad_configurations shows. Extra
        // text follows as whole lines and should end in a newline.
        return "UserBook1=" + books + "main.bin\nbkDistribution=0\nbkPrioritySelect=0\n" + more;
    }
    // Runs host_book_open; returns its result and what it printed.
    int open_book(std::string* printed)
    {
        // The capture covers just the one call and is ended before any assertion can run, so a
        // failing test does not leave standard output redirected.
        testing::internal::CaptureStdout();
        int r = host_book_open();
        *printed = testing::internal::GetCapturedStdout();
        return r;
    }
};

} // namespace

TEST_F(host_book_test, without_a_configuration)
{
    // No entry and no book named by the options: silent, no manager.
    snprintf(polyglot_book_file, sizeof polyglot_book_file, "<empty>");
    std::string out;
    EXPECT_EQ(open_book(&out), HOST_BOOK_NONE);
    EXPECT_EQ(out, "");
    EXPECT_EQ(manager_ready, 0);
    // The marker text shows that without a manager host_book_move does not write to the buffer at
    // all. With a manager and an unknown position it writes an empty string instead, as the next
    // test checks.
    char buffer[HOST_BOOK_MOVE_SIZE] = "untouched";
    host_book_move(buffer);
    EXPECT_STREQ(buffer, "untouched");
    // An entry whose first book is empty says "no book", whatever the options name.
    polyglot_book_file[0] = 0;
    // A UserBook1 line with an empty value is a silent "no book". A key file that lacks the line
    // altogether is an error with a message, the first case in bad_configurations.
    write_key("Quillon 1.6", "UserBook1=\n");
    EXPECT_EQ(open_book(&out), HOST_BOOK_NONE);
    EXPECT_EQ(out, "");
}

TEST_F(host_book_test, opens_books_and_sets_parameters)
{
    write_key("Quillon 1.6", good_key("UserBook2=" + books + "second.bin\n"));
    std::string out;
    ASSERT_EQ(open_book(&out), 0);
    EXPECT_EQ(out, "Loading Book Manager...Book Open OK\nPrimary Book: " + books + "main.bin\n");
    EXPECT_EQ(manager_ready, 1);
    // The directory comes from the primary book's path and keeps its trailing slash. The learning
    // file name below is built on it.
    EXPECT_EQ(std::string(host_book_dir), books);
    book_manager* m = host_book_component();
    ASSERT_TRUE(m);
    int32_t count = 0;
    m->methods->book_count(m, &count);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(book_manager_parameter(m, "Distribution"), "0");
    EXPECT_STREQ(book_manager_parameter(m, "PrioritySelect"), "0");
    // Neither this value nor LearningStrength is in the key file, so both must be present without
    // being configured.
    EXPECT_STREQ(book_manager_parameter(m, "Variation"), "10");
    EXPECT_STREQ(book_manager_parameter(m, "LearningStrength"), "100");
    EXPECT_EQ(std::string(book_manager_parameter(m, "LearningBookFile")),
              books + "Quillon 1.6 - Default");

    // Pooled books, distribution 0: the heaviest move, e2e4 and c2c4 tie at 100 (first).
    char buffer[HOST_BOOK_MOVE_SIZE];
    host_book_move(buffer);
    EXPECT_STREQ(buffer, "e4");

    // The learning file follows the personality's base name.
    host_book_set_learning_file("C:\\Quillon\\Attack.per");
    EXPECT_EQ(std::string(book_manager_parameter(m, "LearningBookFile")),
              books + "Quillon 1.6 - Attack");
    // Both slash and backslash separate directories, and the base name ends at its first dot:
    // "solid.v2.per" gives "solid", not "solid.v2".
    host_book_set_learning_file("personalities/solid.v2.per");
    EXPECT_EQ(std::string(book_manager_parameter(m, "LearningBookFile")),
              books + "Quillon 1.6 - solid");

    // A position the books do not know: no text.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    // The old content proves that the buffer is emptied and not merely left alone.
    strcpy(buffer, "x");
    host_book_move(buffer);
    EXPECT_STREQ(buffer, "");

    // Closing closes every book.
    host_book_close();
    // m was fetched before the close and is still used here, so host_book_close must close the
    // books but keep the component object alive.
    m->methods->book_count(m, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(manager_ready, 0);
}

TEST_F(host_book_test, uci_lines_and_the_fallback_key)
{
    // Only the key without a version exists, so opening succeeds through the fallback from
    // "Quillon 1.6" to "Quillon".
    write_key("Quillon", good_key());
    uci_mode = 1;
    std::string out;
    ASSERT_EQ(open_book(&out), 0);
    // In UCI mode each output line carries the "info string " prefix. The progress text and its
    // result share one line and therefore get a single prefix.
    EXPECT_EQ(out, "info string Loading Book Manager...Book Open OK\ninfo string Primary Book: " +
                       books + "main.bin\n");
}

// Failures fall into two stages. Without a usable primary book the message ends in "No Book To
// Open Found!". Parameter errors come after the book has opened, so the success lines are printed
// first. Either way the result is -1 and manager_ready stays 0.
TEST_F(host_book_test, bad_configurations)
{
    const std::string long_path = "/" + std::string(300, 'a') + ".bin";
    struct bad_case {
        std::string key;
        std::string printed;
    };
    const std::string ok_head =
        "Loading Book Manager...Book Open OK\nPrimary Book: " + books + "main.bin\n";
    // A missing parameter and one of 300 digits both give "Error loading book parameters!", as the
    // value cannot be fetched. "lots" and "maybe" are fetched but refused, which gives the status
    // text after "Book Error: ".
    const bad_case cases[] = {
        {"", "Loading Book Manager...No Book To Open Found!\n"},
        {"bkDistribution=0\nbkPrioritySelect=0\n",
         "Loading Book Manager...No Book To Open Found!\n"},
        {"UserBook1=" + books + "missing.bin\nbkDistribution=0\nbkPrioritySelect=0\n",
         "Loading Book Manager...No Book To Open Found!\n"},
        {"UserBook1=" + books + "truncated.bin\nbkDistribution=0\nbkPrioritySelect=0\n",
         "Loading Book Manager...No Book To Open Found!\n"},
        {"UserBook1=" + books + "text.bin\nbkDistribution=0\nbkPrioritySelect=0\n",
         "Loading Book Manager...No Book To Open Found!\n"},
        {"UserBook1=" + books + "\n", "Loading Book Manager...No Book To Open Found!\n"},
        {"UserBook1=" + long_path + "\nbkDistribution=0\nbkPrioritySelect=0\n",
         "Loading Book Manager...No Book To Open Found!\n"},
        {"UserBook1=" + books + "main.bin\nbkPrioritySelect=0\n",
         ok_head + "Error loading book parameters!\n"},
        {"UserBook1=" + books + "main.bin\nbkDistribution=0\n",
         ok_head + "Error loading book parameters!\n"},
        {"UserBook1=" + books + "main.bin\nbkDistribution=" + std::string(300, '1') +
             "\nbkPrioritySelect=0\n",
         ok_head + "Error loading book parameters!\n"},
        {"UserBook1=" + books + "main.bin\nbkDistribution=lots\nbkPrioritySelect=0\n",
         ok_head + "Book Error: The parameter is incorrect.\n"},
        {"UserBook1=" + books + "main.bin\nbkDistribution=50\nbkPrioritySelect=maybe\n",
         ok_head + "Book Error: The parameter is incorrect.\n"},
    };
    // 40 bytes are two and a half 16-byte Polyglot entries, so the file cannot be a complete book.
    write_text(books + "truncated.bin", std::string(40, '\x01'));
    write_text(books + "text.bin", "This is no opening book, but its size is 48 bytes long!!");
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.key);
        // Several cases get as far as opening main.bin, so each one starts again from a fresh
        // manager.
        host_book_reset();
        write_key("Quillon 1.6", c.key);
        std::string out;
        EXPECT_EQ(open_book(&out), -1);
        EXPECT_EQ(out, c.printed);
        EXPECT_EQ(manager_ready, 0);
    }
}

TEST_F(host_book_test, secondary_books_that_fail_are_left_out)
{
    // The second book is missing and the third is empty, yet the fourth is still opened: a gap
    // does not end the search. The count of 2 is main.bin and second.bin. Only a failing primary
    // book makes the whole opening fail.
    write_key("Quillon 1.6", good_key("UserBook2=" + books + "missing.bin\nUserBook3=\nUserBook4=" +
                                      books + "second.bin\n"));
    std::string out;
    ASSERT_EQ(open_book(&out), 0);
    int32_t count = 0;
    host_book_component()->methods->book_count(host_book_component(), &count);
    EXPECT_EQ(count, 2);
}

// The argument of host_book_learn is the result as the engine sees it: 1 a win, 0 a loss, and 2 is
// not handed over. Together with engine_side it decides the PGN result, so a win as Black becomes
// "0-1".
TEST_F(host_book_test, learning_hands_over_decided_games_only)
{
    write_key("Quillon 1.6", good_key());
    std::string out;
    ASSERT_EQ(open_book(&out), 0);
    book_manager* m = host_book_component();
    // The move text ends in a space, so the result can be appended directly after it.
    snprintf(game_text, sizeof game_text, "e4 e5 Nf3 ");
    engine_side = 1;
    host_book_learn(2);
    EXPECT_EQ(book_manager_games_taken(m, nullptr, nullptr), 0);
    host_book_learn(1);
    const char* game = nullptr;
    int side = 0;
    EXPECT_EQ(book_manager_games_taken(m, &game, &side), 1);
    EXPECT_STREQ(
        game, "[White \"Quillon 1.0\"]\n[Black \"Anonymous\"]\n[Result \"1-0\"]\n\ne4 e5 Nf3 1-0");
    // The component counts sides as 1 for White and 2 for Black, unlike engine_side, where 0
    // stands for Black.
    EXPECT_EQ(side, 1);
    engine_side = 0;
    host_book_learn(1);
    book_manager_games_taken(m, &game, &side);
    // The engine's own tag comes first whichever colour it has, so here Black precedes White.
    EXPECT_STREQ(
        game, "[Black \"Quillon 1.0\"]\n[White \"Anonymous\"]\n[Result \"0-1\"]\n\ne4 e5 Nf3 0-1");
    EXPECT_EQ(side, 2);
    host_book_learn(0);
    book_manager_games_taken(m, &game, &side);
    EXPECT_STREQ(
        game, "[Black \"Quillon 1.0\"]\n[White \"Anonymous\"]\n[Result \"1-0\"]\n\ne4 e5 Nf3 1-0");
    engine_side = 1;
    host_book_learn(0);
    book_manager_games_taken(m, &game, &side);
    EXPECT_STREQ(
        game, "[White \"Quillon 1.0\"]\n[Black \"Anonymous\"]\n[Result \"0-1\"]\n\ne4 e5 Nf3 0-1");
    // Two wins and two losses were taken; the call with 2 left no trace in the count.
    EXPECT_EQ(book_manager_games_taken(m, nullptr, nullptr), 4);
    // TearDown does not touch these two globals, so the test clears them itself.
    game_text[0] = 0;
    engine_side = 0;
}

TEST(host_registry_test, key_files_and_values)
{
    setenv("XDG_CONFIG_HOME", "/home/ann/.cfg", 1);
    char file[512];
    // Only the path is built here and no such file needs to exist. Spaces and braces pass through
    // unchanged.
    ASSERT_TRUE(registry_key_file("Software\\Veltrana\\Tessaline 5.0\\{X}\\Quillon 1.6", file,
                                  sizeof file));
    EXPECT_STREQ(file, "/home/ann/.cfg/Veltrana/Tessaline 5.0/{X}/Quillon 1.6");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/bob", 1);
    ASSERT_TRUE(registry_key_file("Software\\A\\B", file, sizeof file));
    EXPECT_STREQ(file, "/home/bob/.config/A/B");
    unsetenv("XDG_CONFIG_HOME");

    // The text mixes a byte order mark, both comment signs, both line endings and blanks around
    // names and values. Blanks inside a value must survive, and backslashes are plain characters,
    // not escapes.
    char text[] = "\xEF\xBB\xBF# comment\r\n; another\r\n  UserBook1 = /books/a b.bin \r\n"
                  "userbook1=second\nQuoted=\"c:\\x\\y.bin\"\nEmpty=\nNoEquals\nLong=01234567890\n";
    registry_key key = {text};
    char value[11];
    // Names match without regard to case, and of two lines with the same name the first wins. Its
    // value has 14 characters, too many for the 11-byte buffer.
    EXPECT_EQ(registry_query_value(&key, "USERBOOK1", value, sizeof value), REGISTRY_MORE_DATA);
    char big[64];
    EXPECT_EQ(registry_query_value(&key, "UserBook1", big, sizeof big), REGISTRY_OK);
    EXPECT_STREQ(big, "/books/a b.bin");
    EXPECT_EQ(registry_query_value(&key, "Quoted", big, sizeof big), REGISTRY_OK);
    EXPECT_STREQ(big, "c:\\x\\y.bin");
    EXPECT_EQ(registry_query_value(&key, "Empty", big, sizeof big), REGISTRY_OK);
    EXPECT_STREQ(big, "");
    // A line without an equals sign is no value at all, whereas "Empty=" is found and yields an
    // empty string.
    EXPECT_EQ(registry_query_value(&key, "NoEquals", big, sizeof big), REGISTRY_NOT_FOUND);
    EXPECT_EQ(registry_query_value(&key, "comment", big, sizeof big), REGISTRY_NOT_FOUND);
    // The boundary case: the value has exactly 11 characters, so only the terminating zero does
    // not fit. A size check that forgot it would pass here.
    EXPECT_EQ(registry_query_value(&key, "Long", value, sizeof value), REGISTRY_MORE_DATA);
    EXPECT_EQ(registry_query_value(&key, "Long", big, sizeof big), REGISTRY_OK);
    registry_key missing;
    EXPECT_EQ(registry_open_key("Software\\No\\Such\\Key", &missing), REGISTRY_NOT_FOUND);
}

TEST(host_registry_test, factory_and_interfaces)
{
    void* out = nullptr;
    // An interface id in place of a class id is refused, and the output pointer stays null.
    EXPECT_EQ(host_create_instance(&IID_BOOK_MANAGER, HOST_INPROC_SERVER, &IID_HOST_UNKNOWN, &out),
              HS_CLASS_NOT_REGISTERED);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(host_create_instance(&CLSID_BOOK_MANAGER, HOST_INPROC_SERVER | HOST_LOCAL_SERVER,
                                   &IID_HOST_UNKNOWN, &out),
              HS_OK);
    host_unknown* unknown = (host_unknown*)out;
    EXPECT_EQ(host_run_object(unknown), HS_OK);
    void* manager_out = nullptr;
    // A refused query must not add a reference. Creation gives one and the successful query below
    // a second, so the first release returns 1; a leaked reference would make it 2.
    EXPECT_EQ(unknown->methods->query_interface(unknown, &CLSID_BOOK_MANAGER, &manager_out),
              HS_NO_INTERFACE);
    ASSERT_EQ(unknown->methods->query_interface(unknown, &IID_BOOK_MANAGER, &manager_out), HS_OK);
    EXPECT_EQ(unknown->methods->release(unknown), 1u);
    book_manager* m = (book_manager*)manager_out;
    EXPECT_EQ(m->methods->get_type_info_count(m), HS_NOT_IMPLEMENTED);
    EXPECT_EQ(m->methods->method_20(m), HS_NOT_IMPLEMENTED);
    EXPECT_EQ(m->methods->release(m), 0u);

    // The text takes 38 characters with braces and hyphens, plus the terminating zero, so 40 bytes
    // are enough.
    char text[40];
    host_guid_text(&ID_ENGINE_ENTRY, text);
    EXPECT_STREQ(text, "{6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}");
    EXPECT_STREQ(host_status_text(HS_FILE_NOT_FOUND), "The system cannot find the file specified.");
    EXPECT_STREQ(host_status_text((host_status)0x80001234u), "Unknown error 0x80001234");
    EXPECT_TRUE(host_failed(HS_INVALID_ARG));
    // HS_FALSE differs from HS_OK but is no failure, so success is to be tested with host_failed,
    // not by comparing with HS_OK.
    EXPECT_FALSE(host_failed(HS_FALSE));
}

// The component's draw: distribution, variation floor, priority of books, bad input.
TEST_F(host_book_test, component_choice)
{
    // The playable weights add up to 100. The zero-weight and illegal rows must stay out of the
    // total as well as out of the result: with 500 counted in, e4 would fall from 60% to 10%.
    write_book(books + "wide.bin", {{START_FEN, "e2e4", 60},
                                    {START_FEN, "d2d4", 30},
                                    {START_FEN, "g1f3", 10},
                                    {START_FEN, "b1a3", 0},
                                    {START_FEN, "e2e5", 500}}); // illegal: never played
    void* out = nullptr;
    ASSERT_EQ(book_manager_create(&IID_BOOK_MANAGER, &out), HS_OK);
    book_manager* m = (book_manager*)out;
    // open_book reports twice, through its return value and through this variable. The -1 shows
    // that a later 0 was really written.
    int32_t result = -1;
    ASSERT_EQ(m->methods->open_book(m, (books + "wide.bin").c_str(), &result), HS_OK);
    EXPECT_EQ(result, 0);
    m->methods->set_parameter(m, "RandomSeed", "12345");

    auto draw = [&](int times) {
        std::map<std::string, int> seen;
        char text[64];
        for (int i = 0; i < times; i++) {
            EXPECT_EQ(m->methods->get_move(m, START_FEN, text, sizeof text), HS_OK);
            seen[text]++;
        }
        return seen;
    };
    // Proportional to the weights.
    std::map<std::string, int> seen = draw(3000);
    // The size is checked first because the [] lookups below would insert missing moves. Of 3000
    // draws, 60%, 30% and 10% are 1800, 900 and 300; the margins are nearly five standard
    // deviations or more.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen["e4"], 1800, 150);
    EXPECT_NEAR(seen["d4"], 900, 120);
    EXPECT_NEAR(seen["Nf3"], 300, 80);
    // Distribution 0: the heaviest always.
    m->methods->set_parameter(m, "Distribution", "0");
    seen = draw(50);
    EXPECT_EQ(seen["e4"], 50);
    // Variation 40: moves under 40% of the heaviest are left out.
    m->methods->set_parameter(m, "Distribution", "100");
    m->methods->set_parameter(m, "Variation", "40");
    seen = draw(500);
    // count gives 0 or 1 for a key, so 2 means that both moves turned up. The floor is 40% of 60,
    // that is 24: d4 with 30 stays and Nf3 with 10 goes.
    EXPECT_EQ(seen.count("d4") + seen.count("e4"), 2u);
    EXPECT_EQ(seen.count("Nf3"), 0u);
    // Distribution 25: the weights to the fourth power, e4 nearly always.
    m->methods->set_parameter(m, "Variation", "0");
    m->methods->set_parameter(m, "Distribution", "25");
    seen = draw(1000);
    // The exponent is 100 / 25 = 4, so 60, 30 and 10 become 1296 : 81 : 1. That gives e4 about
    // 94%, or 940 of 1000 draws.
    EXPECT_GT(seen["e4"], 900);

    // Parameters out of range or not numbers are refused; others are kept as they are.
    EXPECT_EQ(m->methods->set_parameter(m, "Distribution", "-1"), HS_INVALID_ARG);
    EXPECT_EQ(m->methods->set_parameter(m, "Distribution", "1001"), HS_INVALID_ARG);
    EXPECT_EQ(m->methods->set_parameter(m, "Variation", "abc"), HS_INVALID_ARG);
    EXPECT_EQ(m->methods->set_parameter(m, "Colour", "blue"), HS_OK);
    EXPECT_STREQ(book_manager_parameter(m, "colour"), "blue");
    EXPECT_EQ(m->methods->set_parameter(m, "Colour", std::string(5000, 'x').c_str()),
              HS_INVALID_ARG);

    // Bad positions and buffers.
    char text[64];
    EXPECT_EQ(m->methods->get_move(m, "garbage", text, sizeof text), HS_INVALID_ARG);
    EXPECT_STREQ(text, "");
    // "e4" would fit into four bytes, but the size is refused regardless of the move that would be
    // chosen.
    EXPECT_EQ(m->methods->get_move(m, START_FEN, text, 4), HS_INVALID_ARG);
    EXPECT_EQ(m->methods->get_move(m, nullptr, text, sizeof text), HS_POINTER);

    // Priority: the first book that knows the position decides.
    ASSERT_EQ(m->methods->open_book(m, (books + "second.bin").c_str(), &result), HS_OK);
    m->methods->set_parameter(m, "Distribution", "0");
    m->methods->get_move(m, START_FEN, text, sizeof text);
    EXPECT_STREQ(text, "c4"); // pooled: c4 100 beats e4 60
    m->methods->set_parameter(m, "PrioritySelect", "1");
    m->methods->get_move(m, START_FEN, text, sizeof text);
    EXPECT_STREQ(text, "e4");

    // At most four books; ids and closing.
    ASSERT_EQ(m->methods->open_book(m, (books + "main.bin").c_str(), &result), HS_OK);
    // The same file may be open more than once, and each opening takes one of the four places.
    ASSERT_EQ(m->methods->open_book(m, (books + "main.bin").c_str(), &result), HS_OK);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(m->methods->open_book(m, (books + "main.bin").c_str(), &result), HS_OK);
    // The call itself returned HS_OK; the refusal is visible only in the result variable, so
    // callers must check both.
    EXPECT_EQ(result, HS_TOO_MANY_OPEN_FILES);
    int32_t count = 0, id = 0;
    m->methods->book_count(m, &count);
    EXPECT_EQ(count, 4);
    m->methods->book_id(m, 0, &id);
    EXPECT_EQ(m->methods->close_book(m, id), HS_OK);
    EXPECT_EQ(m->methods->close_book(m, id), HS_INVALID_ARG);
    // Three books remain after the close, at indexes 0 to 2, so index 3 no longer exists.
    EXPECT_EQ(m->methods->book_id(m, 3, &id), HS_INVALID_ARG);
    EXPECT_EQ(m->methods->learn_game(m, "1. e4 1-0", 3), HS_INVALID_ARG);
    // The creation's single reference is given back while three books are still open; closing them
    // first is not required.
    EXPECT_EQ(m->methods->release(m), 0u);
}
