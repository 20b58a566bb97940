// tuner.cpp - least-squares fit of the evaluation's win probability to game results.
//
//   quillon_tuner POSITIONS [--groups LIST] [--steps 4,2,1] [--iterations N] [--workers N]
//                 [--holdout PERCENT] [--k K] [--out FILE] [--early-stop 0|1] [--monotone 0|1]
//
// POSITIONS holds "FEN;RESULT;GAME" lines (RESULT = white's score 1, 0.5 or 0, GAME the
// game's number, optional), as written by extract_positions.mjs. Positions in check, and positions
// where the side to move has a capture or promotion with a positive exchange gain, are dropped: the
// static evaluation is only a fair guess of quiet positions. The program then
//   1. fits the scale K of the win probability 1 / (1 + 10^(-K * eval / 400)) to the
//      results (mean squared error, golden-section search),
//   2. tunes the chosen weights by local search: each weight in turn moves by +step, then
//      -step, and keeps a move that lowers the error; passes repeat until none helps, then
//      the step shrinks (piece values move 5 times as far),
//   3. prints the mean squared error before and after, on the fitted positions and on the
//      held-out share, and the tuned weights as eval_tables.cpp writes its base tables.
// The weights are tuned on the working tables at the default personality, where every
// percentage is 100, so the working value is the base value (the king tables, the
// pawn-structure, piece and king-attack weights are copied unscaled at every percentage).
// The evaluation is process-global, so the positions are shared between forked worker
// processes; each gets the weight vector through a pipe and answers with its error sum.
#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "search/search.h"

