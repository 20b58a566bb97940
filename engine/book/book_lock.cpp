// book_lock.cpp - advisory locks on the book and the learn file, so that several engines
// started in the same directory (self-play, parallel matches) never interleave updates.
#include <sys/file.h>
#include <stdio.h>
#include <cerrno>
#include <ctime>

#include "book/book_store.h"

int lock_file(FILE* f, int exclusive, int wait_ms)
{
    if (!f)
        return 0;
    int fd = fileno(f);
    int op = exclusive ? LOCK_EX : LOCK_SH;
    if (wait_ms < 0) {
        while (flock(fd, op) != 0) {
            if (errno != EINTR)
                return 0;
        }
        return 1;
    }
    // Poll every 5 ms until the wait is used up.
    for (int waited = 0;; waited += 5) {
        if (flock(fd, op | LOCK_NB) == 0)
            return 1;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return 0;
        if (waited >= wait_ms)
            return 0;
        timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void unlock_file(FILE* f)
{
    if (f)
        flock(fileno(f), LOCK_UN);
}
