// pending.h - the other modules' headers the search calls: driver state and output,
// evaluation and personality, book and learning, tablebases, and the parallel layer.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "book/book.h"
#include "driver/driver.h"
#include "driver/input.h"
#include "driver/log.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "parallel/smp.h"
#include "parallel/split.h"
#include "search/tablebase.h"
