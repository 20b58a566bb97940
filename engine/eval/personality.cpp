// personality.cpp - the personality record with its defaults and ranges, the ".per" file
// loader, the rescaling of the weight tables and the strength test of move ordering.
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "board/position.h"
#include "game/files.h"
#include "game/log.h"
#include "eval/eval.h"
#include "eval/eval_internal.h"
#include "eval/personality.h"

personality_s personality;
char personality_name[PERSONALITY_NAME_SIZE] = "Default";

// ---- Defaults and ranges ----

struct setting_range {
    int lo, hi, def;
};
static constexpr setting_range ranges[SETTING_COUNT] = {
    {0, 400, 100},    {0, 400, 100}, {0, 400, 100}, {0, 400, 100}, {0, 400, 100}, // pawn..queen
    {0, 400, 100},    {0, 400, 100}, {0, 400, 100}, {0, 400, 100}, {0, 400, 100}, // ..passed pawns
    {0, 400, 100},    {0, 400, 100}, // king safety, placement
    {1, 60, 60},                     // max_depth
    {0, 100, 100},                   // strength
    {0, 4, 1},                       // selectivity
    {0, 1, 0},                       // extra_tactics
    {0, 1, 0},                       // limit_extensions
    {0, 1, 1},                       // lazy_eval
    {0, 1, 1},                       // futility_pruning
    {0, 1, 1},                       // forward_pruning
    {0, 1, 1},                       // singular_extensions
    {0, 4, 4},                       // nullmove_mode
    {0, 2, 1},                       // style
    {0, 2, 2},                       // tactical_search
    {-1000, 1000, 0},                // draw_score: far from the mate scores
    {0, 1, 0},                       // anti_human
};

int personality_min(int setting)
{
    return setting >= 0 && setting < SETTING_COUNT ? ranges[setting].lo : 0;
}
int personality_max(int setting)
{
    return setting >= 0 && setting < SETTING_COUNT ? ranges[setting].hi : 0;
}

int clamp_setting(int setting, int value)
{
    if (setting < 0 || setting >= SETTING_COUNT)
        return value;
    if (value < ranges[setting].lo)
        return ranges[setting].lo;
    if (value > ranges[setting].hi)
        return ranges[setting].hi;
    return value;
}

int* personality_field(int setting)
{
    static_assert(offsetof(personality_s, anti_human) == (SETTING_COUNT - 1) * sizeof(int),
                  "settings follow the record's order");
    if (setting < 0 || setting >= SETTING_COUNT)
        setting = 0;
    return &personality.pawn_pct + setting;
}

int set_personality_value(int setting, int value)
{
    if (setting < 0 || setting >= SETTING_COUNT)
        return 0;
    int v = clamp_setting(setting, value);
    *personality_field(setting) = v;
    return v;
}

void clamp_personality()
{
    for (int s = 0; s < SETTING_COUNT; s++)
        *personality_field(s) = clamp_setting(s, *personality_field(s));
}

void set_default_personality()
{
    for (int s = 0; s < SETTING_COUNT; s++)
        *personality_field(s) = ranges[s].def;
    snprintf(personality_name, sizeof personality_name, "%s", "Default");
    apply_personality();
}

// ---- Rescaling ----

void apply_personality()
{
    init_eval_once();
    clamp_personality();
    rescale_eval_tables();
    // The pawn hash holds scores made with the passed-pawn and pawn-placement weights:
    // entries of other weights would outlive the change, so they go.
    static int hashed_passed_pct = -1, hashed_placement_pct = -1;
    if (personality.passed_pawns_pct != hashed_passed_pct ||
        personality.piece_placement_pct != hashed_placement_pct) {
        if (hashed_passed_pct >= 0)
            clear_pawn_hash();
        hashed_passed_pct = personality.passed_pawns_pct;
        hashed_placement_pct = personality.piece_placement_pct;
    }
    // The material sum follows the new piece values at once.
    int sum = 0;
    for (int q = SQ_A1; q <= SQ_H8; q++)
        if (is_piece(board[q]))
            sum += piece_value[board[q]];
    material_sum = sum;
}

