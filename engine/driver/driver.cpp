// driver.cpp - start-up of the master (and of workers and the unattended EPD run),
// the command loop with the engine's turn, and the console commands.
#include <ctype.h>
#include <math.h>
#include <inttypes.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "game/game.h"
#include "driver/driver.h"
#include "search/search.h"
#include "driver/book_menu.h"
#include "driver/config.h"
#include "game/input.h"
#include "driver/input.h"
#include "game/log.h"
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "book/host_book.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "parallel/smp.h"
#include "search/smp_search.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "tests/perft.h"
#include "tests/speed.h"
#include "driver/protocols.h"
#include "tests/epd.h"

int edit_mode = 0;
int edit_color = 0;
int show_board = 1;

uint64_t last_search_nodes = 0;
int last_search_ms = 0;

// Castling rights and en-passant square per game ply, beside game_keys: a repetition
// is claimed only when these match as well.
static int game_rights[GAME_HISTORY_SIZE];

// The position on the board was refused (no proper kings, or the side not to move is in
// check): the engine neither moves nor takes moves until a new position is set.
static int position_refused = 0;

static char line_buffer[INPUT_LINE_SIZE];
static char original_line[INPUT_LINE_SIZE];

static long long now_ms()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (long long)tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

// ---------------------------------------------------------------- game record

static int rights_now()
{
    int r = 0;
    if (touch_count[SQ_E1] == 0 && touch_count[SQ_H1] == 0)
        r |= 1;
    if (touch_count[SQ_E1] == 0 && touch_count[SQ_A1] == 0)
        r |= 2;
    if (touch_count[SQ_E8] == 0 && touch_count[SQ_H8] == 0)
        r |= 4;
    if (touch_count[SQ_E8] == 0 && touch_count[SQ_A8] == 0)
        r |= 8;
    return r | (ep_target << 4);
}

void position_changed()
{
    reset_game_text();
    game_phase = 0;
    game_rights[0] = rights_now();
    game_result = 0;
    position_refused = 0;
    edit_mode = 0;
    // A position set up anew is a new game for the tables too: the root rule may have
    // switched probing off in the previous one.
    tb_enabled = 1;
}

void game_from_position()
{
    engine_side = white_to_play;
    game_ply = 0;
    game_keys[0] = hash_key;
    search_ply = 0;
    book_history_len = 0;
    ponder_move = move_s{};
    new_game_eval_margins();
    position_changed();
}

// Stores the move in the game record and makes it; the caller has checked the room.
static void record_and_make(move_s move)
{
    char san[32];
    write_san(move, san);
    size_t used = strlen(game_text);
    if (used + strlen(san) + 2 < sizeof game_text) {
        memcpy(game_text + used, san, strlen(san));
        game_text[used + strlen(san)] = ' ';
        game_text[used + strlen(san) + 1] = 0;
    }
    game_keys[game_ply] = hash_key;
    game_rights[game_ply] = rights_now();
    game_moves[game_ply] = move;
    search_ply = 0;
    make_move(&game_moves[game_ply], 0);
    game_undo[game_ply] = undo_stack[0];
    search_ply = 0;
}

static int game_has_room()
{
    // The arrays keep room beyond the last game ply for the plies of a search.
    return game_ply < MAX_GAME_PLY;
}

static void refuse_long_game(const char* text)
{
    if (uci_mode)
        log_remark("game too long, move %s refused\n", text);
    else
        log_printf("Illegal move (game too long): %s\n", text);
}

int play_game_move(const char* text)
{
    move_s move;
    if (!parse_move(text, &move))
        return 0;
    if (!game_has_room()) {
        refuse_long_game(text);
        return -1;
    }
    record_and_make(move);
    game_ply++;
    rebuild_piece_lists();
    return 1;
}

void print_diagram()
{
    if (xboard_mode || uci_mode)
        return;
    print_board(engine_side ? 0 : 1, stdout);
}

// ---------------------------------------------------------------- end of game

int legal_move_count()
{
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    int legal = 0;
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        if (check_legal(list, i, 1))
            legal++;
        unmake_move(list, i);
    }
    return legal;
}

