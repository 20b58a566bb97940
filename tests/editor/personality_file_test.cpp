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

// The editor's lines for its defaults, in writing order, in groups (with LF ends; lf_to
// gives them other ends).
static const std::string HEADER = "# Quillon " TRAITPAD_VERSION " personality\n";
// A few cases below cut BODY at an offset found in PIECES, which works only because PIECES is the
// front of BODY. The order of lines inside a group matters as well: "pawn" through "rook" must
// stand before "queen" for the case that drops the first keys.
static const std::string PIECES = "pawn=100\n"
                                  "bishop=100\n"
                                  "knight=100\n"
                                  "rook=100\n"
                                  "queen=100\n"
                                  "bishop pair=100\n";
static const std::string WEIGHTS = "mobility=100\n"
                                   "attraction=100\n"
                                   "pawnstructure=100\n"
                                   "passed pawns=100\n"
                                   "kingsafety=100\n"
                                   "piece placement=100\n";
static const std::string SEARCH = "maximum depth=60\n"
                                  "strength=100\n"
                                  "selectivity=1\n";
static const std::string SWITCHES = "extra tactics=False\n"
                                    "limit extensions=False\n"
                                    "lazy evaluation=True\n"
                                    "futility pruning=False\n"
                                    "forward pruning=True\n"
                                    "singular extensions=True\n";
static const std::string CHOICES = "nullmove=dynamic\n"
                                   "style=balanced\n"
                                   "tactical search=always\n";
// Strings at namespace scope are built from top to bottom within this file, so the five groups
// must be defined above BODY, and HEADER and BODY above DEFAULT_FILE.
static const std::string BODY = PIECES + WEIGHTS + SEARCH + SWITCHES + CHOICES;

// Every LF of text replaced by end.
static std::string lf_to(const std::string& text, const std::string& end)
{
    // Only LF is looked at, and a CR already in the text passes through. Converting twice to CRLF
    // would turn "a\n" into "a\r\n" and then "a\r\r\n", so mixed files are built by joining pieces
    // that were each converted once.
    std::string out;
    for (char c : text)
        if (c == '\n')
            out += end;
        else
            out += c;
    return out;
}

// The file the editor writes for its defaults, byte for byte.
static const std::string DEFAULT_FILE = lf_to(HEADER + BODY, "\r\n");