// ---- Loading a personality file ----

// Reads " = %d" from p without undefined behaviour on out-of-range numbers: optional
// blanks, "=", optional blanks, then a decimal integer, saturated to the int range.
static bool read_number(const char* p, int* out)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        p++;
    if (*p != '=')
        return false;
    p++;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        p++;
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
        digits++;
    if (*digits < '0' || *digits > '9')
        return false;
    errno = 0;
    long long v = strtoll(p, nullptr, 10);
    if (v > 2147483647LL)
        v = 2147483647LL;
    if (v < -2147483647LL - 1)
        v = -2147483647LL - 1;
    *out = (int)v;
    return true;
}

// Reads " = %s" with a width limit: the word (up to size - 1 characters) into out.
static bool read_word(const char* p, char* out, int size)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        p++;
    if (*p != '=')
        return false;
    p++;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        p++;
    if (!*p)
        return false;
    int n = 0;
    while (*p &&
           !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')) {
        if (n < size - 1)
            out[n++] = *p;
        p++;
    }
    out[n] = 0;
    return true;
}

enum value_kind { V_NUMBER, V_BOOL, V_STYLE, V_NULLMOVE, V_TACTICAL };

struct file_key {
    const char* key;
    int setting;
    value_kind kind;
    const char* error;
};

// Tested in this order: "pawnstructure" and "passed pawns" come before "pawn", and
// "bishop pair" before "bishop".
static const file_key file_keys[] = {
    {"style", SET_STYLE, V_STYLE, "info string Error parsing style option.\n"},
    {"strength", SET_STRENGTH, V_NUMBER, "info string Error parsing blunder option.\n"},
    {"maximum depth", SET_MAX_DEPTH, V_NUMBER, "info string Error parsing maxdepth option.\n"},
    {"extra tactics", SET_EXTRA_TACTICS, V_BOOL,
     "info string Error parsing extra tactics option.\n"},
    {"nullmove", SET_NULLMOVE_MODE, V_NULLMOVE, "info string Error parsing nullmove option.\n"},
    {"tactical search", SET_TACTICAL_SEARCH, V_TACTICAL,
     "info string Error parsing tactical search option.\n"},
    {"drawscore", SET_DRAW_SCORE, V_NUMBER, "info string Error parsing drawscore option.\n"},
    {"limit extensions", SET_LIMIT_EXTENSIONS, V_BOOL,
     "info string Error parsing limit extensions option.\n"},
    {"selectivity", SET_SELECTIVITY, V_NUMBER, "info string Error parsing selectivity option.\n"},
    {"forward pruning", SET_FORWARD_PRUNING, V_BOOL,
     "info string Error parsing forward pruning option.\n"},
    {"futility pruning", SET_FUTILITY_PRUNING, V_BOOL,
     "info string Error parsing futility pruning option\n"},
    {"singular extensions", SET_SINGULAR_EXTENSIONS, V_BOOL,
     "info string Error parsing singular extensions option.\n"},
    {"lazy evaluation", SET_LAZY_EVAL, V_BOOL,
     "info string Error parsing lazy evaluation option.\n"},
    {"pawnstructure", SET_PAWN_STRUCTURE, V_NUMBER,
     "info string Error parsing pawnstructure option\n"},
    {"passed pawns", SET_PASSED_PAWNS, V_NUMBER, "info string Error parsing passed pawns option\n"},
    {"kingsafety", SET_KING_SAFETY, V_NUMBER, "info string Error parsing kingsafety option\n"},
    {"piece placement", SET_PIECE_PLACEMENT, V_NUMBER,
     "info string Error parsing piece placement option\n"},
    {"pawn", SET_PAWN, V_NUMBER, "info string Error parsing pawn option\n"},
    {"knight", SET_KNIGHT, V_NUMBER, "info string Error parsing knight option\n"},
    {"bishop pair", SET_BISHOP_PAIR, V_NUMBER, "info string Error parsing bishop pair option\n"},
    {"bishop", SET_BISHOP, V_NUMBER, "info string Error parsing bishop option\n"},
    {"rook", SET_ROOK, V_NUMBER, "info string Error parsing rook option\n"},
    {"queen", SET_QUEEN, V_NUMBER, "info string Error parsing queen option\n"},
    {"attraction", SET_ATTRACTION, V_NUMBER, "info string Error parsing attraction option\n"},
    {"mobility", SET_MOBILITY, V_NUMBER, "info string Error parsing mobility option\n"},
    {"anti human mode", SET_ANTI_HUMAN, V_BOOL,
     "info string Error parsing anti human mode option\n"},
};

