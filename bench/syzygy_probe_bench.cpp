// syzygy_probe_bench.cpp - win-draw-loss probe rates of the Syzygy tables: the Fathom
// library alone and the engine's probe of the position on the board. Built and run by
// bench/syzygy_bench.py.
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <tbprobe.h>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "search/syzygy_adapter.h"
#include "search/tablebase.h"

// Draws random placements from a fixed seed, keeps those that the engine accepts and can find in
// the tables, and times two ways of probing them. A sample carries bitboards, which go straight to
// the library, and a FEN, which must be loaded onto the engine's global board before the engine
// can probe. Loading is timed separately and taken off the engine's time, so both rates count
// probing alone. The table path is set before tb_initialise, and the probe results are summed into
// a printed checksum so that the timed calls have a visible use.
static double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

// One position in two forms that must agree. Bit 8 * rank + file stands for a square, so a1 is bit
// 0 and h8 bit 63. bishops and knights stay zero, since no material string has those pieces.
struct sample {
    std::string fen;
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    bool white_to_move;
};

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "tests/data/syzygy";
    const int rounds = argc > 2 ? atoi(argv[2]) : 10;
    init_zobrist();
    init_attack_tables();
    egtb_cache_bytes = 0;
    snprintf(syzygy_path, sizeof syzygy_path, "%s", path);
    tb_initialise();
    if (syzygy_pieces < 4) {
        printf("no 4-piece Syzygy tables under %s\n", path);
        return 1;
    }

    // Random legal positions of four-piece endings the test set holds.
    const char* const materials[] = {"KQkr", "KPkp", "KQk", "KRk", "KPk", "KRkp", "KQkp"};
    // The constant seed gives the same draws on every run, so rates and checksums can be compared
    // between runs with the same tables and rounds.
    std::mt19937 rng(1);
    std::vector<sample> samples;
    while (samples.size() < 20000) {
        const char* m = materials[rng() % 7];
        char cells[64] = {};
        bool ok = true;
        for (const char* c = m; *c && ok; c++) {
            int sq = (int)(rng() % 64);
            // A taken square or a pawn on the first or last rank throws away the whole draw,
            // material included.
            if (cells[sq] || ((*c == 'P' || *c == 'p') && (sq / 8 == 0 || sq / 8 == 7)))
                ok = false;
            else
                cells[sq] = *c;
        }
        if (!ok)
            continue;
        sample s{};
        for (int sq = 0; sq < 64; sq++) {
            if (!cells[sq])
                continue;
            uint64_t bit = (uint64_t)1 << sq;
            char c = cells[sq];
            (c >= 'A' && c <= 'Z' ? s.white : s.black) |= bit;
            // Setting bit 32 turns an ASCII capital into its small letter: 'Q' is 81, and 81 | 32
            // = 113 is 'q'. The default case can only be a pawn.
            switch (c | 32) {
            case 'k':
                s.kings |= bit;
                break;
            case 'q':
                s.queens |= bit;
                break;
            case 'r':
                s.rooks |= bit;
                break;
            default:
                s.pawns |= bit;
                break;
            }
        }
        // FEN starts with rank 8, so ranks run downwards while files run upwards. A lone king on
        // e1 makes the last row "4K3".
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                char c = cells[8 * rank + file];
                if (!c) {
                    empty++;
                    continue;
                }
                if (empty)
                    s.fen += (char)('0' + empty);
                empty = 0;
                s.fen += c;
            }
            if (empty)
                s.fen += (char)('0' + empty);
            if (rank)
                s.fen += '/';
        }
        s.white_to_move = rng() % 2;
        s.fen += s.white_to_move ? " w - - 0 1" : " b - - 0 1";
        if (set_board_fen(s.fen.c_str()) != 0)
            continue;
        // The timed engine loop sets the same ply, so the filter probes under the same conditions.
        search_ply = 1;
        // Positions without a table result are dropped, so the engine loop times answered probes.
        if (tb_probe_position() == NO_TB_RESULT)
            continue;
        samples.push_back(s);
    }

    // 1. The library alone; 2. the engine's probe, position already set up. Best of three.
    uint64_t sink = 0;
    double library = 0, engine = 0;
    // The same pattern for both: every fifth position, probed 20 times in a row.
    const int repeat = 20;
    for (int turn = 0; turn < 3; turn++) {
        double t0 = seconds_now();
        for (int r = 0; r < rounds; r++)
            for (size_t i = 0; i < samples.size(); i += 5) {
                const sample& s = samples[i];
                for (int k = 0; k < repeat; k++)
                    sink += tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops,
                                         s.knights, s.pawns, 0, 0, 0, s.white_to_move);
            }
        // The step of 5 starts at 0, so the count rounds up: 20000 samples give 20004 / 5 = 4000
        // positions, and 10 rounds of 20 repeats make 800000 probes.
        double probes = (double)rounds * ((samples.size() + 4) / 5) * repeat;
        double rate = probes / (seconds_now() - t0);
        library = rate > library ? rate : library;

        double setup = 0;
        t0 = seconds_now();
        for (int r = 0; r < rounds; r++)
            for (size_t i = 0; i < samples.size(); i += 5) {
                // The clock is read around the loading alone; the sum is subtracted below, before
                // the rate is formed.
                double s0 = seconds_now();
                set_board_fen(samples[i].fen.c_str());
                search_ply = 1;
                setup += seconds_now() - s0;
                for (int k = 0; k < repeat; k++)
                    sink += (uint64_t)tb_probe_position();
            }
        rate = probes / (seconds_now() - t0 - setup);
        engine = rate > engine ? rate : engine;
    }
    printf("positions: %zu (KQKR, KPKP, KRKP, KQKP, KQK, KRK, KPK; both sides to move)\n",
           samples.size());
    printf("library WDL probes/s:  %.0f\n", library);
    printf("engine WDL probes/s:   %.0f  (tb_probe_position, position already set)\n", engine);
    printf("checksum: %" PRIu64 "\n", sink);
    tb_release();
    return 0;
}