// Only the material draws every arbiter accepts: K v K, K+N v K, K+B v K, and K+B v K+B
// with both bishops on squares of one colour.
static int dead_position_material()
{
    static const int heavy[] = {white_pawn, black_pawn,  white_rook,
                                black_rook, white_queen, black_queen};
    for (int code : heavy)
        if (piece_tally[code])
            return 0;
    int knights = piece_tally[white_knight] + piece_tally[black_knight];
    int bishops = piece_tally[white_bishop] + piece_tally[black_bishop];
    if (knights + bishops <= 1)
        return 1;
    if (knights == 0 && piece_tally[white_bishop] == 1 && piece_tally[black_bishop] == 1) {
        int colour[2] = {-1, -1};
        for (int sq = SQ_A1; sq <= SQ_H8; sq++) {
            if (board[sq] == white_bishop || board[sq] == black_bishop)
                colour[board[sq] - white_bishop] = is_light_square(sq);
        }
        return colour[0] == colour[1];
    }
    return 0;
}

// The position after the engine's move occurred twice before with the same side to move,
// castling rights and en-passant square.
static int threefold_repetition()
{
    int rights = rights_now();
    int seen = 0;
    for (int ply = game_ply - 2; ply >= 0 && ply >= game_ply - fifty_clock; ply -= 2) {
        if (game_keys[ply] == hash_key && game_rights[ply] == rights)
            seen++;
    }
    return seen >= 2;
}

// The result the board proves for the side to move now, 0 when the game goes on.
static int proven_result()
{
    if (legal_move_count() == 0)
        return in_check() ? (white_to_play ? 2 : 3) : 1;
    if (threefold_repetition())
        return 5;
    if (fifty_clock >= 100)
        return 4;
    if (dead_position_material())
        return 6;
    return 0;
}

static void print_result_line(int result)
{
    switch (result) {
    case 2:
        log_printf("0-1 {Black Mates}\n");
        break;
    case 3:
        log_printf("1-0 {White Mates}\n");
        break;
    case 4:
        log_printf("1/2-1/2 {Fifty move rule}\n");
        break;
    case 5:
        log_printf("1/2-1/2 {3 fold repetition}\n");
        break;
    case 1:
        log_printf("1/2-1/2 {Stalemate}\n");
        break;
    default:
        log_printf("1/2-1/2 {Draw}\n");
        break;
    }
}

void print_nps()
{
    if (last_search_ms > 0)
        log_printf("NPS: %ld\n", (long)(last_search_nodes * 1000 / (uint64_t)last_search_ms));
    else
        log_printf("NPS: N/A\n");
}

// ---------------------------------------------------------------- engine's turn

static void engine_turn()
{
    pondering = 0;
    // A ponder search whose move was hit, stopped by a command that ends the game or
    // changes the position, has nothing left to answer.
    if (search_withdrawn)
        return;
    long long start = now_ms();
    move_s move = think();
    last_search_ms = (int)(now_ms() - start);
    last_search_nodes = nodes;
    search_ply = 0;
    // The same command during the search drops its move: the host never sees it.
    if (search_withdrawn)
        return;
    if (uci_mode) {
        force_mode = 1;
        return;
    }

    int engine_mated =
        (game_result == 2 && engine_side == 1) || (game_result == 3 && engine_side == 0);
    if (engine_mated || game_result == 1 || game_result >= 4) {
        // A claim made before moving must hold on the board as it stands; otherwise play on.
        int proven = proven_result();
        if (proven == 1 || proven == 2 || proven == 3 || (proven && move.from_sq == 0)) {
            game_result = proven;
            print_result_line(game_result);
            return;
        }
        game_result = 0;
        if (move.from_sq == 0)
            return;
    }
    if (move.from_sq == 0 && move.to_sq == 0)
        return;

    char coord[16];
    write_coord(move, coord);
    if (!game_has_room()) {
        refuse_long_game(coord);
        force_mode = 1;
        return;
    }
    record_and_make(move);
    game_ply++;
    rebuild_piece_lists();
    // The search's mate announcement stands only when the board shows the mate.
    game_result = proven_result();
    print_nps();
    book_ply++;
    print_search_totals();
    if (xboard_mode)
        log_printf("move %s\n", coord);
    else
        log_printf("\n%s\n", coord);
    if (game_result)
        print_result_line(game_result);
}

