// book_store.cpp - the book file: open, look up, store, delete, iterate, grow and compact.
// The table is worked on in memory: the open maps the file privately (copy on write), and
// the changes go back when the book is flushed or closed. A few changed slots are written in
// place; a table that grew, shrank or changed in many places is written whole to
// "quillon.tmp", checked and renamed over the book, so a failed write leaves the old book as
// it was.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "board/le_bytes.h"
#include "book/book_store.h"
#include "game/files.h"
#include "game/log.h"

FILE* book_file = nullptr;

// Changed slots remembered for writing in place; more than this and the table is written whole.
constexpr int MAX_DIRTY_SLOTS = 256;

static char book_name[4096];
static int64_t book_cursor;    // slot index of the iteration
static unsigned char* table;   // the slots, 24 bytes each, laid out as in the file
static int table_slots;        // 0 when no book is open
static void* table_map;        // the file's mapping (table is 4 bytes into it), or 0
static size_t table_map_bytes; // length of the mapping
static int table_rewrite;      // the table must be written whole
static int dirty_count;        // slots to write in place
static int64_t dirty_slots[MAX_DIRTY_SLOTS];
static int book_exclusive; // the open book is locked for writing

static const char* const BOOK_TMP_NAME = "quillon.tmp";

// Book messages go out as remarks of the protocol.
static void book_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void book_message(const char* fmt, ...)
{
    char text[8192];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    log_remark("%s\n", text);
}

static unsigned char* slot_at(unsigned char* t, int64_t index)
{
    return t + (int64_t)BOOK_ENTRY_BYTES * index;
}

static void get_slot(const unsigned char* b, book_entry* e)
{
    e->key_lo = get32(b);
    e->key_hi = get32(b + 4);
    e->learn = (int32_t)get32(b + 8);
    e->word3 = get32(b + 12);
    e->word4 = get32(b + 16);
    e->word5 = get32(b + 20);
}

static void put_slot(unsigned char* b, const book_entry* e)
{
    put32(b, e->key_lo);
    put32(b + 4, e->key_hi);
    put32(b + 8, (uint32_t)e->learn);
    put32(b + 12, e->word3);
    put32(b + 16, e->word4);
    put32(b + 20, e->word5);
}

static int slot_empty(const unsigned char* b)
{
    return get32(b) == 0 && get32(b + 4) == 0;
}

static int slot_holds(const unsigned char* b, uint64_t key)
{
    return get32(b) == (uint32_t)key && get32(b + 4) == (uint32_t)(key >> 32);
}

static uint32_t slot_played(const unsigned char* b)
{
    return get32(b + 12) & COUNT_MASK;
}

static int slot_flag(const unsigned char* b)
{
    return (get32(b + 12) >> 24) & 7;
}

// A slot changed: remember it for writing in place, or write the whole table when too many
// did.
static void mark_dirty(int64_t index)
{
    if (table_rewrite)
        return;
    if (dirty_count > 0 && dirty_slots[dirty_count - 1] == index)
        return;
    if (dirty_count == MAX_DIRTY_SLOTS) {
        table_rewrite = 1;
        return;
    }
    dirty_slots[dirty_count++] = index;
}

static void release_table()
{
    if (table_map)
        munmap(table_map, table_map_bytes);
    else
        free(table);
    table_map = nullptr;
    table_map_bytes = 0;
    table = nullptr;
    table_slots = 0;
    table_rewrite = 0;
    dirty_count = 0;
}

// Takes the table of the open file into memory: mapped privately, or read when it cannot be
// mapped. 0 on success.
static int load_table(FILE* f, int slots)
{
    size_t bytes = BOOK_HEADER_BYTES + (size_t)BOOK_ENTRY_BYTES * (size_t)slots;
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fileno(f), 0);
    if (map != MAP_FAILED) {
        table_map = map;
        table_map_bytes = bytes;
        table = (unsigned char*)map + BOOK_HEADER_BYTES;
        table_slots = slots;
        return 0;
    }
    unsigned char* heap = (unsigned char*)malloc(bytes - BOOK_HEADER_BYTES);
    if (!heap)
        return -1;
    size_t done = 0;
    while (done < bytes - BOOK_HEADER_BYTES) {
        ssize_t n = pread(fileno(f), heap + done, bytes - BOOK_HEADER_BYTES - done,
                          (off_t)(BOOK_HEADER_BYTES + done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            free(heap);
            return -1;
        }
        done += (size_t)n;
    }
    table = heap;
    table_slots = slots;
    return 0;
}

