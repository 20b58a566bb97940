// pending_stubs.cpp - stand-ins for routines of other modules until they are in place.
#include "eval/pending.h"

#if !__has_include("search/search.h")
int iteration_depth;
int in_check_at[MAX_PLY + 1];
#endif
