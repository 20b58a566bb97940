// tt.h - the shared transposition table: 32-byte buckets in named shared memory,
// probing and storing with mate-score conversion, and the brain.dat image.
#pragma once
#include <cstdint>

// One bucket: eight little-endian 32-bit words. Entry A is the depth-preferred slot,
// entry B the always-replace slot. Each entry's key is stored XORed with a data word
// so that a bucket torn by a concurrent writer reads as a miss.
//   word 0  key A low  ^ word 4        word 4  depth A (bits 0-15) | depth B (bits 16-31)
//   word 1  key A high ^ word 5        word 5  flag word (below)
//   word 2  key B low  ^ word 6        word 6  score A (signed)
//   word 3  key B high ^ word 7        word 7  score B (signed)
// Flag word: bit 0 A mate threat, bits 1-2 A bound, bit 3 B mate threat, bits 4-5 B bound,
// bit 6 A singular, bit 7 B singular, bit 8 A singular extended, bit 9 B singular extended,
// bits 10-12 bucket age, bits 13-20 A best index, bits 21-28 B best index (255 = none).
struct tt_entry {
    uint32_t word[8];
};
static_assert(sizeof(tt_entry) == 32, "a bucket is 32 bytes");

enum {
    TT_EMPTY = 0,
    TT_UPPER = 1,
    TT_LOWER = 2,
    TT_EXACT = 3,
    TT_SHALLOW = 0,   // probe result: entry found but searched too shallow
    TT_MISS = 4,      // probe result: no entry for this position
    TT_NO_MOVE = 255, // best index meaning "none"
};

// What a probe hands back besides its result. The caller initialises the fields it
// wants kept on a miss (the best index is left untouched then; null_ok starts at 1).
struct tt_hit {
    int score;
    int best_index;
    int mate_threat;
    int singular;
    int singular_extended;
    int null_ok;
};

extern tt_entry* tt_table;  // base of the shared mapping
extern uint32_t tt_entries; // number of buckets
extern int tt_age;          // 1..7, advanced at every move decision
extern uint32_t tt_probes, tt_hits, tt_stores, tt_overwrites;

constexpr uint32_t TT_DEFAULT_ENTRIES = 300000;

// Probing and storing for the position on the board (side to move from white_to_play).
int tt_probe(int required_depth, int beta, tt_hit* out);
void tt_store(int score, int alpha, int beta, int best_index, int mate_threat, int singular,
              int depth, int singular_extended);
// A learned position: depth in plies, stored as depth * ONE_PLY into entry B.
void tt_store_learned(uint64_t key, int black_to_move, int best_index, int score, int depth);
void tt_clear();
void tt_next_age(); // 1, 2, ..., 7, 1, ...

// Brings the current position's bucket towards the cache ahead of its probe.
void tt_prefetch();

// The table's best move for the current position (probe without counting), or -1.
int tt_best_index();

// Shared memory. tt_create (master) creates "/QuillonMapFile_Hash<instance>" with
// O_CREAT | O_EXCL and mode 0600; when the name is taken the scoreboard moves to a fresh
// instance number and the table follows it (a bounded number of times, then a message);
// tt_attach (worker) opens it by name. tt_release unmaps and closes, and in the master
// also unlinks the name, so a re-creation reuses the same number.
void tt_create();
void tt_attach();
void tt_release();
void tt_unlink_name(); // the master's shutdown path (also from signal handlers)

// Sizing in megabytes, computed in 64 bits. A size below 1 MB or above physical memory is
// refused with a message and the previous size stays; a size above tt_max_mb() is cut to
// it with a message. Returns 1 when a size was taken.
int tt_set_size_mb(long long megabytes);
// The largest table the machine allows: half its memory (the shared-memory file system's
// usual size), or half the process's address-space limit when that is lower, in megabytes.
long long tt_max_mb();
// A running table is re-created at the new size (previous size kept on refusal).
int tt_resize_mb(long long megabytes);
// The same for an exact number of entries (the bench's fixed table).
int tt_resize_entries(uint32_t entries);

// brain.dat: the bucket count followed by the image. Return 1 on success.
int tt_save();
int tt_load();
