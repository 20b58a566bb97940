// eval.h - the static evaluation: staged driver with lazy exits, the pawn hash, material,
// pawn structure, passed pawns, pieces, mobility and king safety, draw rules and scaling.
#pragma once

#include <stdint.h>

// One cached pawn structure. File arrays are indexed by file 1..8 with guard entries
// 0 and 9, so file - 1 and file + 1 are always valid.
struct pawn_shelter_s {
    int8_t kingside_shelter; // signed: the shelter patterns may take it below zero
    uint8_t kingside_open;   // open-file count on f, g, h
    uint8_t centre_open;     // colours without a pawn on d and e
    int8_t queenside_shelter;
    uint8_t queenside_open; // open-file count on a, b, c
    int8_t kingside_storm;  // added to the score (white's view) when it applies
    int8_t queenside_storm;
};

struct pawn_entry {
    uint64_t key;
    int32_t score;                    // white's view, before pawn_phase_scale
    uint8_t passer_flags;             // 1/2 potential outside passer(s), 4/8 outside passer(s);
                                      // 0x10.. 0x80 the same for black
    uint8_t supported_passers;        // bit 1 white, bit 2 black
    uint8_t white_files, black_files; // bit 0x80 = a-file
    uint8_t white_passed_files, black_passed_files;
    uint8_t white_candidate_files, black_candidate_files;
    uint8_t rams;                             // white pawns with a black pawn directly in front
    pawn_shelter_s shelter[2];                // [0] white king, [1] black king
    uint8_t white_mobile[3], black_mobile[3]; // wings a-c, d-e, f-h
    uint8_t white_count[10], black_count[10];
    uint8_t white_lowest[10];                       // 7 on a file without white pawns
    uint8_t black_highest[10];                      // 2 on a file without black pawns
    uint8_t white_on_colour[2], black_on_colour[2]; // [0] light, [1] dark squares
};

constexpr int PAWN_HASH_ENTRIES = 65536;
extern pawn_entry pawn_hash[PAWN_HASH_ENTRIES];
extern uint64_t pawn_hash_probes, pawn_hash_hits;

// Adaptive margins of the lazy exits; the search reads them too.
extern int lazy_margin, eval_margin, king_safety_margin;
extern uint64_t eval_count, lazy_exit_count;

extern uint8_t king_distance[144][144];

// Working tables (base x percentage / 100); the base tables live in eval_tables.cpp.
extern uint8_t pawn_phase_scale[81];
extern int bishop_pair_bonus[9];
extern int8_t bishop_mobility[33], rook_mobility[33];
extern int knight_attraction[9], queen_attraction[9], rook_attraction[9];
extern int king_safety_table[38];
extern int connected_passer_bonus[9], passed_bonus[9], breakthrough_bonus[9];
extern int blocked_passer_penalty[9], king_support_bonus[9]; // by relative rank 1..8
extern int8_t outside_passer_bonus[96], potential_passer_bonus[96];
extern int8_t pawn_square_table[144], knight_square_table[144], bishop_square_table[144];
extern int8_t rook_square_table[144], queen_square_table[144];
// King tables: the middlegame table by square, the endgame tables [owner's row][file].
extern int king_mg_table[144];
extern int king_eg_center[8][8], king_eg_kingside[8][8], king_eg_pawnless[8][8];
// Pawn-structure weights (cached in the pawn hash: clear it after changing one).
extern int weak_pawn_by_file[10], weak_pawn_open_rows[8][8], isolated_count_penalty[9];
extern int ram_low_penalty, ram_high_bonus, duo_bonus, weak_open_penalty, doubled_pawn_penalty;
extern int passer_support_bonus, backward_pawn_penalty, centre_pawn_bonus, immobile_pawns_penalty;
// Piece weights (magnitudes; knight outposts by square seen from the knight's owner).
extern int knight_outpost_table[144], bishop_centre_bonus[3], bishop_blockade_bonus;
extern int knight_blockade_bonus, rook_seventh_bonus, rook_seventh_passer_bonus;
extern int rook_seventh_pair_bonus, rook_eighth_bonus, rook_half_open_bonus, rook_doubled_bonus;
extern int rook_open_bonus, rook_doubled_open_bonus, rook_boxed_penalty, trapped_rook_penalty;
extern int rook_behind_passer_bonus, rook_behind_blocked_bonus, rook_behind_enemy_passer_bonus;
extern int queen_seventh_bonus, queen_early_penalty, trapped_minor_penalty;
extern int blocked_centre_pawn_penalty, undeveloped_knight_penalty, undeveloped_bishop_penalty;
extern int blocked_c_pawn_penalty, long_diagonal_penalty, bishop_pawns_penalty;
extern int king_pin_penalty, queen_pin_penalty;
// King-attack counter steps.
extern int rook_king_file_danger, rook_king_side_file_danger, rook_king_open_file_danger;
extern int queen_away_danger, lost_castling_danger, rook_moved_danger, centre_king_pieces_danger;
extern int king_file_open_danger;
// Threat weights (magnitudes); the knight's and queen's mobility by the squares they reach
// that hold no own piece and no enemy pawn attacks, the rook's along its rank.
extern int pawn_threat_minor_penalty, pawn_threat_rook_penalty, pawn_threat_queen_penalty;
extern int minor_threat_rook_penalty, minor_threat_queen_penalty, rook_threat_queen_penalty;
extern int8_t knight_mobility[9], queen_mobility[28], rook_rank_mobility[8];

