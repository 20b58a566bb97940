// input.h - the command loop's line reader and its handling of the lines that arrive
// while a search runs.
#pragma once

// The loop's line reader: the oldest queued line when not pondering, otherwise the next
// line of standard input without its newline, trailing CR and blanks; at most size - 1
// characters are kept and the rest of an over-long line is discarded. Logs "< line".
// End of standard input shuts the engine down as "quit" does.
void read_line(char* buffer, int size);

// Classifies one line read while a search runs; 1 when the search must stop. Handles
// "?", ".", ponder hits, clocks, "ping", "isready", MultiPV and brain.dat lines itself.
int search_input_line(char* line);

// Set when a line read during the engine's own search (or after a ponder hit) ends the game
// or changes the position: the search's move is dropped. The commands that set it clear it
// when the loop handles them.
extern int search_withdrawn;
// Whether a line (lower case) is one of those commands: "force", "new", "result", "undo",
// "remove", "setboard", "edit", "quit".
int withdraws_the_move(const char* line);