// Writes the header and zero slots of a new table. Returns 0 when every write succeeded.
static int write_empty_table(FILE* f, int slots)
{
    unsigned char header[4];
    put32(header, (uint32_t)slots);
    if (fseeko(f, 0, SEEK_SET) != 0 || fwrite(header, 1, 4, f) != 4)
        return -1;
    static const unsigned char zeros[BOOK_ENTRY_BYTES * 1024] = {};
    int64_t left = (int64_t)slots * BOOK_ENTRY_BYTES;
    while (left > 0) {
        size_t n = left < (int64_t)sizeof zeros ? (size_t)left : sizeof zeros;
        if (fwrite(zeros, 1, n, f) != n)
            return -1;
        left -= n;
    }
    return 0;
}

// A missing book is written under a private name and then linked into place, so two
// engines that start at once never see a half-written book.
static int create_new_book(const char* name)
{
    char base[4200], private_name[4300];
    snprintf(base, sizeof base, "%s.new%d", name, (int)getpid());
    int fd = create_temporary_file(base, private_name, sizeof private_name);
    FILE* f = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (!f) {
        if (fd >= 0) {
            close(fd);
            unlink(private_name);
        }
        return -1;
    }
    int bad = write_empty_table(f, BOOK_NEW_SLOTS) != 0 || fflush(f) != 0;
    if (fclose(f) != 0)
        bad = 1;
    if (bad) {
        int saved = errno;
        unlink(private_name);
        errno = saved;
        return -1;
    }
    if (link(private_name, name) != 0 && errno != EEXIST) {
        // No hard links on this file system: fall back to a rename.
        if (rename(private_name, name) != 0) {
            int saved = errno;
            unlink(private_name);
            errno = saved;
            return -1;
        }
        return 0;
    }
    unlink(private_name);
    return 0;
}

book_entry new_book_entry(uint32_t played, int flag, uint32_t wins, uint32_t losses)
{
    book_entry e = {};
    set_played(e, played);
    set_flag(e, flag);
    set_wins(e, wins);
    set_losses(e, losses);
    set_score_pct(e, NO_SCORE_PCT);
    return e;
}

int book_open(const char* name, int access)
{
    if (book_file)
        book_close();
    snprintf(book_name, sizeof book_name, "%s", name);
    int told_waiting = 0; // the wait for another engine is reported once
    int attempts = access == BOOK_UPDATE ? 1000 : 20;
    for (int attempt = 0; attempt < attempts; attempt++) {
        FILE* f = fopen_regular_file(name, "r+b", FILE_REPORT);
        if (!f) {
            if (errno == ENOENT) {
                if (create_new_book(name) == 0)
                    continue;
            }
            book_message("Cannot open or create book file %s: %s, playing without a book.", name,
                         strerror(errno));
            return BOOK_OPEN_FAILED;
        }
        int exclusive = access != BOOK_READ;
        int wait_ms = access == BOOK_UPDATE ? -1 : access == BOOK_LEARN ? 1000 : 300;
        if (access == BOOK_UPDATE && !told_waiting && !lock_file(f, 1, 0)) {
            book_message("Book file %s is in use by another engine, waiting.", name);
            told_waiting = 1;
        }
        if (!lock_file(f, exclusive, wait_ms)) {
            fclose(f);
            book_message("Book file %s is in use by another engine.", name);
            return BOOK_IN_USE;
        }
        // Another engine may have renamed a rewritten book over the one we opened while we
        // waited for the lock: then open the new one.
        struct stat opened, current;
        if (fstat(fileno(f), &opened) != 0 || lstat(name, &current) != 0 ||
            opened.st_ino != current.st_ino || opened.st_dev != current.st_dev) {
            fclose(f);
            continue;
        }
        unsigned char header[4];
        int32_t slots = 0;
        int have_header = fread(header, 1, 4, f) == 4;
        if (have_header)
            slots = (int32_t)get32(header);
        if (!have_header || slots < 1 || slots > BOOK_MAX_SLOTS ||
            (int64_t)opened.st_size != BOOK_HEADER_BYTES + (int64_t)BOOK_ENTRY_BYTES * slots) {
            fclose(f);
            if (access == BOOK_UPDATE)
                book_message("Book file %s is damaged (%lld bytes, slot count %d).", name,
                             (long long)opened.st_size, have_header ? (int)slots : 0);
            else
                book_message(
                    "Book file %s is damaged (%lld bytes, slot count %d), playing without a book.",
                    name, (long long)opened.st_size, have_header ? (int)slots : 0);
            return BOOK_DAMAGED;
        }
        if (load_table(f, slots) != 0) {
            int saved = errno;
            fclose(f);
            book_message("Cannot read book file %s: %s, playing without a book.", name,
                         strerror(saved));
            return BOOK_OPEN_FAILED;
        }
        book_file = f;
        book_exclusive = exclusive;
        book_cursor = 0;
        return BOOK_OPEN_OK;
    }
    book_message("Book file %s keeps changing, playing without a book.", name);
    return BOOK_OPEN_FAILED;
}

