// reader.cpp - the reader of standard input (read(2) into our own buffer, one character
// of push-back), the queue of lines read during a search and the search's look at waiting
// input.
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "game/game.h"
#include "game/input.h"
#include "game/log.h"

int queued_lines = 0;

static char in_buffer[65536];
static int in_start = 0; // next unread character
static int in_end = 0;   // end of the characters read
static int in_eof = 0;   // the descriptor reported end of input (or an error)
static int pushed_back = -1;

static char** queue = nullptr; // oldest first
static int queue_capacity = 0;

// Moves the unread characters to the front and reads once more; blocks when asked.
static int fill_buffer(int blocking)
{
    if (in_eof)
        return 0;
    if (in_start > 0) {
        memmove(in_buffer, in_buffer + in_start, (size_t)(in_end - in_start));
        in_end -= in_start;
        in_start = 0;
    }
    if (in_end == (int)sizeof in_buffer)
        return 0;
    if (!blocking) {
        struct pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            return 0;
    }
    for (;;) {
        ssize_t n = read(0, in_buffer + in_end, sizeof in_buffer - (size_t)in_end);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            in_eof = 1;
            return 0;
        }
        in_end += (int)n;
        return (int)n;
    }
}

int reader_getc()
{
    if (pushed_back >= 0) {
        int c = pushed_back;
        pushed_back = -1;
        return c;
    }
    while (in_start == in_end) {
        if (in_eof)
            return -1;
        fill_buffer(1);
    }
    return (unsigned char)in_buffer[in_start++];
}

void reader_ungetc(int c)
{
    pushed_back = c;
}

int reader_buffered()
{
    return in_end - in_start + (pushed_back >= 0 ? 1 : 0);
}

int reader_at_eof()
{
    return in_eof && reader_buffered() == 0;
}

int reader_line_ready()
{
    fill_buffer(0);
    if (pushed_back == '\n')
        return 1;
    if (memchr(in_buffer + in_start, '\n', (size_t)(in_end - in_start)))
        return 1;
    // A full buffer without a newline is an over-long line: it is ready to be read.
    if (in_end - in_start == (int)sizeof in_buffer)
        return 1;
    return in_eof;
}

void trim_line_end(char* line)
{
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t'))
        line[--n] = 0;
}

int reader_read_line(char* buffer, int size)
{
    int length = 0;
    int c = reader_getc();
    if (c < 0)
        return -1;
    while (c >= 0 && c != '\n') {
        if (length < size - 1)
            buffer[length++] = (char)c;
        // The common case: copy a run of plain characters straight from the buffer.
        if (pushed_back < 0 && in_start < in_end && length < size - 1) {
            const char* run = in_buffer + in_start;
            const char* stop = (const char*)memchr(run, '\n', (size_t)(in_end - in_start));
            int available = stop ? (int)(stop - run) : in_end - in_start;
            if (available > size - 1 - length)
                available = size - 1 - length;
            memcpy(buffer + length, run, (size_t)available);
            length += available;
            in_start += available;
        }
        c = reader_getc();
    }
    buffer[length] = 0;
    // A NUL inside the line ends the text there; the line is then simply shorter.
    trim_line_end(buffer);
    return (int)strlen(buffer);
}

void queue_line(const char* line)
{
    if (queued_lines == queue_capacity) {
        int capacity = queue_capacity ? 2 * queue_capacity : 40;
        char** grown = (char**)realloc(queue, (size_t)capacity * sizeof(char*));
        if (!grown)
            return;
        queue = grown;
        queue_capacity = capacity;
    }
    char* copy = strdup(line);
    if (!copy)
        return;
    queue[queued_lines++] = copy;
}

int unqueue_line(char* buffer, int size)
{
    if (queued_lines == 0)
        return 0;
    char* line = queue[0];
    memmove(queue, queue + 1, (size_t)(queued_lines - 1) * sizeof(char*));
    queued_lines--;
    size_t n = strlen(line);
    if (n > (size_t)size - 1)
        n = (size_t)size - 1;
    memcpy(buffer, line, n);
    buffer[n] = 0;
    free(line);
    return 1;
}

// Lines that arrive while a search runs are shown to the command loop's handler.
int (*search_line_hook)(char* line) = nullptr;

int input_pending()
{
    static char pending_line[INPUT_LINE_SIZE];
    if (!xboard_mode && !uci_mode)
        return 0;
    while (reader_line_ready()) {
        if (reader_at_eof())
            return 1; // the loop reads the end of input and shuts down
        if (reader_read_line(pending_line, sizeof pending_line) < 0)
            return 1;
        log_input_line(pending_line);
        if (!search_line_hook || search_line_hook(pending_line))
            return 1;
    }
    return 0;
}
