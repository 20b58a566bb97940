// brain.cpp - the hash image brain.dat: the bucket count followed by every bucket, all
// words little-endian. Saving goes through brain.tmp so a failed write never costs the
// previous image; loading accepts only a file of exactly the table's size.
#include <sys/stat.h>
#include <unistd.h>
#include <stdint.h>
#include <cstdio>
#include <cstring>

#include "board/le_bytes.h"
#include "search/tt.h"

namespace
{

// The design sends these messages straight to standard output, not to the log.
void say(const char* text)
{
    size_t n = strlen(text);
    while (n > 0) {
        ssize_t w = write(1, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= (size_t)w;
    }
}

constexpr uint32_t CHUNK = 4096; // buckets per read or write

} // namespace

int tt_save()
{
    if (!tt_table) {
        say("Error opening brain.dat\n");
        return 0;
    }
    FILE* f = fopen("brain.tmp", "wb");
    if (!f) {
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
    if (fclose(f) != 0)
        ok = false;
    if (ok && rename("brain.tmp", "brain.dat") != 0)
        ok = false;
    if (!ok) {
        remove("brain.tmp");
        say("Error writing brain.dat\n");
        return 0;
    }
    return 1;
}

int tt_load()
{
    FILE* f = fopen("brain.dat", "rb");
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