namespace
{

struct sample {
    std::string fen;
    float result;
};

// One tunable weight: where it lives in the working tables and how far a step moves it.
struct weight {
    int* as_int;     // an int table entry, or
    int8_t* as_byte; // a signed byte table entry
    int* mirror;     // piece values: black's entry, kept at minus white's
    int8_t* twin;    // square tables: the entry of the mirrored file, kept equal
    int scale;       // step multiplier
    int lo, hi;
    std::string group;
    int* int_twin = nullptr; // the same for int tables
};

std::vector<weight> weights;

int get(const weight& w)
{
    return w.as_int ? *w.as_int : *w.as_byte;
}
void put(const weight& w, int v)
{
    if (w.as_int)
        *w.as_int = v;
    else
        *w.as_byte = (int8_t)v;
    if (w.mirror)
        *w.mirror = -v;
    if (w.twin)
        *w.twin = (int8_t)v;
    if (w.int_twin)
        *w.int_twin = v;
}

void add_ints(const char* group, int* table, int first, int last, int lo, int hi, int scale = 1)
{
    for (int i = first; i <= last; i++)
        weights.push_back({table + i, nullptr, nullptr, nullptr, scale, lo, hi, group});
}
void add_bytes(const char* group, int8_t* table, int first, int last)
{
    for (int i = first; i <= last; i++)
        weights.push_back({nullptr, table + i, nullptr, nullptr, 1, -127, 127, group});
}
bool symmetric_tables = true; // a-h, b-g, c-f and d-e share their entry

void add_square_table(const char* group, int8_t* table, int first_rank, int last_rank)
{
    for (int r = first_rank; r <= last_rank; r++)
        for (int f = 0; f < (symmetric_tables ? 4 : 8); f++) {
            int8_t* twin = symmetric_tables ? table + square_at(7 - f, r) : nullptr;
            if (twin) // both start at their mean
                *twin = table[square_at(f, r)] = (int8_t)((table[square_at(f, r)] + *twin) / 2);
            weights.push_back(
                {nullptr, table + square_at(f, r), nullptr, twin, 1, -127, 127, group});
        }
}

// A table of 8 rows by 8 files, row 1 first: on the 144-square board (square_at) or as
// int [8][8]. The king tables are never tied across the board's middle: the kingside and
// the queenside castled king differ.
int* row_cell(int* table, bool board_144, int r, int f)
{
    return board_144 ? table + square_at(f, r) : table + 8 * r + f;
}
void add_int_rows(const char* group, int* table, bool board_144, int first_rank, int last_rank,
                  int lo, int hi)
{
    for (int r = first_rank; r <= last_rank; r++)
        for (int f = 0; f < 8; f++)
            weights.push_back(
                {row_cell(table, board_144, r, f), nullptr, nullptr, nullptr, 1, lo, hi, group});
}

// Pawn-structure and outpost tables that are symmetric already keep their mirror pairs
// tied when --symmetric is on: an 8 x 8 table by rows (as row_cell), or a table by file 1..8.
void add_int_mirrored_rows(const char* group, int* table, bool board_144, int first_rank,
                           int last_rank, int lo, int hi)
{
    if (!symmetric_tables) {
        add_int_rows(group, table, board_144, first_rank, last_rank, lo, hi);
        return;
    }
    for (int r = first_rank; r <= last_rank; r++)
        for (int f = 0; f < 4; f++) {
            int* cell = row_cell(table, board_144, r, f);
            int* twin = row_cell(table, board_144, r, 7 - f);
            *cell = *twin = (*cell + *twin) / 2;
            weights.push_back({cell, nullptr, nullptr, nullptr, 1, lo, hi, group, twin});
        }
}
void add_int_mirrored_files(const char* group, int* by_file, int lo, int hi)
{
    for (int f = 1; f <= (symmetric_tables ? 4 : 8); f++) {
        int* twin = symmetric_tables ? by_file + 9 - f : nullptr;
        if (twin)
            *twin = by_file[f] = (by_file[f] + *twin) / 2;
        weights.push_back({by_file + f, nullptr, nullptr, nullptr, 1, lo, hi, group, twin});
    }
}

bool wanted(const std::string& list, const char* group)
{
    if (list == "all")
        return true;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, group) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void build_weights(const std::string& groups)
{
    if (wanted(groups, "material"))
        for (int code : {white_knight, white_bishop, white_rook, white_queen})
            weights.push_back({piece_value + code, nullptr, piece_value + code + 1, nullptr, 5, 100,
                               3000, "material"});
    if (wanted(groups, "pawn_pst"))
        add_square_table("pawn_pst", pawn_square_table, 2, 6);
    if (wanted(groups, "knight_pst"))
        add_square_table("knight_pst", knight_square_table, 0, 7);
    if (wanted(groups, "bishop_pst"))
        add_square_table("bishop_pst", bishop_square_table, 0, 7);
    if (wanted(groups, "rook_pst"))
        add_square_table("rook_pst", rook_square_table, 0, 7);
    if (wanted(groups, "queen_pst"))
        add_square_table("queen_pst", queen_square_table, 0, 7);
    if (wanted(groups, "mobility")) {
        add_bytes("mobility", bishop_mobility, 0, 20);
        add_bytes("mobility", rook_mobility, 0, 20);
        add_bytes("mobility", knight_mobility, 0, 8);
        add_bytes("mobility", queen_mobility, 0, 27);
        add_bytes("mobility", rook_rank_mobility, 0, 7);
    }
    if (wanted(groups, "bishop_pair"))
        add_ints("bishop_pair", bishop_pair_bonus, 0, 8, 0, 200);
    if (wanted(groups, "passed")) {
        add_ints("passed", passed_bonus, 2, 7, 0, 400);
        add_ints("passed", connected_passer_bonus, 3, 7, 0, 400);
        add_ints("passed", blocked_passer_penalty, 2, 7, 0, 400);
        add_ints("passed", king_support_bonus, 4, 7, 0, 400);
    }
    if (wanted(groups, "king_safety"))
        add_ints("king_safety", king_safety_table, 1, 37, 0, 1000);
    if (wanted(groups, "king_pst"))
        add_int_rows("king_pst", king_mg_table, true, 0, 7, -200, 200);
    if (wanted(groups, "king_eg")) {
        add_int_rows("king_eg", &king_eg_center[0][0], false, 0, 7, -200, 200);
        add_int_rows("king_eg", &king_eg_kingside[0][0], false, 0, 7, -200, 200);
        add_int_rows("king_eg", &king_eg_pawnless[0][0], false, 0, 7, -200, 200);
    }
    // Pawns never stand on their first or last row; the penalties stay penalties.
    if (wanted(groups, "pawn_structure")) {
        add_int_mirrored_files("pawn_structure", weak_pawn_by_file, 0, 100);
        add_int_mirrored_rows("pawn_structure", &weak_pawn_open_rows[0][0], false, 1, 6, 0, 100);
        add_ints("pawn_structure", isolated_count_penalty, 1, 8, 0, 400);
        for (int* v : {&ram_low_penalty, &ram_high_bonus, &duo_bonus, &weak_open_penalty,
                       &doubled_pawn_penalty, &passer_support_bonus, &backward_pawn_penalty,
                       &centre_pawn_bonus, &immobile_pawns_penalty})
            add_ints("pawn_structure", v, 0, 0, 0, 100);
    }
    // Knight outposts on ranks 4 to 7 (seen from the knight's owner); the piece bonuses and
    // penalties stay magnitudes.
    if (wanted(groups, "pieces")) {
        add_int_mirrored_rows("pieces", knight_outpost_table, true, 3, 6, 0, 100);
        add_ints("pieces", bishop_centre_bonus, 0, 2, 0, 100);
        for (int* v : {&bishop_blockade_bonus,
                       &knight_blockade_bonus,
                       &rook_seventh_bonus,
                       &rook_seventh_passer_bonus,
                       &rook_seventh_pair_bonus,
                       &rook_eighth_bonus,
                       &rook_half_open_bonus,
                       &rook_doubled_bonus,
                       &rook_open_bonus,
                       &rook_doubled_open_bonus,
                       &rook_boxed_penalty,
                       &trapped_rook_penalty,
                       &rook_behind_passer_bonus,
                       &rook_behind_blocked_bonus,
                       &rook_behind_enemy_passer_bonus,
                       &queen_seventh_bonus,
                       &queen_early_penalty,
                       &blocked_centre_pawn_penalty,
                       &undeveloped_knight_penalty,
                       &undeveloped_bishop_penalty,
                       &blocked_c_pawn_penalty,
                       &long_diagonal_penalty,
                       &bishop_pawns_penalty,
                       &king_pin_penalty,
                       &queen_pin_penalty})
            add_ints("pieces", v, 0, 0, 0, 200);
        add_ints("pieces", &trapped_minor_penalty, 0, 0, 0, 400);
    }
    // The attraction tables by king distance 1 to 4 and the danger-counter steps (the
    // counter indexes king_safety_table, capped at 37).
    if (wanted(groups, "king_attack")) {
        add_ints("king_attack", knight_attraction, 1, 4, 0, 30);
        add_ints("king_attack", queen_attraction, 1, 4, 0, 30);
        add_ints("king_attack", rook_attraction, 1, 4, 0, 30);
        for (int* v : {&rook_king_file_danger, &rook_king_side_file_danger,
                       &rook_king_open_file_danger, &queen_away_danger, &lost_castling_danger,
                       &rook_moved_danger, &centre_king_pieces_danger, &king_file_open_danger})
            add_ints("king_attack", v, 0, 0, 0, 20);
    }
    if (wanted(groups, "threats"))
        for (int* v :
             {&pawn_threat_minor_penalty, &pawn_threat_rook_penalty, &pawn_threat_queen_penalty,
              &minor_threat_rook_penalty, &minor_threat_queen_penalty, &rook_threat_queen_penalty})
            add_ints("threats", v, 0, 0, 0, 300);
}

// ---- Positions ----

std::vector<sample> train, holdout;

bool quiet_here()
{
    if (in_check())
        return false;
    move_s list[MAX_MOVES];
    int n = generate_captures(list);
    for (int i = 0; i < n; i++) {
        const move_s& m = list[i];
        if (m.promo_piece)
            return false;
        if (see(m.from_sq, m.to_sq, white_to_play, m.promo_piece) > 0)
            return false;
    }
    return true;
}

bool load_positions(const char* path, int holdout_pct, int* dropped)
{
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", path);
        return false;
    }
    char line[512];
    long n = 0;
    *dropped = 0;
    while (fgets(line, sizeof line, f)) {
        // FEN;RESULT[;GAME]
        char* semi = strchr(line, ';');
        if (!semi)
            continue;
        *semi = 0;
        char* end = nullptr;
        float result = strtof(semi + 1, &end);
        if (end == semi + 1 || (result != 0.0f && result != 0.5f && result != 1.0f))
            continue;
        long game = *end == ';' ? strtol(end + 1, nullptr, 10) : -1;
        n++;
        if (set_board_fen(line) != FEN_OK || !quiet_here()) {
            ++*dropped;
            continue;
        }
        // Whole games go to the held-out share (holdout_pct of every hundred), so that its
        // positions share no result with the fitted ones; without game numbers, runs of
        // 60 positions stand for games.
        long unit = game >= 0 ? game : n / 60;
        (unit % 100 < holdout_pct ? holdout : train).push_back({line, result});
    }
    fclose(f);
    return true;
}

