// position.cpp - the position globals, the square tables, the start position, the empty
// board, the rebuild of piece lists and bitboards, and the debug consistency check.
#include "board/position.h"
#include <cstring>
#include "board/attack_tables.h"
#include "board/make_move.h"

// clang-format off
// file_of: the first line is the frame row below rank 1, the third line rank 1.
extern constexpr int file_of[BOARD_SIZE] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// rank_of: the first line is the frame row below rank 1, the third line rank 1.
extern constexpr int rank_of[BOARD_SIZE] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  1,  1,  1,  1,  1,  1,  1,  1,  0,  0,
     0,  0,  2,  2,  2,  2,  2,  2,  2,  2,  0,  0,
     0,  0,  3,  3,  3,  3,  3,  3,  3,  3,  0,  0,
     0,  0,  4,  4,  4,  4,  4,  4,  4,  4,  0,  0,
     0,  0,  5,  5,  5,  5,  5,  5,  5,  5,  0,  0,
     0,  0,  6,  6,  6,  6,  6,  6,  6,  6,  0,  0,
     0,  0,  7,  7,  7,  7,  7,  7,  7,  7,  0,  0,
     0,  0,  8,  8,  8,  8,  8,  8,  8,  8,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// diag_of: the first line is the frame row below rank 1, the third line rank 1.
extern constexpr int diag_of[BOARD_SIZE] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  9,  1,  2,  3,  4,  5,  6,  7,  0,  0,
     0,  0, 10,  9,  1,  2,  3,  4,  5,  6,  0,  0,
     0,  0, 11, 10,  9,  1,  2,  3,  4,  5,  0,  0,
     0,  0, 12, 11, 10,  9,  1,  2,  3,  4,  0,  0,
     0,  0, 13, 12, 11, 10,  9,  1,  2,  3,  0,  0,
     0,  0, 14, 13, 12, 11, 10,  9,  1,  2,  0,  0,
     0,  0, 15, 14, 13, 12, 11, 10,  9,  1,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// antidiag_of: the first line is the frame row below rank 1, the third line rank 1.
extern constexpr int antidiag_of[BOARD_SIZE] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0, 15, 14, 13, 12, 11, 10,  9,  1,  0,  0,
     0,  0, 14, 13, 12, 11, 10,  9,  1,  2,  0,  0,
     0,  0, 13, 12, 11, 10,  9,  1,  2,  3,  0,  0,
     0,  0, 12, 11, 10,  9,  1,  2,  3,  4,  0,  0,
     0,  0, 11, 10,  9,  1,  2,  3,  4,  5,  0,  0,
     0,  0, 10,  9,  1,  2,  3,  4,  5,  6,  0,  0,
     0,  0,  9,  1,  2,  3,  4,  5,  6,  7,  0,  0,
     0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// bit_of_square: the first line is the frame row below rank 1, the third line rank 1.
extern constexpr int bit_of_square[BOARD_SIZE] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0, 56, 57, 58, 59, 60, 61, 62, 63,  0,  0,
     0,  0, 48, 49, 50, 51, 52, 53, 54, 55,  0,  0,
     0,  0, 40, 41, 42, 43, 44, 45, 46, 47,  0,  0,
     0,  0, 32, 33, 34, 35, 36, 37, 38, 39,  0,  0,
     0,  0, 24, 25, 26, 27, 28, 29, 30, 31,  0,  0,
     0,  0, 16, 17, 18, 19, 20, 21, 22, 23,  0,  0,
     0,  0,  8,  9, 10, 11, 12, 13, 14, 15,  0,  0,
     0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// square_of_bit: the first line is rank 8.
extern constexpr int square_of_bit[64] = {
    110, 111, 112, 113, 114, 115, 116, 117,
     98,  99, 100, 101, 102, 103, 104, 105,
     86,  87,  88,  89,  90,  91,  92,  93,
     74,  75,  76,  77,  78,  79,  80,  81,
     62,  63,  64,  65,  66,  67,  68,  69,
     50,  51,  52,  53,  54,  55,  56,  57,
     38,  39,  40,  41,  42,  43,  44,  45,
     26,  27,  28,  29,  30,  31,  32,  33,
};

// Makes each file a run of eight neighbouring bits, rank 1 lowest. For b2, file 1 and rank 1 from
// 0, the result bit is 8 * 1 + 1 = 9, and entry 9 is 49, the normal bit of b2.
extern constexpr int rot90_source[64] = {
    56, 48, 40, 32, 24, 16,  8,  0,
    57, 49, 41, 33, 25, 17,  9,  1,
    58, 50, 42, 34, 26, 18, 10,  2,
    59, 51, 43, 35, 27, 19, 11,  3,
    60, 52, 44, 36, 28, 20, 12,  4,
    61, 53, 45, 37, 29, 21, 13,  5,
    62, 54, 46, 38, 30, 22, 14,  6,
    63, 55, 47, 39, 31, 23, 15,  7,
};

