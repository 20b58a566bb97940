// host_book.h - client of the host interface's book manager: opens it with the books and
// settings the user keeps in the registry, asks it for the book move of the position,
// hands it decided games for its learning, names its learning file and closes it.
#pragma once

constexpr int HOST_BOOK_TEXT_SIZE = 257; // a registry value: at most 256 bytes and a zero
constexpr int HOST_BOOK_MOVE_SIZE = 64;  // the move text buffer of host_book_move

// The manager may be used; set at start-up, cleared for the rest of the run when opening
// it fails.
extern int host_book_enabled;
// The manager was opened successfully (the open flag; the routine host_book_open() opens).
extern int host_book_opened;
// Set at the end of a successful open, cleared by the close.
extern int manager_ready;
// The OwnBook and BookFile options: without a registry entry the manager opens polyglot_book_file
// (a Polyglot ".bin"; empty: DEFAULT_BOOK_FILE when installed; "<empty>": none) while
// own_book is 1.
extern int own_book;
// The manager holds the default book (no registry entry, no BookFile): the own book then
// answers first.
extern int host_book_default;
extern char polyglot_book_file[HOST_BOOK_TEXT_SIZE];
constexpr const char* DEFAULT_BOOK_FILE = "/usr/share/games/gnuchess/book.bin";

// Directory part (up to and including the last '/' or '\') of the primary book's path.
extern char host_book_dir[HOST_BOOK_TEXT_SIZE];

// Whether the registry holds the engine's entry: 1 it does (the user keeps books there),
// 0 it does not, -1 its "UserBook1" is empty (the user wants no book, not even a default).
int host_book_configured();

// Creates the manager, opens the books named in the registry and sets its parameters.
// Prints "Loading Book Manager..." and the outcome. 0 = open, -1 = failed, HOST_BOOK_NONE
// (silently) when the registry has no entry for the engine.
constexpr int HOST_BOOK_NONE = -2;
int host_book_open();

// Fills buffer (at least HOST_BOOK_MOVE_SIZE bytes) with the manager's move for the position
// on the board in algebraic notation, or an empty text. Leaves it alone unless ready.
void host_book_move(char* buffer);

// Hands the current game to the manager: 0 the engine lost, 1 it won, 2 draw (not handed).
void host_book_learn(int result);

// Names the manager's learning file after the personality file (its base name).
void host_book_set_learning_file(const char* personality);

// Closes every book the manager holds (engine exit).
void host_book_close();

// Releases the manager and clears the flags (start-up state with the manager enabled).
void host_book_reset();

// The game as handed to the manager for a result (0 lost, 1 won): players, result, the
// moves of game_text and the result after them. Returns the length written.
int host_book_pgn(int result, char* text, int size);

// The manager, once created (diagnostics and tests).
struct book_manager;
book_manager* host_book_component();
