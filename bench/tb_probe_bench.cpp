// tb_probe_bench.cpp - probe rates of the tablebase code with a warm cache: the library
// alone, the adapter, and the engine's probe of the position on the board. Built and run by
// bench/tb_bench.py.
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <gtb-probe.h>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "search/gaviota_adapter.h"
#include "search/tablebase.h"

// Times three layers of the same lookup on random three-piece positions: direct library calls, the
// adapter with its search for the table, and the engine's probe of its global board. Positions are
// drawn once, probed once to fill the cache, and converted to the library's arrays before any
// clock starts, so the first two loops measure lookups without that preparation. The engine needs
// its board loaded, and that time is measured and subtracted. All three loops add to one checksum,
// which is printed at the end.
static double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

// Each colour's list holds piece codes from index 0, ended by a zero, and the square of the piece
// at index j is at index 4 + j. side is 0 for white to move and 1 for black.
struct sample {
    int lists[2][EGTB_LIST_SIZE];
    int side;
    char fen[96];
};

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "/usr/share/gaviotatb/gtb4";
    const int rounds = argc > 2 ? atoi(argv[2]) : 20;
    init_zobrist();
    init_attack_tables();
    snprintf(egtb_path, sizeof egtb_path, "%s", path);
    // 32 << 20 is 33554432 bytes, or 32 MiB, and is set before tb_initialise runs.
    egtb_cache_bytes = 32 << 20;
    tb_initialise();
    if (tb_max_pieces < 3) {
        printf("no tables under %s\n", path);
        return 1;
    }

    // Random legal KQK, KRK and KPK positions, both sides to move.
    std::mt19937 rng(1);
    std::vector<sample> samples;
    // The case of the letter chooses the owner of the third piece, so both colours get the
    // stronger side.
    const char letters[] = "QRPqrp";
    while (samples.size() < 30000) {
        int wk = rng() % 64, bk = rng() % 64, pc = rng() % 64;
        char letter = letters[rng() % 6];
        // Draws with two pieces on one square are repeated; otherwise a later write to cells would
        // erase an earlier piece.
        if (wk == bk || wk == pc || bk == pc)
            continue;
        if ((letter == 'P' || letter == 'p') && (pc / 8 == 0 || pc / 8 == 7))
            continue;
        char cells[64] = {};
        cells[wk] = 'K';
        cells[bk] = 'k';
        cells[pc] = letter;
        sample s = {};
        int n = 0;
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                char c = cells[8 * rank + file];
                if (!c) {
                    empty++;
                    continue;
                }
                if (empty)
                    s.fen[n++] = (char)('0' + empty);
                empty = 0;
                s.fen[n++] = c;
            }
            if (empty)
                s.fen[n++] = (char)('0' + empty);
            if (rank)
                s.fen[n++] = '/';
        }
        s.side = rng() % 2;
        // n is the length of the board part, so the rest of the FEN is appended there within the
        // space left.
        snprintf(s.fen + n, sizeof s.fen - n, " %c - - 0 1", s.side ? 'b' : 'w');
        if (set_board_fen(s.fen) != 0)
            continue;
        int white = letter >= 'A' && letter <= 'Z';
        // The codes are the library's own: pawn 1, rook 4, queen 5, and king 6 below.
        int kind = letter == 'Q' || letter == 'q' ? 5 : letter == 'R' || letter == 'r' ? 4 : 1;
        // The king takes slot 0 and the extra piece slot 1. With a white king on e1 and queen on
        // d1, white's list begins 6, 5, 0, 0, 4, 3, while black's has only its king.
        s.lists[0][0] = s.lists[1][0] = 6;
        s.lists[0][4] = wk;
        s.lists[1][4] = bk;
        s.lists[white ? 0 : 1][1] = kind;
        s.lists[white ? 0 : 1][5] = pc;
        samples.push_back(s);
    }
    // Warm the cache: every position once.
    for (const sample& s : samples) {
        set_board_fen(s.fen);
        tb_probe_position();
    }

    // 1. The library alone.
    std::vector<unsigned> ws(samples.size() * 3), bs(samples.size() * 3);
    std::vector<unsigned char> wp(samples.size() * 3), bp(samples.size() * 3);
    for (size_t i = 0; i < samples.size(); i++) {
        for (int c = 0; c < 2; c++) {
            // Each position owns three slots from 3 * i: room for a king, one more piece and the
            // end mark.
            unsigned* sq = (c ? bs.data() : ws.data()) + 3 * i;
            unsigned char* pc = (c ? bp.data() : wp.data()) + 3 * i;
            int k = 0;
            for (int j = 0; j < 4 && samples[i].lists[c][j]; j++, k++) {
                sq[k] = (unsigned)samples[i].lists[c][4 + j];
                pc[k] = (unsigned char)samples[i].lists[c][j];
            }
            // The library reads a list up to this end mark. A lone king has it in slot 1, a king
            // with a piece in slot 2.
            sq[k] = tb_NOSQUARE;
            pc[k] = tb_NOPIECE;
        }
    }
    uint64_t sink = 0;
    double library = 0, adapter = 0;
    // Each rate is the best of three turns, the two taken in turn.
    for (int turn = 0; turn < 3; turn++) {
        double t0 = seconds_now();
        for (int r = 0; r < rounds; r++)
            for (size_t i = 0; i < samples.size(); i++) {
                unsigned info = 0, plies = 0;
                tb_probe_hard((unsigned)samples[i].side, tb_NOSQUARE, tb_NOCASTLE, &ws[3 * i],
                              &bs[3 * i], &wp[3 * i], &bp[3 * i], &info, &plies);
                sink += info + plies;
            }
        double rate = (double)rounds * samples.size() / (seconds_now() - t0);
        library = rate > library ? rate : library;

        // 2. The adapter: table lookup by material and the probe.
        t0 = seconds_now();
        for (int r = 0; r < rounds; r++)
            for (const sample& s : samples) {
                // Five counters per colour, with codes 1 to 5 at offsets 0 to 4; kings are not
                // counted. A white rook raises counts[3], a black queen counts[9].
                int counts[10] = {};
                for (int c = 0; c < 2; c++)
                    if (s.lists[c][1])
                        counts[5 * c + s.lists[c][1] - 1]++;
                int t = egtb_find_table(counts);
                int side = s.side, mirrored = 0;
                const int* first = s.lists[0];
                const int* second = s.lists[1];
                // A negative number selects the table with the colours exchanged. The lists swap
                // places and the side to move flips with them, so black to move (1) becomes 0 and
                // the position keeps its meaning.
                if (t < 0) {
                    t = -t;
                    first = s.lists[1];
                    second = s.lists[0];
                    mirrored = 1;
                    side ^= 1;
                }
                sink += (uint64_t)egtb_probe(side, t, first, second, EGTB_NO_SQUARE, mirrored);
            }
        rate = (double)rounds * samples.size() / (seconds_now() - t0);
        adapter = rate > adapter ? rate : adapter;
    }

    // 3. The engine's probe of the position on the board, 50 times per position set up.
    const int repeat = 50;
    double t0 = seconds_now();
    double setup = 0;
    // This part is a single pass over every seventh position, so the rounds argument does not
    // affect it.
    for (size_t i = 0; i < samples.size(); i += 7) {
        double s0 = seconds_now();
        set_board_fen(samples[i].fen);
        setup += seconds_now() - s0;
        for (int k = 0; k < repeat; k++)
            sink += (uint64_t)tb_probe_position();
    }
    // The division rounds up to match the loop: 30006 / 7 gives 4286 positions, the last at index
    // 29995, and 50 repeats make 214300 probes.
    double probes = (double)((samples.size() + 6) / 7) * repeat;
    double engine = probes / (seconds_now() - t0 - setup);

    printf("positions: %zu (KQK, KRK, KPK, both colours, both sides to move)\n", samples.size());
    printf("library probes/s:  %.0f\n", library);
    printf("adapter probes/s:  %.0f  (%.2f of the library's rate)\n", adapter, adapter / library);
    printf("engine probes/s:   %.0f  (tb_probe_position, position already set)\n", engine);
    printf("checksum: %" PRIu64 "\n", sink);
    tb_release();
    return 0;
}
