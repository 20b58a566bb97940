// epd.h - EPD test suites: the console "test" dialogue and the unattended batch run.
#pragma once

extern int epd_count;  // positions read by "test"
extern int epd_solved; // positions solved

// The "test" command: asks for a file and a time per move, searches every position and
// judges the answers by their "bm"/"am" operations; unsolved lines go to "miss.epd".
void run_test_suite();

// The unattended run "quillon <file> <seconds> <log>": searches every position for the
// given time, logging the search, then ends the engine (status 0, or 1 when the file
// cannot be read).
[[noreturn]] void run_batch(const char* file, const char* seconds);

// 1 when the SAN text of the move satisfies the line's "bm" (one of its moves) or "am"
// (none of its moves); operands are compared whole, with "+", "#", "!" and "?" removed.
int epd_check(const char* line, const char* san);
