// attack_tables.cpp - the attack and mask tables of the bitboard side, filled once at
// start-up, and the single-square masks that make and unmake use.
#include "board/attack_tables.h"
#include <cstring>

uint64_t bit_mask[64];
uint64_t clear_mask[64];
uint64_t rank_mask[8];
uint64_t file_mask[8];
uint64_t light_squares;
uint64_t dark_squares;
uint64_t ray[8][64];
uint64_t near_box[64];
uint64_t knight_attacks[64];
uint64_t king_attacks[64];
uint64_t white_pawn_from[64];
uint64_t black_pawn_from[64];
uint64_t rook_lines[64];
uint64_t bishop_lines[64];
uint64_t diag_a_mask[64];
uint64_t diag_b_mask[64];
uint64_t rank_attacks[64][64];
uint64_t file_attacks[64][64];
uint64_t diag_a_attacks[64][64];
uint64_t diag_b_attacks[64][64];

uint8_t rank_shift[64];
uint8_t file_shift[64];
uint8_t diag_a_shift[64];
uint8_t diag_b_shift[64];
uint8_t diag_a_state_mask[64];
uint8_t diag_b_state_mask[64];
uint8_t file_line_shift[64];
uint8_t diag_a_line_shift[64];
uint8_t diag_b_line_shift[64];
uint8_t diag_a_line_mask[64];
uint8_t diag_b_line_mask[64];

square_masks square_mask[BOARD_SIZE];

uint64_t castle_occ_mask[5];
uint64_t castle_rook_mask[5];
uint64_t castle_rot90_mask[5];
uint64_t castle_rot45a_mask[5];
uint64_t castle_rot45b_mask[5];

int8_t line_step[64][64];
int8_t square_line_step[BOARD_SIZE][BOARD_SIZE];

int gen_captures_only;
int king_capture_seen;

// Start of each diagonal in the diagonal-ordered words (15 diagonals of length 1..8..1).
static const int diagonal_offset[15] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63};

static inline int bit_at(int file, int rank) // file, rank from 0
{
    return 8 * (7 - rank) + file;
}

