// pending_stubs.h - routines of other modules that perft and speed call, until their headers
// land.
#pragma once

void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int eval(int alpha, int beta);
