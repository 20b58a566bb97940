// input.h - standard input: our own reader on descriptor 0, the line reader of the
// command loop, the queue of lines read during a search, and the check a running
// search makes for waiting input.
#pragma once

// A UCI "position startpos moves ..." line for the longest legal game fits.
constexpr int INPUT_LINE_SIZE = 131072;

extern int queued_lines; // lines read during a search and not yet handled

// The loop's line reader: the oldest queued line when not pondering, otherwise the next
// line of standard input without its newline, trailing CR and blanks; at most size - 1
// characters are kept and the rest of an over-long line is discarded. Logs "< line".
// End of standard input shuts the engine down as "quit" does.
void read_line(char* buffer, int size);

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

// Input during a search (xboard and UCI only): 1 when the search must stop so that the
// loop can handle a line, 0 to go on. Handles "?", ".", ponder hits, clocks, "ping",
// "isready", MultiPV and brain.dat lines itself.
int input_pending();

// Drops blanks and a CR from the end of a line, in place.
void trim_line_end(char* line);

// Classifies one line read while a search runs; 1 when the search must stop.
int search_input_line(char* line);