static inline int on_board(int file, int rank)
{
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Squares reached by a set of steps from (file, rank), one step each.
static uint64_t step_set(int file, int rank, const int (*steps)[2], int n)
{
    uint64_t b = 0;
    for (int i = 0; i < n; i++) {
        int f = file + steps[i][0], r = rank + steps[i][1];
        if (on_board(f, r))
            b |= 1ULL << bit_at(f, r);
    }
    return b;
}

// Attacks along one line of `length` squares (their bits in `line_bits`, in line order) from
// position `pos`, with the inner squares 1..length-2 occupied as the bits of `state` say.
static uint64_t line_attack(const int* line_bits, int length, int pos, int state)
{
    uint64_t b = 0;
    for (int dir = -1; dir <= 1; dir += 2) {
        for (int p = pos + dir; p >= 0 && p < length; p += dir) {
            b |= 1ULL << line_bits[p];
            if (p >= 1 && p <= length - 2 && (state >> (p - 1) & 1))
                break;
        }
    }
    return b;
}

// Shift and mask that read a line's inner squares out of a word where the line starts at
// `offset` and has `length` squares.
static void line_reader(int offset, int length, uint8_t* shift, uint8_t* mask)
{
    if (length <= 2) {
        *shift = 0;
        *mask = 0;
    } else {
        *shift = (uint8_t)(offset + 1);
        *mask = (uint8_t)((1 << (length - 2)) - 1);
    }
}

void init_attack_tables()
{
    static const int knight_steps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                           {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int king_steps[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                         {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    // left, right, up, down, up-left, up-right, down-left, down-right (up = towards rank 8)
    static const int ray_steps[8][2] = {{-1, 0}, {1, 0}, {0, 1},   {0, -1},
                                        {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

    // 1. Single bits, ranks, files, square colours.
    light_squares = dark_squares = 0;
    for (int b = 0; b < 64; b++) {
        bit_mask[b] = 1ULL << b;
        clear_mask[b] = ~bit_mask[b];
        if ((b + b / 8) % 2 == 0)
            light_squares |= bit_mask[b];
        else
            dark_squares |= bit_mask[b];
    }
    for (int i = 0; i < 8; i++) {
        rank_mask[i] = 0xffULL << (8 * i);
        file_mask[i] = FILE_A_MASK << i;
    }

    // 2. Step sets, rays, boxes and whole lines.
    for (int b = 0; b < 64; b++) {
        int file = b % 8, rank = 7 - b / 8;
        knight_attacks[b] = step_set(file, rank, knight_steps, 8);
        king_attacks[b] = step_set(file, rank, king_steps, 8);
        static const int white_from[2][2] = {{-1, -1}, {1, -1}};
        static const int black_from[2][2] = {{-1, 1}, {1, 1}};
        white_pawn_from[b] = step_set(file, rank, white_from, 2);
        black_pawn_from[b] = step_set(file, rank, black_from, 2);
        near_box[b] = 0;
        for (int df = -2; df <= 2; df++)
            for (int dr = -2; dr <= 2; dr++)
                if ((df || dr) && on_board(file + df, rank + dr))
                    near_box[b] |= 1ULL << bit_at(file + df, rank + dr);
        for (int d = 0; d < 8; d++) {
            ray[d][b] = 0;
            for (int f = file + ray_steps[d][0], r = rank + ray_steps[d][1]; on_board(f, r);
                 f += ray_steps[d][0], r += ray_steps[d][1])
                ray[d][b] |= 1ULL << bit_at(f, r);
        }
        rook_lines[b] = ray[RAY_LEFT][b] | ray[RAY_RIGHT][b] | ray[RAY_UP][b] | ray[RAY_DOWN][b];
        diag_a_mask[b] = ray[RAY_UP_RIGHT][b] | ray[RAY_DOWN_LEFT][b] | bit_mask[b];
        diag_b_mask[b] = ray[RAY_UP_LEFT][b] | ray[RAY_DOWN_RIGHT][b] | bit_mask[b];
        bishop_lines[b] = (diag_a_mask[b] | diag_b_mask[b]) & clear_mask[b];
    }

    // 3. Line attacks for every state of each line's inner squares, and where those states
    //    sit in the occupancy words.
    for (int b = 0; b < 64; b++) {
        int file = b % 8, rank = 7 - b / 8;
        int line[8];

        // Rank: byte (7 - rank) of all_occ, files a..h.
        for (int p = 0; p < 8; p++)
            line[p] = bit_at(p, rank);
        rank_shift[b] = (uint8_t)(8 * (7 - rank) + 1);
        for (int s = 0; s < 64; s++)
            rank_attacks[b][s] = line_attack(line, 8, file, s);

        // File: byte `file` of occ_rot90, ranks 1..8.
        for (int p = 0; p < 8; p++)
            line[p] = bit_at(file, p);
        file_shift[b] = (uint8_t)(8 * file + 1);
        file_line_shift[b] = (uint8_t)(8 * file);
        for (int s = 0; s < 64; s++)
            file_attacks[b][s] = line_attack(line, 8, rank, s);

        // a1-h8 direction diagonal: number d + 7 from the a8 corner, by increasing file.
        int d = file - rank;
        int first = d > 0 ? d : 0;
        int length = 8 - (d < 0 ? -d : d);
        for (int p = 0; p < length; p++)
            line[p] = bit_at(first + p, first + p - d);
        line_reader(diagonal_offset[d + 7], length, &diag_a_shift[b], &diag_a_state_mask[b]);
        diag_a_line_shift[b] = (uint8_t)diagonal_offset[d + 7];
        diag_a_line_mask[b] = (uint8_t)((1 << length) - 1);
        for (int s = 0; s < 64; s++)
            diag_a_attacks[b][s] =
                line_attack(line, length, file - first, s & diag_a_state_mask[b]);

        // a8-h1 direction diagonal: number 14 - (file + rank) from the h8 corner.
        int sum = file + rank;
        first = sum > 7 ? sum - 7 : 0;
        length = 8 - (sum > 7 ? sum - 7 : 7 - sum);
        for (int p = 0; p < length; p++)
            line[p] = bit_at(first + p, sum - first - p);
        line_reader(diagonal_offset[14 - sum], length, &diag_b_shift[b], &diag_b_state_mask[b]);
        diag_b_line_shift[b] = (uint8_t)diagonal_offset[14 - sum];
        diag_b_line_mask[b] = (uint8_t)((1 << length) - 1);
        for (int s = 0; s < 64; s++)
            diag_b_attacks[b][s] =
                line_attack(line, length, file - first, s & diag_b_state_mask[b]);
    }

    // 4. Single-square masks by mailbox square in the plain and the rotated words.
    memset(square_mask, 0, sizeof square_mask);
    for (int i = 0; i < 64; i++) {
        square_mask[square_of_bit[i]].bb = 1ULL << i;
        square_mask[square_of_bit[rot90_source[i]]].rot90 = 1ULL << i;
        square_mask[square_of_bit[rot45a_source[i]]].rot45a = 1ULL << i;
        square_mask[square_of_bit[rot45b_source[i]]].rot45b = 1ULL << i;
    }

    // 5. Steps between squares on a common line.
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            int df = (b % 8) - (a % 8), dr = (a / 8) - (b / 8);
            int step = 0;
            if (a != b && (df == 0 || dr == 0 || df == dr || df == -dr))
                step = (df > 0) - (df < 0) + 12 * ((dr > 0) - (dr < 0));
            line_step[a][b] = (int8_t)step;
            square_line_step[square_of_bit[a]][square_of_bit[b]] = (int8_t)step;
        }
    }

    // 6. Castling: king and rook squares of the four castlings.
    static const int castle_squares[5][4] = {{0, 0, 0, 0},
                                             {SQ_E1, SQ_G1, SQ_H1, SQ_F1},
                                             {SQ_E1, SQ_C1, SQ_A1, SQ_D1},
                                             {SQ_E8, SQ_G8, SQ_H8, SQ_F8},
                                             {SQ_E8, SQ_C8, SQ_A8, SQ_D8}};
    castle_occ_mask[0] = castle_rook_mask[0] = 0;
    castle_rot90_mask[0] = castle_rot45a_mask[0] = castle_rot45b_mask[0] = 0;
    for (int c = 1; c <= 4; c++) {
        const int* q = castle_squares[c];
        castle_occ_mask[c] = castle_rot90_mask[c] = castle_rot45a_mask[c] = castle_rot45b_mask[c] =
            0;
        for (int k = 0; k < 4; k++) {
            castle_occ_mask[c] ^= square_mask[q[k]].bb;
            castle_rot90_mask[c] ^= square_mask[q[k]].rot90;
            castle_rot45a_mask[c] ^= square_mask[q[k]].rot45a;
            castle_rot45b_mask[c] ^= square_mask[q[k]].rot45b;
        }
        castle_rook_mask[c] = square_mask[q[2]].bb | square_mask[q[3]].bb;
    }
}
