// pending_stubs.cpp - stand-ins for routines of other modules until they are in place.
#include "eval/pending.h"

#if !__has_include("search/search.h")
int iteration_depth;
int in_check_at[MAX_PLY + 1];
#endif

// The host book-manager client is not in place yet.
__attribute__((weak)) void host_book_set_learning_file(const char*) {}
