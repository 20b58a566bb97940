// bench.cpp - "bench": fixed-depth searches of a fixed list of positions with one process,
// the default table size and the default personality. The total node count is the engine's
// signature: it changes only when the search or the evaluation does.
#include <inttypes.h>
#include <stdio.h>
#include <time.h>

#include "board/position.h"
#include "book/book.h"
#include "driver/driver.h"
#include "driver/protocols.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "game/game.h"
#include "game/log.h"
#include "parallel/smp.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"

namespace
{

// Runs a reproducible node count and leaves the host's settings as they were. bench_command reads
// an optional depth, saves the globals it is about to change, forces known conditions and passes
// each listed position to bench_search. That function starts a new game, loads the FEN, calls
// think() and returns the global node counter. The settings are then restored in two steps, plain
// variables first and the process count and table size after, and a new game is started. A game in
// progress is therefore lost. Output stays muted from the save until this clean-up is done, so
// only the closing figures are printed.
constexpr int BENCH_DEPTH = 8;

const char* const bench_positions[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 7 12",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 8",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "rnb2rk1/pp2qppp/2pb1n2/3p4/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 1 8",
    "r1bqr1k1/pp3pbp/2pp1np1/4n3/3NP3/2N1BP2/PPPQB1PP/2KR3R w - - 2 11",
    "3r1rk1/p1q2ppp/1pn1p3/2p5/2PP4/P1Q1PN2/5PPP/R4RK1 w - - 0 17",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/1R3PK1/r7 w - - 0 40",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
    "8/8/1p1k4/p1p5/P1P5/1P1K4/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/3k4/8/8/8/2B5/1K3N2/8 w - - 0 1",
    "2r3k1/5pp1/7p/8/8/6P1/5P1P/3R2K1 w - - 0 30",
    "8/6k1/8/5P2/5K2/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/2KQ4/8 w - - 0 1",
};

long long monotonic_ms()
{
    // The monotonic clock is used because setting the system time cannot move it, so a difference
    // of two readings is a true duration. For example, 3 s and 250000000 ns give 3250.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Everything the bench changes that a game or the host set, put back afterwards.
struct bench_saved_state {
    personality_s personality_copy;
    int configured_max_depth, multipv, cpu_count;
    uint32_t tt_entries;
    int uci_mode, xboard_mode, post_thinking, ponder_enabled, fritz_mode, analyze_mode;
    int time_left, opponent_time, moves_per_control, increment_secs, increment_centis;
    int fixed_time;

    void take()
    {
        personality_copy = personality;
        // The members carry the names of the globals they save and hide them inside this struct,
        // so the :: prefix is what reaches the global. Without it the member would be assigned to
        // itself.
        configured_max_depth = ::configured_max_depth;
        multipv = ::multipv;
        cpu_count = ::cpu_count;
        tt_entries = ::tt_entries;
        uci_mode = ::uci_mode;
        xboard_mode = ::xboard_mode;
        post_thinking = ::post_thinking;
        ponder_enabled = ::ponder_enabled;
        fritz_mode = ::fritz_mode;
        analyze_mode = ::analyze_mode;
        time_left = ::time_left;
        opponent_time = ::opponent_time;
        moves_per_control = ::moves_per_control;
        increment_secs = ::increment_secs;
        increment_centis = ::increment_centis;
        fixed_time = ::fixed_time;
    }

    // Does not restore cpu_count or tt_entries: assigning them would change neither the running
    // processes nor the table, so the caller hands the saved values to bench_processes_and_table.
    void give_back() const
    {
        personality = personality_copy;
        apply_personality();
        ::configured_max_depth = configured_max_depth;
        ::multipv = multipv;
        ::uci_mode = uci_mode;
        ::xboard_mode = xboard_mode;
        ::post_thinking = post_thinking;
        ::ponder_enabled = ponder_enabled;
        ::fritz_mode = fritz_mode;
        ::analyze_mode = analyze_mode;
        ::time_left = time_left;
        ::opponent_time = opponent_time;
        ::moves_per_control = moves_per_control;
        ::increment_secs = increment_secs;
        ::increment_centis = increment_centis;
        ::fixed_time = fixed_time;
    }
};

// One process and a table of the default size.
void bench_processes_and_table(uint32_t entries, int processes)
{
    // The order matters: drop to one process, exchange the table, then start the others, so that
    // the table is not replaced while several processes use it. Going back to 4 processes from the
    // bench's single one skips this call and ends with set_cpu_count(4).
    if (cpu_count != 1)
        set_cpu_count(1);
    if (tt_entries != entries) {
        tt_resize_entries(entries);
        compute_keys();
    }
    if (processes != 1)
        set_cpu_count(processes);
}

// The position as "new" and "position fen" leave it, searched as "go depth N" does.
uint64_t bench_search(const char* fen, int depth)
{
    // Must be cleared before new_game_reset, which returns early in analyze mode and would then
    // skip tt_clear, letting one position's table entries affect the next count.
    analyze_mode = 0;
    pondering = 0;
    new_game_reset();
    set_board_fen(fen);
    game_from_position();
    book_learned = 0;
    // Has to follow game_from_position, because position_changed, called from there, switches
    // probing on again.
    tb_enabled = 0;
    moves_per_control = 0;
    increment_secs = 0;
    increment_centis = 0;

    force_mode = 0;
    game_result = 0;
    uci_hold_bestmove = 0;
    clear_search_limits();
    // The depth alone is to end the search; a clock would make the node count depend on the
    // machine's speed.
    fixed_time = NO_CLOCK;
    personality.max_depth = configured_max_depth;
    personality.max_depth = set_personality_value(SET_MAX_DEPTH, depth);
    think();
    search_ply = 0;
    force_mode = 1;
    return nodes;
}

} // namespace

void bench_command(const char* args)
{
    int depth = BENCH_DEPTH;
    long long asked;
    char rest;
    // The trailing %c detects text after the number: "12" gives 1 field, "12 x" gives 2, and an
    // empty argument gives EOF. Only the empty case falls past both tests and keeps depth 8; "0",
    // "31" and "12 x" reach the usage message.
    int fields = sscanf(args, "%lld %c", &asked, &rest);
    if (fields == 1 && asked >= 1 && asked <= 30)
        depth = (int)asked;
    else if (sscanf(args, " %c", &rest) == 1) {
        log_printf("Usage: bench [depth], with a depth from 1 to 30\n");
        return;
    }

    // 1. The bench's conditions: no output while it searches, UCI rules, one process,
    //    the default table and personality, nothing learned, no book, no tablebases.
    bench_saved_state saved;
    // Must come before the assignments below, or the bench's own values would be saved as the
    // host's.
    saved.take();
    log_muted = 1;
    bench_mode = 1;
    uci_mode = 1;
    xboard_mode = 0;
    post_thinking = 0;
    fritz_mode = 0;
    bench_processes_and_table(TT_DEFAULT_ENTRIES, 1);
    set_default_personality();
    // new_game_reset copies configured_max_depth into the personality, so it has to match the
    // default personality loaded just above.
    configured_max_depth = personality.max_depth;
    multipv = 1;
    clear_pawn_hash();

    // 2. The searches.
    uint64_t total = 0;
    uint64_t each[sizeof bench_positions / sizeof bench_positions[0]];
    int count = 0;
    long long start = monotonic_ms();
    for (const char* fen : bench_positions) {
        each[count] = bench_search(fen, depth);
        total += each[count++];
    }
    // The time includes the new-game reset and table clearing before each search, not just the
    // thinking.
    long long ms = monotonic_ms() - start;

    // 3. The host's settings again, and a new game.
    saved.give_back();
    // Runs after give_back but takes its targets from the saved copy, since the globals still
    // describe the bench's table and single process.
    bench_processes_and_table(saved.tt_entries, saved.cpu_count);
    clear_search_limits();
    // Still muted here, because with the host's xboard mode restored this call may print a
    // "tellics" line.
    new_game_reset();
    if (uci_mode)
        force_mode = 1;
    bench_mode = 0;
    log_muted = 0;

    // 4. The figures.
    for (int i = 0; i < count; i++)
        log_printf("Position %2d: %10" PRIu64 " nodes\n", i + 1, each[i]);
    log_printf("Total time (ms) : %lld\n", ms);
    log_printf("Nodes searched: %" PRIu64 "\n", total);
    // A run shorter than 1 ms is counted as 1 ms to avoid dividing by zero. For example, 500000
    // nodes in 250 ms give 2000000 per second.
    log_printf("Nodes/second: %" PRIu64 "\n", ms > 0 ? total * 1000 / (uint64_t)ms : total * 1000);
}
