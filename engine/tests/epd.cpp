// epd.cpp - EPD test suites: the "test" dialogue with best-move/avoid-move judging and
// "miss.epd", and the unattended batch run.
#include "tests/epd.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

#include "game/files.h"
#include "game/game.h"
#include "game/input.h"
#include "game/log.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"

int epd_count = 0;
int epd_solved = 0;

constexpr int EPD_LINE_SIZE = 2000;

static long long now_ms()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (long long)tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

// Reads one line into buffer (newline kept); a longer line is cut and the rest of it
// dropped, with *cut set. 0 at end of file.
static int read_epd_line(FILE* file, char* buffer, int size, int* cut)
{
    *cut = 0;
    if (!fgets(buffer, size, file))
        return 0;
    size_t n = strlen(buffer);
    if (n > 0 && buffer[n - 1] != '\n' && !feof(file)) {
        int c;
        while ((c = fgetc(file)) != EOF && c != '\n') {
        }
        *cut = 1;
    }
    return 1;
}

static int blank_line(const char* line)
{
    for (; *line; line++)
        if (*line != ' ' && *line != '\t' && *line != '\r' && *line != '\n')
            return 0;
    return 1;
}

// A move text without its check, mate and annotation marks.
static void bare_move(const char* text, size_t length, char* out, size_t size)
{
    size_t n = 0;
    for (size_t i = 0; i < length && n + 1 < size; i++) {
        char c = text[i];
        if (c == '+' || c == '#' || c == '!' || c == '?')
            continue;
        out[n++] = c;
    }
    out[n] = 0;
}

// Looks for the operation with the given opcode after the four position fields; 1 when
// present, with *matched telling whether one of its operands is the move.
static int find_operation(const char* line, const char* opcode, const char* move, int* matched)
{
    const char* p = line;
    for (int field = 0; field < 4; field++) {
        while (*p == ' ' || *p == '\t')
            p++;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            p++;
    }
    // The FEN's move counters, when the line has them: numbers, which no opcode is.
    for (int counter = 0; counter < 2; counter++) {
        const char* q = p;
        while (*q == ' ' || *q == '\t')
            q++;
        const char* digits = q;
        while (*q >= '0' && *q <= '9')
            q++;
        if (q == digits || (*q && *q != ' ' && *q != '\t' && *q != ';' && *q != '\n' && *q != '\r'))
            break;
        p = q;
    }
    *matched = 0;
    int found = 0;
    while (*p) {
        // One operation: opcode, operands, ";".
        while (*p == ' ' || *p == '\t' || *p == ';')
            p++;
        if (!*p || *p == '\n' || *p == '\r')
            break;
        const char* op = p;
        while (*p && *p != ' ' && *p != '\t' && *p != ';' && *p != '\n' && *p != '\r')
            p++;
        int is_wanted =
            (size_t)(p - op) == strlen(opcode) && strncmp(op, opcode, (size_t)(p - op)) == 0;
        // Operands up to ";" (quoted strings may hold one).
        while (*p && *p != ';' && *p != '\n' && *p != '\r') {
            while (*p == ' ' || *p == '\t')
                p++;
            if (*p == '"') {
                p++;
                while (*p && *p != '"')
                    p++;
                if (*p == '"')
                    p++;
                continue;
            }
            const char* word = p;
            while (*p && *p != ' ' && *p != '\t' && *p != ';' && *p != '\n' && *p != '\r')
                p++;
            if (is_wanted && p > word) {
                char a[64], b[64];
                bare_move(word, (size_t)(p - word), a, sizeof a);
                bare_move(move, strlen(move), b, sizeof b);
                if (a[0] && strcmp(a, b) == 0)
                    *matched = 1;
            }
        }
        if (is_wanted)
            found = 1;
    }
    return found;
}

int epd_check(const char* line, const char* san)
{
    int matched = 0;
    if (find_operation(line, "bm", san, &matched))
        return matched;
    if (find_operation(line, "am", san, &matched))
        return !matched;
    log_printf("No best-move or avoid-move found!");
    return 0;
}

// Sets up the line's position for a search; 0 when the FEN reader refuses it.
static int setup_epd_position(const char* line)
{
    if (set_board_fen(line) != 0)
        return 0;
    book_history_len = 0;
    engine_side = white_to_play;
    game_ply = 0;
    game_keys[0] = hash_key;
    // A position set up anew: no result, probing allowed again, an empty game record.
    game_result = 0;
    tb_enabled = 1;
    reset_game_text();
    game_phase = 0;
    tt_clear();
    compute_keys();
    if (!xboard_mode && !uci_mode)
        print_board(engine_side ? 0 : 1, stdout);
    return 1;
}