// Binary mode keeps every CR, which the byte-for-byte comparisons depend on. A file that cannot be
// opened gives an empty string, the same as an empty file.
static std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream is flushed and closed when it goes out of scope, so the
// file is complete before the code under test opens it. NUL bytes inside text are written too,
// since the string carries its own length.
static void spit(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Gives each test a folder of its own, so file names can repeat between tests and entries in the
// folder can be counted.
class personality_file_test : public ::testing::Test
{
  protected:
    fs::path dir;
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/traitpad_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Runs after a failed assertion as well. Removing a file needs write permission on its folder,
    // not on the file, so the read-only file of the last test goes too.
    void TearDown() override { fs::remove_all(dir); }
};

TEST(personality_values_test, defaults_and_writer)
{
    personality_values v;
    // These values were not read from a file, so the writer has to supply the header, every key in
    // order and CRLF ends by itself.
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
    // Each searched string has a line end on both sides, so only a whole line matches: "pawn=0"
    // cannot be found inside a longer value or key. The first key can be searched this way because
    // the header line stands before it.
    std::string text = format_personality(v);
    for (const char* line :
         {"\r\npawn=0\r\n", "\r\nbishop pair=200\r\n", "\r\nkingsafety=400\r\n",
          "\r\nmaximum depth=2\r\n", "\r\nselectivity=4\r\n", "\r\nextra tactics=True\r\n",
          "\r\nlazy evaluation=False\r\n", "\r\nnullmove=aggressive\r\n", "\r\nstyle=offensive\r\n",
          "\r\ntactical search=never\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Style and nullmove are written independently of each other.
    for (int n = 0; n < 4; n++) {
        // The style is still offensive from the settings above, so only nullmove changes from one
        // pass to the next.
        v.nullmove = n;
        EXPECT_NE(format_personality(v).find("\r\nstyle=offensive\r\n"), std::string::npos);
    }
}

TEST(personality_values_test, key_matching)
{
    // Lookup ignores case but needs the whole name. "pawn" must not find "pawnstructure", "bishop"
    // must not find "bishop pair", and "paw" finds nothing although it begins a known key.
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
            // An ASSERT, since the next line dereferences k. It leaves the whole test, so cases
            // after the failing one do not run.
            ASSERT_NE(k, nullptr);
            // Compares the characters; the two pointers need not be equal.
            EXPECT_STREQ(k->name, c.known);
        }
    }
}

// One line read on top of the defaults: which field it sets to what, and what the line is
// to the editor.
struct line_case {
    const char* text;
    // A pointer to member lets one table check any int field, through v.*c.field.
    int personality_values::*field;
    int expected;
    // Rows that give only three values expect an ordinary setting line.
    int role = line_setting;
};

TEST(personality_values_test, reading_lines)
{
    using pv = personality_values;
    // Numbers out of range are held at the nearest end: 500 becomes 200 for a piece, and a depth
    // of 1 becomes 2. Malformed lines leave the default, and the role tells them from a line that
    // sets the default. Switch words may run on, so "falsely" counts as False, while "yes" is
    // refused. Keys that share a beginning come in pairs: "pawnstructure=120" must set its own
    // field and leave pawn at 100.
    const line_case cases[] = {
        {"pawn=150", &pv::pawn, 150},
        {"PAWN = 150", &pv::pawn, 150},
        {"  pawn=130", &pv::pawn, 130},
        {"pawn=500", &pv::pawn, 200}, // held in the track bar's range
        {"pawn=-5", &pv::pawn, 0},
        {"pawn=+50", &pv::pawn, 50},
        {"pawn=120 # comment", &pv::pawn, 120},
        {"pawn=120\r", &pv::pawn, 120},
        {"pawn", &pv::pawn, 100, line_malformed},     // no "="
        {"pawn=", &pv::pawn, 100, line_malformed},    // no value
        {"pawn=1=2", &pv::pawn, 100, line_malformed}, // three pieces
        {"#pawn=50", &pv::pawn, 100, line_kept},      // comment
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
        {"extra tactics=yes", &pv::extra_tactics, 0, line_malformed},
        {"lazy evaluation=False", &pv::lazy_eval, 0},
        {"lazy evaluation=falsely", &pv::lazy_eval, 0},
        {"futility pruning=true", &pv::futility_pruning, 1},
        {"forward pruning=false", &pv::forward_pruning, 0},
        {"singular extensions=False", &pv::singular_extensions, 0},
        {"limit extensions=True", &pv::limit_extensions, 1},
        {"nullmove=aggressive", &pv::nullmove, nullmove_aggressive},
        {"nullmove=Conservative", &pv::nullmove, nullmove_conservative},
        {"nullmove=mixed", &pv::nullmove, nullmove_mixed},
        {"nullmove=disabled", &pv::nullmove, nullmove_dynamic, line_malformed},
        {"tactical search=sometimes", &pv::tactical_search, tactical_sometimes},
        {"tactical search=never", &pv::tactical_search, tactical_never},
        {"style=offensive", &pv::style, style_offensive},
        {"style=defensive", &pv::style, style_defensive},
        {"style=neutral", &pv::style, style_balanced, line_malformed},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh values for each row, so an expected default cannot be left over from the row
        // before.
        personality_values v;
        std::string message;
        // A malformed line is no error for the reader: it returns ok and records the fault in the
        // line's role. Only a number that cannot be converted stops it, as a later test shows.
        EXPECT_EQ(parse_personality(c.text, &v, &message), personality_ok);
        EXPECT_EQ(v.*c.field, c.expected);
        // Checked before lines[0] is used. The case "pawn=120\r" also shows that a lone CR at the
        // end does not start a second line.
        ASSERT_EQ(v.lines.size(), 1u);
        EXPECT_EQ(v.lines[0].role, c.role);
    }
}

TEST(personality_values_test, balanced_selects_balanced)
{
    personality_values v;
    // Balanced is the default, so the style must start as something else for the line to show an
    // effect. This also relies on parse_personality reading on top of the values it is given,
    // without resetting them.
    v.style = style_offensive;
    std::string message;
    EXPECT_EQ(parse_personality("style=balanced\r\n", &v, &message), personality_ok);
    EXPECT_EQ(v.style, style_balanced);
}

TEST(personality_values_test, conversion_error_stops_reading)
{
    // A value must be a whole decimal integer that fits an int: a fraction, hex, quotes, an inner
    // space, a bare sign and a number past 32 bits are all refused. An empty value is a different
    // matter, since "pawn=" is merely malformed and reading goes on.
    struct bad_case {
        const char* value;
    } cases[] = {{"abc"}, {"12.5"}, {"99999999999"}, {"1 2"}, {"-"}, {"0x10"}, {"\"100\""}};
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.value);
        personality_values v;
        std::string message;
        // One good line on each side of the bad one shows where reading stops: pawn takes 120,
        // knight keeps its default 100, and rook would be 50 if the reader had gone on.
        std::string text = std::string("pawn=120\r\nknight=") + c.value + "\r\nrook=50\r\n";
        EXPECT_EQ(parse_personality(text, &v, &message), personality_bad_integer);
        EXPECT_EQ(message, std::string("'") + c.value + "' is not a valid integer value");
        EXPECT_EQ(v.pawn, 120); // read before the error
        EXPECT_EQ(v.knight, 100);
        EXPECT_EQ(v.rook, 100); // never reached
    }
}