// Writes the whole table to "quillon.tmp", checks it and renames it over the book, which
// stays open and locked (as the new file). 0 on success; on failure the old file is kept.
static int rewrite_book_file()
{
    // Created exclusively and private, under quillon.tmp when that name is free.
    char temp_name[4300];
    int fd = create_temporary_file(BOOK_TMP_NAME, temp_name, sizeof temp_name);
    FILE* n = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (!n) {
        int saved = errno;
        if (fd >= 0) {
            close(fd);
            unlink(temp_name);
        }
        book_message("Cannot create %s: %s; the book is left as it was.", BOOK_TMP_NAME,
                     strerror(saved));
        return -1;
    }
    unsigned char header[4];
    put32(header, (uint32_t)table_slots);
    size_t bytes = (size_t)BOOK_ENTRY_BYTES * (size_t)table_slots;
    int bad = fwrite(header, 1, 4, n) != 4 || fwrite(table, 1, bytes, n) != bytes ||
              fflush(n) != 0 || fsync(fileno(n)) != 0;
    int saved = bad ? errno : 0;
    if (bad) {
        fclose(n);
        unlink(temp_name);
        book_message("Error writing %s: %s; the book is left as it was.", temp_name,
                     strerror(saved));
        return -1;
    }
    // The new file is locked before it takes the book's name, so an engine that opens the
    // book meanwhile waits for us.
    if (!lock_file(n, 1, 0)) {
        saved = errno;
        fclose(n);
        unlink(temp_name);
        book_message("Cannot lock %s: %s; the book is left as it was.", temp_name, strerror(saved));
        return -1;
    }
    if (rename_temporary_file(fileno(n), temp_name, book_name) != 0) {
        saved = errno;
        fclose(n);
        unlink(temp_name);
        book_message("Cannot rename %s to %s: %s; the book is left as it was.", temp_name,
                     book_name, strerror(saved));
        return -1;
    }
    unlock_file(book_file);
    fclose(book_file);
    book_file = n;
    return 0;
}

int book_flush()
{
    if (!book_file || !table)
        return -1;
    if (!table_rewrite && dirty_count == 0)
        return 0;
    if (!book_exclusive) {
        book_message("Book file %s was opened for reading; changes not written.", book_name);
        table_rewrite = 0;
        dirty_count = 0;
        return -1;
    }
    if (table_rewrite) {
        if (rewrite_book_file() != 0)
            return -1;
    } else {
        for (int i = 0; i < dirty_count; i++) {
            int64_t at = BOOK_HEADER_BYTES + (int64_t)BOOK_ENTRY_BYTES * dirty_slots[i];
            if (pwrite(fileno(book_file), slot_at(table, dirty_slots[i]), BOOK_ENTRY_BYTES,
                       (off_t)at) != BOOK_ENTRY_BYTES) {
                book_message("Error writing book file %s: %s", book_name, strerror(errno));
                return -1;
            }
        }
    }
    table_rewrite = 0;
    dirty_count = 0;
    return 0;
}

