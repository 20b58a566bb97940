// pending_stubs.cpp - weak stand-ins for globals of modules that have not landed yet.
#include "board/pending_stubs.h"

__attribute__((weak)) int game_phase;
