// pgn_read.h - reading PGN game collections as people have them: the export and the import
// form of the format, one game at a time, on the position of the board.
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/position.h"

constexpr int PGN_BUFFER_SIZE = 1 << 16;
constexpr int PGN_MAX_MOVES = 1024; // moves of one game that can be played and kept
constexpr int PGN_TOKEN_SIZE = 256; // longer symbols are no moves
constexpr int PGN_TAG_VALUE_SIZE = 256;

// The reader of one collection: the file, a buffer with look-ahead, and where it stands.
struct pgn_reader_s {
    FILE* file;
    unsigned char buffer[PGN_BUFFER_SIZE];
    int pos, len;
    int line;          // line of the next character, from 1
    int at_line_start; // only the start of a line has been read on this line
};

// How a game was read.
enum pgn_status {
    PGN_READ = 0,  // read to its end, or as far as it was asked for
    PGN_NULL_MOVE, // read up to a null move ("--"); the moves after it are not played
    PGN_BAD_MOVE,  // a move that is not legal here, or not a move: the game is skipped
    PGN_BAD_SETUP, // a start position that cannot be read, or a game of another variant
    PGN_NO_GAME,   // the end of the collection: no game was left
};

struct pgn_game_s {
    int status;
    int result;      // 0 White won, 1 draw, 2 Black won, 3 unknown: the Result tag, else the
                     // game's termination marker
    int from_setup;  // started from the position of its FEN tag
    int first_black; // Black made the first move
    int first_line;  // line of the file where the game starts
    int plies;       // moves played (at most the limit asked for)
    move_s moves[PGN_MAX_MOVES];
    uint64_t keys[PGN_MAX_MOVES]; // book key of the position after each move
    // What went wrong, for the message: the token, its move number and side, the FEN.
    char bad_token[PGN_TOKEN_SIZE];
    int bad_move_number, bad_black;
    char fen[PGN_TAG_VALUE_SIZE];
    char variant[PGN_TAG_VALUE_SIZE];
    int other_variant;              // skipped as a game of another variant than standard chess
    char event[PGN_TAG_VALUE_SIZE]; // the Event tag
};

void pgn_reader_start(pgn_reader_s* reader, FILE* file);

// Reads the next game: its tags, then its move text up to the termination marker (1-0, 0-1,
// 1/2-1/2, *), the next game's tags or the end of the file. Up to max_plies moves are played
// on the board from the start position or the game's FEN; the rest of the game is read past.
// Comments ({} and ;), variations, NAGs, move suffixes (! ? !! !? ?! ??), "%" lines, move
// numbers with any number of dots and a byte-order mark are passed over. A game that cannot
// be read is read to its end all the same, so the next game starts where it should.
// Returns the game's status (PGN_NO_GAME at the end of the collection).
int read_pgn_game(pgn_reader_s* reader, pgn_game_s* game, int max_plies);

// Plays a move written in algebraic notation, as the import form allows it (check marks
// missing or wrong, more disambiguation than needed, "0-0" for "O-O", "=" before a
// promotion optional, the from-square given): 1 when exactly one legal move matched.
int play_pgn_move(const char* token, move_s* played);