// Lays the diagonals end to end, each from its lower left square: a8, then a7 b8, then a6 b7 c8.
// The seven shorter ones before the long diagonal take 1 + 2 + ... + 7 = 28 bits, so a1 (56) is
// entry 28 and h8 (7) entry 35.
extern constexpr int rot45a_source[64] = {
     0,  8,  1, 16,  9,  2, 24, 17,
    10,  3, 32, 25, 18, 11,  4, 40,
    33, 26, 19, 12,  5, 48, 41, 34,
    27, 20, 13,  6, 56, 49, 42, 35,
    28, 21, 14,  7, 57, 50, 43, 36,
    29, 22, 15, 58, 51, 44, 37, 30,
    23, 59, 52, 45, 38, 31, 60, 53,
    46, 39, 61, 54, 47, 62, 55, 63,
};

// The mirrored layout, each diagonal from its upper left square: h8, then g8 h7, then f8 g7 h6.
// The long one again starts at entry 28, with a8 (0), and ends at entry 35 with h1 (63).
extern constexpr int rot45b_source[64] = {
     7,  6, 15,  5, 14, 23,  4, 13,
    22, 31,  3, 12, 21, 30, 39,  2,
    11, 20, 29, 38, 47,  1, 10, 19,
    28, 37, 46, 55,  0,  9, 18, 27,
    36, 45, 54, 63,  8, 17, 26, 35,
    44, 53, 62, 16, 25, 34, 43, 52,
    61, 24, 33, 42, 51, 60, 32, 41,
    50, 59, 40, 49, 58, 48, 57, 56,
};
// clang-format on

int piece_value[14] = {0,   100,  -100, 420,   -420, 40000, -40000,
                       650, -650, 1250, -1250, 435,  -435,  0};

// The frame is two cells wide on each side, so even a knight's step from a corner stays inside the
// array and lands on off_board: h8 is 117, and two ranks up and one file right is 142.
int board[BOARD_SIZE];
int white_to_play;
int ep_target;
int touch_count[BOARD_SIZE];
int white_king_sq;
int black_king_sq;
int white_castled;
int black_castled;
int fifty_clock;
int first_move_number = 1;
int black_moved_first = 0;
// Holds squares, while list_index holds the entry of each square; the two must change together. A
// zero entry is a gap, and position_is_ok accepts gaps anywhere in the list.
int piece_list[PIECE_LIST_SIZE];
uint64_t list_entries[2];
int list_index[BOARD_SIZE];
int piece_total;
int piece_tally[14];
int material_sum;
int search_ply;
int game_ply;
int game_result;
int book_ply;

// The king boards stay zero after a rebuild; the king squares are held in white_king_sq and
// black_king_sq, and the occupancy words do include the kings.
uint64_t piece_bb[14];
uint64_t white_occ;
uint64_t black_occ;
uint64_t all_occ;
uint64_t occ_rot90;
uint64_t occ_rot45a;
uint64_t occ_rot45b;

move_s game_moves[GAME_HISTORY_SIZE];
uint64_t game_keys[GAME_HISTORY_SIZE];
undo_s game_undo[GAME_HISTORY_SIZE];

// Gathers result bit i from bit source[i] of occ. With rot90_source a piece on e1, bit 60, comes
// out as bit 32, because entry 32 is 60.
static uint64_t permute(uint64_t occ, const int* source)
{
    uint64_t r = 0;
    for (int i = 0; i < 64; i++)
        r |= ((occ >> source[i]) & 1) << i;
    return r;
}

// Neither this nor clear_board touches game_ply, hash_key or pawn_key. The keys must be computed
// anew, as compute_keys does, before position_is_ok can agree with the new board.
void init_board()
{
    static const int back_rank[8] = {white_rook, white_knight, white_bishop, white_queen,
                                     white_king, white_bishop, white_knight, white_rook};
    // Fills the frame as well; the loop below then overwrites the 64 real squares only.
    for (int sq = 0; sq < BOARD_SIZE; sq++)
        board[sq] = off_board;
    for (int f = 0; f < 8; f++) {
        board[square_at(f, 0)] = back_rank[f];
        board[square_at(f, 1)] = white_pawn;
        for (int r = 2; r < 6; r++)
            board[square_at(f, r)] = empty_square;
        board[square_at(f, 6)] = black_pawn;
        // The black code is the white one plus 1, so the rook 7 becomes 8 and the queen 9 becomes
        // 10.
        board[square_at(f, 7)] = back_rank[f] + 1;
    }
    memset(touch_count, 0, sizeof touch_count);
    white_to_play = 1;
    ep_target = 0;
    white_king_sq = SQ_E1;
    black_king_sq = SQ_E8;
    white_castled = 0;
    black_castled = 0;
    game_result = 0;
    gen_captures_only = 0;
    piece_total = 32;
    material_sum = 0;
    // Must come after the squares are filled, since lists, tallies, material, king squares and
    // bitboards are all read from the board.
    rebuild_piece_lists();
    book_ply = 0;
    fifty_clock = 0;
    first_move_number = 1;
    black_moved_first = 0;
    search_ply = 0;
}

