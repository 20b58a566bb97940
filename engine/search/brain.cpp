// brain.cpp - the hash image brain.dat: the bucket count followed by every bucket, all
// words little-endian. Saving goes through brain.tmp so a failed write never costs the
// previous image; loading accepts only a file of exactly the table's size. Neither name is
// followed through a symbolic link, and the image is created private.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdint.h>
#include <cstdio>
#include <cstring>

#include "board/le_bytes.h"
#include "game/files.h"
#include "game/log.h"
#include "search/tt.h"

namespace
{

// The messages are remarks, so that a host reads them as comments.
void say(const char* text)
{
    log_remark("%s", text);
}

constexpr uint32_t CHUNK = 4096; // buckets per read or write

} // namespace

int tt_save()
{
    if (!tt_table) {
        say("Error opening brain.dat\n");
        return 0;
    }
    char temp_name[64];
    int fd = create_temporary_file("brain.tmp", temp_name, sizeof temp_name);
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) {
            close(fd);
            unlink(temp_name);
        }
        say("Error opening brain.dat\n");
        return 0;
    }
    static unsigned char buffer[CHUNK * 32];
    bool ok = true;
    put32(buffer, tt_entries);
    ok = fwrite(buffer, 1, 4, f) == 4;
    for (uint32_t start = 0; ok && start < tt_entries; start += CHUNK) {
        uint32_t n = tt_entries - start < CHUNK ? tt_entries - start : CHUNK;
        for (uint32_t i = 0; i < n; i++) {
            const volatile uint32_t* w = tt_table[start + i].word;
            for (int j = 0; j < 8; j++)
                put32(buffer + 32 * i + 4 * j, w[j]);
        }
        ok = fwrite(buffer, 32, n, f) == n;
    }
    if (fflush(f) != 0)
        ok = false;
    bool renamed = ok && rename_temporary_file(fileno(f), temp_name, "brain.dat") == 0;
    if (fclose(f) != 0)
        ok = false;
    if (!renamed || !ok) {
        if (!renamed)
            unlink(temp_name);
        say("Error writing brain.dat\n");
        return 0;
    }
    return 1;
}

int tt_load()
{
    FILE* f = nullptr;
    int fd = open_regular_file("brain.dat", O_RDONLY | O_NOFOLLOW, FILE_REPORT);
    if (fd >= 0 && !(f = fdopen(fd, "rb")))
        close(fd);
    if (!f) {
        say("Error opening brain.dat\n");
        return 0;
    }
    unsigned char head[4];
    struct stat st;
    bool sized = fstat(fileno(f), &st) == 0 && fread(head, 1, 4, f) == 4;
    uint32_t count = sized ? get32(head) : 0;
    if (!sized || !tt_table || count != tt_entries ||
        (uint64_t)st.st_size != 4 + 32 * (uint64_t)count) {
        fclose(f);
        say("Transposition table size mismatch.\n");
        return 0;
    }
    static unsigned char buffer[CHUNK * 32];
    bool ok = true;
    for (uint32_t start = 0; ok && start < count; start += CHUNK) {
        uint32_t n = count - start < CHUNK ? count - start : CHUNK;
        if (fread(buffer, 32, n, f) != n) {
            ok = false;
            break;
        }
        for (uint32_t i = 0; i < n; i++) {
            volatile uint32_t* w = tt_table[start + i].word;
            for (int j = 0; j < 8; j++)
                w[j] = get32(buffer + 32 * i + 4 * j);
        }
    }
    fclose(f);
    if (!ok) {
        say("Error reading brain.dat\n");
        return 0;
    }
    return 1;
}
