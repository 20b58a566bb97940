// tablebase.h - endgame tablebases for the search: initialisation from the path and cache
// size, the probe of the position on the board with its score, and the probe counters.
#pragma once

constexpr int NO_TB_RESULT = 50000; // the probe found no usable value
constexpr int EGTB_PATH_SIZE = 8192;

extern int tb_max_pieces;              // most pieces (kings included) of any table found; 0 = none
extern int tb_enabled;                 // probing allowed in this game; the root may switch it off
extern char egtb_path[EGTB_PATH_SIZE]; // table directories, several separated by ';'
extern int egtb_cache_bytes;           // cache size; 0 = no tablebases
extern int tb_probes;                  // probes and hits of the current search
extern int tb_hits;

// (Re-)initialises from egtb_path and egtb_cache_bytes: releases what an earlier call set
// up, then registers the tables and the cache. Prints the table and memory lines outside
// UCI, "Could not allocate EGTB buffer." when the cache cannot be had (the engine runs on
// without tables). Returns 0 when the library cannot take the cache it was given, which the
// caller treats as fatal; 1 otherwise.
int tb_initialise();

// Score of the position on the board from the side to move's view (mate scores counted
// from search_ply), or NO_TB_RESULT.
int tb_probe_position();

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
