// files.h - opening the engine's files safely: a file the engine writes is never reached
// through a symbolic link, a file it creates is private (0600), and a name that is not a
// regular file (a FIFO, a device, a directory) is refused instead of blocking the engine.
#pragma once

#include <stddef.h>
#include <stdio.h>

// Mode of every file the engine creates.
constexpr int FILE_CREATE_MODE = 0600;

// Whether a refusal is reported with a remark (FILE_REPORT) or only through errno.
enum { FILE_QUIET = 0, FILE_REPORT = 1 };

// open(2) of a regular file. A name opened for writing (write access or O_CREAT) must not
// be a symbolic link; one opened for reading may be. The open never blocks, and anything
// but a regular file is refused. Returns the descriptor (blocking, close-on-exec) or -1
// with errno set: ELOOP for a link, EINVAL for a file that is not regular, or the open's
// own error. With FILE_REPORT the first two are said as remarks.
int open_regular_file(const char* name, int flags, int report);

// The same with an fopen mode ("r", "rb", "r+b", "rb+", "a", "ab", "w+b", "wb").
FILE* fopen_regular_file(const char* name, const char* mode, int report);

// Creates a new private file for a replacement of final_name: exclusively, never through a
// link, under the name temp_name if it is free and otherwise under temp_name with a unique
// suffix. The name used is written to used (size bytes). Returns the descriptor, opened
// for reading and writing, or -1 (with a remark).
int create_temporary_file(const char* temp_name, char* used, size_t size);

// Renames the temporary file created as fd under the name used to final_name, but only
// while that name still holds the file the engine created. Returns 0 on success.
int rename_temporary_file(int fd, const char* used, const char* final_name);