// text with its first line equal to from replaced by to (from ends with its LF).
static std::string with_line(std::string text, const std::string& from, const std::string& to)
{
    // The first line has no LF before it and is compared directly. Elsewhere the search includes
    // the LF before the line, so a match begins at a line start and the replacement begins one
    // past it: in "h\npawn=100\n" the LF is at 1 and the text is replaced from 2. CRLF text works
    // if from ends in CRLF; text with lone CR ends does not, so such cases are edited before
    // lf_to.
    size_t at = text.compare(0, from.size(), from) == 0 ? 0 : text.find("\n" + from);
    // An ASSERT cannot be used in a function that returns a value, so the failure is only recorded
    // here and the next line guards the replacement.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at ? at + 1 : 0, from.size(), to);
    return text;
}

// A file read and written again without a change: every line in its place, byte for byte,
// except where the editor must write what it shows (expected says how).
struct round_trip_case {
    const char* name;
    std::string text;
    // Empty can serve as the mark because no case expects empty output: even an empty file is
    // saved as the whole default file.
    std::string expected; // empty: the text itself
};

// Missing keys are placed by the writing order. Each goes right after the key before it, ahead of
// any comment that follows there, so WEIGHTS land between "bishop pair" and "# comment". Keys that
// come before the file's first setting go directly in front of it, below the comments at the top.
// A key that has only a malformed line is added after that line.
TEST(personality_values_test, files_round_trip_in_place)
{
    // A line is rewritten only when it reads as something other than the value held. "rook=+100"
    // still reads as 100 and stays as typed, but "pawn=500" is held as 200, so its line must
    // become "pawn=200". New lines take the file's own line ends, and a file without any gets
    // CRLF.
    const round_trip_case cases[] = {
        {"the editor's own file", DEFAULT_FILE, ""},
        {"comments at the top", lf_to("# tuned for blitz\n# by me\n" + HEADER + BODY, "\r\n"), ""},
        {"comments and blank lines in the middle",
         lf_to(HEADER + PIECES + "\n# weights below\n   \n" + WEIGHTS + SEARCH + "#\n" + SWITCHES +
                   CHOICES,
               "\r\n"),
         ""},
        {"comments at the end", lf_to(HEADER + BODY + "# the end\n\n# really\n", "\r\n"), ""},
        {"the engine's keys and unknown lines",
         lf_to(HEADER + "drawscore=25\n" + PIECES + "anti human mode=true\n\"a=b\"=5\n" + WEIGHTS +
                   "something else\n  drawscore = -10 # late\n" + SEARCH + SWITCHES + CHOICES +
                   "=\n  # indented\n",
               "\r\n"),
         ""},
        {"malformed values of known keys",
         lf_to(HEADER + "pawn=\n" + PIECES + "bishop\n" + WEIGHTS + "rook=1=2\n" + SEARCH +
                   "extra tactics=yes\n" + SWITCHES + "nullmove=disabled\nstyle=neutral\n" +
                   CHOICES + " pawn=\n",
               "\r\n"),
         ""},
        {"the keys as people write them",
         HEADER +
             "PAWN = 100\nBishop=100 # mine\n  knight=100\nrook=+100\nqueen=0100\n"
             "bishop pair=100\n" +
             WEIGHTS + SEARCH +
             "extra tactics=false\nlimit extensions=FALSE\nlazy evaluation=trueish\n"
             "futility pruning = False\nforward pruning=True\nsingular extensions=True\n"
             "nullmove=Dynamic\nstyle=balanced\ntactical search=always # as before\n",
         ""},
        {"duplicate keys: the last one decides", lf_to(HEADER + "pawn=150\n" + BODY, "\r\n"), ""},
        {"LF line ends", HEADER + BODY, ""},
        {"lone CR line ends", lf_to(HEADER + BODY, "\r"), ""},
        {"mixed line ends, none on the last line",
         lf_to(HEADER + PIECES, "\r\n") + WEIGHTS + SEARCH + lf_to(SWITCHES, "\r") +
             "nullmove=dynamic\r\nstyle=balanced\ntactical search=always",
         ""},

        // Where the file and the window differ, the file gets what the window shows.
        {"an older header names this version",
         "# Quillon 1.0 personality\r\n" + lf_to(BODY, "\r\n"), DEFAULT_FILE},
        {"values beyond a control's range",
         with_line(with_line(HEADER + BODY, "pawn=100\n", "pawn=500\n"), "maximum depth=60\n",
                   "maximum depth=1\n"),
         with_line(with_line(HEADER + BODY, "pawn=100\n", "pawn=200\n"), "maximum depth=60\n",
                   "maximum depth=2\n")},
        {"no header: it goes first", "# my personality\n" + BODY,
         HEADER + "# my personality\n" + BODY},
        {"an empty file", "", DEFAULT_FILE},
        {"one setting: the others around it in order", "rook=10\n",
         HEADER + with_line(BODY, "rook=100\n", "rook=10\n")},
        {"missing keys after the key before them",
         HEADER + PIECES + "# comment\n" + SEARCH + "# end\n",
         HEADER + PIECES + WEIGHTS + "# comment\n" + SEARCH + SWITCHES + CHOICES + "# end\n"},
        {"the first keys before the file's first setting",
         HEADER + "# comment\n" + BODY.substr(PIECES.find("queen")), HEADER + "# comment\n" + BODY},
        {"a key's line after its malformed line",
         lf_to(HEADER + "# top\npawn=\n" + BODY.substr(BODY.find("bishop")), "\r\n"),
         lf_to(HEADER + "# top\npawn=\n" + BODY, "\r\n")},
        {"a last line without its end, lines after it", "pawn=100", DEFAULT_FILE},
    };
    for (const round_trip_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& expected = c.expected.empty() ? c.text : c.expected;
        personality_values v;
        std::string message;
        ASSERT_EQ(parse_personality(c.text, &v, &message), personality_ok) << message;
        EXPECT_EQ(format_personality(v), expected);

        // Saving the saved file again changes nothing.
        personality_values again;
        // Parses the expected text, which equals what was just written if the check above passed.
        // Writing has to settle after one save, or a file would change each time it is opened and
        // saved.
        ASSERT_EQ(parse_personality(expected, &again, &message), personality_ok);
        // The two were read from different texts but must hold the same settings: for the
        // "pawn=500" case both have 200.
        EXPECT_TRUE(same_settings(again, v));
        EXPECT_EQ(format_personality(again), expected);
    }
}

