// position.h - the one position of the process: mailbox board, piece list, tallies,
// bitboards with their rotated occupancies, the move and undo records and the game history.
#pragma once
#include <cstdint>

// Piece codes: white odd, black even; a white code plus 1 is the same kind in black.
enum piece_code {
    off_board = 0,
    white_pawn = 1,
    black_pawn = 2,
    white_knight = 3,
    black_knight = 4,
    white_king = 5,
    black_king = 6,
    white_rook = 7,
    black_rook = 8,
    white_queen = 9,
    black_queen = 10,
    white_bishop = 11,
    black_bishop = 12,
    empty_square = 13
};

// Squares of the 12 x 12 mailbox: 26 + file + 12 * rank (file and rank from 0).
// clang-format off
enum square_name {
    SQ_A1 = 26, SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_H1,
    SQ_A2 = 38, SQ_B2, SQ_C2, SQ_D2, SQ_E2, SQ_F2, SQ_G2, SQ_H2,
    SQ_A3 = 50, SQ_B3, SQ_C3, SQ_D3, SQ_E3, SQ_F3, SQ_G3, SQ_H3,
    SQ_A4 = 62, SQ_B4, SQ_C4, SQ_D4, SQ_E4, SQ_F4, SQ_G4, SQ_H4,
    SQ_A5 = 74, SQ_B5, SQ_C5, SQ_D5, SQ_E5, SQ_F5, SQ_G5, SQ_H5,
    SQ_A6 = 86, SQ_B6, SQ_C6, SQ_D6, SQ_E6, SQ_F6, SQ_G6, SQ_H6,
    SQ_A7 = 98, SQ_B7, SQ_C7, SQ_D7, SQ_E7, SQ_F7, SQ_G7, SQ_H7,
    SQ_A8 = 110, SQ_B8, SQ_C8, SQ_D8, SQ_E8, SQ_F8, SQ_G8, SQ_H8
};
// clang-format on

// Steps on the mailbox. "Up" is towards rank 8, "right" towards the h-file.
constexpr int STEP_UP = 12;
constexpr int STEP_DOWN = -12;
constexpr int STEP_RIGHT = 1;
constexpr int STEP_LEFT = -1;
constexpr int STEP_UP_RIGHT = 13;
constexpr int STEP_UP_LEFT = 11;
constexpr int STEP_DOWN_RIGHT = -11;
constexpr int STEP_DOWN_LEFT = -13;

constexpr int BOARD_SIZE = 144;
constexpr int PIECE_LIST_SIZE = 33; // entries 1..32; entry 0 is not used
constexpr int MAX_PIECES = 32;

// Capacity of a move list. A side has at most 16 pieces (the FEN reader refuses more) and a
// piece has at most 27 pseudo-legal moves, so no generator can write more than 432 moves.
constexpr int MAX_MOVES = 512;

// Deepest search ply: the undo stack and every per-ply array of the search hold this many.
constexpr int MAX_PLY = 128;

// Half-moves a game may hold (the longest legal game has fewer than 11,900), and the size of
// the game history arrays: the game plus the search plies written beyond it.
constexpr int MAX_GAME_PLY = 12000;
constexpr int GAME_HISTORY_SIZE = MAX_GAME_PLY + MAX_PLY + 1;

// A move: six bytes from, to, captured piece (13 none), promotion piece (0 none),
// castle type (0 none, 1/2 white king/queen side, 3/4 black), en-passant flag.
// All zero is the null move.
struct move_s {
    uint8_t from_sq;
    uint8_t to_sq;
    uint8_t captured_piece;
    uint8_t promo_piece;
    uint8_t castle_type;
    uint8_t ep_capture;
};
static_assert(sizeof(move_s) == 6, "move_s is six bytes");

// Undo record of one made move, 48 bytes: the captured piece's list entry (0 none),
// en-passant square and fifty-move clock before the move (the clock is 16 bits wide so that
// a long game without captures cannot wrap it), two bytes of padding, then the rotated
// occupancies and both keys before the move.
struct undo_s {
    uint8_t captured_index;
    uint8_t saved_ep;
    uint16_t saved_fifty;
    uint32_t pad;
    uint64_t saved_rot90;
    uint64_t saved_rot45b;
    uint64_t saved_rot45a;
    uint64_t saved_hash;
    uint64_t saved_pawn_key;
};
static_assert(sizeof(undo_s) == 48, "undo_s is 48 bytes");

