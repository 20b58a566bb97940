// pending_stubs.cpp - weak stand-ins for routines of the search and host book modules that
// have not landed yet; each goes as soon as its owner's version is in place.
#include "book/host_book.h"
#include "book/pending.h"

// Search.
__attribute__((weak)) void tt_store_learned(uint64_t, int, int, int, int) {}

// Host book manager: not available.
__attribute__((weak)) int host_book_open()
{
    return -1;
}
__attribute__((weak)) void host_book_move(char* buffer)
{
    buffer[0] = 0;
}
__attribute__((weak)) void host_book_learn(int) {}
__attribute__((weak)) void host_book_set_learning_file(const char*) {}
