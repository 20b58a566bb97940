// personality.h - the playing personality: evaluation weights in percent, search switches,
// strength and style; the ".per" file loader and the rescaling of the weight tables.
#pragma once

// Every field is a plain int; the _pct fields are percentages of the base weights.
struct personality_s {
    int pawn_pct, knight_pct, bishop_pct, rook_pct, queen_pct, bishop_pair_pct;
    int mobility_pct, attraction_pct, pawn_structure_pct, passed_pawns_pct;
    int king_safety_pct, piece_placement_pct;
    int max_depth, strength, selectivity;
    int extra_tactics, limit_extensions, lazy_eval, futility_pruning, forward_pruning,
        singular_extensions;
    int nullmove_mode, style, tactical_search, draw_score, anti_human;
};
static_assert(sizeof(personality_s) == 26 * sizeof(int), "26 int settings");

extern personality_s personality;

constexpr int PERSONALITY_NAME_SIZE = 4096;
extern char personality_name[PERSONALITY_NAME_SIZE]; // last file loaded, "Default" at start

// Styles and the other word-valued settings.
constexpr int STYLE_DEFENSIVE = 0, STYLE_NEUTRAL = 1, STYLE_OFFENSIVE = 2;

// Setting numbers for set_personality_value, in the order of the record.
enum personality_setting {
    SET_PAWN,
    SET_KNIGHT,
    SET_BISHOP,
    SET_ROOK,
    SET_QUEEN,
    SET_BISHOP_PAIR,
    SET_MOBILITY,
    SET_ATTRACTION,
    SET_PAWN_STRUCTURE,
    SET_PASSED_PAWNS,
    SET_KING_SAFETY,
    SET_PIECE_PLACEMENT,
    SET_MAX_DEPTH,
    SET_STRENGTH,
    SET_SELECTIVITY,
    SET_EXTRA_TACTICS,
    SET_LIMIT_EXTENSIONS,
    SET_LAZY_EVAL,
    SET_FUTILITY_PRUNING,
    SET_FORWARD_PRUNING,
    SET_SINGULAR_EXTENSIONS,
    SET_NULLMOVE_MODE,
    SET_STYLE,
    SET_TACTICAL_SEARCH,
    SET_DRAW_SCORE,
    SET_ANTI_HUMAN,
    SETTING_COUNT
};

// Range of every setting: percentages 0..400, max_depth 1..60, strength 0..100,
// selectivity 0..4, switches 0..1, nullmove 0..4, style and tactical search 0..2,
// draw score -1000..1000.
int personality_min(int setting);
int personality_max(int setting);
int clamp_setting(int setting, int value);
int* personality_field(int setting);

// The setters of the protocols: store the value clamped to the setting's range.
// Returns the value stored. Percentages take effect with apply_personality().
int set_personality_value(int setting, int value);

void set_default_personality(); // every setting to its default; anti_human and draw_score 0
void clamp_personality();       // every field into its range
// Reads a personality file and applies its weights; 1 when a file was read (the caller
// then restarts workers and tells the host book), 0 when there was none to read.
int load_personality(const char* path);
void apply_personality(); // working tables = pct x base / 100 (clamps first)
