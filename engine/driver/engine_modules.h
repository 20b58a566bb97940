// engine_modules.h - the headers of the other modules the driver calls into: board,
// perft and speed, search and tablebases, evaluation and personality, book, host book
// manager and the parallel search.
#pragma once

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "book/host_book.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "parallel/smp.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "tests/perft.h"
#include "tests/speed.h"