// White's static score of every position, for the current weights.
double error_sum(const std::vector<sample>& set, size_t first, size_t step, double k)
{
    clear_pawn_hash(); // its entries hold pawn scores made with the old weights
    double sum = 0;
    for (size_t i = first; i < set.size(); i += step) {
        set_board_fen(set[i].fen.c_str()); // the material sum follows the piece values
        eval_breakdown s;
        eval_breakdown_of(&s);
        double p = 1.0 / (1.0 + pow(10.0, -k * s.total / 400.0));
        double d = set[i].result - p;
        sum += d * d;
    }
    return sum;
}

// ---- Workers ----

struct worker {
    pid_t pid;
    int to, from;
};
std::vector<worker> workers;

struct request {
    double k;
    int which; // 0 train, 1 holdout, -1 quit
};

void worker_loop(int index, int count, int in, int out)
{
    std::vector<int> values(weights.size());
    for (;;) {
        request rq;
        if (read(in, &rq, sizeof rq) != sizeof rq || rq.which < 0)
            _exit(0);
        size_t got = 0, want = values.size() * sizeof(int);
        while (got < want) {
            ssize_t r = read(in, (char*)values.data() + got, want - got);
            if (r <= 0)
                _exit(1);
            got += (size_t)r;
        }
        for (size_t i = 0; i < weights.size(); i++)
            put(weights[i], values[i]);
        double s = error_sum(rq.which ? holdout : train, (size_t)index, (size_t)count, rq.k);
        if (write(out, &s, sizeof s) != sizeof s)
            _exit(1);
    }
}

