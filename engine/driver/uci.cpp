// uci.cpp - the UCI commands: identification and options, setoption, position, go,
// and the console/xboard form of "go".
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <strings.h>
#include <stdint.h>
#include <errno.h>

#include "driver/config.h"
#include "game/game.h"
#include "driver/driver.h"
#include "search/search.h"
#include "game/input.h"
#include "game/log.h"
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "book/host_book.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "parallel/smp.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "driver/protocols.h"

// A refused "position": the next "go" answers the null move.
static int refuse_next_go = 0;

// Raises a flag that outlives the call: uci_go clears it when it answers with the null move, and
// uci_position_command clears it as soon as a later position is accepted. Raising it twice still
// costs only one "go".
void refuse_go_once()
{
    refuse_next_go = 1;
}

// Largest Hash (and NalimovCache) the machine allows, in megabytes.
static long long memory_limit_mb()
{
    // Sixteen megabytes are left for everything else. The result is at least 1 so that an option
    // range starting at 1 is never empty: with 8 MB of memory m is -8 and the answer is 1.
    long long m = physical_memory_mb - 16;
    return m < 1 ? 1 : m;
}

static long long hash_max_mb()
{
    return tt_max_mb();
}

static long long cache_max_mb()
{
    // The cache size is kept in bytes in an int. 2047 MB is 2146435072 bytes and still fits, while
    // 2048 MB would be 2147483648, one more than the largest int.
    long long m = memory_limit_mb();
    return m > 2047 ? 2047 : m;
}

// UCI_LimitStrength and UCI_Elo: while the limit is on, the strength setting is the one
// calibrated for the Elo asked, and the personality's own strength waits in own_strength.
static int limit_strength = 0;
static int limit_elo = STRENGTH_ELO_MAX;
static int own_strength = 100;

// Does nothing while the limit is off, so callers need no test of their own. It overwrites the
// strength setting, which is why they must put the personality's value in own_strength first.
static void apply_strength_limit()
{
    if (limit_strength)
        set_personality_value(SET_STRENGTH, strength_for_elo(limit_elo));
}

int strength_limit_on()
{
    return limit_strength;
}

int strength_limit_elo()
{
    return limit_elo;
}

static int cpus_max()
{
    return processor_count > 8 ? 8 : processor_count;
}

// Switches the engine to UCI mode and then describes it to the host. The defaults for hash, cache,
// CPUs and draw score are the current settings brought inside the range printed beside them. That
// clamping works on local copies and changes no setting.
void uci_command()
{
    xboard_mode = 0;
    uci_mode = 1;
    // Entries of 32 bytes, with half a megabyte added so that the division rounds to the nearest
    // megabyte: 300000 entries are 9600000 bytes, and (9600000 + 524288) / 1048576 gives 9.
    long long hash_mb = ((long long)tt_entries * 32 + 524288) / 1048576;
    if (hash_mb < 1)
        hash_mb = 1;
    if (hash_mb > hash_max_mb())
        hash_mb = hash_max_mb();
    long long cache_mb = egtb_cache_bytes / 1048576;
    if (cache_mb < 1)
        cache_mb = 1;
    int cpus = cpu_count < 1 ? 1 : cpu_count > cpus_max() ? cpus_max() : cpu_count;
    int draw = personality.draw_score < -75  ? -75
               : personality.draw_score > 75 ? 75
                                             : personality.draw_score;

    log_printf("\nid name Quillon 1.6\n");
    log_printf("id author Brenwick\n");
    log_printf("option name Hash type spin default %lld min 1 max %lld\n", hash_mb, hash_max_mb());
    // An empty string cannot be shown as a UCI default, so "<empty>" stands for it; the path
    // handlers turn the word back into an empty path.
    log_printf("option name SyzygyPath type string default %s\n",
               syzygy_path[0] ? syzygy_path : "<empty>");
    log_printf("option name SyzygyProbeDepth type spin default %d min 1 max %d\n",
               syzygy_probe_depth, SYZYGY_PROBE_DEPTH_MAX);
    log_printf("option name Syzygy50MoveRule type check default %s\n",
               syzygy_50_move_rule ? "true" : "false");
    log_printf("option name GaviotaTbPath type string default %s\n",
               egtb_path[0] ? egtb_path : "<empty>");
    log_printf("option name GaviotaTbCache type spin default %lld min 1 max %lld\n", cache_mb,
               cache_max_mb());
    log_printf("option name Ponder type check default true\n");
    log_printf("option name MultiPV type spin default 1 min 1 max 60\n");
    log_printf("option name CPUs type spin default %d min 1 max %d\n", cpus, cpus_max());
    log_printf("option name Threads type spin default %d min 1 max %d\n", cpus, cpus_max());
    log_printf("option name Drawscore (centipawns) type spin default %d min -75 max 75\n", draw);
    log_printf("option name Anti Human mode type check default %s\n",
               personality.anti_human ? "true" : "false");
    log_printf("option name Personality type string default <empty>\n");
    log_printf("option name OwnBook type check default %s\n", own_book ? "true" : "false");
    log_printf("option name BookFile type string default %s\n",
               polyglot_book_file[0]                  ? polyglot_book_file
               : access(DEFAULT_BOOK_FILE, R_OK) == 0 ? DEFAULT_BOOK_FILE
                                                      : "<empty>");
    log_printf("option name UCI_LimitStrength type check default %s\n",
               limit_strength ? "true" : "false");
    log_printf("option name UCI_Elo type spin default %d min %d max %d\n", limit_elo,
               STRENGTH_ELO_MIN, STRENGTH_ELO_MAX);
    log_printf("option name Store brain type button\n");
    log_printf("option name Load brain type button\n");
    log_printf("option name Clear Hash type button\n");
    log_printf("uciok\n");
}