// A file read, one value changed, written again: the line that decides the value is
// rewritten in its place, with its own line end and comment; nothing else moves.
struct edit_case {
    const char* name;
    std::string text;
    int personality_values::*field;
    int value;
    std::string expected;
};

TEST(personality_values_test, changed_values_rewrite_their_lines)
{
    using pv = personality_values;
    // The line is swapped while the text still has LF ends, and the ends are converted last.
    const std::string commented =
        lf_to("# top\n" + with_line(HEADER + BODY, "knight=100\n", "Knight = 100   # my knight\n"),
              "\r\n");
    // The rewritten line gets the editor's own spelling, so "Knight = 100" becomes "knight=50",
    // while the spaces before its comment stay. Of two lines for a key the last valid one decides:
    // with "pawn=150" and then "pawn=100", a new value of 120 goes into the second and the first
    // keeps 150. A malformed line, such as the switch set to "no", is left alone. A changed value
    // with no line in the file is written where its missing key is added.
    const edit_case cases[] = {
        {"a number, its comment kept", commented, &pv::knight, 50,
         lf_to("# top\n" + with_line(HEADER + BODY, "knight=100\n", "knight=50   # my knight\n"),
               "\r\n")},
        {"a switch",
         with_line(HEADER + BODY, "futility pruning=False\n",
                   "Futility Pruning = no\nfutility pruning = true\n"),
         &pv::futility_pruning, 0,
         with_line(HEADER + BODY, "futility pruning=False\n",
                   "Futility Pruning = no\nfutility pruning=False\n")},
        {"a choice", lf_to(HEADER + BODY + "# end\n", "\r"), &pv::style, style_offensive,
         lf_to(with_line(HEADER + BODY, "style=balanced\n", "style=offensive\n") + "# end\n",
               "\r")},
        {"the last of two lines", HEADER + "pawn=150\n" + BODY, &pv::pawn, 120,
         HEADER + "pawn=150\n" + with_line(BODY, "pawn=100\n", "pawn=120\n")},
        {"a value the file lacks", HEADER + "# only pieces\n" + PIECES, &pv::selectivity, 3,
         HEADER + "# only pieces\n" + with_line(BODY, "selectivity=1\n", "selectivity=3\n")},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        personality_values v;
        std::string message;
        ASSERT_EQ(parse_personality(c.text, &v, &message), personality_ok);
        // Only the field changes; v.lines still holds the text that was read. The writer has to
        // find the outdated line by comparing the two.
        v.*c.field = c.value;
        EXPECT_EQ(format_personality(v), c.expected);
    }
}

