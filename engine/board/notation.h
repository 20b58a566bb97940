// notation.h - coordinate and standard algebraic notation, and the board diagram.
#pragma once
#include <cstdio>
#include "board/position.h"

constexpr int MOVE_TEXT_SIZE = 16; // enough for any text written below

void write_coord(move_s move, char* text);
int parse_move(const char* text, move_s* move); // 1 and the legal move when found, else 0
void write_san(move_s move, char* text);
void print_board(int orientation, FILE* stream); // 1: white at the bottom
