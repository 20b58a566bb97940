// personality_file_test.cpp - the editor's personality reader and writer, without a window.
#include "personality_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// The file the editor writes for its defaults, byte for byte.
static const char* const DEFAULT_FILE = "# Quillon 1.0 personality\r\n"
                                        "pawn=100\r\n"
                                        "bishop=100\r\n"
                                        "knight=100\r\n"
                                        "rook=100\r\n"
                                        "queen=100\r\n"
                                        "bishop pair=100\r\n"
                                        "mobility=100\r\n"
                                        "attraction=100\r\n"
                                        "pawnstructure=100\r\n"
                                        "passed pawns=100\r\n"
                                        "kingsafety=100\r\n"
                                        "piece placement=100\r\n"
                                        "maximum depth=60\r\n"
                                        "strength=100\r\n"
                                        "selectivity=1\r\n"
                                        "extra tactics=False\r\n"
                                        "limit extensions=False\r\n"
                                        "lazy evaluation=True\r\n"
                                        "futility pruning=False\r\n"
                                        "forward pruning=True\r\n"
                                        "singular extensions=True\r\n"
                                        "nullmove=dynamic\r\n"
                                        "style=balanced\r\n"
                                        "tactical search=always\r\n";

static std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

static void spit(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class personality_file_test : public ::testing::Test
{
  protected:
    fs::path dir;
    void SetUp() override
    {
        char pattern[] = "/tmp/traitpad_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST(personality_values_test, defaults_and_writer)
{
    personality_values v;
    EXPECT_EQ(format_personality(v), DEFAULT_FILE);
    // The editor's futility default differs from the engine's.
    EXPECT_EQ(v.futility_pruning, 0);
    EXPECT_EQ(v.nullmove, nullmove_dynamic);
    EXPECT_EQ(v.tactical_search, tactical_always);
}

TEST(personality_values_test, writer_words_and_numbers)
{
    personality_values v;
    v.pawn = 0;
    v.bishop_pair = 200;
    v.king_safety = 400;
    v.max_depth = 2;
    v.selectivity = 4;
    v.extra_tactics = 1;
    v.lazy_eval = 0;
    v.nullmove = nullmove_aggressive;
    v.style = style_offensive;
    v.tactical_search = tactical_never;
    std::string text = format_personality(v);
    for (const char* line :
         {"\r\npawn=0\r\n", "\r\nbishop pair=200\r\n", "\r\nkingsafety=400\r\n",
          "\r\nmaximum depth=2\r\n", "\r\nselectivity=4\r\n", "\r\nextra tactics=True\r\n",
          "\r\nlazy evaluation=False\r\n", "\r\nnullmove=aggressive\r\n", "\r\nstyle=offensive\r\n",
          "\r\ntactical search=never\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Style and nullmove are written independently of each other.
    for (int n = 0; n < 4; n++) {
        v.nullmove = n;
        EXPECT_NE(format_personality(v).find("\r\nstyle=offensive\r\n"), std::string::npos);
    }
}

TEST(personality_values_test, key_matching)
{
    struct key_case {
        const char* key;
        const char* known; // nullptr: none
    } cases[] = {
        {"pawn", "pawn"},
        {"PAWN", "pawn"},
        {"pawnstructure", "pawnstructure"},
        {"PawnStructure", "pawnstructure"},
        {"passed pawns", "passed pawns"},
        {"bishop", "bishop"},
        {"bishop pair", "bishop pair"},
        {"Bishop Pair", "bishop pair"},
        {"maximum depth", "maximum depth"},
        {"tactical search", "tactical search"},
        {"paw", nullptr},
        {"drawscore", nullptr},
        {"anti human mode", nullptr},
        {"", nullptr},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.key);
        const personality_key* k = find_personality_key(c.key);
        if (!c.known)
            EXPECT_EQ(k, nullptr);
        else {
            ASSERT_NE(k, nullptr);
            EXPECT_STREQ(k->name, c.known);
        }
    }
}

// One line read on top of the defaults: which field it sets to what.
struct line_case {
    const char* text;
    int personality_values::*field;
    int expected;
};

TEST(personality_values_test, reading_lines)
{
    using pv = personality_values;
    const line_case cases[] = {
        {"pawn=150", &pv::pawn, 150},
        {"PAWN = 150", &pv::pawn, 150},
        {"  pawn=130", &pv::pawn, 130},
        {"pawn=500", &pv::pawn, 200}, // held in the track bar's range
        {"pawn=-5", &pv::pawn, 0},
        {"pawn=+50", &pv::pawn, 50},
        {"pawn=120 # comment", &pv::pawn, 120},
        {"pawn=120\r", &pv::pawn, 120},
        {"pawn", &pv::pawn, 100},     // no "="
        {"pawn=", &pv::pawn, 100},    // no value
        {"pawn=1=2", &pv::pawn, 100}, // three pieces
        {"#pawn=50", &pv::pawn, 100}, // comment
        {"pawnstructure=120", &pv::pawn_structure, 120},
        {"pawnstructure=120", &pv::pawn, 100},
        {"passed pawns=120", &pv::passed_pawns, 120},
        {"passed pawns=120", &pv::pawn, 100},
        {"bishop pair=50", &pv::bishop_pair, 50},
        {"bishop pair=50", &pv::bishop, 100},
        {"bishop=70", &pv::bishop, 70},
        {"knight=0", &pv::knight, 0},
        {"rook=199", &pv::rook, 199},
        {"queen=201", &pv::queen, 200},
        {"mobility=400", &pv::mobility, 400},
        {"attraction=401", &pv::attraction, 400},
        {"kingsafety=50", &pv::king_safety, 50},
        {"piece placement=150", &pv::piece_placement, 150},
        {"maximum depth=1", &pv::max_depth, 2},
        {"maximum depth=61", &pv::max_depth, 60},
        {"maximum depth=20", &pv::max_depth, 20},
        {"strength=150", &pv::strength, 100},
        {"strength=-100", &pv::strength, 0},
        {"selectivity=9", &pv::selectivity, 4},
        {"extra tactics=True", &pv::extra_tactics, 1},
        {"extra tactics=TRUE", &pv::extra_tactics, 1},
        {"extra tactics=yes", &pv::extra_tactics, 0},
        {"lazy evaluation=False", &pv::lazy_eval, 0},
        {"lazy evaluation=falsely", &pv::lazy_eval, 0},
        {"futility pruning=true", &pv::futility_pruning, 1},
        {"forward pruning=false", &pv::forward_pruning, 0},
        {"singular extensions=False", &pv::singular_extensions, 0},
        {"limit extensions=True", &pv::limit_extensions, 1},
        {"nullmove=aggressive", &pv::nullmove, nullmove_aggressive},
        {"nullmove=Conservative", &pv::nullmove, nullmove_conservative},
        {"nullmove=mixed", &pv::nullmove, nullmove_mixed},
        {"nullmove=disabled", &pv::nullmove, nullmove_dynamic},
        {"tactical search=sometimes", &pv::tactical_search, tactical_sometimes},
        {"tactical search=never", &pv::tactical_search, tactical_never},
        {"style=offensive", &pv::style, style_offensive},
        {"style=defensive", &pv::style, style_defensive},
        {"style=neutral", &pv::style, style_balanced},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.text);
        personality_values v;
        std::string message;
        EXPECT_EQ(parse_personality(c.text, &v, &message), personality_ok);
        EXPECT_EQ(v.*c.field, c.expected);
        // Only a comment is kept; lines that name one of the editor's keys never are.
        EXPECT_EQ(v.kept_lines.size(), c.text[0] == '#' ? 1u : 0u);
    }
}

TEST(personality_values_test, balanced_selects_balanced)
{
    personality_values v;
    v.style = style_offensive;
    std::string message;
    EXPECT_EQ(parse_personality("style=balanced\r\n", &v, &message), personality_ok);
    EXPECT_EQ(v.style, style_balanced);
}

TEST(personality_values_test, conversion_error_stops_reading)
{
    struct bad_case {
        const char* value;
    } cases[] = {{"abc"}, {"12.5"}, {"99999999999"}, {"1 2"}, {"-"}, {"0x10"}, {"\"100\""}};
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.value);
        personality_values v;
        std::string message;
        std::string text = std::string("pawn=120\r\nknight=") + c.value + "\r\nrook=50\r\n";
        EXPECT_EQ(parse_personality(text, &v, &message), personality_bad_integer);
        EXPECT_EQ(message, std::string("'") + c.value + "' is not a valid integer value");
        EXPECT_EQ(v.pawn, 120); // read before the error
        EXPECT_EQ(v.knight, 100);
        EXPECT_EQ(v.rook, 100); // never reached
    }
}

TEST(personality_values_test, unknown_lines_are_kept_in_order)
{
    const char* text = "# Quillon 1.0 personality\r\n"
                       "drawscore=25\r\n"
                       "pawn=110\r\n"
                       "\r\n"
                       "   \r\n"
                       "# my blitz setup\r\n"
                       "anti human mode=true\r\n"
                       "\"a=b\"=5\r\n"
                       "something else\n"
                       "  drawscore = -10 # late";
    personality_values v;
    std::string message;
    ASSERT_EQ(parse_personality(text, &v, &message), personality_ok);
    EXPECT_EQ(v.pawn, 110);
    std::vector<std::string> expected = {"drawscore=25",         "# my blitz setup",
                                         "anti human mode=true", "\"a=b\"=5",
                                         "something else",       "  drawscore = -10 # late"};
    EXPECT_EQ(v.kept_lines, expected);

    // Written back after the editor's own lines, once, with the header not repeated.
    std::string out = format_personality(v);
    std::string tail = "tactical search=always\r\n"
                       "drawscore=25\r\n"
                       "# my blitz setup\r\n"
                       "anti human mode=true\r\n"
                       "\"a=b\"=5\r\n"
                       "something else\r\n"
                       "  drawscore = -10 # late\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(out.find("# Quillon 1.0 personality", 1), std::string::npos);

    // Reading the written file again gives the same values and the same kept lines.
    personality_values again;
    ASSERT_EQ(parse_personality(out, &again, &message), personality_ok);
    EXPECT_EQ(format_personality(again), out);
}

TEST(personality_values_test, round_trip_of_every_value)
{
    // Walk each number key over its range ends and a middle value, and each choice over its
    // items, writing and reading back.
    for (int i = 0; i < personality_key_count; i++) {
        const personality_key& k = personality_keys[i];
        SCOPED_TRACE(k.name);
        int top = k.kind == key_choice ? k.word_count - 1 : k.max_value;
        for (int value : {k.min_value, (k.min_value + top) / 2, top}) {
            personality_values v;
            v.*k.field = value;
            personality_values back;
            back.*k.field = -1;
            std::string message;
            ASSERT_EQ(parse_personality(format_personality(v), &back, &message), personality_ok);
            EXPECT_EQ(back.*k.field, value);
            EXPECT_EQ(format_personality(back), format_personality(v));
        }
    }
}

TEST_F(personality_file_test, read_and_write_files)
{
    fs::path p = dir / "attack.per";
    personality_values v;
    v.queen = 150;
    v.kept_lines = {"drawscore=25"};
    std::string message;
    ASSERT_EQ(write_personality(p.string(), v, &message), personality_ok) << message;
    std::string written = slurp(p);
    EXPECT_NE(written.find("\r\nqueen=150\r\n"), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 14), "drawscore=25\r\n");

    // Reading starts from the defaults, whatever the values held.
    personality_values back;
    back.pawn = 7;
    ASSERT_EQ(read_personality(p.string(), &back, &message), personality_ok);
    EXPECT_EQ(back.queen, 150);
    EXPECT_EQ(back.pawn, 100);
    EXPECT_EQ(format_personality(back), written);

    // LF and lone CR line ends read the same.
    std::string cr;
    for (char c : written)
        if (c != '\n')
            cr += c;
    spit(p, cr);
    ASSERT_EQ(read_personality(p.string(), &back, &message), personality_ok);
    EXPECT_EQ(format_personality(back), written);

    std::string lf;
    for (char c : written)
        if (c != '\r')
            lf += c;
    spit(p, lf);
    ASSERT_EQ(read_personality(p.string(), &back, &message), personality_ok);
    EXPECT_EQ(format_personality(back), written);

    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(personality_file_test, files_that_are_not_personalities)
{
    struct bad_file {
        const char* name;
        int status;
    } cases[] = {
        {"missing.per", personality_open_failed},
        {"folder.per", personality_open_failed},
        {"binary.per", personality_not_text},
        {"huge.per", personality_too_large},
    };
    fs::create_directory(dir / "folder.per");
    spit(dir / "binary.per", std::string("pawn=120\r\n\0\x01\x02\xff", 14));
    spit(dir / "huge.per", std::string(MAX_PERSONALITY_BYTES + 1, 'x'));
    for (const bad_file& c : cases) {
        SCOPED_TRACE(c.name);
        personality_values v;
        v.pawn = 7; // left untouched
        std::string message;
        EXPECT_EQ(read_personality((dir / c.name).string(), &v, &message), c.status);
        EXPECT_EQ(v.pawn, 7);
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
    }

    // Text without a single "=" and text of random bytes (no NUL) read without harm.
    std::string noise;
    unsigned seed = 12345;
    for (int i = 0; i < 200000; i++) {
        seed = seed * 1103515245u + 12345u;
        char c = char((seed >> 16) & 0xff);
        noise += c ? c : '\n';
    }
    spit(dir / "noise.per", noise);
    personality_values v;
    std::string message;
    int status = read_personality((dir / "noise.per").string(), &v, &message);
    EXPECT_TRUE(status == personality_ok || status == personality_bad_integer);

    spit(dir / "words.per", "just some words\nno equals sign here\n");
    EXPECT_EQ(read_personality((dir / "words.per").string(), &v, &message), personality_ok);
    EXPECT_EQ(v.kept_lines.size(), 2u);
}

TEST_F(personality_file_test, failed_write_keeps_the_old_file)
{
    fs::path p = dir / "keep.per";
    spit(p, "old contents\r\n");
    // Every temporary name taken: the write must fail and leave the file as it was.
    spit(dir / "keep.per.tmp", "");
    for (int n = 1; n < 100; n++)
        spit(dir / ("keep.per.tmp" + std::to_string(n)), "");
    personality_values v;
    std::string message;
    EXPECT_EQ(write_personality(p.string(), v, &message), personality_write_failed);
    EXPECT_NE(message.find("keep.per"), std::string::npos);
    EXPECT_EQ(slurp(p), "old contents\r\n");

    // A folder that does not exist, and a folder in the target's place.
    EXPECT_EQ(write_personality((dir / "no" / "such.per").string(), v, &message),
              personality_write_failed);
    EXPECT_FALSE(fs::exists(dir / "no"));
    fs::create_directory(dir / "folder.per");
    EXPECT_EQ(write_personality((dir / "folder.per").string(), v, &message),
              personality_write_failed);
    EXPECT_TRUE(fs::is_directory(dir / "folder.per"));
}

TEST_F(personality_file_test, write_keeps_permissions_and_links)
{
    fs::path real = dir / "real.per";
    fs::path link = dir / "link.per";
    spit(real, "old\r\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);
    personality_values v;
    std::string message;
    ASSERT_EQ(write_personality(link.string(), v, &message), personality_ok) << message;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(slurp(real), DEFAULT_FILE);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(personality_file_test, read_only_file_is_not_replaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    fs::path p = dir / "locked.per";
    spit(p, "old\r\n");
    fs::permissions(p, fs::perms::owner_read);
    personality_values v;
    std::string message;
    EXPECT_EQ(write_personality(p.string(), v, &message), personality_write_failed);
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_EQ(slurp(p), "old\r\n");
}
