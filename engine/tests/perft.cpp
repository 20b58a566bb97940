// perft.cpp - counts every legal move sequence to a depth: each leaf is made, tested and
// unmade; no hashing and no counting of the last ply in bulk.
#include "tests/perft.h"
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "tests/pending_stubs.h"

uint64_t perft_nodes;

void perft(int depth)
{
    move_s list[MAX_MOVES];
    int checked = white_to_play ? is_attacked(white_king_sq, 0) : is_attacked(black_king_sq, 1);
    int n = checked ? generate_evasions(list, checked) : generate_moves(list);
    if (depth == 1) {
        for (int i = 0; i < n; i++) {
            make_move(list, i);
            perft_nodes += (uint64_t)check_legal(list, i, checked);
            unmake_move(list, i);
        }
        return;
    }
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        if (check_legal(list, i, checked))
            perft(depth - 1);
        unmake_move(list, i);
    }
}

void perft_command(const char* args)
{
    int depth = 0;
    if (sscanf(args, "%d", &depth) != 1 || depth < 1 || depth > PERFT_MAX_DEPTH) {
        log_printf("Usage: perft <depth>, with a depth from 1 to %d\n", PERFT_MAX_DEPTH);
        return;
    }
    perft_nodes = 0;
    timespec start, end;
    clock_gettime(CLOCK_REALTIME, &start);
    perft(depth);
    log_printf("Raw nodes for depth %d: %" PRIu64 "\n", depth, perft_nodes);
    clock_gettime(CLOCK_REALTIME, &end);
    long hundredths = (end.tv_nsec / 1000000 - start.tv_nsec / 1000000) / 10 +
                      (long)(end.tv_sec - start.tv_sec) * 100;
    log_printf("Time : %.2f\n", hundredths * 0.01);
}
