// speed.cpp - times the primitives of the search in tight loops on the current position.
#include "tests/speed.h"

#include <ctime>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "game/log.h"
#include "eval/eval.h"
#include "board/position.h"

static long process_ms()
{
    return (long)(clock() / (CLOCKS_PER_SEC / 1000));
}

// Iterations per second; a loop too fast for the clock counts as one millisecond.
static int rate(long iterations, long start_ms)
{
    long ms = process_ms() - start_ms;
    if (ms < 1)
        ms = 1;
    return (int)(iterations / (ms * 0.001));
}

void speed_test()
{
    move_s list[MAX_MOVES];
    int n = 0;
    int sink = 0;

    // 1. Move generation.
    long start = process_ms();
    for (long k = 0; k < 5000000; k++)
        n = generate_moves(list);
    log_printf("Movegen speed: %d/s\n", rate(5000000, start));

    // 2. and 3. Make and unmake, then with the legality test. They need a move.
    if (n == 0) {
        log_printf("Make+unmake speed: no moves in this position\n");
        log_printf("Movecycle speed: no moves in this position\n");
    } else {
        int i = 0;
        start = process_ms();
        for (long k = 0; k < 50000000; k++) {
            make_move(list, i);
            unmake_move(list, i);
            i = i + 1 < n ? i + 1 : 0;
        }
        log_printf("Make+unmake speed: %d/s\n", rate(50000000, start));

        int checked = white_to_play ? is_attacked(white_king_sq, 0) : is_attacked(black_king_sq, 1);
        i = 0;
        start = process_ms();
        for (long k = 0; k < 50000000; k++) {
            make_move(list, i);
            sink += check_legal(list, i, checked);
            unmake_move(list, i);
            i = i + 1 < n ? i + 1 : 0;
        }
        log_printf("Movecycle speed: %d/s\n", rate(50000000, start));
    }

    // 4. Evaluation; the key changes each time so that no cache answers.
    start = process_ms();
    for (long k = 0; k < 10000000; k++) {
        sink += eval(-1000000, 1000000);
        hash_key = (hash_key + 1) % 4294967295ULL;
    }
    log_printf("Eval speed: %d/s\n", rate(10000000, start));
    compute_keys();
    volatile int keep = sink;
    (void)keep;
}
