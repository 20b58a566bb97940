// files.cpp - safe opens: no symbolic link followed for writing, no blocking open of a
// FIFO or device, exclusive private temporary files renamed only while they are ours.
#include "game/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "game/log.h"

static int writes(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0;
}

int open_regular_file(const char* name, int flags, int report)
{
    int extra = O_NONBLOCK | O_CLOEXEC | (writes(flags) ? O_NOFOLLOW : 0);
    int fd = open(name, flags | extra, FILE_CREATE_MODE);
    if (fd < 0) {
        int saved = errno;
        // A FIFO opened for writing without a reader answers ENXIO.
        if (saved == ENXIO)
            saved = EINVAL;
        if (saved == ELOOP && report)
            log_remark("Refusing %s: it is a symbolic link, which the engine does not follow.\n",
                       name);
        else if (saved == EINVAL && report)
            log_remark("Refusing %s: it is not a regular file.\n", name);
        errno = saved;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        if (report)
            log_remark("Refusing %s: it is not a regular file.\n", name);
        errno = EINVAL;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    if (status != -1)
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

FILE* fopen_regular_file(const char* name, const char* mode, int report)
{
    int flags;
    int plus = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    int fd = open_regular_file(name, flags, report);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, mode);
    if (!f) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return f;
}

int create_temporary_file(const char* temp_name, char* used, size_t size)
{
    // The plain name first; when it is taken (a stale file from a crash, another engine
    // saving at the same moment, or a planted link) a unique variant of it.
    static unsigned counter = 0;
    unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr);
    for (int attempt = 0; attempt < 100; attempt++) {
        if (attempt == 0)
            snprintf(used, size, "%s", temp_name);
        else
            snprintf(used, size, "%s.%d.%u", temp_name, (int)getpid(),
                     (seed + ++counter * 40503u) % 1000000u);
        int fd = open(used, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FILE_CREATE_MODE);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    int saved = errno;
    log_remark("Cannot create %s: %s\n", temp_name, strerror(saved));
    errno = saved;
    return -1;
}

int rename_temporary_file(int fd, const char* used, const char* final_name)
{
    struct stat ours, named;
    if (fstat(fd, &ours) != 0 || lstat(used, &named) != 0 || ours.st_dev != named.st_dev ||
        ours.st_ino != named.st_ino) {
        log_remark("Not renaming %s to %s: the file under that name is no longer the one the "
                   "engine wrote.\n",
                   used, final_name);
        errno = EEXIST;
        return -1;
    }
    return rename(used, final_name);
}