void start_tuner_workers(int count)
{
    for (int i = 0; i < count; i++) {
        int down[2], up[2];
        if (pipe(down) || pipe(up)) {
            perror("pipe");
            exit(1);
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            worker_loop(i, count, down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        workers.push_back({pid, down[1], up[0]});
    }
}

void stop_tuner_workers()
{
    for (const worker& w : workers) {
        request rq = {0, -1};
        if (write(w.to, &rq, sizeof rq) != sizeof rq)
            kill(w.pid, SIGTERM);
        close(w.to);
        close(w.from);
        waitpid(w.pid, nullptr, 0);
    }
}

// The current value of every weight, and back.
std::vector<int> current_set()
{
    std::vector<int> values(weights.size());
    for (size_t i = 0; i < weights.size(); i++)
        values[i] = get(weights[i]);
    return values;
}
void restore_set(const std::vector<int>& values)
{
    for (size_t i = 0; i < weights.size(); i++)
        put(weights[i], values[i]);
}

// Mean squared error of the current weights over a set.
double mse(double k, int which)
{
    const std::vector<int> values = current_set();
    request rq = {k, which};
    for (const worker& w : workers) {
        bool ok = write(w.to, &rq, sizeof rq) == sizeof rq;
        ok = ok && write(w.to, values.data(), values.size() * sizeof(int)) ==
                       (ssize_t)(values.size() * sizeof(int));
        if (!ok) {
            fprintf(stderr, "a worker is gone\n");
            exit(1);
        }
    }
    double sum = 0;
    for (const worker& w : workers) {
        double s;
        if (read(w.from, &s, sizeof s) != sizeof s) {
            fprintf(stderr, "a worker is gone\n");
            exit(1);
        }
        sum += s;
    }
    const std::vector<sample>& set = which ? holdout : train;
    return set.empty() ? 0 : sum / (double)set.size();
}

double fit_k()
{
    double a = 0.2, b = 3.0;
    const double g = (sqrt(5.0) - 1) / 2;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = mse(c, 0), fd = mse(d, 0);
    while (b - a > 0.002) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = mse(c, 0);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = mse(d, 0);
        }
    }
    return (a + b) / 2;
}

