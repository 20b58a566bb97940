// pending.h - names of the search that the strength test reads, declared here until the
// search's header is in place.
#pragma once

#include "board/position.h"

#if __has_include("search/search.h")
#include "search/search.h"
#else
extern int iteration_depth;
extern int in_check_at[MAX_PLY + 1];
#endif
