// learn_file.cpp - position learning: searched positions with their scores kept in
// "standard.lrn" (a ring of 19999 records) and put back into the transposition table before
// longer searches. The file stays open from start-up to exit; every update is made under an
// exclusive lock with positioned reads and writes, so engines sharing the file never mix
// their records.
#include <fcntl.h>
#include <unistd.h>
#include <stdint.h>
#include <stdio.h>
#include <cerrno>

#include "board/le_bytes.h"
#include "board/make_move.h"
#include "book/book.h"
#include "game/files.h"
#include "game/game.h"
#include "game/log.h"
#include "board/position.h"
#include "book/book_store.h"

FILE* learn_file = nullptr;
void (*learn_record_store)(uint64_t, int, int, int, int) = nullptr;

static const char* const LEARN_FILE_NAME = "standard.lrn";

static int read_fully(int fd, unsigned char* buffer, int length, off_t offset)
{
    int done = 0;
    while (done < length) {
        ssize_t n = pread(fd, buffer + done, length - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (int)n;
    }
    return done;
}

static int write_fully(int fd, const unsigned char* buffer, int length, off_t offset)
{
    int done = 0;
    while (done < length) {
        ssize_t n = pwrite(fd, buffer + done, length - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += (int)n;
    }
    return 0;
}

// The header; a file too short to hold it, or values outside their ranges, read as 0.
static void read_learn_header(int fd, int* record_count, int* last_index)
{
    unsigned char b[LEARN_HEADER_BYTES];
    *record_count = 0;
    *last_index = 0;
    if (read_fully(fd, b, LEARN_HEADER_BYTES, 0) != LEARN_HEADER_BYTES)
        return;
    int count = (int32_t)get32(b);
    int last = (int32_t)get32(b + 4);
    *record_count = count >= 0 && count <= LEARN_MAX_COUNT ? count : 0;
    *last_index = last >= 0 && last <= LEARN_RING ? last : 0;
}

static void learn_message(const char* text)
{
    log_remark("%s\n", text);
}

void learn_file_open()
{
    learn_file_close();
    learn_file = fopen_regular_file(LEARN_FILE_NAME, "rb+", FILE_REPORT);
    if (learn_file || errno == ELOOP || errno == EINVAL)
        return;
    log_printf("No standard learn file.\n");
    // Created without truncation: another engine may have created it a moment ago.
    int fd = open_regular_file(LEARN_FILE_NAME, O_RDWR | O_CREAT, FILE_REPORT);
    learn_file = fd >= 0 ? fdopen(fd, "rb+") : nullptr;
    if (fd >= 0 && !learn_file)
        close(fd);
    if (!learn_file)
        log_printf("Error creating standard learn file.\n");
}

void learn_file_close()
{
    if (learn_file)
        fclose(learn_file);
    learn_file = nullptr;
}

void write_learn_record(int depth, int best_index, int score)
{
    if (!learn_file)
        return;
    if (!uci_mode)
        log_printf("Learning score: %d  best: %d  depth:%d\n", score, best_index, depth);
    if (!lock_file(learn_file, 1, 500)) {
        learn_message("Learn file standard.lrn is in use by another engine, not learning.");
        return;
    }
    int fd = fileno(learn_file);
    int record_count, last_index;
    read_learn_header(fd, &record_count, &last_index);
    if (record_count < LEARN_MAX_COUNT)
        record_count++;
    int index = last_index + 1;
    if (index > LEARN_RING)
        index = 1;
    unsigned char header[LEARN_HEADER_BYTES];
    put32(header, (uint32_t)record_count);
    put32(header + 4, (uint32_t)index);

    // depth in bits 0-6 (the search never goes past 63 plies), bit 7 for Black to move
    unsigned char record[LEARN_RECORD_BYTES] = {};
    int d = depth < 0 ? 0 : depth > 63 ? 63 : depth;
    record[0] = (unsigned char)(d | (white_to_play ? 0 : 0x80));
    record[4] = (unsigned char)best_index;
    put32(record + 5, (uint32_t)hash_key);
    put32(record + 9, (uint32_t)(hash_key >> 32));
    put32(record + 13, (uint32_t)score);
    off_t offset = (off_t)LEARN_RECORD_BYTES * index - 9;
    if (write_fully(fd, header, LEARN_HEADER_BYTES, 0) != 0 ||
        write_fully(fd, record, LEARN_RECORD_BYTES, offset) != 0)
        learn_message("Error writing learn file standard.lrn.");
    unlock_file(learn_file);
}

void load_learn_records()
{
    if (!learn_file || !learn_record_store)
        return;
    if (!lock_file(learn_file, 0, 500)) {
        learn_message("Learn file standard.lrn is in use by another engine, not loading it.");
        return;
    }
    int fd = fileno(learn_file);
    int record_count, last_index;
    read_learn_header(fd, &record_count, &last_index);
    // Read in blocks; the loader stops at the end of the file when the count promises more.
    static unsigned char block[LEARN_RECORD_BYTES * 512];
    off_t offset = LEARN_HEADER_BYTES;
    int done = 0;
    while (done < record_count) {
        int want = record_count - done < 512 ? record_count - done : 512;
        int got = read_fully(fd, block, want * LEARN_RECORD_BYTES, offset) / LEARN_RECORD_BYTES;
        for (int i = 0; i < got; i++) {
            const unsigned char* r = block + i * LEARN_RECORD_BYTES;
            int depth = r[0] & 0x7f;
            if (depth & 0x40)
                depth -= 128; // a signed 7-bit number
            int black_to_move = r[0] >> 7;
            uint64_t key = (uint64_t)get32(r + 5) | ((uint64_t)get32(r + 9) << 32);
            learn_record_store(key, black_to_move, r[4], (int32_t)get32(r + 13), depth);
        }
        done += got;
        offset += (off_t)got * LEARN_RECORD_BYTES;
        if (got < want)
            break;
    }
    unlock_file(learn_file);
}