// ---- Output in the source's format ----

void print_list(FILE* out, const char* decl, const int* v, int n, int per_line)
{
    fprintf(out, "%s = {", decl);
    for (int i = 0; i < n; i++) {
        if (per_line && i % per_line == 0)
            fprintf(out, "\n    ");
        else if (i)
            fprintf(out, " ");
        fprintf(out, "%d%s", v[i], i + 1 < n ? "," : "");
    }
    fprintf(out, "};\n");
}

void print_bytes(FILE* out, const char* decl, const int8_t* v, int n, int per_line)
{
    std::vector<int> w(v, v + n);
    print_list(out, decl, w.data(), n, per_line);
}

// An 8 x 8 table, rank 1 first; v holds rank r, file f at 8 * r + f.
void print_grid(FILE* out, const char* type, const char* name, const int* v)
{
    fprintf(out, "static constexpr %s %s[8][8] = {\n", type, name);
    for (int r = 0; r < 8; r++) {
        char row[96];
        int len = snprintf(row, sizeof row, "    {");
        for (int f = 0; f < 8; f++)
            len +=
                snprintf(row + len, sizeof row - (size_t)len, "%s%d", f ? ", " : "", v[8 * r + f]);
        snprintf(row + len, sizeof row - (size_t)len, "},");
        if (r == 0 || r == 7) {
            int pad = len + 5 > 48 ? len + 5 : 48;
            fprintf(out, "%-*s// rank %d\n", pad, row, r + 1);
        } else
            fprintf(out, "%s\n", row);
    }
    fprintf(out, "};\n");
}

void print_rows(FILE* out, const char* name, const int8_t* table)
{
    int v[64];
    for (int i = 0; i < 64; i++)
        v[i] = table[square_at(i % 8, i / 8)];
    print_grid(out, "int8_t", name, v);
}
void print_int_rows(FILE* out, const char* name, const int* table, bool board_144)
{
    int v[64];
    for (int i = 0; i < 64; i++)
        v[i] = board_144 ? table[square_at(i % 8, i / 8)] : table[i];
    print_grid(out, "int", name, v);
}
void print_scalar(FILE* out, const char* name, int v)
{
    fprintf(out, "static constexpr int %s = %d;\n", name, v);
}

