// pending.h - the other modules' names the driver calls. Each group uses its owner's
// header once that header is in place, and the declarations below until then.
#pragma once

#include <stdint.h>
#include <stdio.h>

// ---------------------------------------------------------------- board
#if __has_include("board/position.h")
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#else
struct move_s {
    uint8_t from_sq, to_sq, captured_piece, promo_piece, castle_type, ep_capture;
};
// The explicit pad keeps the layout free of hidden gaps: two bytes, a 16-bit field and the 32-bit
// pad fill eight bytes, so the five 64-bit fields start aligned and the struct takes 48 bytes.
struct undo_s {
    uint8_t  captured_index, saved_ep;
    uint16_t saved_fifty;
    uint32_t pad;
    uint64_t saved_rot90, saved_rot45b, saved_rot45a, saved_hash, saved_pawn_key;
};
constexpr int MAX_MOVES = 512;
constexpr int MAX_PLY = 128;
constexpr int MAX_GAME_PLY = 12000;
// 12000 + 128 + 1 = 12129 slots: a search line of MAX_PLY moves still fits on top of a game of
// MAX_GAME_PLY, with one slot more for the position after the last move.
constexpr int GAME_HISTORY_SIZE = MAX_GAME_PLY + MAX_PLY + 1;
extern int      board[144];
extern int      white_to_play, ep_target, touch_count[144], fifty_clock, search_ply, game_ply,
    game_result, book_ply, white_castled, black_castled, white_king_sq, black_king_sq,
    piece_tally[14];
extern uint64_t hash_key;
extern move_s   game_moves[GAME_HISTORY_SIZE];
extern uint64_t game_keys[GAME_HISTORY_SIZE];
extern undo_s   game_undo[GAME_HISTORY_SIZE];
extern undo_s   undo_stack[MAX_PLY + 1];
void        init_board();
void        clear_board();
void        rebuild_piece_lists();
// Zero means accepted and any other status is a refusal, which uci_position_command relies on;
// parse_move below reads the other way round, with zero for text that is no legal move.
int         set_board_fen(const char* text);
const char* fen_error_text(int status);
void        write_fen(char* buffer);
void        init_zobrist();
void        compute_keys();
void        make_move(const move_s* list, int i);
void        unmake_move(const move_s* list, int i);
int         check_legal(const move_s* list, int i, int was_in_check);
void        init_attack_tables();
int         generate_moves(move_s* list);
int         in_check();
int         parse_move(const char* text, move_s* move);
void        write_coord(move_s move, char* text);
void        write_san(move_s move, char* text);
void        print_board(int orientation, FILE* stream);
#endif

#if __has_include("tests/perft.h")
#include "tests/perft.h"
#include "tests/speed.h"
#else
extern uint64_t perft_nodes;
void perft(int depth);
void speed_test();
#endif

// ---------------------------------------------------------------- search
#if __has_include("search/search.h")
#include "search/search.h"
#include "search/tt.h"
#else
constexpr int NO_TIME_LIMIT = 99999999;
extern int      time_for_move;
extern int      node_check_shift;
extern uint64_t nodes;
extern int      multipv;
extern move_s   ponder_move;
extern char     ponder_text[16];
// A count of entries, not bytes: uci.cpp reckons 32 bytes for each, so 32768 entries make one
// megabyte.
extern uint32_t tt_entries;
move_s think();
int    allocate_time();
int    elapsed_centis();
void   print_stat01();
void   print_search_totals();
void   init_recognizers();
int    tt_set_size_mb(long long megabytes);
int    tt_resize_mb(long long megabytes);
void   tt_create();
void   tt_release();
void   tt_clear();
int    tt_save();
int    tt_load();
#endif
#if __has_include("search/tablebase.h")
#include "search/tablebase.h"
#else
extern int  tb_enabled;
extern int  egtb_cache_bytes;
extern char egtb_path[8192];
void        tb_initialise();
#endif

// ---------------------------------------------------------------- evaluation
#if __has_include("eval/eval.h")
#include "eval/eval.h"
#include "eval/personality.h"
#else
extern int lazy_margin, eval_margin, king_safety_margin;
void clear_pawn_hash();
void eval_report();
struct personality_s {
    int pawn_pct, knight_pct, bishop_pct, rook_pct, queen_pct, bishop_pair_pct;
    int mobility_pct, attraction_pct, pawn_structure_pct, passed_pawns_pct;
    int king_safety_pct, piece_placement_pct;
    int max_depth, strength, selectivity;
    int extra_tactics, limit_extensions, lazy_eval, futility_pruning, forward_pruning,
        singular_extensions;
    int nullmove_mode, style, tactical_search, draw_score, anti_human;
};
extern personality_s personality;
extern char          personality_name[4096];
// The order must match the fields of personality_s one for one, because the stub personality_field
// uses the setting as an index from pawn_pct. SET_MAX_DEPTH is 12, for instance, and max_depth is
// the thirteenth int.
enum personality_setting {
    SET_PAWN, SET_KNIGHT, SET_BISHOP, SET_ROOK, SET_QUEEN, SET_BISHOP_PAIR, SET_MOBILITY,
    SET_ATTRACTION, SET_PAWN_STRUCTURE, SET_PASSED_PAWNS, SET_KING_SAFETY, SET_PIECE_PLACEMENT,
    SET_MAX_DEPTH, SET_STRENGTH, SET_SELECTIVITY, SET_EXTRA_TACTICS, SET_LIMIT_EXTENSIONS,
    SET_LAZY_EVAL, SET_FUTILITY_PRUNING, SET_FORWARD_PRUNING, SET_SINGULAR_EXTENSIONS,
    SET_NULLMOVE_MODE, SET_STYLE, SET_TACTICAL_SEARCH, SET_DRAW_SCORE, SET_ANTI_HUMAN,
    SETTING_COUNT
};
int* personality_field(int setting);
int  set_personality_value(int setting, int value);
void set_default_personality();
void load_personality(const char* path);
void apply_personality();
#endif

// ---------------------------------------------------------------- book
#if __has_include("book/book.h")
#include "book/book.h"
#else
extern int      book_learned;
extern uint64_t book_history_len;
void learn_file_open();
void learn_file_close();
void learn_opening(int result);
void book_menu();
#endif
#if __has_include("book/host_book.h")
#include "book/host_book.h"
#else
extern int host_book_enabled, host_book_opened;
void       host_book_close();
#endif

// ---------------------------------------------------------------- parallel search
#if __has_include("parallel/smp.h")
#include "parallel/smp.h"
#else
extern int is_master;
extern int map_id;
void print_lock_acquire();
void print_lock_release();
int  is_worker_command_line(int argc, char** argv);
void parse_worker_command_line(int argc, char** argv);
// The compiler treats code after a call as unreachable, so a definition must never return.
[[noreturn]] void worker_start();
void scoreboard_create();
void scoreboard_release();
int  spawn_workers();
void stop_workers();
void restart_workers();
void set_cpu_count(int n);
void master_ready();
void install_cleanup_signals();
#endif
