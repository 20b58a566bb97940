// perft.h - leaf counts of the legal move tree (the console's "perft" command counts with
// these), and the speed test.
#pragma once
#include <cstdint>

extern uint64_t perft_nodes;

void perft(int depth); // adds the leaves at `depth` (at least 1) to perft_nodes