// Square tables, 0 on the frame.
extern const int file_of[BOARD_SIZE];       // 1..8 for a..h
extern const int rank_of[BOARD_SIZE];       // 1..8
extern const int diag_of[BOARD_SIZE];       // a1-h8 direction diagonal id 1..15
extern const int antidiag_of[BOARD_SIZE];   // a8-h1 direction diagonal id 1..15
extern const int bit_of_square[BOARD_SIZE]; // a8 = 0 ... h1 = 63; 0 on the frame
extern const int square_of_bit[64];

// Piece values by code, white positive; the personality may rescale them.
extern int piece_value[14];

// Position.
extern int board[BOARD_SIZE];
extern int white_to_play;
extern int ep_target;
extern int touch_count[BOARD_SIZE];
extern int white_king_sq;
extern int black_king_sq;
extern int white_castled;
extern int black_castled;
extern int fifty_clock;
// The full-move number at game ply 0 and whether black made the first game move there, so
// that a FEN written later counts its moves on from the FEN that was read.
extern int first_move_number;
extern int black_moved_first;
extern int piece_list[PIECE_LIST_SIZE];
extern int list_index[BOARD_SIZE];
// The list's entries by colour: bit e of list_entries[1] is set while entry e holds a white
// piece, of list_entries[0] while it holds a black one. Kept by make and unmake, so that the
// generator walks the mover's entries only.
extern uint64_t list_entries[2];
extern int piece_total;
extern int piece_tally[14];
extern int material_sum;
extern int search_ply;
extern int game_ply;
extern int game_result;
extern int book_ply;

// Bitboards (bit 0 = a8, bit 63 = h1). piece_bb of codes 0, 5, 6 and 13 is not kept.
extern uint64_t piece_bb[14];
extern uint64_t white_occ;
extern uint64_t black_occ;
extern uint64_t all_occ;
extern uint64_t occ_rot90;  // file by file: bit 8 * file + rank
extern uint64_t occ_rot45a; // a1-h8 direction diagonals from the a8 corner
extern uint64_t occ_rot45b; // a8-h1 direction diagonals from the h8 corner

// Permutations producing the rotated words: result bit i = all_occ bit T[i].
extern const int rot90_source[64];
extern const int rot45a_source[64];
extern const int rot45b_source[64];

// Game history, indexed by game ply.
extern move_s game_moves[GAME_HISTORY_SIZE];
extern uint64_t game_keys[GAME_HISTORY_SIZE];

// Whether the position repeats an earlier one within the fifty-move window: inside the
// search (search_ply > 1) once is enough; at the root and its replies it must have
// occurred twice before.
int is_repetition();
extern undo_s game_undo[GAME_HISTORY_SIZE];

// Results of set_board_fen.
enum fen_status {
    FEN_OK = 0,
    FEN_EMPTY,         // no placement at all
    FEN_BAD_PLACEMENT, // unknown character, or a rank or the board of the wrong length
    FEN_TOO_MANY_PIECES,
    FEN_KING_COUNT,   // not exactly one king per side
    FEN_BAD_PAWNS,    // a pawn on rank 1 or 8, or more than 8 pawns of a side
    FEN_SIDE_TOO_BIG, // more than 16 pieces of a side
    FEN_OPPONENT_IN_CHECK
};

void init_board();
void clear_board();
void rebuild_piece_lists();
void rebuild_list_entries();         // list_entries from piece_list and board
int set_board_fen(const char* text); // 0 = done, else a fen_status; a refusal changes nothing
const char* fen_error_text(int status);
constexpr int FEN_BUFFER_SIZE = 128;
constexpr int FEN_MAX_HALFMOVES = 9999;
constexpr int FEN_MAX_MOVE_NUMBER = 99999;
void write_fen(char* buffer); // at least FEN_BUFFER_SIZE bytes

// 1 when the game arrays cannot take another game move.
inline int game_arrays_full()
{
    return game_ply >= MAX_GAME_PLY;
}

// Debug check: board, piece list, tallies, material, king squares, bitboards, rotated
// occupancies and keys agree with a rebuild from the board. 1 when all agree.
int position_is_ok();

inline int square_at(int file, int rank) // file, rank from 0
{
    return 26 + file + 12 * rank;
}
// 1 on a light square (a1 is dark, a8 light).
inline int is_light_square(int square)
{
    return (file_of[square] + rank_of[square]) & 1;
}
inline int is_piece(int code)
{
    return code >= 1 && code <= 12;
}
inline int is_white_piece(int code)
{
    return is_piece(code) && (code & 1);
}
inline int is_black_piece(int code)
{
    return is_piece(code) && !(code & 1);
}
