// book_deps.h - the other modules' headers the book uses: driver (output, input, state),
// search (repetition test, transposition table), personality (its name).
#pragma once

#include "driver/driver.h"
#include "driver/input.h"
#include "driver/log.h"
#include "eval/personality.h"
#include "search/search.h"
#include "search/tt.h"
