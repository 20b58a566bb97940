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

// Everything the editor shows, with the editor's defaults (its futility default is off,
// the engine's is on). Switches are 0 or 1. Lines of a file that set none of these (the
// engine's "drawscore" and "anti human mode", comments, anything else) are kept verbatim in
// kept_lines and written back after the editor's own lines.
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
    std::vector<std::string> kept_lines;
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

extern const char* const PERSONALITY_HEADER; // "# Quillon 1.0 personality"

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

// Finds the known key a file key selects: a known key matches when the file key starts with
// it, compared without regard to case; of several matches ("pawn" and "pawnstructure",
// "bishop" and "bishop pair") the longest decides. Returns nullptr for none.
const personality_key* find_personality_key(const std::string& key);

// Parses text into *values, which the caller has set to its starting state (the reader of a
// file starts from the defaults). On a value that is not an integer it stops, leaves what it
// has set so far, puts "'<value>' is not a valid integer value" into *message and returns
// personality_bad_integer.
int parse_personality(const std::string& text, personality_values* values, std::string* message);

// Reads the file at path: first the defaults, then the file's lines. When the file cannot be
// read at all (open failure, too large, not text) *values is left untouched. *message gets
// the text to show the user on failure.
int read_personality(const std::string& path, personality_values* values, std::string* message);

// The file's whole text: header, the editor's lines in their fixed order, then the kept
// lines; every line ends with CR LF.
std::string format_personality(const personality_values& values);

// Writes the file to a temporary file beside path and renames it over path, so a failed write
// leaves the old file as it was. A symbolic link at path is followed.
int write_personality(const std::string& path, const personality_values& values,
                      std::string* message);
