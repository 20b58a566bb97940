// pending_stubs.cpp - weak stand-ins for the output routine and the evaluation.
#include "tests/pending_stubs.h"
#include <cstdarg>
#include <cstdio>
#include <unistd.h>
#include "board/position.h"

// Weak definitions that give way to strong ones at link time: output goes unbuffered to descriptor
// 1, cut at 4095 characters, and the evaluation is material from the mover's side.
__attribute__((weak)) void log_printf(const char* fmt, ...)
{
    char text[4096];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (n > (int)sizeof text - 1)
        n = (int)sizeof text - 1;
    if (n > 0 && write(1, text, (size_t)n) < 0)
        return;
}

__attribute__((weak)) int eval(int, int)
{
    return white_to_play ? material_sum : -material_sum;
}
