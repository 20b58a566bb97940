// book.h - the engine's own opening book "quillon.bok" (an open-addressing hash table on
// disk), its building and maintenance, book move choice, opening learning and the position
// learning file "standard.lrn".
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "book/book_store.h"

// The book key of the position on the board: hash_key with bit 0 inverted when Black is to
// move.
uint64_t current_book_key();

// ---- Building and maintenance (book_build.cpp, book_import.cpp) ----

constexpr int BOOK_PLY_LIMIT = 60; // PGN games reach the book for this many plies
constexpr int BOOK_TOKEN_SIZE = 8192;
constexpr int FBK_MAX_DEPTH = MAX_PLY - 8; // deepest FBK line read: below the undo stack

extern int pgn_game; // game number during a PGN build (1-based)

// The routines of the console's book menu, each on an opened book (also called by the
// tests). The menu itself belongs to the driver.
void weed_book(int minimum); // book must be open
// Builds from a PGN collection into the open book: every game is read, the first 60 plies of
// those that can be read enter the book, the others are named and counted, and a summary
// says how many were read and skipped and why. The key cache must be allocated first; the
// build frees it. Returns -1 when the book could not be written.
int build_book_from_pgn(FILE* pgn, int min_games);
struct pgn_build_counts {
    int read;       // games read (including those below)
    int from_setup; // read from the position of their FEN tag
    int null_moves; // read up to a null move
    int bad_moves;  // skipped: a move that is not legal or not understood
    int bad_setups; // skipped: a FEN that cannot be set up, or another variant
};
extern pgn_build_counts pgn_counts; // of the last build
void import_text_book(FILE* text);
void import_fbk_book(FILE* fbk);
void clear_book_data(int what); // 1 learning, 2 imported data

// The key cache of a PGN build: one byte per cell counting sightings up to 2.
extern uint8_t* key_cache;
extern uint64_t key_cache_size;
int alloc_key_cache(uint64_t bytes); // zero-filled; 0 on success
void free_key_cache();
void add_pgn_position(int result); // the position on the board, after a move of the game

// ---- Book moves and opening learning (book_choice.cpp) ----

struct book_history_s {
    uint64_t hash_key; // position after the book move
    int black_to_move; // side flag of that position (hash_key ^ flag = book key)
    int candidates;    // number of candidates the move was chosen among
};
constexpr int BOOK_HISTORY_SIZE = 128;

extern book_history_s book_history[BOOK_HISTORY_SIZE];
extern uint64_t book_history_len;
extern int book_learned; // opening learning was applied in this game
// A new game: no book moves played, no learning applied yet.
void new_game_book_state();
extern const float learn_weights[7];

move_s choose_book_move();
void learn_opening(int result); // 0 lost, 1 won, 2 draw (from the engine's view)
void reset_book_game();         // a new game: history emptied, learning allowed again
// The random term of the choice: a 15-bit value (0 .. 32767).
int book_random15();

// ---- Position learning file "standard.lrn" (learn_file.cpp) ----
//   0  record_count  signed 32-bit, at most 20000
//   4  last_index    signed 32-bit, 1 .. 19999
//   8 + 17 * (n - 1) record n: byte 0 depth (bits 0-6) | black to move (bit 7),
//     bytes 1-3 zero, byte 4 root best index, 5-8 key low, 9-12 key high, 13-16 score
constexpr int LEARN_RECORD_BYTES = 17;
constexpr int LEARN_HEADER_BYTES = 8;
constexpr int LEARN_RING = 19999;
constexpr int LEARN_MAX_COUNT = 20000;

extern FILE* learn_file; // open from start-up to exit, 0 when there is none

void learn_file_open();  // start-up: open or create "standard.lrn"
void learn_file_close(); // shutdown
void write_learn_record(int depth, int best_index, int score);
void load_learn_records();
// Where load_learn_records puts each record: the engine installs the transposition table's
// tt_store_learned at start-up (the tests look at the records through it); none, none read.
extern void (*learn_record_store)(uint64_t key, int black_to_move, int best_index, int score,
                                  int depth);
