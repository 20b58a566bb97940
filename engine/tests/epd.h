// epd.h - EPD test suites: the console "test" dialogue and the unattended batch run.
#pragma once

extern int epd_count;  // positions read by "test"
extern int epd_solved; // positions solved

// The "test" command's run: searches every position of the file for the given seconds
// (brought into 0.01 .. 86400), prints the answer (move, score, depth, line) and judges it
// by the "bm"/"am" operations; unsolved lines go to "miss.epd". Each run counts from zero.
// Returns 0 when the file cannot be read; otherwise the board may hold one of its positions.
int run_test_suite(const char* file, double seconds);

// The unattended run "quillon <file> <seconds> <log>": searches every position for the
// given time, logging the search, its answer and the judgement as "test" does, then the
// total solved. Returns the exit status: 0, or 1 when the file cannot be read.
int run_batch(const char* file, const char* seconds);

// 1 when the SAN text of the move satisfies the line's "bm" (one of its moves) or "am"
// (none of its moves); operands are compared whole, with "+", "#", "!" and "?" removed. The
// FEN's move counters may stand before the operations.
int epd_check(const char* line, const char* san);
