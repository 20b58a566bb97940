// book_store.cpp - the book file: open, look up, store, delete, iterate, grow and compact.
// Nothing of the table is kept in memory; every slot access is a seek and a 24-byte
// transfer. A rebuild writes "quillon.tmp" completely, checks it and renames it over the
// book, so a failed rebuild leaves the old book as it was.
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "board/le_bytes.h"
#include "book/book_store.h"
#include "game/log.h"

FILE* book_file = nullptr;

static char book_name[4096];
static int64_t book_cursor; // slot index of the iteration
static int book_failed;     // a read or write of the open book failed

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

static int64_t slot_offset(int64_t index)
{
    return BOOK_HEADER_BYTES + BOOK_ENTRY_BYTES * index;
}

static int read_slot(FILE* f, int64_t index, book_entry* e)
{
    unsigned char b[BOOK_ENTRY_BYTES];
    if (fseeko(f, slot_offset(index), SEEK_SET) != 0 || fread(b, 1, sizeof b, f) != sizeof b)
        return -1;
    e->key_lo = get32(b);
    e->key_hi = get32(b + 4);
    e->learn = (int32_t)get32(b + 8);
    e->word3 = get32(b + 12);
    e->word4 = get32(b + 16);
    e->word5 = get32(b + 20);
    return 0;
}

static int write_slot(FILE* f, int64_t index, const book_entry* e)
{
    unsigned char b[BOOK_ENTRY_BYTES];
    put32(b, e->key_lo);
    put32(b + 4, e->key_hi);
    put32(b + 8, (uint32_t)e->learn);
    put32(b + 12, e->word3);
    put32(b + 16, e->word4);
    put32(b + 20, e->word5);
    if (fseeko(f, slot_offset(index), SEEK_SET) != 0 || fwrite(b, 1, sizeof b, f) != sizeof b)
        return -1;
    return 0;
}

static int slot_empty(const book_entry& e)
{
    return e.key_lo == 0 && e.key_hi == 0;
}

static int slot_holds(const book_entry& e, uint64_t key)
{
    return e.key_lo == (uint32_t)key && e.key_hi == (uint32_t)(key >> 32);
}

// The slot count is read afresh at the start of every operation; 0 means "no usable table".
static int header_slots(FILE* f)
{
    unsigned char b[4];
    if (!f || fseeko(f, 0, SEEK_SET) != 0 || fread(b, 1, 4, f) != 4)
        return 0;
    int32_t slots = (int32_t)get32(b);
    return slots < 1 ? 0 : slots;
}

static void report_io_error(const char* what)
{
    book_message("Error %s book file %s: %s", what, book_name, strerror(errno));
    book_failed = 1;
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
    char private_name[4200];
    snprintf(private_name, sizeof private_name, "%s.new%d", name, (int)getpid());
    FILE* f = fopen(private_name, "w+b");
    if (!f)
        return -1;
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
    book_failed = 0;
    for (int attempt = 0; attempt < 20; attempt++) {
        FILE* f = fopen(name, "r+b");
        if (!f) {
            if (errno == ENOENT) {
                if (create_new_book(name) == 0)
                    continue;
            }
            book_message("Cannot open or create book file %s: %s, playing without a book.", name,
                         strerror(errno));
            return 0;
        }
        int exclusive = access != BOOK_READ;
        int wait_ms = access == BOOK_UPDATE ? -1 : access == BOOK_LEARN ? 1000 : 300;
        if (access == BOOK_UPDATE && !lock_file(f, 1, 0)) {
            book_message("Book file %s is in use by another engine, waiting.", name);
        }
        if (!lock_file(f, exclusive, wait_ms)) {
            fclose(f);
            book_message("Book file %s is in use by another engine.", name);
            return -1;
        }
        // Another engine may have renamed a rebuilt book over the one we opened while we
        // waited for the lock: then open the new one.
        struct stat opened, current;
        if (fstat(fileno(f), &opened) != 0 || stat(name, &current) != 0 ||
            opened.st_ino != current.st_ino || opened.st_dev != current.st_dev) {
            fclose(f);
            continue;
        }
        unsigned char header[4];
        int32_t slots = 0;
        int have_header = fread(header, 1, 4, f) == 4;
        if (have_header)
            slots = (int32_t)get32(header);
        if (!have_header || slots < 1 ||
            (int64_t)opened.st_size != BOOK_HEADER_BYTES + (int64_t)BOOK_ENTRY_BYTES * slots) {
            fclose(f);
            book_message(
                "Book file %s is damaged (%lld bytes, slot count %d), playing without a book.",
                name, (long long)opened.st_size, have_header ? (int)slots : 0);
            return 0;
        }
        fseeko(f, 0, SEEK_SET);
        book_file = f;
        book_cursor = 0;
        return 1;
    }
    book_message("Book file %s keeps changing, playing without a book.", name);
    return 0;
}

