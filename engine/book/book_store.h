// book_store.h - the book file "quillon.bok": an open-addressing hash table, worked on in
// memory while the book is open and written back through "quillon.tmp" when it changed.
#pragma once
#include <cstdint>
#include <cstdio>

// ---- Book store (book_store.cpp) ----

// One slot of the book file, 24 bytes, little-endian, read and written field by field:
//   0  key_lo   low half of the book key (0 in both halves = empty slot)
//   4  key_hi   high half
//   8  learn    signed learning value
//  12  word 3   bits 0-23 played, 24-26 move_flag, 27 lost, 28-31 reserved
//  16  word 4   bits 0-23 wins, 24-30 score_pct, 31 reserved
//  20  word 5   bits 0-23 losses, 24-31 reserved
struct book_entry {
    uint32_t key_lo;
    uint32_t key_hi;
    int32_t learn;
    uint32_t word3;
    uint32_t word4;
    uint32_t word5;
};
static_assert(sizeof(book_entry) == 24, "a book slot is 24 bytes");

constexpr int BOOK_ENTRY_BYTES = 24;
constexpr int BOOK_HEADER_BYTES = 4;
constexpr int BOOK_NEW_SLOTS = 2048;
constexpr int BOOK_WINDOW = 32;      // slots examined by lookup, insertion and compaction
constexpr int BOOK_GROW_WINDOW = 16; // slots examined when the table doubles
constexpr int BOOK_MIN_SLOTS = 32;   // compaction never goes below this
constexpr int BOOK_MAX_SLOTS = 1 << 28;
constexpr uint32_t COUNT_MASK = 0xffffff; // played, wins and losses are 24-bit counts
constexpr int NO_SCORE_PCT = 101;

// move_flag values
enum {
    FLAG_NONE = 0,
    FLAG_LOSER = 1,
    FLAG_BAD = 2,
    FLAG_GOOD = 3,
    FLAG_WINNER = 4,
    FLAG_DRAWISH = 5,
    FLAG_RISKY = 6,
};

inline uint32_t entry_played(const book_entry& e)
{
    return e.word3 & COUNT_MASK;
}
inline int entry_flag(const book_entry& e)
{
    return (e.word3 >> 24) & 7;
}
inline int entry_lost(const book_entry& e)
{
    return (e.word3 >> 27) & 1;
}
inline uint32_t entry_wins(const book_entry& e)
{
    return e.word4 & COUNT_MASK;
}
inline int entry_score_pct(const book_entry& e)
{
    return (e.word4 >> 24) & 127;
}
inline uint32_t entry_losses(const book_entry& e)
{
    return e.word5 & COUNT_MASK;
}

inline void set_played(book_entry& e, uint32_t n)
{
    e.word3 = (e.word3 & ~COUNT_MASK) | (n & COUNT_MASK);
}
inline void set_flag(book_entry& e, int flag)
{
    e.word3 = (e.word3 & ~(7u << 24)) | ((uint32_t)(flag & 7) << 24);
}
inline void set_lost(book_entry& e, int lost)
{
    e.word3 = (e.word3 & ~(1u << 27)) | ((uint32_t)(lost & 1) << 27);
}
inline void set_wins(book_entry& e, uint32_t n)
{
    e.word4 = (e.word4 & ~COUNT_MASK) | (n & COUNT_MASK);
}
inline void set_score_pct(book_entry& e, int pct)
{
    e.word4 = (e.word4 & ~(127u << 24)) | ((uint32_t)(pct & 127) << 24);
}
inline void set_losses(book_entry& e, uint32_t n)
{
    e.word5 = (e.word5 & ~COUNT_MASK) | (n & COUNT_MASK);
}

inline uint64_t entry_key(const book_entry& e)
{
    return ((uint64_t)e.key_hi << 32) | e.key_lo;
}

// A fresh entry as every writer creates it: no learning, no marks, score_pct 101.
book_entry new_book_entry(uint32_t played, int flag, uint32_t wins, uint32_t losses);

// How book_open locks the file against other engines working in the same directory.
enum {
    BOOK_READ = 0,   // shared lock, gives up after a short wait (book move choice)
    BOOK_LEARN = 1,  // exclusive lock, gives up after a short wait (learning)
    BOOK_UPDATE = 2, // exclusive lock, waits as long as it takes (the book menu)
};

// What book_open returns.
enum {
    BOOK_OPEN_OK = 1,
    BOOK_OPEN_FAILED = 0, // cannot be opened, created or read
    BOOK_IN_USE = -1,     // another engine holds it
    BOOK_DAMAGED = -2,    // not a book file (wrong size or slot count); left as it is
};

extern FILE* book_file; // the open book, 0 when none is open

// Opens (creating it with 2048 empty slots when missing) and locks the book, and takes its
// table into memory. Returns BOOK_OPEN_OK, or why not (a message says it); the caller then
// goes on without a book. A book being waited for is reported once.
int book_open(const char* name, int access = BOOK_UPDATE);
// Writes the changes back: changed slots in place, or a resized or much changed table whole
// through "quillon.tmp" and a rename. 0 when written (or nothing changed); on failure the
// file stays as it was and a message says why.
int book_flush();
int book_close(); // flushes, unlocks and closes; the flush's result
// The caller's entry gets the stored fields; when the key is absent only its key halves are
// set to zero.
void book_lookup(uint64_t key, book_entry* entry);
bool book_contains(uint64_t key);
// Writes the entry under key (in its slot when the window holds it, otherwise in the first
// empty slot of the window), growing the table when the window is full. Returns 0 when
// stored, 1 when the entry could not be placed even after growing, -1 when no book is open
// or memory ran short (the book is left as it was before).
int book_store(uint64_t key, const book_entry* entry);
void book_delete(uint64_t key);
uint64_t book_first(); // iteration in slot order; a zero key ends it
uint64_t book_next();
int book_grow(); // doubles the table in memory; 0 on success, -1 on failure
// Rebuilds at 1.2 times the live entries, or larger where that is needed for every live
// entry to fit, and writes the book; 0 on success.
int book_compact();
int book_slot_count(); // slot count of the open book (0 when none is open)
// Keeps a damaged book under the first free name of "<name>.damaged", "<name>.damaged.2", ...
// (written into kept_as), so that a new book can take its place. 0 on success, else -1 with
// errno set.
int book_set_aside(const char* name, char* kept_as, int size);

// ---- File locks shared by the book and the learn file (book_lock.cpp) ----
// wait_ms < 0 waits without limit. Return 1 when the lock is held.
int lock_file(FILE* f, int exclusive, int wait_ms);
void unlock_file(FILE* f);
