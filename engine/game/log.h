// log.h - the one output routine and the log file that mirrors the dialogue.
#pragma once

extern int log_enabled;          // append all output and input to log_file_name
extern char log_file_name[4096]; // "quillon.log" unless the configuration names another
extern int log_muted;            // no output at all (while "bench" searches)

// Called when a write to standard output fails (the host closed the pipe); the command
// loop installs its shutdown here. Without a hook the process ends.
extern void (*output_lost_hook)();
// Makes the output exclusive across processes: called with 1 before and 0 after each
// write. The parallel layer installs its print lock here once the scoreboard exists.
extern void (*output_lock_hook)(int take);

// printf-style protocol text to standard output (one write per call) and, when logging is
// on, appended to the log file. Prints nothing in a worker process. Under the protocols a
// line that is not protocol still goes out as a remark, so a host never reads stray text.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// printf-style remark: "info string ..." under UCI, "# ..." under xboard, the text itself
// at the console; each line of the text is marked.
void log_remark(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends "< line\n" to the log when logging is on (every line read from the host).
void log_input_line(const char* line);

// Writes raw bytes to standard output only (board diagram, progress marks); same
// failure rule as log_printf.
void write_stdout(const char* text, int length);
