// log.cpp - log_printf: formatted output to standard output and the log file.
#include "game/log.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "game/files.h"
#include "game/game.h"

int log_enabled = 0;
int log_muted = 0;
char log_file_name[4096] = "quillon.log";
void (*output_lost_hook)() = nullptr;
void (*output_lock_hook)(int take) = nullptr;

// Keeps writing until every byte is out; 0 on success, -1 when the descriptor is gone.
static int write_all(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        data += n;
        length -= (size_t)n;
    }
    return 0;
}

// The log is never appended through a symbolic link nor to a FIFO or device: such a log
// turns logging off, and the reason is said once the current output is out.
static const char* log_refusal = nullptr;

static void append_to_log(const char* data, size_t length)
{
    int fd = open_regular_file(log_file_name, O_WRONLY | O_CREAT | O_APPEND, FILE_QUIET);
    if (fd < 0) {
        if (errno == ELOOP || errno == EINVAL) {
            log_enabled = 0;
            log_refusal = errno == ELOOP ? "it is a symbolic link" : "it is not a regular file";
        }
        return;
    }
    write_all(fd, data, length);
    close(fd);
}

// A host that closed our standard output can no longer hear us: the engine's hook shuts
// it down as "quit" does; without one (or when the shutdown prints again) the process ends.
static void output_lost()
{
    static int leaving = 0;
    if (leaving || !output_lost_hook)
        _exit(0);
    leaving = 1;
    output_lost_hook();
    _exit(0);
}

// ---------------------------------------------------------------- protocol lines

// Whether the next character written starts a line of its own.
static int at_line_start = 1;

static int begins(const char* text, const char* word)
{
    return strncmp(text, word, strlen(word)) == 0;
}

// An xboard thinking line: ply, score, time and nodes, as in " 9    -12   345  123456".
static int thinking_line(const char* t)
{
    for (int field = 0; field < 4; field++) {
        while (*t == ' ')
            t++;
        if (field == 1 && (*t == '-' || *t == '+'))
            t++;
        if (*t < '0' || *t > '9')
            return 0;
        while (*t >= '0' && *t <= '9')
            t++;
        if (field == 0 && *t != ' ' && *t != 0)
            t++; // a mark after the ply, as in "9&"
        if (*t != ' ' && !(field == 3 && (*t == 0 || *t == '\n')))
            return 0;
    }
    return 1;
}

// Lines the host understands pass as they are; the engine's other remarks go out as
// comments ("# " under xboard) or "info string " under UCI.
static const char* line_prefix(const char* line)
{
    if (*line == '\n' || *line == 0)
        return nullptr;
    if (uci_mode) {
        static const char* const uci_words[] = {
            "id ",      "option ", "uciok",          "readyok",
            "bestmove", "info",    "copyprotection", "registration"};
        for (const char* w : uci_words)
            if (begins(line, w))
                return nullptr;
        return "info string ";
    }
    if (xboard_mode) {
        static const char* const xboard_words[] = {
            "move ",        "feature ", "pong ",   "tellics", "telluser", "tellusererror",
            "Illegal move", "Error (",  "1-0",     "0-1",     "1/2-1/2",  "resign",
            "offer draw",   "Hint:",    "stat01:", "#"};
        for (const char* w : xboard_words)
            if (begins(line, w))
                return nullptr;
        if (thinking_line(line))
            return nullptr;
        return "# ";
    }
    return nullptr;
}

// The remark prefix of the protocol in use, for a line that is not empty.
static const char* remark_prefix(const char* line)
{
    if (*line == '\n' || *line == 0)
        return nullptr;
    return uci_mode ? "info string " : xboard_mode ? "# " : nullptr;
}

// Copies text into out, inserting the prefixes at line starts; returns the length.
static size_t filter_protocol(const char* text, size_t length, char* out, int remark)
{
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        if (at_line_start) {
            const char* prefix = remark ? remark_prefix(text + i) : line_prefix(text + i);
            if (prefix) {
                size_t p = strlen(prefix);
                memcpy(out + n, prefix, p);
                n += p;
            }
        }
        out[n++] = text[i];
        at_line_start = text[i] == '\n';
    }
    return n;
}

void write_stdout(const char* text, int length)
{
    if (!is_master || log_muted || length <= 0)
        return;
    if (write_all(1, text, (size_t)length) < 0)
        output_lost();
}

// Formats into small (or a heap buffer for long text); returns the text, or null.
static char* format_text(char* small, size_t size, int* length, const char* fmt, va_list args)
{
    va_list again;
    va_copy(again, args);
    *length = vsnprintf(small, size, fmt, args);
    char* text = small;
    if (*length < 0)
        text = nullptr;
    else if ((size_t)*length >= size) {
        text = (char*)malloc((size_t)*length + 1);
        if (text)
            vsnprintf(text, (size_t)*length + 1, fmt, again);
    }
    va_end(again);
    return text;
}

// Writes text out; a remark gets the protocol's remark prefix at each line start, other
// text is checked line by line so that nothing but protocol reaches a host.
static void emit(const char* text, size_t length, int remark)
{
    char* out = (char*)text;
    size_t out_length = length;
    char filtered_small[8192 + 1024];
    if (uci_mode || xboard_mode) {
        size_t lines = 1;
        for (size_t i = 0; i < length; i++)
            lines += text[i] == '\n';
        size_t room = length + lines * 16;
        out = room <= sizeof filtered_small ? filtered_small : (char*)malloc(room);
        if (!out)
            out = (char*)text;
        else
            out_length = filter_protocol(text, length, out, remark);
    } else if (length > 0)
        at_line_start = text[length - 1] == '\n';

    if (output_lock_hook)
        output_lock_hook(1);
    int write_failed = write_all(1, out, out_length) < 0;
    if (log_enabled)
        append_to_log(out, out_length);
    if (output_lock_hook)
        output_lock_hook(0);

    if (out != text && out != filtered_small)
        free(out);
    if (write_failed)
        output_lost();
    if (log_refusal) {
        const char* reason = log_refusal;
        log_refusal = nullptr;
        log_remark("Refusing log file %s: %s; logging is off.\n", log_file_name, reason);
    }
}

// Formats and writes one call's text, as protocol text or as a remark.
static void format_and_emit(int remark, const char* fmt, va_list args)
{
    if (!is_master || log_muted)
        return;
    char small[8192];
    int length;
    char* text = format_text(small, sizeof small, &length, fmt, args);
    if (!text)
        return;
    emit(text, (size_t)length, remark);
    if (text != small)
        free(text);
}

void log_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    format_and_emit(0, fmt, args);
    va_end(args);
}

void log_remark(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    format_and_emit(1, fmt, args);
    va_end(args);
}

void log_input_line(const char* line)
{
    if (!log_enabled || !is_master)
        return;
    size_t length = strlen(line);
    char* text = (char*)malloc(length + 4);
    if (!text)
        return;
    text[0] = '<';
    text[1] = ' ';
    memcpy(text + 2, line, length);
    text[length + 2] = '\n';
    append_to_log(text, length + 3);
    free(text);
}
