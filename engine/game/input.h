// input.h - standard input: our own reader on descriptor 0, the queue of lines read
// during a search, and the check a running search makes for waiting input.
#pragma once

// A UCI "position startpos moves ..." line for the longest legal game fits.
constexpr int INPUT_LINE_SIZE = 131072;

extern int queued_lines; // lines read during a search and not yet handled

// Appends a line to the input queue (it grows as needed; no line is ever lost).
void queue_line(const char* line);
// Removes the oldest queued line into buffer; 0 when the queue is empty.
int unqueue_line(char* buffer, int size);

// The reader of descriptor 0: one character of push-back, no stdio.
int reader_getc(); // -1 at end of input
void reader_ungetc(int c);
int reader_buffered();   // characters already read from the descriptor
int reader_line_ready(); // a whole line (or end of input) is waiting; never blocks
int reader_at_eof();     // end of input seen and nothing buffered
// Reads one raw line (newline removed, CR and trailing blanks cut, no log); -1 at end.
int reader_read_line(char* buffer, int size);

// Drops blanks and a CR from the end of a line, in place.
void trim_line_end(char* line);

// The command loop's handler of a line read while a search runs (xboard and UCI): it
// answers or queues the line and returns 1 when the search must stop for it.
extern int (*search_line_hook)(char* line);

// Input during a search: reads the waiting lines (logged as "< line") and hands each to
// search_line_hook; 1 when the search must stop, 0 to go on. Always 0 at the console.
int input_pending();