// Runs one timed move decision and prints its rate and statistics.
static move_s timed_search(int centis)
{
    fixed_time = centis;
    pondering = 0;
    analyze_mode = 0;
    force_mode = 0;
    long long start = now_ms();
    move_s move = think();
    long long used = now_ms() - start;
    search_ply = 0;
    if (used > 0)
        log_printf("NPS: %ld\n", (long)(nodes * 1000 / (uint64_t)used));
    else
        log_printf("NPS: N/A\n");
    if (!uci_mode)
        print_search_totals();
    log_printf("\n");
    force_mode = 1;
    return move;
}

static void append_miss(const char* line)
{
    FILE* miss = fopen_regular_file("miss.epd", "a", FILE_REPORT);
    if (!miss)
        return;
    fputs(line, miss);
    size_t n = strlen(line);
    if (n == 0 || line[n - 1] != '\n')
        fputc('\n', miss);
    fclose(miss);
}

// The search's answer: its move, score (pawns, or moves to mate), depth and line.
static void print_answer(move_s move, const char* san)
{
    if (!move.from_sq) {
        log_printf("Answer: none\n");
        return;
    }
    char score[32];
    int s = decision_score;
    if (s > MATE_BOUND)
        snprintf(score, sizeof score, "mate %d", (MATE - s + 1) / 2);
    else if (s < -MATE_BOUND)
        snprintf(score, sizeof score, "mate -%d", (MATE + s) / 2);
    else
        snprintf(score, sizeof score, "%+.2f", s / 100.0);
    char line[PV_TEXT_SIZE];
    snprintf(line, sizeof line, "%s", pv_line_text);
    size_t n = strlen(line);
    while (n > 0 && line[n - 1] == ' ')
        line[--n] = 0;
    if (completed_depth > 0)
        log_printf("Answer: %s  score %s  depth %d  pv %s\n", san, score, completed_depth, line);
    else
        log_printf("Answer: %s  (no completed iteration: book move or no time)\n", san);
}

// Searches one line of a suite and judges the answer; lines not solved go to "miss.epd".
// Returns 1 when solved.
static int run_epd_line(const char* line, int cut, int centis, int batch)
{
    if (cut || !setup_epd_position(line)) {
        log_printf("Position refused: %s", line);
        if (line[strlen(line) - 1] != '\n')
            log_printf("\n");
        log_printf("Solution not found.\n");
        append_miss(line);
        return 0;
    }
    if (batch) {
        log_printf("EPD: %s", line);
        if (line[strlen(line) - 1] != '\n')
            log_printf("\n");
    } else if (reader_line_ready() && !reader_at_eof()) {
        // A line typed meanwhile is dropped.
        char scratch[INPUT_LINE_SIZE > 4096 ? 4096 : INPUT_LINE_SIZE];
        reader_read_line(scratch, sizeof scratch);
    }
    move_s move = timed_search(centis);
    char san[32] = "";
    if (move.from_sq)
        write_san(move, san);
    print_answer(move, san);
    int solved = move.from_sq && epd_check(line, san);
    if (solved) {
        log_printf("Solution found.\n");
    } else {
        log_printf("Solution not found.\n");
        append_miss(line);
    }
    return solved;
}

static int seconds_to_centis(const char* text)
{
    double seconds = atof(text);
    if (seconds < 0.01)
        seconds = 0.01;
    if (seconds > 86400)
        seconds = 86400;
    return (int)(seconds * 100);
}

int run_test_suite(const char* name, double seconds)
{
    if (seconds < 0.01)
        seconds = 0.01;
    if (seconds > 86400)
        seconds = 86400;
    int centis = (int)(seconds * 100);

    FILE* file = fopen_regular_file(name, "r", FILE_REPORT);
    if (!file) {
        log_printf("Cannot open EPD file %s\n", name);
        return 0;
    }
    // Each run counts its own positions.
    epd_count = 0;
    epd_solved = 0;
    char line[EPD_LINE_SIZE];
    int cut = 0;
    while (read_epd_line(file, line, sizeof line, &cut)) {
        if (blank_line(line))
            continue;
        epd_count++;
        epd_solved += run_epd_line(line, cut, centis, 0);
        log_printf("Solved: %d/%d\n", epd_solved, epd_count);
    }
    fclose(file);
    log_printf("\n");
    return 1;
}

int run_batch(const char* file_name, const char* seconds_text)
{
    log_printf("\n");
    FILE* file = fopen_regular_file(file_name, "r", FILE_REPORT);
    if (!file) {
        log_printf("Cannot open EPD file %s\n", file_name);
        return 1;
    }
    int centis = seconds_to_centis(seconds_text);
    epd_count = 0;
    epd_solved = 0;
    char line[EPD_LINE_SIZE];
    int cut = 0;
    while (read_epd_line(file, line, sizeof line, &cut)) {
        if (blank_line(line))
            continue;
        epd_count++;
        epd_solved += run_epd_line(line, cut, centis, 1);
    }
    fclose(file);
    log_printf("\nSolved: %d/%d\n", epd_solved, epd_count);
    if (epd_solved < epd_count)
        log_printf("The positions not solved are in miss.epd.\n");
    log_printf("\n");
    return 0;
}
