// xboard.cpp - the xboard (WinBoard) commands: features, clocks, levels, ratings,
// analyze mode, edit mode, results.
#include <ctype.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <stdint.h>

#include "game/game.h"
#include "driver/driver.h"
#include "search/search.h"
#include "game/log.h"
#include "board/make_move.h"
#include "board/position.h"
#include "book/book.h"
#include "eval/personality.h"
#include "search/tt.h"
#include "search/tablebase.h"
#include "parallel/smp.h"
#include "driver/protocols.h"

void xboard_command()
{
    xboard_mode = 1;
    show_board = !show_board;
    signal(SIGINT, SIG_IGN);
    log_printf("\n");
}

void xboard_protover_command()
{
    log_printf("feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n");
    log_printf("feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n");
    log_printf("feature myname=\"Quillon 1.6\"\n");
    log_printf("feature variants=\"normal\"\n");
    log_printf("feature egt=\"syzygy,gaviota\"\n");
    log_printf("feature colors=1 ics=0 name=0 pause=0 done=1\n");
    xboard_mode = 2;
}

void xboard_time_command(const char* line)
{
    long value = time_left;
    if (sscanf(line + 4, "%ld", &value) == 1)
        time_left = value < 0 ? 0 : value > 2000000000L ? 2000000000 : (int)value;
    if (operator_time != 0) {
        int s = time_left / 100;
        log_printf("original time_left: %d minutes %d seconds\n", s / 60, s % 60);
        long long corrected =
            time_left - 100LL * (lost_time + (long long)(game_ply / 2) * operator_time);
        time_left = corrected < 0 ? 0 : (int)corrected;
        s = time_left / 100;
        log_printf("corrected time_left: %d minutes %d seconds\n", s / 60, s % 60);
    }
}

void xboard_level_command(const char* line)
{
    const char* text = line + 5;
    long moves = moves_per_control, minutes = base_minutes, seconds = 0;
    // The increment may have a fraction ("level 0 2 0.5"): it is kept in centiseconds.
    double increment = increment_centis > 0 ? increment_centis / 100.0 : increment_secs;
    if (strchr(text, ':')) {
        if (sscanf(text, "%ld %ld:%ld %lf", &moves, &minutes, &seconds, &increment) < 3)
            return;
    } else {
        if (sscanf(text, "%ld %ld %lf", &moves, &minutes, &increment) < 2)
            return;
    }
    // Values far outside any real time control are brought back into range.
    if (moves < 0)
        moves = 0;
    if (moves > 10000)
        moves = 10000;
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
    moves_per_control = (int)moves;
    base_minutes = (int)minutes;
    base_seconds = (int)seconds;
    increment_secs = (int)increment;
    increment_centis = (int)(increment * 100 + 0.5);
    time_left = opponent_time = (int)(minutes * 6000 + seconds * 100);
    fixed_time = 0;
}

void xboard_rating_command(const char* line)
{
    long own = own_rating, opponent = opponent_rating;
    sscanf(line + 6, "%ld %ld", &own, &opponent);
    // Ratings outside any real scale are taken as the nearest plausible value.
    own = own < 0 ? 0 : own > 10000 ? 10000 : own;
    opponent = opponent < 0 ? 0 : opponent > 10000 ? 10000 : opponent;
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