// ---------------------------------------------------------------- console commands

static void help_command()
{
    static const char* dashes = "-------------------------------------------------";
    log_printf("\n%s\n\n", dashes);
    log_printf("diagram/d:       toggle diagram display\n");
    log_printf("exit/quit:       terminate Quillon\n");
    log_printf("go:              make Quillon play the side to move\n");
    log_printf("new:             start a new game\n");
    log_printf("level <x>:       the xboard style command to set time\n");
    log_printf("  <x> should be in the form: <a> <b> <c> where:\n");
    log_printf("  a -> moves to TC (0 if using an ICS style TC)\n");
    log_printf("  b -> minutes per game\n");
    log_printf("  c -> increment in seconds\n");
    log_printf("nps:             outputs Quillon's NPS in search\n");
    log_printf("perft <x>:       compute raw nodes to depth x\n");
    log_printf("post:            toggles thinking output\n");
    log_printf("xboard:          put Quillon into xboard mode\n");
    log_printf("test:            run an EPD testsuite\n");
    log_printf("speed:           test movegen and evaluation speed\n");
    log_printf("sd <x>:          limit thinking to depth x\n");
    log_printf("st <x>:          limit thinking to x centiseconds\n");
    log_printf("setboard <FEN>:  set board to a specified FEN string\n");
    log_printf("undo:            back up a half move\n");
    log_printf("remove:          back up a full move\n");
    log_printf("force:           disable computer moving\n");
    log_printf("book:            opening book functions\n");
    log_printf("save             saves hashtables to disk\n");
    log_printf("resume           loads hashtables from disk\n");
    log_printf("%s\n", dashes);
    show_board = 0;
}

// Deeper counts would run for days; the undo stack would hold far more.
constexpr int PERFT_DEPTH_LIMIT = 15;

static void perft_command(const char* args)
{
    int depth = 0;
    if (sscanf(args, "%d", &depth) != 1 || depth < 1 || depth > PERFT_DEPTH_LIMIT) {
        log_printf("Usage: perft <depth>, with a depth from 1 to %d\n", PERFT_DEPTH_LIMIT);
        return;
    }
    perft_nodes = 0;
    struct timeval t0, t1;
    gettimeofday(&t0, nullptr);
    perft(depth);
    log_printf("Raw nodes for depth %d: %" PRIu64 "\n", depth, (uint64_t)perft_nodes);
    gettimeofday(&t1, nullptr);
    long centis =
        (t1.tv_usec / 1000 - t0.tv_usec / 1000) / 10 + (long)(t1.tv_sec - t0.tv_sec) * 100;
    log_printf("Time : %.2f\n", centis * 0.01);
}

void new_game_reset()
{
    if (xboard_mode && ics_mode)
        log_printf("tellics set 1 Quillon 1.6 (Feb  2 2004)\n");
    init_board();
    compute_keys();
    position_changed();
    if (analyze_mode) {
        game_ply = 0;
        game_keys[0] = hash_key;
        return;
    }
    if (!fritz_mode) {
        tt_clear();
        new_game_eval_margins();
    }
    game_keys[0] = hash_key;
    new_game_settings();
    personality.max_depth = configured_max_depth;
    new_game_book_state();
    new_game_search_state();
    game_ply = 0;
}

// Takes back the last game move.
static void take_back_one()
{
    game_ply--;
    undo_stack[0] = game_undo[game_ply];
    // "white"/"black" may have set the side to move by hand since: the move is taken back
    // with the mover's opponent to move, as it was made.
    white_to_play = !is_white_piece(board[game_moves[game_ply].to_sq]);
    search_ply = 1;
    unmake_move(&game_moves[game_ply], 0);
    search_ply = 0;
    rebuild_piece_lists();
}

static void undo_command()
{
    if (game_ply < 1)
        return;
    take_back_one();
    compute_keys();
    game_result = 0;
}

