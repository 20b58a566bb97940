// personality_file.h - the editor's personality record and its ".per" text file: defaults,
// the table of keys with their ranges, the reader and the writer. Standard library only, so
// the tests use it without a window.
#pragma once

#include <string>
#include <vector>

// Items of the three radio groups, in the order the window shows them.
enum nullmove_item { nullmove_conservative, nullmove_dynamic, nullmove_mixed, nullmove_aggressive };
enum style_item { style_defensive, style_balanced, style_offensive };
enum tactical_item { tactical_never, tactical_sometimes, tactical_always };

// What a line of a file is to the editor.
enum line_role {
    line_kept,      // anything the editor does not own: comments, blank lines, the engine's
                    // "drawscore" and "anti human mode", unknown keys
    line_header,    // the first "# Quillon <version> personality" line
    line_setting,   // sets one of the editor's values
    line_malformed, // names one of the editor's keys but sets nothing ("pawn=", "style=neutral")
};

// One line of a file as read: its text and its line end as they were, byte for byte.
struct personality_line {
    std::string text;
    std::string end;      // "\r\n", "\n", "\r", or empty for a last line without one
    int role = line_kept; // a line_role
    int key = -1;         // line_setting, line_malformed: index into personality_keys
    int value = 0;        // line_setting: the value as written, before any range limit
};

// Everything the editor shows, with the editor's defaults (its futility default is off,
// the engine's is on). Switches are 0 or 1. lines holds the file the values were read from
// (empty for a new personality); the writer keeps each of them where it was and rewrites
// only the lines whose value the user changed.
struct personality_values {
    int pawn = 100;
    int bishop = 100;
    int knight = 100;
    int rook = 100;
    int queen = 100;
    int bishop_pair = 100;
    int mobility = 100;
    int attraction = 100;
    int pawn_structure = 100;
    int passed_pawns = 100;
    int king_safety = 100;
    int piece_placement = 100;
    int max_depth = 60;
    int strength = 100;
    int selectivity = 1;
    int extra_tactics = 0;
    int limit_extensions = 0;
    int lazy_eval = 1;
    int futility_pruning = 0;
    int forward_pruning = 1;
    int singular_extensions = 1;
    int nullmove = nullmove_dynamic;
    int style = style_balanced;
    int tactical_search = tactical_always;
    std::vector<personality_line> lines;
};

enum key_kind { key_number, key_switch, key_choice };

// One known key. Numbers are held inside [min_value, max_value] (the track bar's range);
// choices name their items by index; switches are True/False.
struct personality_key {
    const char* name; // as written in the file
    key_kind kind;
    int personality_values::*field;
    int min_value;
    int max_value;
    const char* const* words; // choices: the file's word for each item
    int word_count;
};

// The keys in the order the writer writes them.
extern const personality_key personality_keys[];
extern const int personality_key_count;

// "# Quillon <version> personality", with the program's version.
extern const char* const PERSONALITY_HEADER;

// Results of reading and writing.
enum personality_status {
    personality_ok,
    personality_open_failed,  // missing, unreadable, a directory or another special file
    personality_too_large,    // larger than MAX_PERSONALITY_BYTES
    personality_not_text,     // holds NUL bytes
    personality_bad_integer,  // a numeric value that is not an integer; reading stopped there
    personality_write_failed, // nothing was replaced
};

// A personality file is a few hundred bytes; anything above this is not one.
constexpr long MAX_PERSONALITY_BYTES = 1 << 20;

// Do the two hold the same settings? (Their lines are not compared.)
bool same_settings(const personality_values& a, const personality_values& b);

// Finds the known key a file key selects: a known key matches when the file key starts with
// it, compared without regard to case; of several matches ("pawn" and "pawnstructure",
// "bishop" and "bishop pair") the longest decides. Returns nullptr for none.
const personality_key* find_personality_key(const std::string& key);

// Parses text into *values, which the caller has set to its starting state (the reader of a
// file starts from the defaults), and appends the text's lines to values->lines. On a value
// that is not an integer it stops, leaves what it has set so far (and the lines before that
// one), puts "'<value>' is not a valid integer value" into *message and returns
// personality_bad_integer.
int parse_personality(const std::string& text, personality_values* values, std::string* message);

// Reads the file at path: first the defaults, then the file's lines. When the file cannot be
// read at all (open failure, too large, not text) *values is left untouched. *message gets
// the text to show the user on failure.
int read_personality(const std::string& path, personality_values* values, std::string* message);

// The file's whole text. For a new personality: the header and the editor's lines in their
// fixed order, each ending with CR LF. For one read from a file: the file's lines in their
// places; the header names this version; a setting line is rewritten only when its value
// differs from what the file gave (the last line of a key decides, as in the engine); a
// value the file does not set gets its line after the file's line of the key before it in
// the writing order (after a malformed line of its own key when there is one), with the
// file's line end. A file that is read and written unchanged comes out byte for byte.
std::string format_personality(const personality_values& values);

// Writes the file to a temporary file beside path and renames it over path, so a failed write
// leaves the old file as it was. A symbolic link at path is followed.
int write_personality(const std::string& path, const personality_values& values,
                      std::string* message);
