// log.h - the one output routine and the log file that mirrors the dialogue.
#pragma once

extern int log_enabled;          // append all output and input to log_file_name
extern char log_file_name[4096]; // "quillon.log" unless the configuration names another

// printf-style text to standard output (one write per call) and, when logging is on,
// appended to the log file. Prints nothing in a worker process. A failed write to
// standard output (the host closed the pipe) ends the engine as "quit" does.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends "< line\n" to the log when logging is on (every line read from the host).
void log_input_line(const char* line);

// Writes raw bytes to standard output only (board diagram, progress marks); same
// failure rule as log_printf.
void write_stdout(const char* text, int length);
