// input.cpp - input during a search: which waiting lines stop the search, which are
// answered at once, and which wait in the queue for the loop.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "game/game.h"
#include "driver/driver.h"
#include "game/input.h"
#include "driver/input.h"
#include "game/log.h"
#include "search/search.h"
#include "search/tt.h"
#include "driver/protocols.h"

int search_withdrawn = 0;

static char requeued_line[INPUT_LINE_SIZE]; // a queued line taken out and put back

// A ponder search turns into a normal one: the time for the move is counted from now
// on top of what the search has already spent.
static void ponder_hit()
{
    int spent = elapsed_centis();
    int allotted = fixed_time > 0 ? fixed_time : allocate_time();
    if (allotted < 1)
        allotted = 1;
    time_for_move = spent + allotted;
    pondering = 0;
    analyze_mode = 0;
    uci_hold_bestmove = 0;
}

// Queued "time"/"otim" lines take effect at once, so that a "pong" reflects them.
static void apply_queued_clocks()
{
    int count = queued_lines;
    char* line = requeued_line;
    for (int i = 0; i < count; i++) {
        unqueue_line(line, INPUT_LINE_SIZE);
        if (starts_with(line, "time", 4))
            xboard_time_command(line);
        else if (starts_with(line, "otim", 4))
            read_bounded(line + 4, &opponent_time, 0, MAX_CLOCK_CENTIS);
        else
            queue_line(line);
    }
}

// Whether a queued line is more than a display switch (a move, "force", "new", ...).
static int queue_holds_a_change()
{
    int count = queued_lines, change = 0;
    char* line = requeued_line;
    for (int i = 0; i < count; i++) {
        unqueue_line(line, INPUT_LINE_SIZE);
        if (!is_exactly(line, "post") && !is_exactly(line, "nopost") && !is_exactly(line, "hard") &&
            !is_exactly(line, "easy"))
            change = 1;
        queue_line(line);
    }
    return change;
}

static void answer_ping(const char* line)
{
    apply_queued_clocks();
    xboard_ping_command(line);
}

// A "setoption name MultiPV value N" line during a search changes the lines at once.
// Any run of blanks between the words counts as one.
static int multipv_line(const char* line)
{
    char words[64];
    size_t n = 0;
    int blank = 1;
    for (const char* s = line; *s && n + 1 < sizeof words; s++) {
        if (*s == ' ' || *s == '\t') {
            if (!blank)
                words[n++] = ' ';
            blank = 1;
            continue;
        }
        words[n++] = *s;
        blank = 0;
    }
    words[n] = 0;
    if (strncasecmp(words, "setoption name multipv", 22) != 0 ||
        (words[22] != ' ' && words[22] != 0))
        return 0;
    const char* value = strcasestr(words + 22, "value");
    char* end = nullptr;
    long long v = value ? strtoll(value + 5, &end, 10) : 0; // saturates on overflow
    if (value && end != value + 5)
        multipv = v < 1 ? 1 : v > 60 ? 60 : (int)v;
    return 1;
}

// UCI: only lines that end the search stop it; the rest are answered or wait.
static int uci_search_line(char* line)
{
    char lower[64];
    int i = 0;
    for (; line[i] && i < 63; i++)
        lower[i] = (char)tolower((unsigned char)line[i]);
    lower[i] = 0;

    if (line[0] == 0)
        return 0;
    if (starts_with(lower, "ponderhit", 9)) {
        if (pondering)
            ponder_hit();
        return 0;
    }
    if (starts_with(lower, "isready", 7)) {
        log_printf("readyok\n");
        return 0;
    }
    if (starts_with(lower, "debug", 5)) {
        log_remark("I have no bugs ;)\n");
        return 0;
    }
    if (multipv_line(line))
        return 0;
    if (is_exactly(lower, "save")) {
        tt_save();
        return 0;
    }
    if (is_exactly(lower, "restore")) {
        tt_load();
        return 0;
    }
    if (starts_with(lower, "stop", 4) || is_exactly(lower, "quit") ||
        starts_with(lower, "position", 8) || starts_with(lower, "go", 2)) {
        queue_line(line);
        uci_hold_bestmove = 0;
        return 1;
    }
    // Options, "ucinewgame", "uci" and the like wait for the end of the search; anything
    // else is no UCI command and is dropped.
    if (starts_with(lower, "setoption", 9) || starts_with(lower, "ucinewgame", 10) ||
        is_exactly(lower, "uci") || starts_with(lower, "register", 8))
        queue_line(line);
    return 0;
}

