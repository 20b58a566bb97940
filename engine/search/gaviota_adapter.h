// gaviota_adapter.h - the tablebase component: Debian's Gaviota probing library behind the
// operations the engine's tablebase code asks for (register tables, take a cache, find a
// table by material, tell whether it is present, probe a position).
#pragma once
#include <cstddef>

constexpr int EGTB_NO_VALUE = 32767; // no value: unknown, impossible position or no table
constexpr int EGTB_NO_SQUARE = 127;  // no en-passant square
constexpr int EGTB_MAX_TABLES = 512; // more than every 3- to 5-piece table there is

// Piece kinds and squares towards the component: pawn 1, knight 2, bishop 3, rook 4,
// queen 5, king 6; squares 0..63 with a1 = 0, h1 = 7, h8 = 63.
// A side's list: four kinds, then the four squares; slot 0 is the king, an unused slot
// has kind 0.
constexpr int EGTB_LIST_SIZE = 8;

// What the last registration found, for the messages of the caller.
struct egtb_report_s {
    int scheme;          // compression scheme of the files used, 1..4; 0 none
    int tables;          // table files registered
    int skipped_dirs;    // directories left out because a file in them is not sound
    char bad_file[1024]; // the first such file
};
extern egtb_report_s egtb_report;

// Registers the tables under path (directories separated by ';'; a directory without
// tables is searched one level down). Files whose header does not hold together (truncated
// or not a table) would crash the library: a directory holding one is left out.
// Returns the largest piece count of a table the library reads, 0 when none; *bytes gets the
// memory the library takes for their indexes. Releases an earlier registration first.
int egtb_init(const char* path, size_t* bytes);

// Starts the library with its cache of size bytes, on a thread of its own: the probes and
// the other calls wait for it (a cache the library cannot allocate then leaves the tables
// unused). The library allocates the cache itself, so buffer is not used (the caller may
// pass nullptr). 0 when the library could not be started with its cache; 1 otherwise.
int egtb_set_cache(size_t size, void* buffer);

// counts: White pawns, knights, bishops, rooks, queens, then the same for Black. 0 when no
// table holds that material, t when table t holds it as given, -t when it holds it with
// the colours exchanged.
int egtb_find_table(const int counts[10]);

// Whether the file of table t (t > 0) for that side to move (0 White, 1 Black) is present.
int egtb_registered(int table, int side);

// Value of the position: first and second are the two sides' lists (White's first unless
// mirrored, when Black's comes first and side counts from Black), ep_square 0..63 or
// EGTB_NO_SQUARE. Side to move wins in n moves: 32767 - n; it is mated in n moves (0 = it
// is mated now): n - 32766; draw 0; EGTB_NO_VALUE otherwise. The index of the position is
// computed by the library inside this call.
int egtb_probe(int side, int table, const int* first, const int* second, int ep_square,
               int mirrored);

// Gives back the tables and the cache.
void egtb_done();

// Probe statistics of the library: probes answered from memory and from disk.
void egtb_stats(unsigned long* memory_hits, unsigned long* drive_hits);