void print_tables(FILE* out)
{
    fprintf(out, "// clang-format off\nstatic constexpr int base_piece_value[14] = {\n    ");
    for (int c = 0; c < 14; c++)
        fprintf(out, "%d%s", piece_value[c], c < 13 ? ", " : "};\n// clang-format on\n\n");
    print_list(out, "static constexpr int base_bishop_pair_bonus[9]", bishop_pair_bonus, 9, 0);
    fprintf(out, "\n// clang-format off\n");
    print_bytes(out, "static constexpr int base_bishop_mobility[33]", bishop_mobility, 33, 17);
    print_bytes(out, "static constexpr int base_rook_mobility[33]", rook_mobility, 33, 17);
    print_bytes(out, "static constexpr int base_knight_mobility[9]", knight_mobility, 9, 0);
    print_bytes(out, "static constexpr int base_queen_mobility[28]", queen_mobility, 28, 14);
    print_bytes(out, "static constexpr int base_rook_rank_mobility[8]", rook_rank_mobility, 8, 0);
    fprintf(out, "// clang-format on\n\n");
    fprintf(out, "// clang-format off\n");
    print_list(out, "static constexpr int base_king_safety_table[38]", king_safety_table, 38, 19);
    fprintf(out, "// clang-format on\n\n");
    print_list(out, "static constexpr int base_passed_bonus[9]", passed_bonus, 9, 0);
    print_list(out, "static constexpr int base_connected_passer_bonus[9]", connected_passer_bonus,
               9, 0);
    print_list(out, "static constexpr int base_blocked_passer_penalty[9]", blocked_passer_penalty,
               9, 0);
    print_list(out, "static constexpr int base_king_support_bonus[9]", king_support_bonus, 9, 0);
    fprintf(out, "\n// clang-format off\n");
    print_rows(out, "base_pawn_rows", pawn_square_table);
    print_rows(out, "base_knight_rows", knight_square_table);
    print_rows(out, "base_bishop_rows", bishop_square_table);
    print_rows(out, "base_rook_rows", rook_square_table);
    print_rows(out, "base_queen_rows", queen_square_table);
    fprintf(out, "// clang-format on\n");
    fprintf(out, "\n// clang-format off\n");
    print_int_rows(out, "base_king_mg_rows", king_mg_table, true);
    print_int_rows(out, "base_king_eg_center", &king_eg_center[0][0], false);
    print_int_rows(out, "base_king_eg_kingside", &king_eg_kingside[0][0], false);
    print_int_rows(out, "base_king_eg_pawnless", &king_eg_pawnless[0][0], false);
    fprintf(out, "// clang-format on\n\n");
    print_list(out, "static constexpr int base_weak_pawn_by_file[10]", weak_pawn_by_file, 10, 0);
    fprintf(out, "// clang-format off\n");
    print_int_rows(out, "base_weak_pawn_open_rows", &weak_pawn_open_rows[0][0], false);
    fprintf(out, "// clang-format on\n");
    print_list(out, "static constexpr int base_isolated_count_penalty[9]", isolated_count_penalty,
               9, 0);
    print_scalar(out, "base_ram_low_penalty", ram_low_penalty);
    print_scalar(out, "base_ram_high_bonus", ram_high_bonus);
    print_scalar(out, "base_duo_bonus", duo_bonus);
    print_scalar(out, "base_weak_open_penalty", weak_open_penalty);
    print_scalar(out, "base_doubled_pawn_penalty", doubled_pawn_penalty);
    print_scalar(out, "base_passer_support_bonus", passer_support_bonus);
    print_scalar(out, "base_backward_pawn_penalty", backward_pawn_penalty);
    print_scalar(out, "base_centre_pawn_bonus", centre_pawn_bonus);
    print_scalar(out, "base_immobile_pawns_penalty", immobile_pawns_penalty);
    fprintf(out, "\n// clang-format off\n");
    print_int_rows(out, "base_knight_outpost_rows", knight_outpost_table, true);
    fprintf(out, "// clang-format on\n");
    print_list(out, "static constexpr int base_bishop_centre_bonus[3]", bishop_centre_bonus, 3, 0);
    const struct {
        const char* name;
        const int* v;
    } scalars[] = {
        {"base_bishop_blockade_bonus", &bishop_blockade_bonus},
        {"base_knight_blockade_bonus", &knight_blockade_bonus},
        {"base_rook_seventh_bonus", &rook_seventh_bonus},
        {"base_rook_seventh_passer_bonus", &rook_seventh_passer_bonus},
        {"base_rook_seventh_pair_bonus", &rook_seventh_pair_bonus},
        {"base_rook_eighth_bonus", &rook_eighth_bonus},
        {"base_rook_half_open_bonus", &rook_half_open_bonus},
        {"base_rook_doubled_bonus", &rook_doubled_bonus},
        {"base_rook_open_bonus", &rook_open_bonus},
        {"base_rook_doubled_open_bonus", &rook_doubled_open_bonus},
        {"base_rook_boxed_penalty", &rook_boxed_penalty},
        {"base_trapped_rook_penalty", &trapped_rook_penalty},
        {"base_rook_behind_passer_bonus", &rook_behind_passer_bonus},
        {"base_rook_behind_blocked_bonus", &rook_behind_blocked_bonus},
        {"base_rook_behind_enemy_passer_bonus", &rook_behind_enemy_passer_bonus},
        {"base_queen_seventh_bonus", &queen_seventh_bonus},
        {"base_queen_early_penalty", &queen_early_penalty},
        {"base_trapped_minor_penalty", &trapped_minor_penalty},
        {"base_blocked_centre_pawn_penalty", &blocked_centre_pawn_penalty},
        {"base_undeveloped_knight_penalty", &undeveloped_knight_penalty},
        {"base_undeveloped_bishop_penalty", &undeveloped_bishop_penalty},
        {"base_blocked_c_pawn_penalty", &blocked_c_pawn_penalty},
        {"base_long_diagonal_penalty", &long_diagonal_penalty},
        {"base_bishop_pawns_penalty", &bishop_pawns_penalty},
        {"base_king_pin_penalty", &king_pin_penalty},
        {"base_queen_pin_penalty", &queen_pin_penalty},
        {"base_rook_king_file_danger", &rook_king_file_danger},
        {"base_rook_king_side_file_danger", &rook_king_side_file_danger},
        {"base_rook_king_open_file_danger", &rook_king_open_file_danger},
        {"base_queen_away_danger", &queen_away_danger},
        {"base_lost_castling_danger", &lost_castling_danger},
        {"base_rook_moved_danger", &rook_moved_danger},
        {"base_centre_king_pieces_danger", &centre_king_pieces_danger},
        {"base_king_file_open_danger", &king_file_open_danger},
        {"base_pawn_threat_minor_penalty", &pawn_threat_minor_penalty},
        {"base_pawn_threat_rook_penalty", &pawn_threat_rook_penalty},
        {"base_pawn_threat_queen_penalty", &pawn_threat_queen_penalty},
        {"base_minor_threat_rook_penalty", &minor_threat_rook_penalty},
        {"base_minor_threat_queen_penalty", &minor_threat_queen_penalty},
        {"base_rook_threat_queen_penalty", &rook_threat_queen_penalty},
    };
    for (const auto& w : scalars)
        print_scalar(out, w.name, *w.v);
    fprintf(out, "\n");
    print_list(out, "static constexpr int base_knight_attraction[9]", knight_attraction, 9, 0);
    print_list(out, "static constexpr int base_queen_attraction[9]", queen_attraction, 9, 0);
    print_list(out, "static constexpr int base_rook_attraction[9]", rook_attraction, 9, 0);
}