int book_close()
{
    if (!book_file)
        return 0;
    int result = book_flush();
    unlock_file(book_file);
    if (fclose(book_file) != 0) {
        book_message("Error closing book file %s: %s", book_name, strerror(errno));
        result = -1;
    }
    book_file = nullptr;
    release_table();
    return result;
}

int book_slot_count()
{
    return book_file ? table_slots : 0;
}

// Index of the slot holding key within its window, or -1. The whole window is compared:
// an empty slot does not end the scan.
static int64_t find_slot(uint64_t key)
{
    if (!book_file || table_slots < 1 || key == 0)
        return -1;
    int64_t home = (uint32_t)key % (uint32_t)table_slots;
    int64_t end = home + BOOK_WINDOW < table_slots ? home + BOOK_WINDOW : table_slots;
    for (int64_t i = home; i < end; i++) {
        if (slot_holds(slot_at(table, i), key))
            return i;
    }
    return -1;
}

void book_lookup(uint64_t key, book_entry* entry)
{
    int64_t i = find_slot(key);
    if (i >= 0) {
        get_slot(slot_at(table, i), entry);
        return;
    }
    entry->key_lo = 0;
    entry->key_hi = 0;
}

bool book_contains(uint64_t key)
{
    return find_slot(key) >= 0;
}

int book_store(uint64_t key, const book_entry* entry)
{
    if (key == 0)
        return 1; // a zero key would read as an empty slot
    book_entry e = *entry;
    e.key_lo = (uint32_t)key;
    e.key_hi = (uint32_t)(key >> 32);
    for (int grows = 0;; grows++) {
        if (!book_file || table_slots < 1)
            return -1;
        // The key's own slot anywhere in the window, else the window's first empty slot. (A
        // key stored again into an emptied slot below its old one would leave a stale copy
        // behind, which would come back when the lower one is deleted.)
        int64_t home = (uint32_t)key % (uint32_t)table_slots;
        int64_t end = home + BOOK_WINDOW < table_slots ? home + BOOK_WINDOW : table_slots;
        int64_t target = -1;
        for (int64_t i = home; i < end; i++) {
            const unsigned char* b = slot_at(table, i);
            if (slot_holds(b, key)) {
                target = i;
                break;
            }
            if (target < 0 && slot_empty(b))
                target = i;
        }
        if (target >= 0) {
            put_slot(slot_at(table, target), &e);
            mark_dirty(target);
            return 0;
        }
        // Keys that share their low half keep the same home slot in every table size, so
        // growing cannot go on for ever.
        if (grows == 4 || (int64_t)table_slots * 2 > BOOK_MAX_SLOTS) {
            book_message("Book window full, entry not stored.");
            return 1;
        }
        write_stdout("o", 1);
        if (book_grow() != 0)
            return -1;
    }
}

void book_delete(uint64_t key)
{
    int64_t i = find_slot(key);
    if (i < 0)
        return;
    memset(slot_at(table, i), 0, BOOK_ENTRY_BYTES);
    mark_dirty(i);
}

static uint64_t scan_from(int64_t start)
{
    int slots = book_file ? table_slots : 0;
    for (int64_t i = start; i < slots; i++) {
        const unsigned char* b = slot_at(table, i);
        if (!slot_empty(b)) {
            book_cursor = i;
            return ((uint64_t)get32(b + 4) << 32) | get32(b);
        }
    }
    book_cursor = slots;
    return 0;
}

uint64_t book_first()
{
    return scan_from(0);
}

uint64_t book_next()
{
    return scan_from(book_cursor + 1);
}

