// game.h - the game's protocol modes, clocks and settings: written by the command loop
// and the protocols, read by the search, the book, the evaluation and the parallel layer.
#pragma once

// Protocol and modes.
extern int xboard_mode;       // 0 console, 1 after "xboard", 2 after "protover"
extern int uci_mode;          // 1 after "uci"
extern int analyze_mode;      // xboard analyze mode, or a UCI infinite/ponder search
extern int pondering;         // think runs as a ponder or analysis search
extern int post_thinking;     // print thinking lines
extern int ponder_enabled;    // think on the opponent's time
extern int force_mode;        // the engine does not move by itself
extern int engine_side;       // 1 engine plays white, 0 black
extern int uci_hold_bestmove; // a UCI "go infinite"/"go ponder" holds its "bestmove"
extern int ics_mode;          // xboard: playing on a chess server ("ics HOST", not "-")

// Clocks (centiseconds unless stated).
extern int time_left;
extern int opponent_time;
extern int moves_per_control; // 0 = whole game
extern int base_minutes, base_seconds;
extern int increment_secs; // seconds
extern int fixed_time;     // fixed time per move, 0 = clock-managed
extern int operator_time;  // seconds of operator overhead per move (xboard)
extern int lost_time;      // seconds (xboard)

extern int own_rating, opponent_rating;
extern int fritz_mode;
extern int book_learning;        // learning after a game result
extern int cpu_count;            // processes that search (1 = no workers)
extern int configured_max_depth; // depth limit of the personality; "new" and "go" restore it

extern int processor_count; // online processors
extern long long physical_memory_mb;

// 1 in the master process, 0 in a worker (which never reads input nor prints).
extern int is_master;

// The game's moves in algebraic notation, each followed by one space.
constexpr int GAME_TEXT_SIZE = 131072;
extern char game_text[GAME_TEXT_SIZE];

// Empties the game record of the current game ("new", a new position).
void reset_game_text();

// The modes, clocks and ratings as a fresh start has them.
void reset_game_settings();
// What "new" resets: ratings, fixed time, the engine's side, force mode off.
void new_game_settings();
