// eval_bench_test.cpp - figures for bench/eval_bench.py (disabled in the normal run): full
// evaluations per second with a warm pawn hash, and the pawn-hash hit rate over a
// search-like walk of the move tree.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <stdio.h>
#include <time.h>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/personality.h"

static const char* bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/5pk1/6p1/3P4/2K5/6P1/5P2/8 w - - 0 40",
    "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 30",
};

static double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static uint64_t walk_evals;

// Full-width walk to a depth, evaluating every node as a search does at its leaves and in
// its quiescence nodes.
static void walk(int depth)
{
    eval(-1000000, 1000000);
    walk_evals++;
    if (depth == 0)
        return;
    move_s list[MAX_MOVES];
    int chk = in_check();
    int n = generate_moves(list);
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        if (check_legal(list, i, chk))
            walk(depth - 1);
        unmake_move(list, i);
    }
}

TEST(eval_bench, DISABLED_figures)
{
    set_default_personality();
    init_eval();
    for (const char* fen : bench_positions) {
        ASSERT_EQ(set_board_fen(fen), 0);
        const int count = 2000000;
        int sink = 0;
        uint64_t key = hash_key;
        double t0 = seconds_now();
        for (int i = 0; i < count; i++) {
            sink += eval(-1000000, 1000000);
            hash_key = (hash_key + 1) % 4294967295ULL;
        }
        double t1 = seconds_now();
        hash_key = key;
        if (sink == 12345)
            printf(" ");
        printf("eval_bench: full evals/s %.0f  %s\n", count / (t1 - t0), fen);
    }
    // Search-like sequence: depth-3 walks from the middlegame and endgame positions.
    clear_pawn_hash();
    walk_evals = 0;
    double t0 = seconds_now();
    for (const char* fen : bench_positions) {
        ASSERT_EQ(set_board_fen(fen), 0);
        walk(3);
    }
    double t1 = seconds_now();
    printf("eval_bench: search-like walk: %" PRIu64
           " evaluations, %.0f/s, pawn hash probes %" PRIu64 ", hits %" PRIu64 " (%.2f %%)\n",
           walk_evals, walk_evals / (t1 - t0), pawn_hash_probes, pawn_hash_hits,
           pawn_hash_probes ? 100.0 * pawn_hash_hits / pawn_hash_probes : 0.0);
    printf("eval_bench: lazy exits %" PRIu64 ", full evaluations %" PRIu64 "\n", lazy_exit_count,
           eval_count);
}