static void remove_command()
{
    if (game_ply < 2)
        return;
    take_back_one();
    take_back_one();
    compute_keys();
    game_result = 0;
}

void refuse_position_message()
{
    if (uci_mode)
        log_remark("Illegal position\n");
    else if (xboard_mode)
        log_printf("tellusererror Illegal position\n");
    else
        log_printf("Illegal position: the board was left unchanged.\n");
}

static void setboard_command(const char* line)
{
    const char* fen = line + 8;
    while (*fen == ' ')
        fen++;
    int status = set_board_fen(fen);
    if (status != 0) {
        if (!xboard_mode && !uci_mode)
            log_printf("Illegal position (%s): the board was left unchanged.\n",
                       fen_error_text(status));
        else
            refuse_position_message();
        if (xboard_mode)
            position_refused = 1;
        return;
    }
    book_history_len = 0;
    eval_margin = 200;
    king_safety_margin = 200;
    position_changed();
}

static void sd_command(const char* line)
{
    int depth = personality.max_depth;
    read_bounded(line + 2, &depth, 1, 60);
    personality.max_depth = set_personality_value(SET_MAX_DEPTH, depth);
    log_remark("New max depth set to: %d\n", personality.max_depth);
}

// "st SECONDS": a fixed time per move, fractions of a second included; 0 goes back to the clock.
static void st_command(const char* line)
{
    const char* text = line + 2;
    while (*text == ' ' || *text == '\t')
        text++;
    char* end;
    double seconds = strtod(text, &end);
    if (end == text || !isfinite(seconds)) {
        if (xboard_mode)
            log_printf("Error (bad time): %s\n", line);
        return;
    }
    if (seconds < 0)
        seconds = 0;
    if (seconds > 864000)
        seconds = 864000;
    long long ms = (long long)(seconds * 1000 + 0.5);
    fixed_time = ms > 0 ? fixed_time_with_margin(ms) : 0;
}

// ---------------------------------------------------------------- dispatch

void read_bounded(const char* text, int* value, int low, int high)
{
    // strtoll takes a number beyond its range as the nearest one it holds.
    char* end;
    long long v = strtoll(text, &end, 10);
    if (end == text)
        return;
    *value = v < low ? low : v > high ? high : (int)v;
}

static int looks_like_move(const char* s)
{
    return isalpha((unsigned char)s[0]) && isdigit((unsigned char)s[1]) &&
           isalpha((unsigned char)s[2]) && isdigit((unsigned char)s[3]);
}

static void user_move(const char* line)
{
    int played = position_refused ? 0 : play_game_move(line);
    if (played > 0) {
        book_ply++;
        search_ply = 0;
        game_result = 0;
        if (!xboard_mode && !uci_mode && show_board) {
            log_printf("\n");
            print_diagram();
        }
        return;
    }
    if (played < 0)
        return;
    if (uci_mode) {
        log_remark("Illegal move: %s\n", line);
        return;
    }
    log_printf("Illegal move: %s\n", line);
    print_diagram();
}

// "test": asks for an EPD file and the seconds per move, and runs the suite.
static void test_command()
{
    char name[4096], answer[256];
    log_printf("\nName of EPD testsuite: ");
    read_line(name, sizeof name);
    log_printf("\nTime per move (s): ");
    read_line(answer, sizeof answer);
    log_printf("\n");
    if (run_test_suite(name, atof(answer)))
        position_changed();
}