TEST(personality_values_test, round_trip_of_every_value)
{
    // Walk each number key over its range ends and a middle value, and each choice over its
    // items, writing and reading back.
    for (int i = 0; i < personality_key_count; i++) {
        const personality_key& k = personality_keys[i];
        SCOPED_TRACE(k.name);
        // A choice is stored as an index into its words, so its highest value is one less than
        // their count.
        int top = k.kind == key_choice ? k.word_count - 1 : k.max_value;
        // The middle uses integer division: a range of 2 to 60 gives 2, 31 and 60.
        for (int value : {k.min_value, (k.min_value + top) / 2, top}) {
            personality_values v;
            v.*k.field = value;
            personality_values back;
            // A key that is not read back keeps -1 and fails the check, where the default could
            // have passed for the right value.
            back.*k.field = -1;
            std::string message;
            ASSERT_EQ(parse_personality(format_personality(v), &back, &message), personality_ok);
            EXPECT_EQ(back.*k.field, value);
            // back carries the lines it was read from and v has none, yet both must produce the
            // same bytes.
            EXPECT_EQ(format_personality(back), format_personality(v));
        }
    }
}

TEST_F(personality_file_test, read_and_write_files)
{
    fs::path p = dir / "attack.per";
    personality_values v;
    v.queen = 150;
    std::string message;
    ASSERT_EQ(write_personality(p.string(), v, &message), personality_ok) << message;
    std::string written = slurp(p);
    // The file on disk has CRLF ends, so both lines are given with CRLF here.
    EXPECT_EQ(written, with_line(DEFAULT_FILE, "queen=100\r\n", "queen=150\r\n"));

    // Reading starts from the defaults, whatever the values held; the lines come as they are.
    personality_values back;
    back.pawn = 7;
    ASSERT_EQ(read_personality(p.string(), &back, &message), personality_ok);
    EXPECT_EQ(back.queen, 150);
    EXPECT_EQ(back.pawn, 100);
    EXPECT_EQ(format_personality(back), written);

    // A file of the engine's keys and comments is written back in its own order and ends.
    std::string engine_file = "# blitz\ndrawscore=25\n" + BODY + "anti human mode=true\n";
    spit(p, engine_file);
    // back still holds the lines of the first file. Reading must replace them, or they would turn
    // up in the file written next.
    ASSERT_EQ(read_personality(p.string(), &back, &message), personality_ok);
    ASSERT_EQ(write_personality(p.string(), back, &message), personality_ok);
    // The engine's lines keep their places and only the header is added. It ends in LF here
    // because the file does, unlike in a file written from nothing.
    EXPECT_EQ(slurp(p), HEADER + engine_file);

    // Nothing but the file itself is left in the folder.
    int entries = 0;
    // The writer works through temporary files beside the target, so one left behind by either of
    // the two writes would raise the count.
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
    // Some systems let a folder be opened for reading and fail only on the read itself. The reader
    // has to report it as a failed open either way.
    fs::create_directory(dir / "folder.per");
    // The length is given because the constructor would otherwise stop at the NUL: ten characters
    // up to the LF and four more bytes make 14.
    spit(dir / "binary.per", std::string("pawn=120\r\n\0\x01\x02\xff", 14));
    // One byte over the limit, the smallest size that must be refused.
    spit(dir / "huge.per", std::string(MAX_PERSONALITY_BYTES + 1, 'x'));
    for (const bad_file& c : cases) {
        SCOPED_TRACE(c.name);
        personality_values v;
        v.pawn = 7; // left untouched
        std::string message;
        EXPECT_EQ(read_personality((dir / c.name).string(), &v, &message), c.status);
        // A failed read must not even reset the values to their defaults, so a caller can go on
        // with what it had.
        EXPECT_EQ(v.pawn, 7);
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
    }

    // Text without a single "=" and text of random bytes (no NUL) read without harm.
    std::string noise;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps around by definition, which the multiplication below depends on.
    unsigned seed = 12345;
    for (int i = 0; i < 200000; i++) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits from the middle of the number, since the low bits of this kind of generator
        // repeat after a short period.
        char c = char((seed >> 16) & 0xff);
        noise += c ? c : '\n';
    }
    spit(dir / "noise.per", noise);
    personality_values v;
    std::string message;
    int status = read_personality((dir / "noise.per").string(), &v, &message);
    // Either result will do, as the noise may or may not hold a known key with a bad number. The
    // noise must stay below MAX_PERSONALITY_BYTES, or the read would end as too large.
    EXPECT_TRUE(status == personality_ok || status == personality_bad_integer);

    spit(dir / "words.per", "just some words\nno equals sign here\n");
    EXPECT_EQ(read_personality((dir / "words.per").string(), &v, &message), personality_ok);
    // The LF at the very end closes the second line and does not begin an empty third one.
    ASSERT_EQ(v.lines.size(), 2u);
    EXPECT_EQ(v.lines[1].text, "no equals sign here");
}

