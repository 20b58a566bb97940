// config.h - the positional configuration file "quillon.rc".
#pragma once

// Reads "quillon.rc" from the working directory, one value per line in a fixed order
// (lines starting with "#" are skipped): hash MB, tablebase cache MB, tablebase path,
// log on/off, log file name, book learning, CPUs, personality file, and, when present, the
// Syzygy tablebase directories. A missing file prints
// "No configuration file!" and keeps the defaults; a line that does not read stops the
// reading, and the values read so far stand. Returns 1 when the file was found.
int read_config();

// The tablebase cache in megabytes, brought into 0..2047.
void set_egtb_cache_mb(long long megabytes);
