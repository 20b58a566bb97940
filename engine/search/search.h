// search.h - the search: move decision and time, root search and its output, the principal
// search with its endgame recognizers, quiescence, move ordering and exchange evaluation.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "board/make_move.h"
#include "search/smp_search.h"

// Score scale: centipawns from the side to move's view. A side mated at ply p scores p - MATE.
constexpr int MATE = 32768;
constexpr int MATE_BOUND = 32268;    // |score| above this is a mate score
constexpr int ONE_PLY = 8;           // depths inside the search are eighths of a ply
constexpr int ILLEGAL_SCORE = 50000; // quiesce: the side to move can capture the king
constexpr int SCORE_REMOVED = -1000000;
constexpr int MAX_SEARCH_DEPTH = 60; // max_depth is kept within 1..60
constexpr int MAX_ITERATIONS = 32;
constexpr int NO_TIME_LIMIT = 99999999;
constexpr int NO_CLOCK = NO_TIME_LIMIT - 1; // fixed_time of a depth, node or mate search
constexpr int PV_TEXT_SIZE = 8192;

// ---- Move decision and time (think.cpp) ----
extern int time_for_move;        // centiseconds for this move, NO_TIME_LIMIT = none
extern int time_extension_state; // 0, 1 or 2
extern int node_check_shift;     // poll every 2^n nodes, 8..17
extern move_s comp_move, temp_move;
extern int last_score;
extern move_s ponder_move; // expected reply of the opponent, all zero when none
extern char ponder_text[16];
extern move_s prepared_reply; // our answer found while pondering on ponder_move
extern uint64_t prepared_key;
extern int prepared_valid;
extern int game_phase; // 0 opening, 1 middlegame, 2 endgame
extern int time_failure, failed, time_exit, new_best_pending;
extern char pv_line_text[PV_TEXT_SIZE]; // last principal variation as text
extern int decision_score;              // score of the move decided (last completed iteration)
extern int increment_centis;            // increment per move in centiseconds (sub-second kept)

// Limits of one search, set by the host before think() and kept until the next "go".
extern uint64_t node_limit; // stop once all processes together searched this many; 0 = none
extern int mate_limit;      // stop once a mate in this many moves or fewer is proven; 0 = none
extern move_s search_moves[MAX_MOVES]; // the root searches only these moves...
extern int search_move_count;          // ...when there are any
// A bench search: no input is read, no book, tablebase or learned position is used, so that
// the node count depends on the position, the depth and the table size alone.
extern int bench_mode;
void clear_search_limits();

move_s think();
// A UCI ponder or infinite search holds its "bestmove" until the host sends "stop" or
// "ponderhit"; meanwhile the lines that arrive are handled as during the search.
void wait_for_bestmove_release();
int allocate_time();
// The most centiseconds the time extensions may give one move: a share of the clock that
// leaves enough for the rest of the game.
int extension_limit();
void classify_phase();
int clamp_max_depth(int depth); // 1..60
int elapsed_centis();           // since search_start
int elapsed_millis();
void mark_search_start();
void reset_search_state();    // "new" and start-up: pondering state, tables of the search
void new_game_search_state(); // "new": no ponder move, probing allowed again
void init_search_clock();     // start-up: poll every 2^13 nodes, no sub-second increment

// ---- Root search and output (root.cpp) ----
extern int root_best_score, root_best_index;
extern int root_scores[MAX_MOVES];
extern uint64_t root_nodes[MAX_MOVES];
extern int multipv;
extern int multipv_scores[MAX_MOVES + 1];
extern int root_move_total, root_moves_left;
extern char currmove_text[16];
extern int best_move_changes;
extern move_s last_iteration_best;
extern int completed_depth;

move_s root_search(int alpha, int beta, int depth);
void print_pv(int score);
void print_fail_high(int score, const move_s& move);
void print_fail_low(int score, const move_s& move);
void print_multipv(int score, int number, const move_s& move);
void pv_text(char* buffer); // at least PV_TEXT_SIZE bytes
void print_stat01();
void print_search_totals();
void print_final_uci_info(); // the closing "info depth ... pv ..." line(s) of a UCI search
void keep_multipv_lines();   // the lines of the iteration just taken are those shown last
int in_search_moves(const move_s& m);
int shown_mate(int score); // moves to mate of a mate score (signed)