void uci_newgame_command()
{
    analyze_mode = 0;
    pondering = 0;
    new_game_reset();
    // Set after the reset and left on, so the loop waits: setting up a game must not start a
    // search, and uci_go clears the flag.
    force_mode = 1;
}

// ---------------------------------------------------------------- setoption

// Option names as the host sends them (compared whole, ignoring case), in the order the
// engine has always tested its keys.
enum {
    OPT_CLEAR_HASH,
    OPT_HASH,
    OPT_NALIMOV_PATH,
    OPT_NALIMOV_CACHE,
    OPT_SYZYGY_PATH,
    OPT_SYZYGY_PROBE_DEPTH,
    OPT_SYZYGY_50_MOVE_RULE,
    OPT_MULTIPV,
    OPT_STRENGTH,
    OPT_MAX_DEPTH,
    OPT_CPUS,
    OPT_PONDER,
    OPT_SELECTIVITY,
    OPT_EXTRA_TACTICS,
    OPT_NULLMOVE,
    OPT_STYLE,
    OPT_TACTICAL_SEARCH,
    OPT_DRAWSCORE,
    OPT_LIMIT_EXTENSIONS,
    OPT_FORWARD_PRUNING,
    OPT_FUTILITY_PRUNING,
    OPT_SINGULAR_EXTENSIONS,
    OPT_STORE_BRAIN,
    OPT_LOAD_BRAIN,
    OPT_LAZY_EVAL,
    // OPT_PAWN to OPT_PIECE_PLACEMENT must stay together, with no other option among them, because
    // uci_setoption_command recognises the weight options by that range when it checks for a
    // number.
    OPT_PAWN,
    OPT_KNIGHT,
    OPT_BISHOP,
    OPT_ROOK,
    OPT_QUEEN,
    OPT_BISHOP_PAIR,
    OPT_ATTRACTION,
    OPT_MOBILITY,
    OPT_PAWN_STRUCTURE,
    OPT_PASSED_PAWNS,
    OPT_KING_SAFETY,
    OPT_PIECE_PLACEMENT,
    OPT_ANTI_HUMAN,
    OPT_PERSONALITY,
    OPT_OWN_BOOK,
    OPT_BOOK_FILE,
    OPT_LIMIT_STRENGTH,
    OPT_ELO,
    OPT_NONE
};

// Several names may lead to one option, as "cpus" and "threads" do. Names are stored in lower case
// because the host's name is lowered and then compared with strcmp.
struct option_name_s {
    const char* name;
    int option;
};

static const option_name_s option_names[] = {
    {"clear hash", OPT_CLEAR_HASH},
    {"hash", OPT_HASH},
    {"nalimovpath", OPT_NALIMOV_PATH},
    {"nalimovcache", OPT_NALIMOV_CACHE},
    {"gaviotatbpath", OPT_NALIMOV_PATH},
    {"gaviotatbcache", OPT_NALIMOV_CACHE},
    {"syzygypath", OPT_SYZYGY_PATH},
    {"syzygyprobedepth", OPT_SYZYGY_PROBE_DEPTH},
    {"syzygy50moverule", OPT_SYZYGY_50_MOVE_RULE},
    {"multipv", OPT_MULTIPV},
    {"strength", OPT_STRENGTH},
    {"maximum depth", OPT_MAX_DEPTH},
    {"cpus", OPT_CPUS},
    {"threads", OPT_CPUS},
    {"ponder", OPT_PONDER},
    {"selectivity", OPT_SELECTIVITY},
    {"extra tactics", OPT_EXTRA_TACTICS},
    {"nullmove", OPT_NULLMOVE},
    {"style", OPT_STYLE},
    {"tactical search", OPT_TACTICAL_SEARCH},
    {"drawscore", OPT_DRAWSCORE},
    {"drawscore (centipawns)", OPT_DRAWSCORE},
    {"limit extensions", OPT_LIMIT_EXTENSIONS},
    {"forward pruning", OPT_FORWARD_PRUNING},
    {"futility pruning", OPT_FUTILITY_PRUNING},
    {"singular extensions", OPT_SINGULAR_EXTENSIONS},
    {"store brain", OPT_STORE_BRAIN},
    {"load brain", OPT_LOAD_BRAIN},
    {"lazy evaluation", OPT_LAZY_EVAL},
    {"pawn", OPT_PAWN},
    {"knight", OPT_KNIGHT},
    {"bishop", OPT_BISHOP},
    {"rook", OPT_ROOK},
    {"queen", OPT_QUEEN},
    {"bishop pair", OPT_BISHOP_PAIR},
    {"attraction", OPT_ATTRACTION},
    {"mobility", OPT_MOBILITY},
    {"pawnstructure", OPT_PAWN_STRUCTURE},
    {"passed pawns", OPT_PASSED_PAWNS},
    {"kingsafety", OPT_KING_SAFETY},
    {"piece placement", OPT_PIECE_PLACEMENT},
    {"anti human mode", OPT_ANTI_HUMAN},
    {"personality", OPT_PERSONALITY},
    {"ownbook", OPT_OWN_BOOK},
    {"bookfile", OPT_BOOK_FILE},
    {"uci_limitstrength", OPT_LIMIT_STRENGTH},
    {"uci_elo", OPT_ELO},
    {"limit strength", OPT_LIMIT_STRENGTH}, // the xboard names
    {"elo", OPT_ELO},
};