void book_close()
{
    if (!book_file)
        return;
    if (fflush(book_file) != 0)
        report_io_error("writing");
    unlock_file(book_file);
    if (fclose(book_file) != 0)
        report_io_error("closing");
    book_file = nullptr;
}

int book_slot_count()
{
    return header_slots(book_file);
}

// Index of the slot holding key within its window, or -1. The whole window is compared:
// an empty slot does not end the scan.
static int64_t find_slot(uint64_t key, int slots, book_entry* e)
{
    int64_t home = (uint32_t)key % (uint32_t)slots;
    int64_t end = home + BOOK_WINDOW < slots ? home + BOOK_WINDOW : slots;
    for (int64_t i = home; i < end; i++) {
        if (read_slot(book_file, i, e) != 0) {
            report_io_error("reading");
            return -1;
        }
        if (slot_holds(*e, key))
            return i;
    }
    return -1;
}

void book_lookup(uint64_t key, book_entry* entry)
{
    int slots = header_slots(book_file);
    book_entry e;
    if (slots > 0 && key != 0 && find_slot(key, slots, &e) >= 0) {
        *entry = e;
        return;
    }
    entry->key_lo = 0;
    entry->key_hi = 0;
}

bool book_contains(uint64_t key)
{
    int slots = header_slots(book_file);
    book_entry e;
    return slots > 0 && key != 0 && find_slot(key, slots, &e) >= 0;
}

