// perft.h - leaf counts of the legal move tree, and the "perft" console command.
#pragma once
#include <cstdint>

constexpr int PERFT_MAX_DEPTH = 15;

extern uint64_t perft_nodes;

void perft(int depth);                // adds the leaves at `depth` (at least 1) to perft_nodes
void perft_command(const char* args); // the text after the word "perft"
