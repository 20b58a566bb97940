// pending_stubs.h - globals of other modules that the board resets, until their headers land.
#pragma once
#include <cstdint>

extern char game_text[];         // the game's moves in algebraic notation (driver)
extern int game_phase;           // 0 opening, 1 middlegame, 2 endgame (move decision)
extern int64_t book_history_len; // book moves played in this game (book)