// The setting each personality option writes.
static int option_setting(int option)
{
    switch (option) {
    case OPT_STRENGTH:
        return SET_STRENGTH;
    case OPT_MAX_DEPTH:
        return SET_MAX_DEPTH;
    case OPT_SELECTIVITY:
        return SET_SELECTIVITY;
    case OPT_EXTRA_TACTICS:
        return SET_EXTRA_TACTICS;
    case OPT_NULLMOVE:
        return SET_NULLMOVE_MODE;
    case OPT_STYLE:
        return SET_STYLE;
    case OPT_TACTICAL_SEARCH:
        return SET_TACTICAL_SEARCH;
    case OPT_DRAWSCORE:
        return SET_DRAW_SCORE;
    case OPT_LIMIT_EXTENSIONS:
        return SET_LIMIT_EXTENSIONS;
    case OPT_FORWARD_PRUNING:
        return SET_FORWARD_PRUNING;
    case OPT_FUTILITY_PRUNING:
        return SET_FUTILITY_PRUNING;
    case OPT_SINGULAR_EXTENSIONS:
        return SET_SINGULAR_EXTENSIONS;
    case OPT_LAZY_EVAL:
        return SET_LAZY_EVAL;
    case OPT_PAWN:
        return SET_PAWN;
    case OPT_KNIGHT:
        return SET_KNIGHT;
    case OPT_BISHOP:
        return SET_BISHOP;
    case OPT_ROOK:
        return SET_ROOK;
    case OPT_QUEEN:
        return SET_QUEEN;
    case OPT_BISHOP_PAIR:
        return SET_BISHOP_PAIR;
    case OPT_ATTRACTION:
        return SET_ATTRACTION;
    case OPT_MOBILITY:
        return SET_MOBILITY;
    case OPT_PAWN_STRUCTURE:
        return SET_PAWN_STRUCTURE;
    case OPT_PASSED_PAWNS:
        return SET_PASSED_PAWNS;
    case OPT_KING_SAFETY:
        return SET_KING_SAFETY;
    case OPT_PIECE_PLACEMENT:
        return SET_PIECE_PLACEMENT;
    case OPT_ANTI_HUMAN:
        return SET_ANTI_HUMAN;
    }
    return -1;
}

// "true"/"false" anywhere in the word; -1 when neither.
static int boolean_value(const char* value)
{
    if (strcasestr(value, "true"))
        return 1;
    if (strcasestr(value, "false"))
        return 0;
    return -1;
}

// The first listed word found in the value gives its index; -1 when none.
static int word_value(const char* value, const char* const* words, int count)
{
    for (int i = 0; i < count; i++)
        if (strcasestr(value, words[i]))
            return i;
    return -1;
}

// A decimal integer at the start of the text (after blanks); out-of-range values saturate
// at the ends of long long, so that no arithmetic on them overflows unchecked.
static int parse_integer(const char* text, long long* number)
{
    while (*text == ' ' || *text == '\t')
        text++;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    // No digits were read: the caller's number stays as it was. Text after the digits is ignored,
    // so "64 MB" reads as 64.
    if (end == text)
        return 0;
    *number = v; // strtoll saturates at LLONG_MIN / LLONG_MAX on overflow
    return 1;
}

static int number_value(const char* value, long long* number)
{
    return parse_integer(value, number);
}

// Takes a long long so that a saturated number is compared before it is narrowed; after the two
// tests the cast to int cannot lose anything.
static int clamp_int(long long v, int low, int high)
{
    return v < low ? low : v > high ? high : (int)v;
}