// The side to move is left as it was. The king squares also keep their old values, because the
// rebuild sets them only when it meets a king.
void clear_board()
{
    for (int sq = 0; sq < BOARD_SIZE; sq++)
        board[sq] = file_of[sq] ? empty_square : off_board;
    memset(touch_count, 0, sizeof touch_count);
    ep_target = 0;
    piece_total = 0;
    material_sum = 0;
    fifty_clock = 0;
    first_move_number = 1;
    black_moved_first = 0;
    rebuild_piece_lists();
}

// Takes the board as the truth and derives the rest from it, except for the two keys. Call it
// after writing squares directly, since nothing else here brings the derived data into line.
void rebuild_piece_lists()
{
    // 1. Start from nothing.
    memset(piece_list, 0, sizeof piece_list);
    memset(piece_tally, 0, sizeof piece_tally);
    material_sum = 0;
    piece_total = 0;

    // 2. Piece list in square order a1..h8.
    for (int sq = SQ_A1; sq <= SQ_H8; sq++) {
        // The range from a1 to h8 also crosses frame cells between the ranks; their code 0 is no
        // piece, so they get list index 0.
        int code = board[sq];
        if (is_piece(code)) {
            if (code == white_king)
                white_king_sq = sq;
            else if (code == black_king)
                black_king_sq = sq;
            // Counted before the list limit is tested, so material and tally include even a piece
            // that finds no room in the list.
            material_sum += piece_value[code];
            piece_tally[code]++;
            // A board set up square by square may hold more pieces than the list; those are
            // left out of it rather than written past its end.
            if (piece_total < MAX_PIECES) {
                // Raising the count first gives the first piece entry 1 and keeps 0 free to mean
                // "not listed". In the start position a1 gets entry 1, e8 entry 29 and h8 entry
                // 32.
                piece_total++;
                piece_list[piece_total] = sq;
                list_index[sq] = piece_total;
            } else {
                list_index[sq] = 0;
            }
        } else {
            list_index[sq] = 0;
        }
    }

    // Reads the finished piece_list, so it cannot move above the loop.
    rebuild_list_entries();

    // 3. Piece and colour bitboards.
    white_occ = 0;
    black_occ = 0;
    memset(piece_bb, 0, sizeof piece_bb);
    for (int bit = 0; bit < 64; bit++) {
        int code = board[square_of_bit[bit]];
        if (!is_piece(code))
            continue;
        piece_bb[code] |= bit_mask[bit];
        if (code & 1)
            white_occ |= bit_mask[bit];
        else
            black_occ |= bit_mask[bit];
    }
    // The loop set these like any other piece. They are cleared only afterwards, so that the kings
    // remain in the colour occupancies.
    piece_bb[white_king] = 0;
    piece_bb[black_king] = 0;

    // 4. Occupancy and its rotations.
    all_occ = white_occ | black_occ;
    // The three rotations are taken from all_occ and must follow its assignment; a rotation of an
    // older word would describe other squares.
    occ_rot90 = permute(all_occ, rot90_source);
    occ_rot45a = permute(all_occ, rot45a_source);
    occ_rot45b = permute(all_occ, rot45b_source);
}

// Needs piece_list and board to be current. In the start position White has entries 1 to 16,
// giving 0x1FFFE in list_entries[1], and Black 17 to 32, giving 0x1FFFE0000 in list_entries[0].
// Entry 32 is why the shift must be done in 64 bits.
void rebuild_list_entries()
{
    list_entries[0] = list_entries[1] = 0;
    for (int e = 1; e < PIECE_LIST_SIZE; e++) {
        const int sq = piece_list[e];
        if (sq != 0 && is_piece(board[sq]))
            list_entries[board[sq] & 1] |= 1ULL << e;
    }
}

