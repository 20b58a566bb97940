// pending_stubs.h - globals of other modules that the board resets, until their headers land.
#pragma once

extern int game_phase; // 0 opening, 1 middlegame, 2 endgame (move decision)