// The value of a word by substring search, in the listed order; -1 when none matches.
static int word_value(value_kind kind, const char* word)
{
    static const char* const bools[] = {"true", "false"};
    static const int bool_values[] = {1, 0};
    // "balanced" is what the personality editor writes for the middle style.
    static const char* const styles[] = {"defensive", "neutral", "offensive", "balanced"};
    static const int style_values[] = {0, 1, 2, 1};
    static const char* const nullmoves[] = {"disabled", "conservative", "aggressive", "mixed",
                                            "dynamic"};
    static const int nullmove_values[] = {0, 1, 2, 3, 4};
    static const char* const tacticals[] = {"never", "sometimes", "always"};
    static const int tactical_values[] = {0, 1, 2};
    const char* const* words;
    const int* values;
    int n;
    switch (kind) {
    case V_BOOL:
        words = bools;
        values = bool_values;
        n = 2;
        break;
    case V_STYLE:
        words = styles;
        values = style_values;
        n = 4;
        break;
    case V_NULLMOVE:
        words = nullmoves;
        values = nullmove_values;
        n = 5;
        break;
    case V_TACTICAL:
        words = tacticals;
        values = tactical_values;
        n = 3;
        break;
    default:
        return -1;
    }
    for (int i = 0; i < n; i++)
        if (strstr(word, words[i]))
            return values[i];
    return -1;
}

static void read_personality_line(char* line)
{
    for (char* c = line; *c; c++)
        if (*c >= 'A' && *c <= 'Z')
            *c = (char)(*c - 'A' + 'a');
    if (line[0] == '#')
        return;
    for (const file_key& k : file_keys) {
        if (!strstr(line, k.key))
            continue;
        // The value is read at the key's length from the start of the line.
        const char* p = line + strlen(k.key);
        if (k.kind == V_NUMBER) {
            int v;
            if (read_number(p, &v))
                set_personality_value(k.setting, v);
            else
                log_printf("%s", k.error);
        } else {
            char word[64];
            if (read_word(p, word, sizeof word)) {
                int v = word_value(k.kind, word);
                if (v >= 0)
                    set_personality_value(k.setting, v);
            } else {
                log_printf("%s", k.error);
            }
        }
        return;
    }
}

int load_personality(const char* path)
{
    // 1-2. Nothing to load, or no such file: silently nothing.
    if (!path || !path[0] || strstr(path, "<empty>"))
        return 0;
    FILE* f = fopen_regular_file(path, "rb", FILE_REPORT);
    if (!f)
        return 0;
    // Only a regular file: a directory cannot be read and a device may never end.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return 0;
    }

    // 3. Announce it and remember the name.
    log_remark("Loading Personality: %s\n", path);
    snprintf(personality_name, sizeof personality_name, "%s", path);

    // 4. Line by line, in chunks of at most 8192 bytes; the rest of a longer line is
    //    skipped, so that its tail is never read as a line of its own.
    static char line[8192];
    for (;;) {
        int n = 0, c;
        while ((c = getc(f)) != EOF && c != '\n') {
            if (n < (int)sizeof line - 1)
                line[n++] = c ? (char)c : ' '; // a NUL byte does not end the text
        }
        line[n] = 0;
        if (n > 0)
            read_personality_line(line);
        if (c == EOF)
            break;
    }
    fclose(f);

    // 5. New weights.
    apply_personality();
    return 1;
}