int usage()
{
    fprintf(stderr,
            "usage: quillon_tuner POSITIONS [--groups all|LIST] [--steps 4,2,1] [--iterations N]\n"
            "                     [--workers N] [--holdout PERCENT] [--k K] [--symmetric 1|0]\n"
            "                     [--out FILE] [--early-stop 1|0] [--monotone 1|0]\n"
            "groups: material pawn_pst knight_pst bishop_pst rook_pst queen_pst mobility\n"
            "        bishop_pair passed king_safety king_pst king_eg pawn_structure pieces\n"
            "        king_attack threats\n");
    return 2;
}

// Makes a table non-decreasing with the least squared change (pool adjacent violators): more
// mobility is never worth less. The fit leaves counts that few positions have at the noise
// of those few (tables that zigzag between odd and even counts).
void make_monotone(int8_t* table, int n)
{
    std::vector<double> sum;
    std::vector<int> len;
    for (int i = 0; i < n; i++) {
        sum.push_back(table[i]);
        len.push_back(1);
        while (sum.size() > 1 &&
               sum[sum.size() - 2] / len[len.size() - 2] > sum.back() / len.back()) {
            sum[sum.size() - 2] += sum.back();
            len[len.size() - 2] += len.back();
            sum.pop_back();
            len.pop_back();
        }
    }
    int at = 0;
    for (size_t b = 0; b < sum.size(); b++)
        for (int j = 0; j < len[b]; j++)
            table[at++] = (int8_t)lround(sum[b] / len[b]);
}

void make_mobility_monotone()
{
    for (const weight& w : weights)
        if (w.group == "mobility") {
            make_monotone(bishop_mobility, 33);
            make_monotone(rook_mobility, 33);
            make_monotone(knight_mobility, 9);
            make_monotone(queen_mobility, 28);
            make_monotone(rook_rank_mobility, 8);
            return;
        }
}