void init_eval();             // king distances, square-of-pawn sets, mobility tables, weights
void clear_pawn_hash();       // start-up, "new" table clears and "clear hash"
void reset_eval_margins();    // at the start of every search
void new_game_eval_margins(); // a new game or position: eval and king-safety margins 200
void init_eval_margins();     // start-up: those and the lazy margin 300

// Static score in centipawns from the side to move's view; may return a bound outside
// the window [alpha, beta] when a lazy exit fires.
int eval(int alpha, int beta);

// Prints the static evaluation of the position from white's view with its breakdown by
// term group (fully open window, no lazy exit); "info string " lines under UCI.
void eval_report();

// The breakdown behind eval_report: term groups in centipawns from white's view.
enum eval_group {
    G_MATERIAL,
    G_PAWNS,
    G_PASSED,
    G_KING_PLACEMENT,
    G_PIECES,
    G_KING_SAFETY,
    G_SCALING,
    G_ANTI_HUMAN,
    G_COUNT
};
enum scaling_rule : unsigned {
    R_QUEEN_ENDING = 1u << 0,
    R_OPPOSITE_BISHOPS = 1u << 1,
    R_NO_PAWNS_WHITE = 1u << 2,
    R_NO_PAWNS_BLACK = 1u << 3,
    R_PAWNLESS = 1u << 4,
    R_WRONG_BISHOP_WHITE = 1u << 5,
    R_WRONG_BISHOP_BLACK = 1u << 6,
};

struct eval_breakdown {
    int group[G_COUNT];
    int white_danger, black_danger; // counters after the cap and the relief
    int white_raw, black_raw;       // counters before the cap
    int white_table, black_table;   // king_safety_table values
    unsigned rules;                 // scaling rules that changed the score
    bool side_dependent;            // a term read the side to move
    int total;                      // white's view
};

void eval_breakdown_of(eval_breakdown* out); // full evaluation, no lazy exit, no counters

int material_imbalance();               // white's view
void pawn_structure(pawn_entry* entry); // every field but key
int pawn_race(int wmat, int bmat, const pawn_entry* entry);
bool opposition(int attacking_king, int defending_king, int flag);

// Fills in direction dir (0 left, 1 right, 2 up, 3 down, 4 up-left, 5 up-right,
// 6 down-left, 7 down-right) from every bit of sliders through empty squares, including
// the first occupied square; never wraps between the a- and h-files.
uint64_t ray_attacks(uint64_t sliders, uint64_t empty, int dir);

// Mobility counts (square weight 2 on c3-f6, else 1) from the rotated occupancies.
int rook_file_mobility(int bit);
int bishop_diagonal_mobility(int bit);
