// syzygy_adapter.h - the Syzygy component: Debian's Fathom library behind the operations
// the engine's tablebase code asks for (register the tables under a path after checking
// them, a win-draw-loss probe for the search, the root's per-move results).
#pragma once
#include <cstdint>

// Win-draw-loss values for the side to move. A cursed win is a win that the 50-move rule
// turns into a draw, a blessed loss a loss it saves.
constexpr int SYZYGY_LOSS = -2;
constexpr int SYZYGY_BLESSED_LOSS = -1;
constexpr int SYZYGY_DRAW = 0;
constexpr int SYZYGY_CURSED_WIN = 1;
constexpr int SYZYGY_WIN = 2;
constexpr int SYZYGY_NO_VALUE = 99; // no table, or the library could not answer

constexpr int SYZYGY_MAX_MOVES = 256;

// A position towards the component: bitboards with bit 0 = a1, bit 7 = h1, bit 63 = h8.
struct syzygy_board_s {
    uint64_t white, black;
    uint64_t kings, queens, rooks, bishops, knights, pawns;
    unsigned rule50;    // half-moves since the last capture or pawn move
    unsigned ep_square; // 0..63 when an en-passant capture is possible, else 0
    int white_to_move;
};

// One legal move of the root with the table's verdict for the side that makes it.
struct syzygy_root_move_s {
    int from, to;  // 0..63
    int promotion; // piece kind 2 knight .. 5 queen, 0 none
    int wdl;       // SYZYGY_LOSS .. SYZYGY_WIN, the 50-move counter counted in
    int dtz;       // distance in plies to the next capture or pawn move (or mate)
};

// What the last registration found, for the caller's messages.
struct syzygy_report_s {
    int files;           // table files the library registered
    int skipped_dirs;    // directories left out because a file in them is not sound
    char bad_file[1024]; // the first such file
};
extern syzygy_report_s syzygy_report;

// Registers the tables under path (directories separated by ':'). Each directory's files
// are checked first: their size and magic number, then, in a separate process, one probe
// of every table (a damaged header makes the library crash). A directory that fails is
// left out. Returns the largest piece count covered, 0 when none. Releases an earlier
// registration first.
int syzygy_init(const char* path);

// The directories of the last registration that were handed to the library.
const char* syzygy_used_path();

// Win-draw-loss value of a position without castling rights, with rule50 = 0 (the value
// of the table itself), or SYZYGY_NO_VALUE.
int syzygy_probe_wdl(const syzygy_board_s& b);

// The root: fills moves with every legal move and its verdict; returns their number, 0 for
// a position without moves (mate or stalemate), -1 when the tables cannot answer. Uses the
// distance-to-zero tables; not for the search.
int syzygy_probe_root(const syzygy_board_s& b, syzygy_root_move_s* moves);

// Gives back the tables.
void syzygy_done();
