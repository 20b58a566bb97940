// pending.h - names of the search and evaluation modules that the book calls, declared here
// until their owners' headers are in place; the driver's come from its headers.
#pragma once
#include <cstdint>

#include "driver/driver.h"
#include "driver/input.h"
#include "driver/log.h"

#if __has_include("search/search.h")
#include "search/search.h"
#else
int is_repetition();
#endif
#if __has_include("search/tt.h")
#include "search/tt.h"
#else
void tt_store_learned(uint64_t key, int black_to_move, int best_index, int score, int depth);
void tt_create();
void tt_release();
#endif

// Personality (evaluation module).
extern char personality_name[4096];