TEST_F(personality_file_test, failed_write_keeps_the_old_file)
{
    fs::path p = dir / "keep.per";
    spit(p, "old contents\r\n");
    // Every temporary name taken: the write must fail and leave the file as it was.
    spit(dir / "keep.per.tmp", "");
    // With the plain ".tmp" this takes 100 names, ".tmp1" to ".tmp99" being the rest. It has to
    // cover every name the writer tries: with one name free the write would succeed and the test
    // would fail.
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
    // The writer must not create missing folders on the way to its target.
    EXPECT_FALSE(fs::exists(dir / "no"));
    fs::create_directory(dir / "folder.per");
    EXPECT_EQ(write_personality((dir / "folder.per").string(), v, &message),
              personality_write_failed);
    // The target folder is empty, so it could be removed easily; the write must fail and leave it
    // in place.
    EXPECT_TRUE(fs::is_directory(dir / "folder.per"));
}

TEST_F(personality_file_test, write_keeps_permissions_and_links)
{
    fs::path real = dir / "real.per";
    fs::path link = dir / "link.per";
    spit(real, "old\r\n");
    // Owner read and write plus group read is not what a new file commonly gets, so a replacement
    // that did not copy the old permissions would show.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);
    personality_values v;
    std::string message;
    ASSERT_EQ(write_personality(link.string(), v, &message), personality_ok) << message;
    // symlink_status looks at the link itself, where status would follow it to the file. A writer
    // that renamed its temporary file over the link's own path would leave an ordinary file here.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(slurp(real), DEFAULT_FILE);
    // The mask leaves only the read, write and execute bits, so special mode bits do not affect
    // the comparison.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(personality_file_test, read_only_file_is_not_replaced)
{
    // The permission bits do not hold root back, so the write would succeed and the test would
    // fail for no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    fs::path p = dir / "locked.per";
    spit(p, "old\r\n");
    // Only the file is locked; its folder stays writable. Renaming a new file over it would
    // therefore succeed, so the writer has to test the permission of the target itself.
    fs::permissions(p, fs::perms::owner_read);
    personality_values v;
    std::string message;
    EXPECT_EQ(write_personality(p.string(), v, &message), personality_write_failed);
    // The reason given by the system must reach the message, not just the file's name.
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_EQ(slurp(p), "old\r\n");
}
