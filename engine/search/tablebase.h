// tablebase.h - endgame tablebases for the search: initialisation from the paths and cache
// size, the probe of the position on the board with its score, the root's move choice
// from the distance-to-zero tables, and the probe counters. Two kinds of tables answer:
// Syzygy tables (win, draw or loss) and Gaviota tables (distance to mate); where both hold
// a position, the Syzygy tables answer.
#pragma once

#include "board/position.h"

constexpr int NO_TB_RESULT = 50000; // the probe found no usable value
constexpr int EGTB_PATH_SIZE = 8192;

extern int tb_max_pieces;              // most pieces (kings included) of any table found; 0 = none
extern int tb_enabled;                 // probing allowed in this game; the root may switch it off
extern char egtb_path[EGTB_PATH_SIZE]; // table directories, several separated by ';'
extern int egtb_cache_bytes;           // cache size; 0 = no tablebases
extern int tb_probes;                  // probes and hits of the current search
extern int tb_hits;

constexpr int SYZYGY_PATH_SIZE = 4096;
constexpr int SYZYGY_PROBE_DEPTH_MAX = 100;
extern char syzygy_path[SYZYGY_PATH_SIZE]; // Syzygy directories, separated by ':'; "" = none
extern int syzygy_probe_depth;  // plies of remaining depth a probe with the most pieces needs
extern int syzygy_50_move_rule; // 1: a win the 50-move rule spoils counts as a draw
extern int syzygy_pieces;       // most pieces of any Syzygy table found; 0 = none

// Where Debian installs its Gaviota tables; used when no Gaviota path is configured.
constexpr const char* DEBIAN_GAVIOTA_PATH = "/usr/share/gaviotatb";
constexpr const char* DEFAULT_EGTB_PATH = "TB";

// (Re-)initialises from egtb_path and egtb_cache_bytes: releases what an earlier call set
// up, then registers the tables and the cache. Prints the table and memory lines outside
// UCI, "Could not allocate EGTB buffer." when the cache cannot be had (the engine runs on
// without tables). Returns 0 when the library cannot take the cache it was given, which the
// caller treats as fatal; 1 otherwise.
int tb_initialise();

// Score of the position on the board from the side to move's view (mate scores counted
// from search_ply), or NO_TB_RESULT. remaining_plies is the depth left at the node; a
// Syzygy probe of a position with as many pieces as the largest tables needs
// syzygy_probe_depth of it. The Syzygy tables are asked only without castling rights and
// right after a capture or pawn move (their win-draw-loss answer holds for a fresh
// 50-move count); a Syzygy win scores just below the mate scores, MATE_BOUND - search_ply.
constexpr int TB_ANY_DEPTH = 1000;
int tb_probe_position(int remaining_plies = TB_ANY_DEPTH);

// The same probe for the root's test whether a position lies inside the tables: the
// Syzygy tables answer whatever the 50-move count.
int tb_probe_root_position();

// The root's choice from the Syzygy distance-to-zero tables. Given the root's moves and
// their order scores, removes (SCORE_REMOVED) every move that does worse than the best the
// tables allow: a win that stays a win within the 50-move rule (the quickest way to the
// next capture or pawn move once the position has repeated), else a draw, else the longest
// resistance; and puts the table's own move first. Returns the number of moves kept, or -1
// when the tables have no answer (nothing is changed then).
int tb_rank_root_moves(const move_s* moves, int* scores, int count);

// The table's own move from the last ranking of this root position, for a move decision
// that must play before any search result; 0 when there is none.
int tb_root_table_move(move_s* m);

// Settings for the worker processes: every tablebase setting written into / read from a
// text area of size bytes (the settings block's path field). The write returns 0 when the
// paths do not fit together (the Syzygy path is then left out).
int tb_write_settings(char* area, int size);
void tb_read_settings(const char* area, int size);

// The probe's value scale to a search score at search ply p: the side to move wins in n
// moves: 32767 - n; it is mated in n moves (0 = now): n - 32766; draw 0.
int tb_value_to_score(int value, int ply);

// Whether the root position is worth the root test (the root probes it once and then every
// root move's position; a move leading out of the tables clears tb_enabled).
inline int tb_root_probe_wanted(int pieces)
{
    return tb_max_pieces > 0 && pieces <= tb_max_pieces;
}

void tb_reset_counters(); // start of a search
void tb_release();        // engine exit: tables and cache given back
