// book_menu.h - the console's "book" dialogue over the book module's building and
// maintenance routines.
#pragma once

void book_menu(); // the console command "book"