// The line with every run of blanks between words cut to one space, and none at either
// end; the value of a "setoption" keeps its own blanks (a path may hold two in a row).
static void single_blanks(const char* line, char* out, size_t size)
{
    size_t n = 0;
    const char* value = nullptr;
    // Finds the first "value" that stands as a word of its own; later ones belong to the value's
    // text. The s == line test comes before s[-1] so that nothing before the buffer is read.
    for (const char* s = line; *s; s++)
        if (strncasecmp(s, "value", 5) == 0 && (s == line || s[-1] == ' ' || s[-1] == '\t') &&
            (s[5] == 0 || s[5] == ' ' || s[5] == '\t')) {
            value = s;
            break;
        }
    int blank = 1;
    for (const char* s = line; *s && n + 1 < size; s++) {
        // From here the rest is copied as it is, after one space: "name  BookFile value  a  b"
        // becomes "name BookFile value a  b".
        if (value && s == value + 5) {
            while (*s == ' ' || *s == '\t')
                s++;
            if (n + 1 < size)
                out[n++] = ' ';
            while (*s && n + 1 < size)
                out[n++] = *s++;
            break;
        }
        if (*s == ' ' || *s == '\t') {
            if (!blank)
                out[n++] = ' ';
            blank = 1;
            continue;
        }
        out[n++] = *s;
        blank = 0;
    }
    while (n && (out[n - 1] == ' ' || out[n - 1] == '\t'))
        n--;
    out[n] = 0;
}

