// attack_tables.h - attack and mask tables of the bitboard side (filled once at start-up),
// the move generators and the attack tests.
#pragma once
#include <cstdint>
#include "board/position.h"

// Directions of ray[]
enum ray_direction {
    RAY_LEFT = 0,
    RAY_RIGHT,
    RAY_UP,
    RAY_DOWN,
    RAY_UP_LEFT,
    RAY_UP_RIGHT,
    RAY_DOWN_LEFT,
    RAY_DOWN_RIGHT
};

extern uint64_t bit_mask[64];
extern uint64_t clear_mask[64];
// The a- and h-file as words; file_mask[] holds every file.
constexpr uint64_t FILE_A_MASK = 0x0101010101010101ULL;
constexpr uint64_t FILE_H_MASK = FILE_A_MASK << 7;

extern uint64_t rank_mask[8]; // row 0 = rank 8
extern uint64_t file_mask[8]; // 0 = a-file
extern uint64_t light_squares;
extern uint64_t dark_squares;
extern uint64_t ray[8][64];
extern uint64_t near_box[64];
extern uint64_t knight_attacks[64];
extern uint64_t king_attacks[64];
extern uint64_t white_pawn_from[64]; // squares from which a white pawn attacks the square
extern uint64_t black_pawn_from[64];
extern uint64_t rook_lines[64];
extern uint64_t bishop_lines[64];
extern uint64_t diag_a_mask[64];
extern uint64_t diag_b_mask[64];
extern uint64_t rank_attacks[64][64]; // [bit][state of the line's six inner squares]
extern uint64_t file_attacks[64][64];
extern uint64_t diag_a_attacks[64][64];
extern uint64_t diag_b_attacks[64][64];

// Where each square's lines sit in the occupancy words: the inner squares of the line
// through a square are (word >> shift) & mask.
extern uint8_t rank_shift[64];
extern uint8_t file_shift[64];
extern uint8_t diag_a_shift[64];
extern uint8_t diag_b_shift[64];
extern uint8_t diag_a_state_mask[64];
extern uint8_t diag_b_state_mask[64];

// The same for the whole line, both end squares included: (word >> shift) & mask.
extern uint8_t file_line_shift[64];
extern uint8_t diag_a_line_shift[64];
extern uint8_t diag_b_line_shift[64];
extern uint8_t diag_a_line_mask[64];
extern uint8_t diag_b_line_mask[64];

// Single-square masks by mailbox square (0 on the frame) in the plain and the rotated
// words, side by side for make and unmake.
struct square_masks {
    uint64_t bb;
    uint64_t rot90;
    uint64_t rot45a;
    uint64_t rot45b;
};
extern square_masks square_mask[BOARD_SIZE];
inline uint64_t square_bit(int square)
{
    return square_mask[square].bb;
}

// Castling masks by castle type 1..4: XOR moves king and rook.
extern uint64_t castle_occ_mask[5];  // all_occ and the colour's occupancy
extern uint64_t castle_rook_mask[5]; // the rook's two bits (piece_bb)
extern uint64_t castle_rot90_mask[5];
extern uint64_t castle_rot45a_mask[5];
extern uint64_t castle_rot45b_mask[5];

// Mailbox step from the first square towards the second when both lie on one rank, file or
// diagonal, else 0; indexed by bit numbers.
extern int8_t line_step[64][64];
extern int8_t square_line_step[BOARD_SIZE][BOARD_SIZE]; // the same by mailbox squares

// Generation state.
extern int gen_captures_only; // generate_moves gives captures (and promotions) only
extern int king_capture_seen; // a generated move captures a king

void init_attack_tables();

inline int rank_state(int bit)
{
    return (int)((all_occ >> rank_shift[bit]) & 63);
}
inline int file_state(int bit)
{
    return (int)((occ_rot90 >> file_shift[bit]) & 63);
}
inline int diag_a_state(int bit)
{
    return (int)((occ_rot45a >> diag_a_shift[bit]) & diag_a_state_mask[bit]);
}
inline int diag_b_state(int bit)
{
    return (int)((occ_rot45b >> diag_b_shift[bit]) & diag_b_state_mask[bit]);
}
// The whole line's occupancy, in line order (file from rank 1, diagonals by file).
inline int file_line(int bit)
{
    return (int)((occ_rot90 >> file_line_shift[bit]) & 0xff);
}
inline int diag_a_line(int bit)
{
    return (int)((occ_rot45a >> diag_a_line_shift[bit]) & diag_a_line_mask[bit]);
}
inline int diag_b_line(int bit)
{
    return (int)((occ_rot45b >> diag_b_line_shift[bit]) & diag_b_line_mask[bit]);
}
inline uint64_t rook_attacks(int bit)
{
    return rank_attacks[bit][rank_state(bit)] | file_attacks[bit][file_state(bit)];
}
inline uint64_t bishop_attacks(int bit)
{
    return diag_a_attacks[bit][diag_a_state(bit)] | diag_b_attacks[bit][diag_b_state(bit)];
}
inline uint64_t queen_attacks(int bit)
{
    return rook_attacks(bit) | bishop_attacks(bit);
}
inline int lowest_bit(uint64_t b)
{
    return __builtin_ctzll(b);
}
inline int highest_bit(uint64_t b)
{
    return 63 - __builtin_clzll(b);
}
inline int bit_count(uint64_t b)
{
    return __builtin_popcountll(b);
}

// Generators fill the caller's list (MAX_MOVES entries) and return the number of moves.
int generate_moves(move_s* list);
int generate_captures(move_s* list);
int generate_quiet_checks(move_s* list);
int generate_evasions(move_s* list, int checker_class);

// 0, or the class of an attacker of `square` (mailbox) of the colour by_white (odd = white):
// 1/2 pawn, 3/4 knight, 5/6 king, 7/8 rook or queen on rank or file, 11/12 bishop or queen.
int is_attacked(int square, int by_white);
int in_check();
uint64_t attackers_of(int bit);
int gives_check(const move_s* list, int i); // after move i was made
int king_stuck();
