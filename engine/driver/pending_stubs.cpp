// pending_stubs.cpp - stand-ins for routines of other modules until they are in place;
// each group disappears as soon as its owner's header is there.
#include <stdio.h>
#include <string.h>

#include "driver/pending.h"

#if !__has_include("board/position.h")
// Supplies just enough data and near-empty routines for the driver to link and run its commands
// before the real modules exist. Groups under __has_include vanish at compile time, while the
// tablebase and host book names are weak symbols that a normal definition elsewhere overrides at
// link time. The return values let callers carry on: setting up a position reports acceptance,
// while move generation and parsing find nothing, so a search has no move to play.
int      board[144];
int      white_to_play = 1, ep_target, touch_count[144], fifty_clock, search_ply, game_ply,
    game_result, book_ply, white_castled, black_castled, white_king_sq, black_king_sq,
    piece_tally[14];
uint64_t hash_key;
move_s   game_moves[GAME_HISTORY_SIZE];
uint64_t game_keys[GAME_HISTORY_SIZE];
undo_s   game_undo[GAME_HISTORY_SIZE];
undo_s   undo_stack[MAX_PLY + 1];
void init_board() { white_to_play = 1; }
void clear_board() {}
void rebuild_piece_lists() {}
// Zero is the accepted status, so a FEN passes without changing the board.
int  set_board_fen(const char*) { return 0; }
void write_fen(char* buffer) { buffer[0] = 0; }
void compute_keys() {}
void make_move(const move_s*, int) {}
void unmake_move(const move_s*, int) {}
int  check_legal(const move_s*, int, int) { return 1; }
int  generate_moves(move_s*) { return 0; }
int  in_check() { return 0; }
// Zero tells the caller that the text is no legal move, and the move_s is left unwritten.
int  parse_move(const char*, move_s*) { return 0; }
void write_coord(move_s, char* text) { strcpy(text, "0000"); }
void write_san(move_s, char* text) { strcpy(text, "--"); }
void print_board(int, FILE* stream) { fprintf(stream, "  +----+\n"); }
void init_zobrist() {}
void init_attack_tables() {}
const char* fen_error_text(int) { return "refused"; }
#endif

#if !__has_include("tests/perft.h")
uint64_t perft_nodes;
void perft(int) {}
void speed_test() {}

#endif

#if !__has_include("search/search.h")
int      time_for_move;
int      node_check_shift;
uint64_t nodes;
int      multipv = 1;
move_s   ponder_move;
char     ponder_text[16];
int      eval_margin, king_safety_margin, lazy_margin;
uint32_t tt_entries = 300000;
move_s think() { return move_s{}; }
int    allocate_time() { return 100; }
int    elapsed_centis() { return 0; }
void   print_stat01() {}
void   print_search_totals() {}
void   reset_search_state() {}
void   init_recognizers() {}
// One megabyte gives 1048576 / 32 = 32768 entries, so 16 MB sets tt_entries to 524288; uci_command
// multiplies by the same 32 to get megabytes back.
int    tt_set_size_mb(long long mb) { tt_entries = (uint32_t)(mb * 1048576 / 32); return 1; }
int    tt_resize_mb(long long mb) { return tt_set_size_mb(mb); }
void   tt_create() {}
void   tt_release() {}
void   tt_clear() {}
int    tt_save() { return 1; }
int    tt_load() { return 1; }
int    is_repetition() { return 0; }

#endif
__attribute__((weak)) int  tb_enabled = 1;
__attribute__((weak)) int  egtb_cache_bytes = 1048576;
__attribute__((weak)) char egtb_path[8192] = "TB";
__attribute__((weak)) void tb_initialise() {}

#if !__has_include("eval/eval.h")
// Values go in by position, so they follow the field order of personality_s: twelve weights of
// 100, then max_depth 60, strength 100 and selectivity 1. The 4, 1, 2 near the end are
// nullmove_mode, style and tactical_search.
personality_s personality = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                             60, 100, 1, 0, 0, 1, 1, 1, 1, 4, 1, 2, 0, 0};
char personality_name[4096] = "Default";
// Steps through the struct as if it were an array of int starting at pawn_pct: SET_STRENGTH is 13
// and lands on strength. A negative setting or SETTING_COUNT would point outside it.
int* personality_field(int setting) { return &personality.pawn_pct + setting; }
int  set_personality_value(int setting, int value) { *personality_field(setting) = value; return value; }
void set_default_personality() {}
void load_personality(const char*) {}
void apply_personality() {}
void clear_pawn_hash() {}
void eval_report() {}

#endif

#if !__has_include("book/book.h")
int      book_learned;
uint64_t book_history_len;
void reset_book_game() {}
void learn_file_open() {}
void learn_file_close() {}
void learn_opening(int) {}
void book_menu() {}

#endif
__attribute__((weak)) int  host_book_enabled;
__attribute__((weak)) int  host_book_opened;
__attribute__((weak)) void host_book_close() {}

#if !__has_include("parallel/smp.h")
int  is_master = 1;
int  map_id;
void print_lock_acquire() {}
void print_lock_release() {}
int  is_worker_command_line(int, char**) { return 0; }
void parse_worker_command_line(int, char**) {}
void worker_start() { for (;;) {} }
void scoreboard_create() {}
void scoreboard_release() {}
int  spawn_workers() { return 0; }
void stop_workers() {}
void restart_workers() {}
void set_cpu_count(int) {}
void master_ready() {}
void install_cleanup_signals() {}
#endif
