// config.h - the positional configuration file "quillon.rc".
#pragma once

// Reads "quillon.rc" from the working directory, one value per line in a fixed order
// (lines starting with "#" are skipped): hash MB, tablebase cache MB, tablebase path,
// log on/off, log file name, book learning, CPUs, personality file, and, when present, the
// Syzygy tablebase directories. A missing file prints "No configuration file!" (at a
// terminal at once; otherwise after the first command, see tell_missing_config) and keeps
// the defaults; a line that does not read stops the
// reading, and the values read so far stand. Returns 1 when the file was found.
int read_config();

// The missing configuration was not told yet (standard input is no terminal).
extern int config_missing_untold;
// Tells it once: a remark under the protocol the first command chose, or a console line.
void tell_missing_config();

// The tablebase cache in megabytes, brought into 0..2047.
void set_egtb_cache_mb(long long megabytes);