// ---- Principal search (search.cpp) ----
extern int iteration_depth, seldepth;
extern uint64_t nodes, qnodes;
struct search_stats_s {
    int null_tries, null_cutoffs;
    int first_cutoffs, cutoffs;
    int multicut_tries, multicut_cutoffs;
    int singular_exts, check_exts, single_reply_exts, mate_threat_exts, recapture_exts, pawn_exts;
    int researches;
};
extern search_stats_s search_stats;

int search(int alpha, int beta, int depth, int after_null, int recapture_ext, int single_reply_ext,
           int worker_ctx);
int search_move(search_node_s* n, int i, int fut_count, int lmr_count, int child_ctx, int* score);
void record_quiet_cutoff(const move_s& m, int depth);  // history and killers of a quiet move
void record_quiet_failure(const move_s& m, int depth); // a quiet move passed over by a cut-off
constexpr int HISTORY_LIMIT = 1 << 18; // an entry past this either way halves the table
int king_attack_signs();
int draw_score_here(); // draw_score from the side to move's view

// ---- Endgame recognizers (recognizers.cpp) ----
enum { REC_UPPER = 1, REC_LOWER = 2, REC_EXACT = 3, REC_NONE = 4 };
typedef int (*recognizer_fn)(int* score);
int material_signature(int white_side);
void register_recognizer(int signature_a, int signature_b, recognizer_fn recognizer);
int probe_recognizer(int* score);
int recognizer_registered(); // a recognizer exists for the two signatures on the board
void init_recognizers();

// ---- The strength test (strength.cpp) ----
// The strength test of move ordering: true when the move is overlooked; then it has
// set *score to -1000000.
bool overlooks_move(int count, const move_s* move, int* score);
// The chance, out of OVERLOOK_CERTAIN, that a move of the given weight (0 .. 200, the
// test's measure of how easily the move is missed) is overlooked at the given strength:
// 0 at 100, rising as the square of the weakness 100 - strength.
constexpr int OVERLOOK_CERTAIN = 2000000;
int overlook_chance(int strength, int weight);
// The strength setting that plays at the given Elo (clamped to the calibrated range, the
// range of the UCI_Elo option).
constexpr int STRENGTH_ELO_MIN = 1390; // strength 20
constexpr int STRENGTH_ELO_MAX = 2330; // full strength
int strength_for_elo(int elo);

// ---- Quiescence, ordering, exchange evaluation, polling (quiesce.cpp, order.cpp) ----
extern move_s killer1[MAX_PLY], killer2[MAX_PLY], killer3[MAX_PLY];
extern move_s pv[MAX_PLY][MAX_PLY];
extern int pv_length[MAX_PLY];
extern move_s path_move[MAX_PLY + 1];
extern int in_check_at[MAX_PLY + 1];
extern int history[14][144];
extern int searching_pv;

int quiesce(int alpha, int beta, int qdepth, int checks, int qply, int worker_ctx);
void order_moves(move_s* moves, int* gain, int* scores, int count, int best_index, int margin);
int pick_move(int* scores, int count); // -1 when none is left
int see(int from_sq, int to_sq, int side, int promo_piece);
int search_poll();         // 1 = stop
int search_stop_waiting(); // input asked for a stop while the first iteration ran
int node_limit_reached();  // all processes together reached node_limit
int search_poll_waiting(); // the same at once, for a waiting split owner
void clear_ordering_tables();

// Small helpers shared by the search files.
// Non-pawn, non-king pieces of one side.
inline int pieces_of(int white)
{
    if (white)
        return piece_tally[white_knight] + piece_tally[white_bishop] + piece_tally[white_rook] +
               piece_tally[white_queen];
    return piece_tally[black_knight] + piece_tally[black_bishop] + piece_tally[black_rook] +
           piece_tally[black_queen];
}
inline int abs_value(int code)
{
    return piece_value[code] < 0 ? -piece_value[code] : piece_value[code];
}
int search_depth_limit(); // max_depth kept within 1..60
inline void count_node(int quiescence)
{
    nodes++;
    if (quiescence)
        qnodes++;
}
// The search records the key of every position it makes at game_ply + search_ply - 1.
inline void store_search_key()
{
    int index = game_ply + search_ply - 1;
    if (index >= 0 && index < GAME_HISTORY_SIZE)
        game_keys[index] = hash_key;
}
int in_check_class(); // is_attacked class of a checker of the side to move, 0 when none

inline bool same_move(const move_s& a, const move_s& b)
{
    return a.from_sq == b.from_sq && a.to_sq == b.to_sq && a.promo_piece == b.promo_piece;
}
inline bool is_null_move(const move_s& m)
{
    return m.from_sq == 0 && m.to_sq == 0;
}