// Commands in the order they are tested; the first match wins.
//   #  command          match       #  command          match
//   1  quit             exact       27 remove           prefix 5
//   2  exit             exact       28 edit             prefix 4 (and edit-mode lines)
//   3  diagram          exact       29 test             prefix 4
//   4  d                exact       30 st               prefix 2, not under UCI
//   5  perft            prefix 5    31 book             prefix 4
//   6  new              exact       32 speed            prefix 5
//   7  xboard           exact       33 result           prefix 6
//   8  nps              exact       34 ping             prefix 4
//   9  post             exact       35 fritz            prefix 5
//   10 nopost           exact       36 reset            prefix 5
//   11 random           exact       37 setboard         prefix 8
//   12 hard             exact       38 .                prefix 1
//   13 easy             exact       39 sd               prefix 2
//   14 ?                exact       40 save             exact
//   15 white            exact       41 resume           exact
//   16 black            exact       42 protover         prefix 8
//   17 force            exact       43 accepted         prefix 8
//   18 time             prefix 4    44 rejected         prefix 8
//   19 otim             prefix 4    45 help             exact
//   20 operatortime     prefix 12   46 ucinewgame       exact
//   21 losttime         prefix 8    47 uci              exact
//   22 level            prefix 5    48 debug            prefix 5
//   23 rating           prefix 6    49 ponderhit        prefix 9
//   24 variant          prefix 7    50 isready          prefix 7
//   25 analyze          prefix 7    51 stop             prefix 4
//   26 undo             prefix 4    52 setoption name   prefix 14
//   xboard only, after 44:          53 position         prefix 8
//   44a memory          prefix 6    54 go               prefix 2
//   44b cores           prefix 5    55 eval             exact
//   44c option          prefix 6    then under xboard every other line is
//   44d ics             word        "Error (unknown command): ..."
//   44e hint            exact
//   44f computer, name  exact, prefix 4
//   (egtpath, prefix 7, comes right after 25 analyze)
static void dispatch(char* line, const char* original)
{
    // While a position is being edited, or after it was refused, nothing may search it or
    // make moves on it.
    int board_unusable = edit_mode || position_refused;
    if (board_unusable &&
        (starts_with(line, "perft", 5) || starts_with(line, "speed", 5) ||
         is_exactly(line, "eval") || starts_with(line, "analyze", 7) ||
         starts_with(line, "test", 4) || (uci_mode && starts_with(line, "go", 2)))) {
        if (uci_mode && starts_with(line, "go", 2))
            log_printf("bestmove 0000\n");
        else if (!xboard_mode && !uci_mode)
            log_printf("The position is not playable: %s refused.\n", original);
        return;
    }
    if (is_exactly(line, "quit"))
        engine_shutdown(0);
    else if (is_exactly(line, "exit")) {
        if (analyze_mode)
            leave_analyze_mode();
        else if (!xboard_mode && !uci_mode)
            engine_shutdown(0);
    } else if (is_exactly(line, "diagram") || is_exactly(line, "d"))
        show_board = !show_board;
    else if (starts_with(line, "perft", 5))
        perft_command(line + 5);
    else if (is_exactly(line, "new"))
        new_game_reset();
    else if (is_exactly(line, "xboard"))
        xboard_command();
    else if (is_exactly(line, "nps"))
        print_nps();
    else if (is_exactly(line, "post"))
        post_thinking = (xboard_mode || uci_mode) ? 1 : !post_thinking;
    else if (is_exactly(line, "nopost"))
        post_thinking = 0;
    else if (is_exactly(line, "random")) {
    } else if (is_exactly(line, "hard"))
        ponder_enabled = 1;
    else if (is_exactly(line, "easy"))
        ponder_enabled = 0;
    else if (is_exactly(line, "?")) {
    } else if (is_exactly(line, "white") || is_exactly(line, "black")) {
        // A side to move set by hand has no en-passant capture.
        int white = line[0] == 'w';
        if (white_to_play != white)
            ep_target = 0;
        white_to_play = white;
        engine_side = !white;
    } else if (is_exactly(line, "force"))
        force_mode = 1;
    else if (starts_with(line, "time", 4))
        xboard_time_command(line);
    else if (starts_with(line, "otim", 4))
        read_bounded(line + 4, &opponent_time, 0, MAX_CLOCK_CENTIS);
    else if (starts_with(line, "operatortime", 12))
        read_bounded(line + 12, &operator_time, 0, 3600);
    else if (starts_with(line, "losttime", 8))
        read_bounded(line + 8, &lost_time, 0, 3600);
    else if (starts_with(line, "level", 5))
        xboard_level_command(line);
    else if (starts_with(line, "rating", 6))
        xboard_rating_command(line);
    else if (starts_with(line, "variant", 7)) {
        // Only normal chess is played; the board stays as it is for any other name.
        const char* name = line + 7;
        while (*name == ' ')
            name++;
        if (xboard_mode && *name && !is_exactly(name, "normal"))
            log_printf("Error (unsupported variant): %s\n", original);
        compute_keys();
        tt_clear();
    } else if (starts_with(line, "analyze", 7))
        xboard_analyze_command();
    else if (starts_with(line, "egtpath", 7))
        xboard_egtpath_command(original);
    else if (starts_with(line, "undo", 4))
        undo_command();
    else if (starts_with(line, "remove", 5))
        remove_command();
    else if ((starts_with(line, "edit", 4) && !uci_mode) || edit_mode_line(line))
        edit_command(line);
    else if (starts_with(line, "test", 4))
        test_command();
    else if (starts_with(line, "st", 2) && !uci_mode)
        st_command(line);
    else if (starts_with(line, "book", 4)) {
        force_mode = 1;
        book_menu();
    } else if (starts_with(line, "speed", 5))
        speed_test();
    else if (starts_with(line, "result", 6))
        xboard_result_command(line);
    else if (starts_with(line, "ping", 4))
        xboard_ping_command(line);
    else if (starts_with(line, "fritz", 5))
        fritz_mode = 1;
    else if (starts_with(line, "reset", 5))
        xboard_reset_command();
    else if (starts_with(line, "setboard", 8))
        setboard_command(original);
    else if (starts_with(line, ".", 1))
        xboard_idle_status();
    else if (starts_with(line, "sd", 2))
        sd_command(line);
    else if (is_exactly(line, "save"))
        tt_save();
    else if (is_exactly(line, "resume"))
        tt_load();
    else if (starts_with(line, "protover", 8))
        xboard_protover_command();
    else if (starts_with(line, "accepted", 8)) {
    } else if (starts_with(line, "rejected", 8))
        log_remark("The interface refused the feature%s\n", line + 8);
    else if (xboard_mode && starts_with(line, "memory", 6))
        xboard_memory_command(line);
    else if (xboard_mode && starts_with(line, "cores", 5))
        xboard_cores_command(line);
    else if (xboard_mode && starts_with(line, "option", 6))
        xboard_option_command(original);
    else if (xboard_mode && (is_exactly(line, "ics") || starts_with(line, "ics ", 4)))
        xboard_ics_command(original);
    else if (xboard_mode && is_exactly(line, "hint"))
        xboard_hint_command();
    else if (xboard_mode && (is_exactly(line, "computer") || starts_with(line, "name", 4))) {
        // The engine plays every opponent alike.
    } else if (is_exactly(line, "help"))
        help_command();
    else if (is_exactly(line, "ucinewgame"))
        uci_newgame_command();
    else if (is_exactly(line, "uci"))
        uci_command();
    else if (starts_with(line, "debug", 5))
        log_remark("I have no bugs ;)\n");
    else if (starts_with(line, "ponderhit", 9)) {
    } else if (starts_with(line, "isready", 7))
        log_printf("readyok\n");
    else if (starts_with(line, "stop", 4)) {
        force_mode = 1;
        engine_side = white_to_play;
    } else if (starts_with(line, "setoption", 9))
        uci_setoption_command(original);
    else if (starts_with(line, "position", 8))
        uci_position_command(original);
    else if (starts_with(line, "go", 2))
        go_command(line);
    else if (is_exactly(line, "eval"))
        eval_report();
    else if (starts_with(line, "bench", 5))
        bench_command(line + 5);
    else if (xboard_mode)
        log_printf("Error (unknown command): %s\n", original);
    else if (!xboard_mode && !uci_mode)
        log_printf("Illegal move: %s\n", original);
}

