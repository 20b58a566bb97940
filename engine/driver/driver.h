// driver.h - start-up, configuration, the command loop and its console commands:
// the driver state shared with the protocols and the search.
#pragma once

#include <stdint.h>

// The command loop's own state.
extern int edit_mode;  // xboard edit mode
extern int edit_color; // 0 white, 1 black pieces are placed in edit mode
extern int show_board; // console diagram after moves

// Figures of the last engine search, for "nps".
extern uint64_t last_search_nodes;
extern int last_search_ms;

int driver_main(int argc, char** argv);

// Leaves the loop for good: closes files, releases shared memory, stops workers, exits.
[[noreturn]] void engine_shutdown(int status);

// Game record helpers shared by the console, xboard and UCI commands.
int play_game_move(const char* text); // parse and play a coordinate move; 1 when played
void new_game_reset();                // the "new" command
void position_changed();              // a new position: rights history, result cleared
void game_from_position();            // after a FEN was set up: a game that starts in that position
void print_diagram();                 // the console diagram from the user's side
int validate_position();              // 1 when the position on the board can be played
int position_refused_now();           // the position was refused; the engine waits
int legal_move_count();               // legal moves of the side to move
void print_nps();                     // "NPS: %ld" for the last engine search
void refuse_position_message();       // message for a refused position, per protocol

// Reads a number from text into *value, brought into low..high; unchanged when none.
void read_bounded(const char* text, int* value, int low, int high);

// Command helpers: whole-word and first-n-characters matches.
inline int is_exactly(const char* line, const char* word)
{
    while (*word && *line == *word) {
        line++;
        word++;
    }
    return *line == 0 && *word == 0;
}
inline int starts_with(const char* line, const char* word, int n)
{
    for (int i = 0; i < n; i++) {
        if (line[i] != word[i])
            return 0;
        if (word[i] == 0)
            return 1;
    }
    return 1;
}