// Places every live entry of the open table into a new zeroed table of new_slots slots,
// within window slots of its new home, in old slot order. An entry that finds no empty slot
// replaces the least played occupant that is below it and not marked good or winner, or is
// itself dropped; *dropped counts both. Returns the new table, or 0 when memory is short.
static unsigned char* place_entries(int new_slots, int window, int* dropped)
{
    *dropped = 0;
    unsigned char* t = (unsigned char*)calloc((size_t)new_slots, BOOK_ENTRY_BYTES);
    if (!t)
        return nullptr;
    for (int64_t i = 0; i < table_slots; i++) {
        const unsigned char* e = slot_at(table, i);
        if (slot_empty(e))
            continue;
        uint32_t played = slot_played(e);
        int64_t home = get32(e) % (uint32_t)new_slots;
        int64_t end = home + window < new_slots ? home + window : new_slots;
        int64_t victim = -1;
        uint32_t victim_played = 0;
        int placed = 0;
        for (int64_t j = home; j < end; j++) {
            unsigned char* o = slot_at(t, j);
            if (slot_empty(o)) {
                memcpy(o, e, BOOK_ENTRY_BYTES);
                placed = 1;
                break;
            }
            int flag = slot_flag(o);
            uint32_t o_played = slot_played(o);
            if (o_played < played && flag != FLAG_GOOD && flag != FLAG_WINNER &&
                (victim < 0 || o_played < victim_played)) {
                victim = j;
                victim_played = o_played;
            }
        }
        if (!placed) {
            *dropped += 1;
            if (victim >= 0)
                memcpy(slot_at(t, victim), e, BOOK_ENTRY_BYTES);
        }
    }
    return t;
}

// The open book takes the new table, which is written whole at the next flush.
static void take_table(unsigned char* t, int slots)
{
    release_table();
    table = t;
    table_slots = slots;
    table_rewrite = 1;
}

int book_grow()
{
    if (!book_file || table_slots < 1)
        return -1;
    double doubled = 2.0 * table_slots;
    if (doubled > BOOK_MAX_SLOTS) {
        book_message("The book cannot grow any further.");
        return -1;
    }
    int dropped;
    unsigned char* t = place_entries((int)doubled, BOOK_GROW_WINDOW, &dropped);
    if (!t) {
        book_message("Not enough memory to grow the book; the book is left as it was.");
        return -1;
    }
    take_table(t, (int)doubled);
    return 0;
}

// Compaction aims at 1.2 times the live entries and takes a larger table when an entry would
// not fit in its window there. The present size always fits: placed in slot order, every
// entry finds its old slot or an earlier one of its window free.
int book_compact()
{
    if (!book_file || table_slots < 1)
        return -1;
    int live = 0;
    for (int64_t i = 0; i < table_slots; i++)
        live += !slot_empty(slot_at(table, i));
    log_printf("%d live book entries\n", live);
    int64_t size = (int64_t)(live * 1.2);
    if (size < BOOK_MIN_SLOTS)
        size = BOOK_MIN_SLOTS;
    const int64_t start = size;
    unsigned char* t = nullptr;
    int dropped = 0;
    for (int tries = 0;; tries++) {
        int last = tries == 60 || (start <= table_slots && size >= table_slots);
        if (last)
            size = table_slots;
        t = place_entries((int)size, BOOK_WINDOW, &dropped);
        if (!t) {
            book_message("Not enough memory to compact the book; the book is left as it was.");
            return -1;
        }
        if (dropped == 0 || last)
            break;
        free(t);
        size += size / 20 + 1;
    }
    take_table(t, (int)size);
    if (book_flush() != 0)
        return -1;
    log_printf("Dropped %d uninteresting entries (%3.3f%%)\n", dropped,
               live > 0 ? dropped * 100.0 / live : 0.0);
    return 0;
}

int book_set_aside(const char* name, char* kept_as, int size)
{
    if (book_file)
        book_close();
    // The first free name of quillon.bok.damaged, quillon.bok.damaged.2, ...: an earlier
    // damaged book is never overwritten.
    for (int n = 1; n < 1000; n++) {
        if (n == 1)
            snprintf(kept_as, (size_t)size, "%s.damaged", name);
        else
            snprintf(kept_as, (size_t)size, "%s.damaged.%d", name, n);
        if (link(name, kept_as) == 0) {
            if (unlink(name) != 0) {
                int saved = errno;
                unlink(kept_as);
                errno = saved;
                return -1;
            }
            return 0;
        }
        if (errno == EEXIST)
            continue;
        // No hard links on this file system: a rename to a name that is free.
        if (access(kept_as, F_OK) == 0)
            continue;
        return rename(name, kept_as) == 0 ? 0 : -1;
    }
    errno = EEXIST;
    return -1;
}
