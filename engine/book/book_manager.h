// book_manager.h - the book-manager component: manages up to four Polyglot books, answers
// a FEN with a book move in algebraic notation, keeps its parameters, and takes games to
// learn from (it keeps no learning). Reached through its method table, whose numbers are
// the host interface's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "book/host_registry.h"

constexpr int BOOK_MANAGER_MAX_BOOKS = 4;

struct book_manager;
struct book_manager_methods {
    // 0-2: the base object interface.
    host_status (*query_interface)(book_manager* self, const host_guid* iid, void** out);
    uint32_t (*add_ref)(book_manager* self);
    uint32_t (*release)(book_manager* self);
    // 3-6: the automation interface (not offered).
    host_status (*get_type_info_count)(book_manager* self);
    host_status (*get_type_info)(book_manager* self);
    host_status (*get_ids_of_names)(book_manager* self);
    host_status (*invoke)(book_manager* self);
    // 7-9: not used by the engine.
    host_status (*method_7)(book_manager* self);
    host_status (*method_8)(book_manager* self);
    host_status (*method_9)(book_manager* self);
    // 10: open a book file; *result 0 = opened, else why not (a host status).
    host_status (*open_book)(book_manager* self, const char* path, int32_t* result);
    // 11: close the book with that id.
    host_status (*close_book)(book_manager* self, int32_t book_id);
    host_status (*method_12)(book_manager* self);
    host_status (*method_13)(book_manager* self);
    host_status (*method_14)(book_manager* self);
    // 15: learn from a game in PGN; side the engine played: 1 White, 2 Black.
    host_status (*learn_game)(book_manager* self, const char* pgn, int32_t side);
    host_status (*method_16)(book_manager* self);
    host_status (*method_17)(book_manager* self);
    // 18: id of the open book at index.
    host_status (*book_id)(book_manager* self, int32_t index, int32_t* book_id);
    // 19: number of open books.
    host_status (*book_count)(book_manager* self, int32_t* count);
    host_status (*method_20)(book_manager* self);
    // 21: set a parameter.
    host_status (*set_parameter)(book_manager* self, const char* name, const char* value);
    // 22: book move for the position in FEN: a text whose first line is the move in
    // algebraic notation, or an empty text; at most size bytes with the zero.
    host_status (*get_move)(book_manager* self, const char* fen, char* text, int32_t size);
};
struct book_manager {
    const book_manager_methods* methods;
};

// Method numbers as the table keeps them.
static_assert(offsetof(book_manager_methods, open_book) == 10 * sizeof(void*), "method 10");
static_assert(offsetof(book_manager_methods, close_book) == 11 * sizeof(void*), "method 11");
static_assert(offsetof(book_manager_methods, learn_game) == 15 * sizeof(void*), "method 15");
static_assert(offsetof(book_manager_methods, book_id) == 18 * sizeof(void*), "method 18");
static_assert(offsetof(book_manager_methods, book_count) == 19 * sizeof(void*), "method 19");
static_assert(offsetof(book_manager_methods, set_parameter) == 21 * sizeof(void*), "method 21");
static_assert(offsetof(book_manager_methods, get_move) == 22 * sizeof(void*), "method 22");

// Creates a manager and asks it for iid (the factory's entry for CLSID_BOOK_MANAGER).
host_status book_manager_create(const host_guid* iid, void** out);

// The manager's value of a parameter, or nullptr.
const char* book_manager_parameter(book_manager* self, const char* name);

// Games handed to the manager so far, and the last one with the engine's side (it keeps
// them, it does not learn from them).
int book_manager_games_taken(book_manager* self, const char** last_game, int* last_side);