int book_store(uint64_t key, const book_entry* entry)
{
    if (key == 0)
        return 1; // a zero key would read as an empty slot
    book_entry e = *entry;
    e.key_lo = (uint32_t)key;
    e.key_hi = (uint32_t)(key >> 32);
    for (int grows = 0;; grows++) {
        int slots = header_slots(book_file);
        if (slots < 1)
            return -1;
        // The key's own slot anywhere in the window, else the window's first empty slot. (A
        // key stored again into an emptied slot below its old one would leave a stale copy
        // behind, which would come back when the lower one is deleted.)
        int64_t home = (uint32_t)key % (uint32_t)slots;
        int64_t end = home + BOOK_WINDOW < slots ? home + BOOK_WINDOW : slots;
        int64_t target = -1;
        for (int64_t i = home; i < end; i++) {
            book_entry o;
            if (read_slot(book_file, i, &o) != 0) {
                report_io_error("reading");
                return -1;
            }
            if (slot_holds(o, key)) {
                target = i;
                break;
            }
            if (slot_empty(o) && target < 0)
                target = i;
        }
        if (target >= 0) {
            if (write_slot(book_file, target, &e) != 0) {
                report_io_error("writing");
                return -1;
            }
            return 0;
        }
        // Keys that share their low half keep the same home slot in every table size, so
        // growing cannot go on for ever.
        if (grows == 4 || (int64_t)slots * 2 > BOOK_MAX_SLOTS) {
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
    int slots = header_slots(book_file);
    book_entry e;
    if (slots < 1 || key == 0)
        return;
    int64_t i = find_slot(key, slots, &e);
    if (i < 0)
        return;
    book_entry zero = {};
    if (write_slot(book_file, i, &zero) != 0)
        report_io_error("writing");
}

static uint64_t scan_from(int64_t start)
{
    int slots = header_slots(book_file);
    book_entry e;
    for (int64_t i = start; i < slots; i++) {
        if (read_slot(book_file, i, &e) != 0) {
            report_io_error("reading");
            break;
        }
        if (!slot_empty(e)) {
            book_cursor = i;
            return entry_key(e);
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

// Rebuilds the open book with new_slots slots, placing each live entry within window slots
// of its new home. An entry that finds no empty slot replaces the least played occupant
// that is below it and not marked good or winner, or is itself dropped. On success the new
// table replaces the book (rename over it) and stays open and locked; on failure the old
// book stays open and an error is printed.
static int rebuild_book(int new_slots, int window, int* dropped)
{
    *dropped = 0;
    int old_slots = header_slots(book_file);
    if (!book_file || old_slots < 1)
        return -1;
    FILE* t = fopen(BOOK_TMP_NAME, "w+b");
    if (!t) {
        book_message("Cannot create %s: %s; the book is left as it was.", BOOK_TMP_NAME,
                     strerror(errno));
        return -1;
    }
    int bad = write_empty_table(t, new_slots) != 0;
    int saved = bad ? errno : 0; // the first write error
    int read_error = 0;
    for (int64_t i = 0; i < old_slots && !bad; i++) {
        book_entry e;
        if (read_slot(book_file, i, &e) != 0) {
            read_error = 1;
            break;
        }
        if (slot_empty(e))
            continue;
        int64_t home = e.key_lo % (uint32_t)new_slots;
        int64_t end = home + window < new_slots ? home + window : new_slots;
        int64_t victim = -1;
        uint32_t victim_played = 0;
        int placed = 0;
        for (int64_t j = home; j < end; j++) {
            book_entry o;
            if (read_slot(t, j, &o) != 0) {
                bad = 1;
                break;
            }
            if (slot_empty(o)) {
                bad = write_slot(t, j, &e) != 0;
                placed = 1;
                break;
            }
            int flag = entry_flag(o);
            if (entry_played(o) < entry_played(e) && flag != FLAG_GOOD && flag != FLAG_WINNER &&
                (victim < 0 || entry_played(o) < victim_played)) {
                victim = j;
                victim_played = entry_played(o);
            }
        }
        if (!placed && !bad) {
            *dropped += 1;
            if (victim >= 0)
                bad = write_slot(t, victim, &e) != 0;
        }
        if (bad)
            saved = errno;
    }
    if (!bad && (fflush(t) != 0 || fsync(fileno(t)) != 0)) {
        bad = 1;
        saved = errno;
    }
    if (fclose(t) != 0 && !bad) {
        bad = 1;
        saved = errno;
    }
    if (bad || read_error) {
        unlink(BOOK_TMP_NAME);
        if (read_error)
            book_message("Error reading book file %s; the book is left as it was.", book_name);
        else
            book_message("Error writing %s: %s; the book is left as it was.", BOOK_TMP_NAME,
                         strerror(saved));
        return -1;
    }
    // Open and lock the new table before it takes the book's name, so an engine that opens
    // the book meanwhile waits for us.
    FILE* n = fopen(BOOK_TMP_NAME, "r+b");
    if (!n || !lock_file(n, 1, 0)) {
        saved = errno;
        if (n)
            fclose(n);
        unlink(BOOK_TMP_NAME);
        book_message("Cannot reopen %s: %s; the book is left as it was.", BOOK_TMP_NAME,
                     strerror(saved));
        return -1;
    }
    if (rename(BOOK_TMP_NAME, book_name) != 0) {
        saved = errno;
        fclose(n);
        unlink(BOOK_TMP_NAME);
        book_message("Cannot rename %s to %s: %s; the book is left as it was.", BOOK_TMP_NAME,
                     book_name, strerror(saved));
        return -1;
    }
    unlock_file(book_file);
    fclose(book_file);
    book_file = n;
    return 0;
}

int book_grow()
{
    int slots = header_slots(book_file);
    if (slots < 1)
        return -1;
    double doubled = 2.0 * slots;
    if (doubled > BOOK_MAX_SLOTS) {
        book_message("The book cannot grow any further.");
        return -1;
    }
    int dropped;
    return rebuild_book((int)doubled, BOOK_GROW_WINDOW, &dropped);
}

int book_compact()
{
    int slots = header_slots(book_file);
    if (slots < 1)
        return -1;
    int live = 0;
    book_entry e;
    for (int64_t i = 0; i < slots; i++) {
        if (read_slot(book_file, i, &e) != 0) {
            report_io_error("reading");
            return -1;
        }
        if (!slot_empty(e))
            live++;
    }
    log_printf("%d live book entries\n", live);
    int new_slots = (int)(live * 1.2);
    if (new_slots < BOOK_MIN_SLOTS)
        new_slots = BOOK_MIN_SLOTS;
    int dropped;
    if (rebuild_book(new_slots, BOOK_WINDOW, &dropped) != 0)
        return -1;
    log_printf("Dropped %d uninteresting entries (%3.3f%%)\n", dropped,
               live > 0 ? dropped * 100.0 / live : 0.0);
    return 0;
}
