// game.cpp - the game's modes, clocks and settings.
#include "game/game.h"

// Process-wide modes, clocks and ratings live here as plain globals, with one reset for a new game
// and a wider one for a fresh start. The start values are repeated in reset_game_settings, so
// change both together.
int xboard_mode = 0;
int uci_mode = 0;
int analyze_mode = 0;
int pondering = 0;
int post_thinking = 0;
int ponder_enabled = 1;
int force_mode = 0;
int engine_side = 0;
int uci_hold_bestmove = 0;
int ics_mode = 0;

// In centiseconds: 5 base minutes * 60 * 100 = 30000, so it goes with base_minutes.
int time_left = 30000;
int opponent_time = 0;
int moves_per_control = 40;
int base_minutes = 5, base_seconds = 0;
int increment_secs = 0;
int fixed_time = 0;
int operator_time = 0;
int lost_time = 0;

int own_rating = 2600, opponent_rating = 2600;
int fritz_mode = 0;
int book_learning = 1;
int cpu_count = 1;
int configured_max_depth = 60;

int processor_count = 1;
long long physical_memory_mb = 0;

// Starts as 1 because log_printf and log_remark print nothing while it is 0.
int is_master = 1;

char game_text[GAME_TEXT_SIZE];

void reset_game_text()
{
    // Only the terminator is written; older moves stay behind it, so read the record as a string.
    game_text[0] = 0;
}

// Leaves the protocol modes and the clocks other than fixed_time as they are, so the session
// survives a new game.
void new_game_settings()
{
    own_rating = opponent_rating = 2600;
    force_mode = 0;
    fixed_time = 0;
    engine_side = 0;
}

void reset_game_settings()
{
    // Clearing both protocol modes also makes input_pending return 0 at once.
    xboard_mode = uci_mode = analyze_mode = pondering = post_thinking = 0;
    ponder_enabled = 1;
    force_mode = 0;
    engine_side = 0;
    time_left = 30000;
    opponent_time = 0;
    moves_per_control = 40;
    base_minutes = 5;
    base_seconds = 0;
    increment_secs = 0;
    fixed_time = 0;
    own_rating = opponent_rating = 2600;
    fritz_mode = 0;
}
