// protocols.h - the xboard and UCI command handlers the command loop dispatches to.
#pragma once

// The longest xboard clock, in centiseconds (about 23 days, as UCI's 2000000000 ms): the
// search multiplies its allotment by up to seven, which stays within an int.
constexpr int MAX_CLOCK_CENTIS = 200000000;

// xboard (xboard.cpp).
void xboard_command();
void xboard_protover_command();
void xboard_ping_command(const char* line); // "pong N" with N as it was sent
void xboard_memory_command(const char* line);
void xboard_cores_command(const char* line);
void xboard_option_command(const char* original);
void xboard_ics_command(const char* line);
void xboard_idle_status(); // "." with no search running
void xboard_hint_command();
// Analysis in a position without a legal move answers with a thinking line (once per
// position; fresh starts anew); 1 when there is a move to search.
int analysis_has_moves(int fresh);
void xboard_time_command(const char* line);
void xboard_level_command(const char* line);
void xboard_rating_command(const char* line);
void xboard_analyze_command();
void leave_analyze_mode();
void xboard_result_command(const char* line);
void xboard_reset_command();
int edit_mode_line(const char* line); // a line edit mode takes before other commands
void edit_command(const char* line);
void xboard_egtpath_command(const char* original_line); // "egtpath syzygy|gaviota PATH"

// "go" in every mode (uci.cpp): the console and xboard form, or a UCI search.
void go_command(const char* line);

// UCI (uci.cpp).
void uci_command();
void uci_newgame_command();
void uci_setoption_command(const char* original_line);
int strength_limit_on();  // UCI_LimitStrength
int strength_limit_elo(); // UCI_Elo
void uci_position_command(const char* original_line);

// "bench [depth]" (bench.cpp): the fixed searches whose node count is the signature.
void bench_command(const char* args);

// The loop's handler for one line (driver.cpp); also used by the UCI wait for "stop".
void handle_line(char* line);

// The next UCI "go" answers "bestmove 0000" (its position was refused).
void refuse_go_once();
// Centiseconds to aim at for a fixed time per move of ms milliseconds.
int fixed_time_with_margin(long long ms);