// Cuts the line into a lower-case option name and a value that keeps its case, finds the option by
// exact match, checks numeric options once, and then applies the change in one switch. name and
// value point into the static buffer, so they hold only until the next call. Cases that restart
// the workers for a single setting compare with the current value first, so an option sent again
// unchanged does not disturb them.
void uci_setoption_command(const char* line)
{
    static char original[INPUT_LINE_SIZE];
    single_blanks(line, original, sizeof original);
    // 1. Split "setoption name <name> [value <value>]"; the value keeps its case.
    const char* name = strcasestr(original, " name ");
    if (!name) {
        log_remark("setoption needs a name: %s\n", original);
        return;
    }
    name += 6;
    const char* value_word = nullptr;
    for (const char* s = name; (s = strcasestr(s, "value")) != nullptr; s += 5) {
        if ((s == name || s[-1] == ' ' || s[-1] == '\t') &&
            (s[5] == 0 || s[5] == ' ' || s[5] == '\t')) {
            value_word = s;
            break;
        }
    }
    char option_name[128];
    size_t name_length = value_word ? (size_t)(value_word - name) : strlen(name);
    if (name_length >= sizeof option_name) {
        log_remark("No such option\n");
        return;
    }
    memcpy(option_name, name, name_length);
    option_name[name_length] = 0;
    trim_line_end(option_name);
    for (char* c = option_name; *c; c++)
        *c = (char)tolower((unsigned char)*c);
    const char* value = "";
    if (value_word) {
        value = value_word + 5;
        while (*value == ' ' || *value == '\t')
            value++;
    }

    int option = OPT_NONE;
    for (const option_name_s& o : option_names)
        if (strcmp(option_name, o.name) == 0) {
            option = o.option;
            break;
        }
    while (name_length > 0 && (name[name_length - 1] == ' ' || name[name_length - 1] == '\t'))
        name_length--;
    if (option == OPT_NONE) {
        log_remark("No such option: %.*s\n", (int)name_length, name);
        return;
    }
    // A number option with no number in its value: said, and the setting kept.
    long long probe;
    int numeric =
        option == OPT_HASH || option == OPT_NALIMOV_CACHE || option == OPT_MULTIPV ||
        option == OPT_CPUS || option == OPT_DRAWSCORE || option == OPT_STRENGTH ||
        option == OPT_MAX_DEPTH || option == OPT_SELECTIVITY || option == OPT_SYZYGY_PROBE_DEPTH ||
        option == OPT_ELO ||
        (option_setting(option) >= 0 && option >= OPT_PAWN && option <= OPT_PIECE_PLACEMENT);
    if (numeric && !number_value(value, &probe)) {
        log_remark("Option %.*s needs a number, not \"%s\"\n", (int)name_length, name, value);
        return;
    }

    // 2. Apply it.
    long long number = 0;
    int setting = option_setting(option);
    switch (option) {
    case OPT_CLEAR_HASH:
        tt_clear();
        clear_pawn_hash();
        break;
    case OPT_HASH: {
        if (!number_value(value, &number))
            break;
        // A request of 0 becomes 1 MB, and one above the limit becomes the limit; the info line
        // tells the host whenever the size differs from what it asked.
        long long mb = number < 1 ? 1 : number > hash_max_mb() ? hash_max_mb() : number;
        if (mb != number)
            log_printf("info string Hash %lld MB cut to %lld MB\n", number, mb);
        // The same rounding as in uci_command, so a host that sends the current size back leaves
        // the table and its contents alone.
        long long current = ((long long)tt_entries * 32 + 524288) / 1048576;
        if (mb == current)
            break;
        // The workers are stopped before the table is replaced and started only when it and the
        // keys are ready, so none of them runs on the old one.
        stop_workers();
        tt_resize_mb(mb);
        compute_keys();
        spawn_workers();
        break;
    }
    case OPT_NALIMOV_PATH:
        if (strcmp(value, egtb_path) == 0)
            break;
        snprintf(egtb_path, sizeof egtb_path, "%s", strcasecmp(value, "<empty>") == 0 ? "" : value);
        stop_workers();
        if (!tb_initialise())
            engine_shutdown(1);
        spawn_workers();
        break;
    case OPT_NALIMOV_CACHE: {
        if (!number_value(value, &number))
            break;
        long long mb = number < 1 ? 1 : number > cache_max_mb() ? cache_max_mb() : number;
        if (mb * 1048576 == egtb_cache_bytes)
            break;
        set_egtb_cache_mb(mb);
        stop_workers();
        if (!tb_initialise())
            engine_shutdown(1);
        spawn_workers();
        break;
    }
    case OPT_SYZYGY_PATH: {
        const char* path = strcasecmp(value, "<empty>") == 0 ? "" : value;
        if (strcmp(path, syzygy_path) == 0)
            break;
        if (strlen(path) >= sizeof syzygy_path) {
            log_remark("SyzygyPath is too long; the tables stay as they are\n");
            break;
        }
        snprintf(syzygy_path, sizeof syzygy_path, "%s", path);
        stop_workers();
        if (!tb_initialise())
            engine_shutdown(1);
        spawn_workers();
        break;
    }
    case OPT_SYZYGY_PROBE_DEPTH:
        if (number_value(value, &number) &&
            clamp_int(number, 1, SYZYGY_PROBE_DEPTH_MAX) != syzygy_probe_depth) {
            syzygy_probe_depth = clamp_int(number, 1, SYZYGY_PROBE_DEPTH_MAX);
            // The workers are separate processes, so they are started again to take over the new
            // value.
            stop_workers();
            spawn_workers();
        }
        break;
    case OPT_SYZYGY_50_MOVE_RULE:
        if (boolean_value(value) >= 0 && boolean_value(value) != syzygy_50_move_rule) {
            syzygy_50_move_rule = boolean_value(value);
            stop_workers();
            spawn_workers();
        }
        break;
    case OPT_MULTIPV:
        if (number_value(value, &number))
            multipv = clamp_int(number, 1, 60);
        break;
    case OPT_STRENGTH:
        if (number_value(value, &number)) {
            // Uses the value set_personality_value returns, which becomes the personality's own
            // strength. While the limit is on, the setting just written is then replaced by the
            // limited one, so the new strength takes effect when the limit ends.
            int v = set_personality_value(setting, clamp_int(number, -1000000, 1000000));
            if (limit_strength) {
                own_strength = v;
                apply_strength_limit();
            }
        }
        break;
    case OPT_LIMIT_STRENGTH: {
        int b = boolean_value(value);
        // A repeated "true" must stop here: going on would save the already limited strength as
        // own_strength, and the personality's value would be lost.
        if (b < 0 || b == limit_strength)
            break;
        if (b)
            own_strength = personality.strength;
        else
            set_personality_value(SET_STRENGTH, own_strength);
        // Set before the call, because apply_strength_limit reads it; the strength has been saved
        // above by then.
        limit_strength = b;
        apply_strength_limit();
        break;
    }
    case OPT_ELO:
        if (number_value(value, &number)) {
            limit_elo = clamp_int(number, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX);
            apply_strength_limit();
        }
        break;
    case OPT_MAX_DEPTH:
        // Also kept in configured_max_depth, because uci_go restores the personality's depth from
        // it before each search; a change to the personality alone would last only until the next
        // "go".
        if (number_value(value, &number))
            configured_max_depth =
                set_personality_value(setting, clamp_int(number, -1000000, 1000000));
        break;
    case OPT_CPUS:
        if (number_value(value, &number)) {
            int n = clamp_int(number, 1, 1000);
            if (n != cpu_count)
                set_cpu_count(n);
        }
        break;
    case OPT_PONDER: {
        int b = boolean_value(value);
        if (b >= 0)
            ponder_enabled = b;
        break;
    }
    case OPT_EXTRA_TACTICS:
    case OPT_LIMIT_EXTENSIONS:
    case OPT_FORWARD_PRUNING:
    case OPT_FUTILITY_PRUNING:
    case OPT_SINGULAR_EXTENSIONS:
    case OPT_LAZY_EVAL:
    case OPT_ANTI_HUMAN: {
        int b = boolean_value(value);
        if (b >= 0 && *personality_field(setting) != b) {
            set_personality_value(setting, b);
            restart_workers();
        }
        break;
    }
    case OPT_NULLMOVE:
    case OPT_STYLE:
    case OPT_TACTICAL_SEARCH: {
        static const char* const nullmove_words[] = {"disabled", "conservative", "aggressive",
                                                     "mixed", "dynamic"};
        static const char* const style_words[] = {"defensive", "neutral", "offensive"};
        static const char* const tactical_words[] = {"never", "sometimes", "always"};
        // The index of the word found is the setting's number: "Mixed" gives 3 for the null move,
        // "Offensive" gives 2 for the style.
        int w = option == OPT_NULLMOVE ? word_value(value, nullmove_words, 5)
                : option == OPT_STYLE  ? word_value(value, style_words, 3)
                                       : word_value(value, tactical_words, 3);
        if (w < 0 && option == OPT_STYLE && strcasestr(value, "balanced"))
            w = 1;
        if (w >= 0 && *personality_field(setting) != w) {
            set_personality_value(setting, w);
            restart_workers();
        }
        break;
    }
    case OPT_SELECTIVITY:
    case OPT_DRAWSCORE:
        if (number_value(value, &number)) {
            int v = option == OPT_DRAWSCORE ? clamp_int(number, -75, 75)
                                            : clamp_int(number, -1000000, 1000000);
            if (*personality_field(setting) != v) {
                set_personality_value(setting, v);
                restart_workers();
            }
        }
        break;
    case OPT_STORE_BRAIN:
        tt_save();
        break;
    case OPT_LOAD_BRAIN:
        tt_load();
        break;
    case OPT_PAWN:
    case OPT_KNIGHT:
    case OPT_BISHOP:
    case OPT_ROOK:
    case OPT_QUEEN:
    case OPT_BISHOP_PAIR:
    case OPT_ATTRACTION:
    case OPT_MOBILITY:
    case OPT_PAWN_STRUCTURE:
    case OPT_PASSED_PAWNS:
    case OPT_KING_SAFETY:
    case OPT_PIECE_PLACEMENT:
        if (number_value(value, &number)) {
            int v = clamp_int(number, -1000000, 1000000);
            if (*personality_field(setting) != v) {
                set_personality_value(setting, v);
                restart_workers();
                apply_personality();
            }
        }
        break;
    case OPT_OWN_BOOK: {
        int b = boolean_value(value);
        if (b >= 0 && b != own_book) {
            own_book = b;
            host_book_reset(); // opened again, as the options now say, at the next probe
        }
        break;
    }
    case OPT_BOOK_FILE:
        if (strlen(value) < sizeof polyglot_book_file && strcmp(value, polyglot_book_file) != 0) {
            snprintf(polyglot_book_file, sizeof polyglot_book_file, "%s", value);
            host_book_reset();
        }
        break;
    case OPT_PERSONALITY:
        // The advertised default is "<empty>", so a host that sends its defaults back must not
        // trigger a load.
        if (value[0] && strcasecmp(value, "<empty>") != 0) {
            // A file without a strength line keeps the personality's own strength.
            if (limit_strength)
                set_personality_value(SET_STRENGTH, own_strength);
            int loaded = load_personality(value);
            // The strength now in place is the personality's own, whether read from the file or
            // put back above. It is saved before the limit covers it again.
            if (limit_strength) {
                own_strength = personality.strength;
                apply_strength_limit();
            }
            if (loaded) {
                host_book_set_learning_file(personality_name);
                if (workers_running)
                    restart_workers();
            }
            configured_max_depth = personality.max_depth;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- position

void uci_position_command(const char* original)
{
    const char* text = original + 8;
    const char* moves = strstr(text, "moves");
    const char* fen = strstr(text, "fen");
    // A "fen" found after "moves" is part of the move list's text and not the start of a position.
    if (moves && fen && fen > moves)
        fen = nullptr;

    if (strstr(text, "startpos") && (!moves || strstr(text, "startpos") < moves)) {
        init_board();
        compute_keys();
        // The key history starts with the key of the starting position, so compute_keys has to run
        // before this line.
        game_keys[0] = hash_key;
        engine_side = 0;
        game_ply = 0;
        ponder_move = move_s{};
        position_changed();
    } else if (fen) {
        char fen_text[512];
        const char* start = fen + 3;
        while (*start == ' ')
            start++;
        size_t length = moves ? (size_t)(moves - start) : strlen(start);
        if (length >= sizeof fen_text)
            length = sizeof fen_text - 1;
        memcpy(fen_text, start, length);
        fen_text[length] = 0;
        if (set_board_fen(fen_text) != 0) {
            log_remark("Illegal position: %s\n", fen_text);
            refuse_go_once(); // the old position stays, and the next "go" answers 0000
            return;
        }
        game_from_position();
    } else
        return;
    // Reached only when a position was set, so a refusal left over from an earlier line no longer
    // applies.
    refuse_next_go = 0;

    int given = 0;
    if (moves) {
        game_text[0] = 0;
        const char* p = moves + 5;
        char word[16];
        for (;;) {
            while (*p == ' ' || *p == '\t')
                p++;
            if (!*p)
                break;
            int n = 0;
            while (p[n] && p[n] != ' ' && p[n] != '\t')
                n++;
            // word holds 15 characters and a terminator; a UCI move needs at most five, as in
            // "e7e8q", so a longer word ends the list. Moves played before it stay on the board.
            if (n >= (int)sizeof word) {
                log_remark("no move match\n");
                break;
            }
            memcpy(word, p, (size_t)n);
            word[n] = 0;
            p += n;
            given++;
            int played = play_game_move(word);
            if (played == 0) {
                log_remark("no move match %s\n", word);
                break;
            }
            if (played < 0)
                break;
            search_ply = 0;
        }
        if (!strstr(text, "fen") || fen == nullptr)
            book_ply = game_ply;
    }
    // At most one move is taken to mean that a game has just begun, so per-game state goes back to
    // its starting values: "startpos" and "startpos moves e2e4" reset it, "startpos moves e2e4
    // e7e5" does not. A bare FEN resets it as well.
    if (given <= 1) {
        book_learned = 0;
        tb_enabled = 1;
        book_history_len = 0;
        eval_margin = 200;
        king_safety_margin = 200;
    }
    // Time control from an earlier line is dropped, because "go" writes these fields only when it
    // names them; a missing "movestogo" would otherwise keep the old count.
    moves_per_control = 0;
    increment_secs = 0;
    increment_centis = 0;
    // The side to move is the engine's, but force_mode holds the search back until "go".
    engine_side = white_to_play;
    force_mode = 1;
}

// ---------------------------------------------------------------- go

// The number after a word of the "go" line; 0 when the word is missing.
static int go_value(const char* line, const char* word, long long* value)
{
    const char* p = line;
    size_t n = strlen(word);
    // Accepts a match only as a whole word and goes on searching after a partial one. p == line is
    // tested first so that p[-1] is never read before the buffer.
    while ((p = strstr(p, word)) != nullptr) {
        int word_start = p == line || p[-1] == ' ' || p[-1] == '\t';
        int word_end = p[n] == ' ' || p[n] == '\t' || p[n] == 0;
        // Three results: 1 with a number read, -1 when the word stands there without one, 0 when
        // it is absent. uci_go therefore tests > 0 before it uses the value, while has_word takes
        // any nonzero result.
        if (word_start && word_end)
            return parse_integer(p + n, value) ? 1 : -1;
        p += n;
    }
    return 0;
}

static int has_word(const char* line, const char* word)
{
    long long unused;
    return go_value(line, word, &unused) != 0;
}

// A negative clock becomes 0. The cap of 2000000000 ms gives 200000000 centiseconds, the same as
// MAX_CLOCK_CENTIS; the odd milliseconds are dropped, so 1239 ms is 123.
static int centis_of_ms(long long ms)
{
    if (ms < 0)
        ms = 0;
    if (ms > 2000000000LL)
        ms = 2000000000LL;
    return (int)(ms / 10);
}

// A fixed time per move is aimed a little short, so that the move arrives in time.
int fixed_time_with_margin(long long ms)
{
    if (ms < 0)
        ms = 0;
    if (ms > 2000000000LL)
        ms = 2000000000LL;
    // A twentieth of the time, but no less than 30 ms; the two meet at 600 ms. 1000 ms loses 50
    // and gives 95 centiseconds, 200 ms loses 30 and gives 17, and 30 ms would leave 0, so it is
    // raised to 10 ms and gives 1.
    long long margin = ms / 20 > 30 ? ms / 20 : 30;
    long long aim = ms - margin;
    if (aim < 10)
        aim = 10;
    return centis_of_ms(aim);
}

// The words of "go" that end a "searchmoves" list.
static int go_keyword(const char* word)
{
    // A new word for uci_go belongs here too; otherwise read_search_moves would take it for a move
    // and report it.
    static const char* const words[] = {"wtime",     "btime",    "winc",   "binc",
                                        "movestogo", "depth",    "nodes",  "mate",
                                        "movetime",  "infinite", "ponder", "searchmoves"};
    for (const char* w : words)
        if (strcmp(word, w) == 0)
            return 1;
    return 0;
}

// "searchmoves m1 m2 ...": the legal moves named; a word that is no legal move is said and
// skipped. With none left the whole position is searched.
static void read_search_moves(const char* line)
{
    const char* p = line;
    while ((p = strstr(p, "searchmoves")) != nullptr) {
        if ((p == line || p[-1] == ' ' || p[-1] == '\t') &&
            (p[11] == ' ' || p[11] == '\t' || !p[11]))
            break;
        p += 11;
    }
    if (!p)
        return;
    p += 11;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        char word[16];
        int n = 0;
        while (p[n] && p[n] != ' ' && p[n] != '\t')
            n++;
        // A word of 16 characters or more can be no move, so it is not copied, and the tests below
        // check fits before they look at word.
        int fits = n < (int)sizeof word;
        if (fits) {
            memcpy(word, p, (size_t)n);
            word[n] = 0;
        }
        p += n;
        // Another keyword ends the list: in "searchmoves e2e4 d2d4 wtime 60000" two moves are
        // taken. uci_go finds the keyword by its own search of the line.
        if (fits && go_keyword(word))
            break;
        move_s m;
        if (!fits || !parse_move(word, &m)) {
            // p is already past the word, so p - n points back to its start; at most 15 characters
            // are shown.
            log_remark("searchmoves: %.*s is not a legal move here\n", n > 15 ? 15 : n, p - n);
            continue;
        }
        if (!in_search_moves(m) && search_move_count < MAX_MOVES)
            search_moves[search_move_count++] = m;
    }
}

static int no_legal_move()
{
    return legal_move_count() == 0;
}

// Reads one "go" line into the shared clock, depth and limit variables and then takes one of three
// ways. With nothing to search it answers the null move itself; a ponder or infinite search runs
// inside this call and holds its move; anything else returns with force_mode off and the engine to
// move, and the command loop starts the search. A clock or increment the line does not name keeps
// its earlier value.
static void uci_go(const char* line)
{
    // 1. Every "go" starts from no fixed time and the configured depth.
    force_mode = 0;
    engine_side = white_to_play;
    analyze_mode = 0;
    pondering = 0;
    game_result = 0;
    search_ply = 0;
    show_board = 0;
    fixed_time = 0;
    // An earlier "go depth" may have changed the personality's depth, so the configured one is put
    // back first.
    personality.max_depth = configured_max_depth;

    int ponder = has_word(line, "ponder");
    int infinite = has_word(line, "infinite");

    // 2. The limits of this line, clocks first.
    long long v;
    int clock_given = 0;
    // engine_side is nonzero for White, so wtime is the engine's own clock when White is to move
    // and the opponent's otherwise; btime is the reverse.
    if (go_value(line, "wtime", &v) > 0) {
        (engine_side ? time_left : opponent_time) = centis_of_ms(v);
        clock_given = 1;
    }
    if (go_value(line, "btime", &v) > 0) {
        (engine_side ? opponent_time : time_left) = centis_of_ms(v);
        clock_given = 1;
    }
    if (go_value(line, engine_side ? "winc" : "binc", &v) > 0) {
        // Milliseconds; the search reads centiseconds, so 100 ms stays 10 cs.
        long long ms = v < 0 ? 0 : v > 100000000 ? 100000000 : v;
        increment_secs = (int)(ms / 1000);
        increment_centis = (int)(ms / 10);
    }
    if (go_value(line, "movestogo", &v) > 0)
        moves_per_control = clamp_int(v, 0, 10000);
    if (go_value(line, "movetime", &v) > 0) {
        fixed_time = fixed_time_with_margin(v);
        // NO_CLOCK marks a search without a time limit, so a real time per move has to stay below
        // it.
        if (fixed_time >= NO_CLOCK)
            fixed_time = NO_CLOCK - 1;
        clock_given = 1;
    }
    int depth_given = go_value(line, "depth", &v) > 0;
    // Holds for this "go" only: configured_max_depth is not touched, and step 1 restores it next
    // time.
    if (depth_given)
        personality.max_depth = set_personality_value(SET_MAX_DEPTH, clamp_int(v, 1, 60));
    // Nodes counted over all processes; a mate in so many moves. Both stop no earlier than
    // the end of the first iteration.
    clear_search_limits();
    int nodes_given = go_value(line, "nodes", &v) > 0;
    // Tested before the cast, because a negative number turned into uint64_t would be a huge
    // limit.
    if (nodes_given)
        node_limit = v < 1 ? 1 : (uint64_t)v;
    int mate_given = go_value(line, "mate", &v) > 0;
    if (mate_given)
        mate_limit = v < 1 ? 1 : v > MAX_PLY ? MAX_PLY : (int)v;
    read_search_moves(line);
    // A depth, node or mate limit without a clock searches without a time limit; a "go"
    // with no limit at all is an analysis that runs until "stop", as GUIs and scripts expect
    // (not a move on whatever clock an earlier "go" left behind).
    if ((depth_given || nodes_given || mate_given) && !clock_given)
        fixed_time = NO_CLOCK;
    if (!clock_given && !depth_given && !nodes_given && !mate_given && !ponder)
        infinite = 1;

    // 3. Nothing to search: the null move, after "stop" for an open-ended search.
    if (refuse_next_go || position_refused_now() || no_legal_move()) {
        refuse_next_go = 0;
        // Without a legal move, being in check means checkmate and "mate 0"; otherwise it is
        // stalemate and "cp 0".
        if (!position_refused_now())
            log_printf("info depth 0 score %s\n", in_check() ? "mate 0" : "cp 0");
        // UCI allows no bestmove for a ponder or infinite search before the host releases it, even
        // when there is nothing to search, so the answer waits here.
        if (ponder || infinite) {
            pondering = 1;
            uci_hold_bestmove = 1;
            wait_for_bestmove_release();
            pondering = 0;
        }
        log_printf("bestmove 0000\n");
        force_mode = 1;
        return;
    }

    // 4. Ponder and infinite searches run here and hold their move until released.
    if (ponder || infinite) {
        analyze_mode = 1;
        pondering = 1;
        // Set before think runs so that a search that finishes early keeps its move back; cleared
        // afterwards so that the hold does not carry over to the next timed search.
        uci_hold_bestmove = 1;
        think();
        uci_hold_bestmove = 0;
        search_ply = 0;
        // Without this the loop would see the engine to move and search the same position a second
        // time.
        force_mode = 1;
        analyze_mode = 0;
        pondering = 0;
    }
    // Otherwise the loop sees the engine to move and calls think().
}

// In UCI mode the whole line counts. In the other modes it is not read: the engine takes the side
// to move, old search limits and the last result are cleared, and the loop starts the search.
void go_command(const char* line)
{
    if (uci_mode) {
        uci_go(line);
        return;
    }
    clear_search_limits();
    force_mode = 0;
    engine_side = white_to_play;
    game_result = 0;
}