// One line from the host: a move, or a command.
void handle_line(char* raw)
{
    char* line = raw;
    while (*line == ' ' || *line == '\t')
        line++;
    if (!edit_mode && looks_like_move(line)) {
        user_move(line);
        tell_missing_config();
        return;
    }
    if (line[0] == 0)
        return;
    snprintf(original_line, sizeof original_line, "%s", line);
    if (!strstr(line, "setboard") && !strstr(line, "position"))
        for (char* c = line; *c; c++)
            *c = (char)tolower((unsigned char)*c);
    // The command that withdrew a search's move is handled now.
    if (search_withdrawn && withdraws_the_move(line))
        search_withdrawn = 0;
    dispatch(line, original_line);
    tell_missing_config();
}

// ---------------------------------------------------------------- the loop

static void command_loop()
{
    for (;;) {
        // 1. The engine's turn.
        if (!edit_mode && !position_refused && white_to_play == engine_side && !force_mode &&
            game_result == 0)
            engine_turn();

        // 2. Prompt, or ponder / analyse while waiting for input.
        if (!xboard_mode && !uci_mode) {
            if (show_board) {
                log_printf("\n");
                print_diagram();
            }
            log_printf("Quillon: ");
        } else {
            if (((ponder_enabled && !force_mode && game_ply > 0) || analyze_mode) && !edit_mode &&
                !position_refused && game_result == 0 && !uci_mode &&
                (!analyze_mode || analysis_has_moves(0))) {
                pondering = 1;
                think();
                search_ply = 0;
            }
            pondering = 0;
        }

        // 3. Read one line and handle it.
        read_line(line_buffer, sizeof line_buffer);
        handle_line(line_buffer);
    }
}