bool write_tables(const char* path)
{
    FILE* f = fopen(path, "w");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    print_tables(f);
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    std::string groups = "material,pawn_pst,knight_pst,bishop_pst,rook_pst,queen_pst,mobility";
    std::vector<int> steps = {4, 2, 1};
    int iterations = 20, nworkers = 4, holdout_pct = 10, early_stop = 1, monotone = 1;
    double k = 0;
    const char* out_path = nullptr;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* v = argv[++i];
        if (a == "--groups")
            groups = v;
        else if (a == "--steps") {
            steps.clear();
            for (const char* p = v; *p;) {
                int s = atoi(p);
                if (s <= 0)
                    return usage();
                steps.push_back(s);
                p = strchr(p, ',');
                if (!p)
                    break;
                p++;
            }
        } else if (a == "--iterations")
            iterations = atoi(v);
        else if (a == "--workers")
            nworkers = atoi(v);
        else if (a == "--holdout")
            holdout_pct = atoi(v);
        else if (a == "--k")
            k = atof(v);
        else if (a == "--out")
            out_path = v;
        else if (a == "--early-stop")
            early_stop = atoi(v);
        else if (a == "--monotone")
            monotone = atoi(v);
        else if (a == "--symmetric")
            symmetric_tables = atoi(v) != 0;
        else
            return usage();
    }
    if (nworkers < 1 || nworkers > 64 || holdout_pct < 0 || holdout_pct > 50 || iterations < 0)
        return usage();

    init_zobrist();
    init_attack_tables();
    set_default_personality();
    init_board();
    init_eval();
    build_weights(groups);
    if (weights.empty())
        return usage();

    int dropped = 0;
    if (!load_positions(argv[1], holdout_pct, &dropped))
        return 1;
    printf("positions: %zu fitted, %zu held out, %d dropped (in check, a winning capture or "
           "unreadable)\n",
           train.size(), holdout.size(), dropped);
    if (train.empty())
        return 1;
    printf("weights tuned: %zu (%s)\n", weights.size(), groups.c_str());
    fflush(stdout);
    start_tuner_workers(nworkers);

    if (k <= 0)
        k = fit_k();
    const double before = mse(k, 0), before_held = holdout.empty() ? 0 : mse(k, 1);
    printf("K = %.4f\nMSE before: %.6f fitted, %.6f held out\n", k, before, before_held);
    fflush(stdout);

    double best = before, best_held = before_held;
    std::vector<int> best_set = current_set();
    bool overfit = false;
    for (int step : steps) {
        if (overfit)
            break;
        for (int it = 0; it < iterations; it++) {
            int improved = 0;
            for (const weight& w : weights) {
                const int old = get(w);
                bool kept = false;
                for (int dir : {+1, -1}) {
                    int v = old + dir * step * w.scale;
                    if (v < w.lo || v > w.hi)
                        continue;
                    put(w, v);
                    double e = mse(k, 0);
                    if (e < best) {
                        best = e;
                        kept = true;
                        improved++;
                        break;
                    }
                    put(w, old);
                }
                (void)kept;
            }
            const double held = holdout.empty() ? 0 : mse(k, 1);
            printf("step %d pass %d: %d weights moved, MSE %.6f fitted, %.6f held out\n", step,
                   it + 1, improved, best, held);
            fflush(stdout);
            // Once the held-out error rises the fit follows the noise of its own games: the
            // set of the pass before is kept and the run ends.
            if (early_stop && !holdout.empty() && held > best_held) {
                restore_set(best_set);
                printf("held-out error rose: the set of the pass before is kept\n");
                overfit = true;
                break;
            }
            best_held = held;
            best_set = current_set();
            if (monotone)
                make_mobility_monotone();
            // The tables so far, so that a run stopped early still leaves its best set.
            if (out_path && !write_tables(out_path))
                return 1;
            if (monotone)
                restore_set(best_set);
            if (!improved)
                break;
        }
    }
    if (monotone)
        make_mobility_monotone();
    const double after = mse(k, 0), after_held = holdout.empty() ? 0 : mse(k, 1);
    stop_tuner_workers();
    if (out_path && !write_tables(out_path))
        return 1;
    printf("MSE after: %.6f fitted, %.6f held out (before %.6f, %.6f)\n\n", after, after_held,
           before, before_held);
    print_tables(stdout);
    return 0;
}
