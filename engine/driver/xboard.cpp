// xboard.cpp - the xboard (WinBoard) commands: features, clocks, levels, ratings,
// analyze mode, edit mode, results.
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>
#include <stdint.h>

#include "game/game.h"
#include "driver/driver.h"
#include "search/search.h"
#include "game/log.h"
#include "board/make_move.h"
#include "board/position.h"
#include "book/book.h"
#include "book/host_book.h"
#include "eval/personality.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "parallel/smp.h"
#include "board/attack_tables.h"
#include "driver/protocols.h"

// ---------------------------------------------------------------- numbers

// Numbers from the host are read with their range checked: a value beyond what a long long
// holds is taken as the nearest one that fits, never as the wrap-around of an overflow.
static const char* skip_blanks(const char* s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

// An integer at *s (after blanks); moves *s past it. 0 when there is none.
static int read_integer(const char** s, long long* value)
{
    const char* start = skip_blanks(*s);
    char* end;
    errno = 0;
    long long v = strtoll(start, &end, 10);
    if (end == start)
        return 0;
    *value = v;
    *s = end;
    return 1;
}

// A decimal number at *s (after blanks); moves *s past it. 0 when there is none or it is
// not a finite number.
static int read_decimal(const char** s, double* value)
{
    const char* start = skip_blanks(*s);
    if (!((*start >= '0' && *start <= '9') || *start == '-' || *start == '+' || *start == '.'))
        return 0;
    char* end;
    double v = strtod(start, &end);
    if (end == start || !isfinite(v))
        return 0;
    *value = v;
    *s = end;
    return 1;
}

static long long clamp_ll(long long v, long long low, long long high)
{
    return v < low ? low : v > high ? high : v;
}

void xboard_command()
{
    xboard_mode = 1;
    show_board = !show_board;
    signal(SIGINT, SIG_IGN);
    log_printf("\n");
}

void xboard_protover_command()
{
    int draw = personality.draw_score < -75  ? -75
               : personality.draw_score > 75 ? 75
                                             : personality.draw_score;
    log_printf("feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1 draw=0\n");
    log_printf("feature sigint=0 sigterm=0 reuse=1 analyze=1 colors=1 ics=1 name=0 pause=0\n");
    log_printf("feature nps=0 debug=1 memory=1 smp=1\n");
    log_printf("feature egt=\"syzygy,gaviota\"\n");
    log_printf("feature myname=\"Quillon 1.6\" variants=\"normal\"\n");
    log_printf("feature option=\"Personality -file \"\n");
    log_printf("feature option=\"Drawscore -spin %d -75 75\"\n", draw);
    log_printf("feature option=\"Anti Human mode -check %d\"\n", personality.anti_human ? 1 : 0);
    log_printf("feature option=\"MultiPV -spin %d 1 60\"\n", multipv);
    log_printf("feature option=\"OwnBook -check %d\"\n", own_book ? 1 : 0);
    log_printf("feature option=\"BookFile -file %s\"\n", polyglot_book_file[0] ? polyglot_book_file
                                                         : access(DEFAULT_BOOK_FILE, R_OK) == 0
                                                             ? DEFAULT_BOOK_FILE
                                                             : "");
    log_printf("feature option=\"Limit strength -check %d\"\n", strength_limit_on());
    log_printf("feature option=\"Elo -spin %d %d %d\"\n", strength_limit_elo(), STRENGTH_ELO_MIN,
               STRENGTH_ELO_MAX);
    log_printf("feature option=\"Store brain -button\"\n");
    log_printf("feature option=\"Load brain -button\"\n");
    log_printf("feature option=\"Clear Hash -button\"\n");
    log_printf("feature done=1\n");
    xboard_mode = 2;
}

void xboard_ping_command(const char* line)
{
    // The number goes back as it came, however long: the host matches the text.
    const char* p = skip_blanks(line + 4);
    size_t n = 0;
    if (p[0] == '-')
        n++;
    while (p[n] >= '0' && p[n] <= '9' && n < 40)
        n++;
    int digits = n > (size_t)(p[0] == '-');
    if (digits && (p[n] == 0 || p[n] == ' ' || p[n] == '\t'))
        log_printf("pong %.*s\n", (int)n, p);
    else
        log_printf("pong 0\n");
}

void xboard_memory_command(const char* line)
{
    long long mb;
    const char* p = line + 6;
    if (!read_integer(&p, &mb)) {
        log_printf("Error (bad number): %s\n", line);
        return;
    }
    // The memory is the total for the tables: the hash table has what the tablebase cache
    // leaves (at least half of it).
    mb = clamp_ll(mb, 1, 1LL << 40);
    long long cache_mb = tb_max_pieces > 0 ? egtb_cache_bytes / 1048576 : 0;
    long long hash_mb = mb - cache_mb >= mb / 2 ? mb - cache_mb : mb / 2;
    char text[96];
    snprintf(text, sizeof text, "setoption name Hash value %lld", hash_mb < 1 ? 1 : hash_mb);
    uci_setoption_command(text);
}

void xboard_cores_command(const char* line)
{
    long long n;
    const char* p = line + 5;
    if (!read_integer(&p, &n)) {
        log_printf("Error (bad number): %s\n", line);
        return;
    }
    n = clamp_ll(n, 1, processor_count < MAX_CPUS ? processor_count : MAX_CPUS);
    if (n != cpu_count)
        set_cpu_count((int)n);
}

void xboard_ics_command(const char* line)
{
    const char* host = skip_blanks(line + 3);
    ics_mode = host[0] != 0 && strcmp(host, "-") != 0;
}

// The options declared in the handshake, as the UCI side names them.
enum { XB_OPTION_NUMBER, XB_OPTION_CHECK, XB_OPTION_TEXT, XB_OPTION_BUTTON };
struct xboard_option_s {
    const char* name;
    int kind;
};
static const xboard_option_s xboard_options[] = {
    {"Personality", XB_OPTION_TEXT},
    {"Drawscore", XB_OPTION_NUMBER},
    {"Anti Human mode", XB_OPTION_CHECK},
    {"MultiPV", XB_OPTION_NUMBER},
    {"Store brain", XB_OPTION_BUTTON},
    {"Load brain", XB_OPTION_BUTTON},
    {"Clear Hash", XB_OPTION_BUTTON},
    {"OwnBook", XB_OPTION_CHECK},
    {"BookFile", XB_OPTION_TEXT},
    {"Limit strength", XB_OPTION_CHECK},
    {"Elo", XB_OPTION_NUMBER},
};

void xboard_option_command(const char* original)
{
    const char* name = skip_blanks(original + 6);
    const char* equals = strchr(name, '=');
    size_t name_length = equals ? (size_t)(equals - name) : strlen(name);
    while (name_length > 0 && (name[name_length - 1] == ' ' || name[name_length - 1] == '\t'))
        name_length--;
    const char* value = equals ? skip_blanks(equals + 1) : "";
    const xboard_option_s* option = nullptr;
    for (const xboard_option_s& o : xboard_options)
        if (strlen(o.name) == name_length && strncasecmp(name, o.name, name_length) == 0)
            option = &o;
    if (!option) {
        log_printf("Error (unknown option): %s\n", original);
        return;
    }
    static char text[8192];
    long long number = 0;
    const char* rest = value;
    int is_number = read_integer(&rest, &number) && *skip_blanks(rest) == 0;
    switch (option->kind) {
    case XB_OPTION_NUMBER:
        if (!is_number) {
            log_printf("Error (bad value): %s\n", original);
            return;
        }
        snprintf(text, sizeof text, "setoption name %s value %lld", option->name,
                 clamp_ll(number, -1000000, 1000000));
        break;
    case XB_OPTION_CHECK:
        if (!is_number || (number != 0 && number != 1)) {
            log_printf("Error (bad value): %s\n", original);
            return;
        }
        snprintf(text, sizeof text, "setoption name %s value %s", option->name,
                 number ? "true" : "false");
        break;
    case XB_OPTION_TEXT:
        if (strlen(value) > 4096) {
            log_printf("Error (bad value): %s\n", original);
            return;
        }
        snprintf(text, sizeof text, "setoption name %s value %s", option->name, value);
        break;
    default:
        snprintf(text, sizeof text, "setoption name %s", option->name);
        break;
    }
    uci_setoption_command(text);
}

// Analysis of a position without a legal move answers with the end of the game as a
// thinking line, once per position (fresh: analysis starts anew); 1 when a search can run.
int analysis_has_moves(int fresh)
{
    static uint64_t reported_key = 0;
    static int reported = 0;
    if (fresh)
        reported = 0;
    if (legal_move_count() > 0)
        return 1;
    if (!reported || reported_key != hash_key) {
        int mated = in_check() != 0;
        log_printf("0 %d 0 0 %s\n", mated ? -100000 : 0, mated ? "(checkmate)" : "(stalemate)");
        reported = 1;
        reported_key = hash_key;
    }
    return 0;
}

// "hint": the move the engine expects from its opponent, when it is the opponent's turn (a
// ponder search has that move on its board).
void xboard_hint_command()
{
    int opponents_turn = pondering || white_to_play != engine_side;
    if (ponder_text[0] && opponents_turn && !analyze_mode && !force_mode)
        log_printf("Hint: %s\n", ponder_text);
}

// "." in analysis with no search running: the status of a finished analysis.
void xboard_idle_status()
{
    if (analyze_mode)
        log_printf("stat01: 0 0 0 0 0\n");
}

void xboard_time_command(const char* line)
{
    long long value;
    const char* p = line + 4;
    if (read_integer(&p, &value))
        time_left = (int)clamp_ll(value, 0, MAX_CLOCK_CENTIS);
    if (operator_time != 0) {
        int s = time_left / 100;
        log_remark("original time_left: %d minutes %d seconds\n", s / 60, s % 60);
        long long corrected =
            time_left - 100LL * (lost_time + (long long)(game_ply / 2) * operator_time);
        time_left = corrected < 0 ? 0 : (int)corrected;
        s = time_left / 100;
        log_remark("corrected time_left: %d minutes %d seconds\n", s / 60, s % 60);
    }
}

void xboard_level_command(const char* line)
{
    // "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds (a fraction
    // is kept in centiseconds).
    const char* p = line + 5;
    long long moves, seconds = 0;
    double minutes;
    double increment = increment_centis > 0 ? increment_centis / 100.0 : increment_secs;
    if (!read_integer(&p, &moves) || !read_decimal(&p, &minutes)) {
        log_printf("Error (bad time control): %s\n", line);
        return;
    }
    if (*p == ':') {
        p++;
        if (!read_integer(&p, &seconds)) {
            log_printf("Error (bad time control): %s\n", line);
            return;
        }
    }
    read_decimal(&p, &increment);
    // Values far outside any real time control are brought back into range.
    moves = clamp_ll(moves, 0, 10000);
    if (minutes < 0)
        minutes = 0;
    if (minutes > 100000)
        minutes = 100000;
    if (seconds < 0 || seconds > 59)
        seconds = 0;
    if (!(increment >= 0))
        increment = 0;
    if (increment > 100000)
        increment = 100000;
    long long total = (long long)(minutes * 60 + 0.5) + seconds;
    total = clamp_ll(total, 0, MAX_CLOCK_CENTIS / 100);
    moves_per_control = (int)moves;
    base_minutes = (int)(total / 60);
    base_seconds = (int)(total % 60);
    increment_secs = (int)increment;
    increment_centis = (int)(increment * 100 + 0.5);
    time_left = opponent_time = (int)(total * 100);
    fixed_time = 0;
}

void xboard_rating_command(const char* line)
{
    long long own = own_rating, opponent = opponent_rating;
    const char* p = line + 6;
    if (read_integer(&p, &own))
        read_integer(&p, &opponent);
    // Ratings outside any real scale are taken as the nearest plausible value.
    own = clamp_ll(own, 0, 10000);
    opponent = clamp_ll(opponent, 0, 10000);
    own_rating = own == 0 ? 2500 : (int)own;
    opponent_rating = opponent == 0 ? 2500 : (int)opponent;
    int d = (opponent_rating - own_rating) / 10;
    personality.draw_score = d < -75 ? -75 : d > 75 ? 75 : d;
}

void xboard_analyze_command()
{
    force_mode = 1;
    analyze_mode = 1;
    pondering = 1;
    game_result = 0;
    if (analysis_has_moves(1))
        think();
    search_ply = 0;
}

void leave_analyze_mode()
{
    analyze_mode = 0;
    pondering = 0;
    time_for_move = 0;
}

void xboard_result_command(const char* line)
{
    if (!book_learning || book_learned)
        return;
    const char* text = line + 6;
    if (strstr(text, "1-0"))
        learn_opening(engine_side ? 1 : 0);
    else if (strstr(text, "0-1"))
        learn_opening(engine_side ? 0 : 1);
    else if (strstr(text, "1/2-1/2"))
        learn_opening(2);
}

void xboard_reset_command()
{
    init_board();
    compute_keys();
    tt_clear();
    position_changed();
    game_keys[0] = hash_key;
    force_mode = 0;
    fixed_time = 0;
    engine_side = 0;
    game_ply = 0;
    book_history_len = 0;
    own_rating = opponent_rating = 2500;
}

// ---------------------------------------------------------------- edit mode

int edit_mode_line(const char* line)
{
    if (!edit_mode)
        return 0;
    if (is_exactly(line, ".") || is_exactly(line, "c") || is_exactly(line, "#"))
        return 1;
    return line[0] >= 'a' && line[0] <= 'z' && line[1] >= 'a' && line[1] <= 'z' && line[2] >= '0' &&
           line[2] <= '9';
}

// A position built in edit mode is playable when each side has one king and the side
// not to move is not in check.
static int edited_position_ok()
{
    return validate_position();
}

void edit_command(const char* line)
{
    if (!edit_mode) {
        edit_mode = 1;
        edit_color = 0;
        return;
    }
    if (is_exactly(line, ".")) {
        edit_mode = 0;
        if (board[SQ_E1] == white_king)
            white_castled = 0;
        if (board[SQ_E8] == black_king)
            black_castled = 0;
        book_ply = 70;
        ep_target = 0;
        game_ply = 0;
        tt_clear();
        compute_keys();
        rebuild_piece_lists();
        game_keys[0] = hash_key;
        position_changed();
        if (!edited_position_ok()) {
            refuse_position_message();
            force_mode = 1;
        }
        return;
    }
    if (is_exactly(line, "c")) {
        edit_color = !edit_color;
        return;
    }
    if (is_exactly(line, "#")) {
        clear_board();
        game_ply = 0;
        return;
    }
    // A piece letter (or "x" for an empty square) and the square.
    int file = line[1] - 'a', rank = line[2] - '1';
    if (file < 0 || file > 7 || rank < 0 || rank > 7)
        return;
    int square = square_at(file, rank);
    int code;
    switch (line[0]) {
    case 'p':
        code = white_pawn;
        break;
    case 'n':
        code = white_knight;
        break;
    case 'b':
        code = white_bishop;
        break;
    case 'r':
        code = white_rook;
        break;
    case 'q':
        code = white_queen;
        break;
    case 'k':
        code = white_king;
        break;
    case 'x':
        code = empty_square;
        break;
    default:
        return;
    }
    if (code != empty_square && edit_color == 1)
        code += 1;
    // The piece list holds 32 pieces: further pieces on empty squares are not placed.
    if (code != empty_square && (board[square] == empty_square || board[square] == off_board)) {
        int pieces = 0;
        for (int sq = SQ_A1; sq <= SQ_H8; sq++)
            pieces += is_piece(board[sq]);
        if (pieces >= MAX_PIECES)
            return;
    }
    board[square] = code;
    if (code == white_king)
        white_king_sq = square;
    if (code == black_king)
        black_king_sq = square;
    // Lists, bitboards and keys follow the board at every step.
    rebuild_piece_lists();
    compute_keys();
}

void xboard_egtpath_command(const char* original)
{
    // "egtpath KIND PATH": the path keeps its case and may hold spaces.
    const char* s = original + 7;
    while (*s == ' ' || *s == '\t')
        s++;
    char kind[16] = "";
    int n = 0;
    while (s[n] && s[n] != ' ' && s[n] != '\t' && n < (int)sizeof kind - 1) {
        kind[n] = (char)tolower((unsigned char)s[n]);
        n++;
    }
    kind[n] = 0;
    s += n;
    while (*s == ' ' || *s == '\t')
        s++;
    char path[SYZYGY_PATH_SIZE];
    size_t length = strcspn(s, "\r\n");
    while (length > 0 && (s[length - 1] == ' ' || s[length - 1] == '\t'))
        length--;
    char* target = nullptr;
    size_t size = 0;
    if (strcmp(kind, "syzygy") == 0) {
        target = syzygy_path;
        size = sizeof syzygy_path;
    } else if (strcmp(kind, "gaviota") == 0) {
        target = egtb_path;
        size = sizeof egtb_path;
    } else {
        log_printf("Error (unsupported tablebase kind): %s\n", kind);
        return;
    }
    if (length >= size || length >= sizeof path) {
        log_printf("Error (tablebase path too long): egtpath\n");
        return;
    }
    memcpy(path, s, length);
    path[length] = 0;
    if (strcmp(path, target) == 0)
        return;
    snprintf(target, size, "%s", path);
    stop_workers();
    if (!tb_initialise())
        engine_shutdown(1);
    spawn_workers();
}