// ---------------------------------------------------------------- start and end

[[noreturn]] void engine_shutdown(int status)
{
    static int shutting_down = 0;
    if (shutting_down)
        _exit(status);
    shutting_down = 1;
    learn_file_close();
    host_book_close();
    stop_workers();
    tt_release();
    scoreboard_release();
    exit(status);
}

static void reset_driver_state()
{
    reset_game_settings();
    edit_mode = edit_color = 0;
    show_board = 1;
    init_search_clock();
    book_learned = 0;
    init_eval_margins();
    game_ply = 0;
    game_keys[0] = hash_key;
    position_changed();
    while (queued_lines > 0) {
        char scratch[16];
        unqueue_line(scratch, sizeof scratch);
    }
}

// ---------------------------------------------------------------- command line

static const char* const USAGE_TEXT =
    "Usage: quillon                        play over standard input and output\n"
    "       quillon bench                  search the benchmark positions, print the nodes\n"
    "       quillon FILE SECONDS LOGFILE   search each position of the EPD file FILE for\n"
    "                                      SECONDS seconds, log everything to LOGFILE, exit\n"
    "       quillon --help | --version\n"
    "\n"
    "Without arguments Quillon is a chess engine for xboard/WinBoard (protocol 2) and UCI\n"
    "interfaces, or a console of its own (type \"help\" there); \"xboard\" or \"uci\"\n"
    "switches the protocol on.\n"
    "\n"
    "It reads and writes its files in the working directory: quillon.rc (settings, read\n"
    "only), standard.lrn (learned positions, created at start), quillon.bok (opening book),\n"
    "quillon.log (log, when quillon.rc turns it on), brain.dat (saved hash table) and\n"
    "miss.epd (unsolved EPD positions). Book manager settings are read from\n"
    "$XDG_CONFIG_HOME/Veltrana/Tessaline 5.0/{6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}/.\n"
    "See quillon(6).\n";

// The EPD run's seconds per position: a number above zero.
static int seconds_argument(const char* text)
{
    char* end = nullptr;
    double seconds = strtod(text, &end);
    return end != text && *end == 0 && seconds > 0;
}

// Answers --help and --version and refuses what no form of the command line takes, before
// anything is created: returns the exit status, or -1 when the engine is to start.
static int read_command_line(int argc, char** argv)
{
    if (argc < 2 || is_worker_command_line(argc, argv) || strcmp(argv[1], "bench") == 0)
        return -1;
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(USAGE_TEXT, stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        puts("Quillon 1.6");
        return 0;
    }
    if (argc == 4 && argv[1][0] != '-') {
        if (seconds_argument(argv[2]))
            return -1;
        fprintf(stderr, "quillon: the seconds per position must be a number above 0: %s\n%s",
                argv[2], USAGE_TEXT);
        return 2;
    }
    fprintf(stderr, "quillon: unknown arguments:");
    for (int i = 1; i < argc; i++)
        fprintf(stderr, " %s", argv[i]);
    fprintf(stderr, "\n%s", USAGE_TEXT);
    return 2;
}

