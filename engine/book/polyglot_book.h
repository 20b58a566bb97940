// polyglot_book.h - Polyglot opening books (.bin): the 781 random keys and the position key,
// the 16-byte big-endian entries and their lookup, and a small position of the book's own
// that reads FEN, lists the legal moves and writes them in standard algebraic notation.
#pragma once
#include <cstdint>

extern const uint64_t polyglot_random[781];
constexpr int PG_RANDOM_CASTLE = 768;
constexpr int PG_RANDOM_EN_PASSANT = 772;
constexpr int PG_RANDOM_TURN = 780;

// Piece kinds on a book position: pawn 1, knight 2, bishop 3, rook 4, queen 5, king 6,
// plus PG_BLACK for Black; 0 is an empty square.
enum pg_kind { PG_PAWN = 1, PG_KNIGHT, PG_BISHOP, PG_ROOK, PG_QUEEN, PG_KING };
constexpr int PG_BLACK = 8;

// Castling rights, bit by bit in the order of the castling keys.
enum pg_castle { PG_WHITE_SHORT = 1, PG_WHITE_LONG = 2, PG_BLACK_SHORT = 4, PG_BLACK_LONG = 8 };

// Squares 0..63 with a1 = 0, h1 = 7, a8 = 56.
struct pg_position_s {
    uint8_t squares[64];
    int white_to_move;
    int castle;    // pg_castle bits, only those the king and rook still stand for
    int ep_square; // square skipped by the last double step, -1 when none
};

// A move: from, to (castling: the king's target), promotion kind (0 none), castling flag.
struct pg_move_s {
    uint8_t from, to, promo, castle;
};
constexpr int PG_MAX_MOVES = 256;
constexpr int PG_SAN_SIZE = 16;

int pg_read_fen(const char* fen, pg_position_s* pos); // 1 = read (one king per side)
uint64_t pg_key(const pg_position_s* pos);
int pg_legal_moves(const pg_position_s* pos, pg_move_s* list); // returns the count
void pg_make(pg_position_s* pos, pg_move_s move);
int pg_in_check(const pg_position_s* pos);                         // the side to move
void pg_san(const pg_position_s* pos, pg_move_s move, char* text); // a legal move

// The 16-bit book move (to file, to row, from file, from row, promotion in 3-bit fields;
// castling as the king taking its own rook) as a legal move of the position. 1 = legal.
int pg_book_move(const pg_position_s* pos, uint16_t book_move, pg_move_s* move);
uint16_t pg_encode_move(const pg_position_s* pos, pg_move_s move);

// An entry of 16 bytes, every field highest byte first.
struct pg_entry_s {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn;
};
constexpr int PG_ENTRY_SIZE = 16;
void pg_decode_entry(const unsigned char* bytes, pg_entry_s* entry);
void pg_encode_entry(const pg_entry_s* entry, unsigned char* bytes);

// An open book file. The open reads it through once: its size must be a whole number of
// entries, at least one, with the keys in ascending order.
struct pg_book_s {
    int fd;
    uint64_t entries;
};
enum pg_open_status {
    PG_OPEN_OK = 0,
    PG_OPEN_NOT_FOUND = 2,  // no such file
    PG_OPEN_DENIED = 5,     // not readable
    PG_OPEN_NOT_A_BOOK = 13 // empty, truncated, or keys out of order
};
int pg_book_open(const char* path, pg_book_s* book);
// The entries of a key, in file order; returns how many (at most max were stored).
int pg_book_find(const pg_book_s* book, uint64_t key, pg_entry_s* list, int max);
void pg_book_close(pg_book_s* book);