int withdraws_the_move(const char* p)
{
    return is_exactly(p, "force") || is_exactly(p, "new") || starts_with(p, "result", 6) ||
           is_exactly(p, "undo") || is_exactly(p, "remove") || starts_with(p, "setboard", 8) ||
           is_exactly(p, "edit") || is_exactly(p, "quit");
}

// Display switches and clocks, which never stop a search.
static int display_or_clock(const char* p)
{
    return starts_with(p, "time", 4) || starts_with(p, "otim", 4) || is_exactly(p, "post") ||
           is_exactly(p, "nopost") || is_exactly(p, "hard");
}

// xboard: "?" moves now, "." reports, "ping" is answered while pondering or analysing;
// while pondering the expected move and the clocks keep the search going.
static int xboard_search_line(char* line)
{
    char lower[64];
    int i = 0;
    for (; line[i] && i < 63; i++)
        lower[i] = (char)tolower((unsigned char)line[i]);
    lower[i] = 0;
    const char* p = lower;
    while (*p == ' ')
        p++;

    if (is_exactly(p, "?"))
        return 1;
    if (is_exactly(p, ".")) {
        print_stat01();
        return 0;
    }
    if (p[0] == 0)
        return 0;
    // After a ponder hit the search runs on the engine's own time, its move still to come.
    int ponder_was_hit = pondering && !analyze_mode && time_for_move != NO_TIME_LIMIT;
    int thinking_on_our_time = (!pondering && !analyze_mode) || ponder_was_hit;
    if (starts_with(p, "ping", 4) && !thinking_on_our_time) {
        // "pong" promises that every earlier line is done: with a move or "force" still
        // waiting in the queue, the ping waits behind them.
        apply_queued_clocks();
        if (!queue_holds_a_change()) {
            answer_ping(p);
            return 0;
        }
        queue_line(line);
        return 0;
    }
    if (is_exactly(p, "save")) {
        tt_save();
        return 0;
    }
    if (is_exactly(p, "restore")) {
        tt_load();
        return 0;
    }
    if (thinking_on_our_time) {
        // The game ends or the position changes under the search: it stops, and its move
        // is not played.
        if (withdraws_the_move(p)) {
            search_withdrawn = 1;
            queue_line(line);
            return 1;
        }
        // Everything else waits until the move is out ("easy" included: it ends the
        // pondering that would follow the move).
        queue_line(line);
        return 0;
    }
    if (pondering && !analyze_mode) {
        if (ponder_text[0] && strcmp(p, ponder_text) == 0) {
            // The clocks that came with the move count for the time of the answer.
            apply_queued_clocks();
            ponder_hit();
            // The loop plays the move after the search, which then answers at once.
            pondering = 1;
            queue_line(p);
            return 0;
        }
        if (display_or_clock(p)) {
            queue_line(p);
            return 0;
        }
        if (is_exactly(p, "hint")) {
            xboard_hint_command();
            return 0;
        }
        // "easy" and every other command end the ponder search.
        queue_line(line);
        return 1;
    }
    queue_line(line);
    return 1;
}

int search_input_line(char* line)
{
    return uci_mode ? uci_search_line(line) : xboard_search_line(line);
}

void read_line(char* buffer, int size)
{
    if (queued_lines > 0 && !pondering) {
        unqueue_line(buffer, size);
        return;
    }
    if (reader_read_line(buffer, size) < 0)
        engine_shutdown(0);
    log_input_line(buffer);
}