// The host closed our standard output: nobody hears us any more.
static void output_lost()
{
    engine_shutdown(0);
}

int driver_main(int argc, char** argv)
{
    output_lost_hook = output_lost;
    search_line_hook = search_input_line;
    settings_block_writer = copy_settings_to_block;
    learn_record_store = tt_store_learned;

    // 1. Master, worker or unattended test run.
    int refused_or_answered = read_command_line(argc, argv);
    if (refused_or_answered >= 0)
        return refused_or_answered;
    signal(SIGPIPE, SIG_IGN);
    int worker = is_worker_command_line(argc, argv);
    if (worker)
        parse_worker_command_line(argc, argv);
    int bench_run = !worker && argc >= 2 && strcmp(argv[1], "bench") == 0;
    int batch_run = !worker && !bench_run && argc == 4;

    // 2. Random seed (the master's instance number for the shared-memory names is drawn
    //    when its scoreboard is created).
    srand((unsigned)time(nullptr) ^ (unsigned)getpid());

    // 3. Processors and memory (the UCI limits).
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    processor_count = cpus < 1 ? 1 : (int)cpus;
    physical_memory_mb = (long long)sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGE_SIZE) / 1048576;

    // 4. Host book manager not yet open.
    host_book_enabled = 1;
    host_book_opened = 0;

    // 5. Personality defaults, then the configuration; the master creates the shared
    //    table and scoreboard and starts its workers.
    set_default_personality();
    cpu_count = 1;
    read_config();
    configured_max_depth = personality.max_depth;
    if (is_master) {
        install_cleanup_signals();
        scoreboard_create();
        tt_create();
        spawn_workers();
    }

    // 6. Keys and attack tables.
    init_zobrist();
    init_attack_tables();

    // 7. Learn file.
    if (is_master)
        learn_file_open();

    // 8. Banner.
    log_printf("Quillon 1.6\n\n");

    // 9. Start position. The tables start cleared: the shared table was just made (a new
    //    shared-memory object reads as zero) and the pawn hash is zero as the program loads.
    init_board();
    compute_keys();

    // 10. Tablebases and endgame recognizers.
    if (is_master) {
        log_printf("Initializing EGTB\n");
        if (!tb_initialise())
            engine_shutdown(1);
    }
    init_recognizers();

    // 11. Driver state.
    reset_driver_state();
    setvbuf(stdout, nullptr, _IONBF, 0);

    // 12. Workers enter their loop; the master enters its own.
    if (!is_master)
        worker_start();
    master_ready();
    log_printf("Entering Master loop, %d cpus ready\n", cpu_count);
    if (batch_run) {
        log_printf("Tuner\n");
        log_enabled = 1;
        snprintf(log_file_name, sizeof log_file_name, "%s", argv[3]);
        engine_shutdown(run_batch(argv[1], argv[2]));
    }
    if (bench_run)
        bench_command(argc > 2 ? argv[2] : "");
    if (bench_run)
        engine_shutdown(0);
    command_loop();
    return 0;
}

int position_refused_now()
{
    return position_refused;
}

int validate_position()
{
    int white_kings = 0, black_kings = 0, back_rank_pawns = 0, pieces = 0;
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) {
            int code = board[square_at(file, rank)];
            if (is_piece(code))
                pieces++;
            white_kings += code == white_king;
            black_kings += code == black_king;
            if ((code == white_pawn || code == black_pawn) && (rank == 0 || rank == 7))
                back_rank_pawns++;
        }
    int ok = white_kings == 1 && black_kings == 1 && back_rank_pawns == 0 && pieces <= MAX_PIECES;
    if (ok) {
        // The side that just moved may not stand in check.
        white_to_play ^= 1;
        ok = !in_check();
        white_to_play ^= 1;
    }
    position_refused = !ok;
    return ok;
}