// Changes nothing and stops at the first disagreement. The order matters: later steps use squares
// and codes as array indexes that earlier steps have already found to be in range.
int position_is_ok()
{
    // Board: the frame holds 0, the squares hold a code 1..13.
    for (int sq = 0; sq < BOARD_SIZE; sq++) {
        if (file_of[sq] == 0) {
            if (board[sq] != off_board)
                return 0;
        } else if (board[sq] < 1 || board[sq] > 13) {
            return 0;
        }
    }

    // Piece list: every occupied square is in it exactly once, nothing else is.
    int seen = 0;
    for (int e = 1; e < PIECE_LIST_SIZE; e++) {
        int sq = piece_list[e];
        if (sq == 0)
            continue;
        // The range test comes first because sq indexes two arrays after it. A square listed twice
        // fails too, since list_index can name only one of its entries.
        if (sq < 0 || sq >= BOARD_SIZE || !is_piece(board[sq]) || list_index[sq] != e)
            return 0;
        seen++;
    }
    if (seen != piece_total)
        return 0;
    uint64_t entries[2] = {0, 0};
    // Indexes the board without a range test, relying on the loop above having returned for any
    // bad entry.
    for (int e = 1; e < PIECE_LIST_SIZE; e++)
        if (piece_list[e] != 0)
            entries[board[piece_list[e]] & 1] |= 1ULL << e;
    if (entries[0] != list_entries[0] || entries[1] != list_entries[1])
        return 0;
    int tally[14] = {0};
    int material = 0;
    int count = 0;
    uint64_t bb[14] = {0};
    uint64_t white = 0, black = 0;
    for (int sq = SQ_A1; sq <= SQ_H8; sq++) {
        int code = board[sq];
        if (!is_piece(code)) {
            if (file_of[sq] && list_index[sq] != 0)
                return 0;
            continue;
        }
        // Checks the link from the square's side. A piece that was left out of a full list has
        // index 0 and fails here.
        if (list_index[sq] == 0 || piece_list[list_index[sq]] != sq)
            return 0;
        tally[code]++;
        material += piece_value[code];
        count++;
        uint64_t b = bit_mask[bit_of_square[sq]];
        bb[code] |= b;
        if (code & 1)
            white |= b;
        else
            black |= b;
        if (code == white_king && white_king_sq != sq)
            return 0;
        if (code == black_king && black_king_sq != sq)
            return 0;
    }
    if (count != piece_total || material != material_sum)
        return 0;
    for (int code = 1; code <= 12; code++) {
        if (tally[code] != piece_tally[code])
            return 0;
        // Kings are skipped because their bitboards are not kept; their squares were compared in
        // the loop above.
        if (code != white_king && code != black_king && bb[code] != piece_bb[code])
            return 0;
    }
    if (white != white_occ || black != black_occ || all_occ != (white | black))
        return 0;
    if (occ_rot90 != permute(all_occ, rot90_source) ||
        occ_rot45a != permute(all_occ, rot45a_source) ||
        occ_rot45b != permute(all_occ, rot45b_source))
        return 0;

    // Keys.
    uint64_t h = HASH_KEY_START, p = PAWN_KEY_START;
    // The same sum as compute_keys, held in locals so that the live keys stay untouched. Only
    // pieces and their squares enter it, not the side to move.
    for (int sq = 0; sq < BOARD_SIZE; sq++) {
        int code = board[sq];
        if (!is_piece(code))
            continue;
        h ^= zobrist_keys[code][sq];
        if (code == white_pawn || code == black_pawn)
            p ^= zobrist_keys[code][sq];
    }
    return h == hash_key && p == pawn_key;
}

// Walks back through game_keys in steps of two. hash_key does not tell the side to move, so
// comparing keys at odd distances could match a position with the other side to play.
int is_repetition()
{
    const int g = game_ply, p = search_ply, f = fifty_clock;
    // With g = 40, p = 5 and f = 6, low is 40 + 5 - 1 - 6 = 38 and the entries compared are 42, 40
    // and 38.
    if (f >= 4 && p > 1) {
        int low = g + p - 1 - f;
        // The clock may reach back further than the stored keys: g = 2, p = 3 and f = 10 give -6.
        // Raising low to 0 keeps the loop inside the array.
        if (low < 0)
            low = 0;
        for (int i = g + p - 3; i >= low; i -= 2)
            if (i < GAME_HISTORY_SIZE && game_keys[i] == hash_key)
                return 1;
        return 0;
    }
    // One match is not enough in this branch. With g = 40, p = 0 and f = 8 it compares entries 40,
    // 38, 36, 34 and 32 and needs two matches.
    if (f >= 6 && p <= 1) {
        int low = g + p - f;
        if (low < 0)
            low = 0;
        int count = 0;
        for (int i = g + p; i >= low; i -= 2)
            if (i < GAME_HISTORY_SIZE && game_keys[i] == hash_key && ++count >= 2)
                return 1;
    }
    return 0;
}
