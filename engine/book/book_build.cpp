// book_build.cpp - building the book from a PGN collection through the key cache, weeding
// rarely played moves and clearing learned or imported data: the routines the console's
// book menu runs.
#include <stdio.h>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/make_move.h"
#include "book/book.h"
#include "board/position.h"
#include "book/book_store.h"
#include "book/pgn_read.h"
#include "game/log.h"

// Counts the positions of PGN games in a byte-per-slot cache, moves those met a third time into
// the book store, and then deletes entries played too rarely. A build needs alloc_key_cache first:
// build_book_from_pgn refuses to start without the cache and frees it when done, so the next build
// needs a new one. Weeding and clearing walk the store with book_first and book_next until the key
// is 0. None of these routines opens or closes the book; that is left to the caller.
int pgn_game = 0;
uint8_t* key_cache = nullptr;
uint64_t key_cache_size = 0;

// Flips the lowest bit of the hash when Black is to move: 0x10 stays 0x10 for White and becomes
// 0x11 for Black. learn_opening repeats this formula from its saved history, so the two must
// change together.
uint64_t current_book_key()
{
    return hash_key ^ (uint64_t)(white_to_play ? 0 : 1);
}

// ---- Weeding and clearing ----

void weed_book(int minimum)
{
    int weeded = 0;
    // A minimum below 1 would, compared unsigned, delete nearly every entry.
    if (minimum >= 1) {
        for (uint64_t key = book_first(); key != 0; key = book_next()) {
            book_entry e;
            book_lookup(key, &e);
            // Two zero key halves mean that the lookup found nothing.
            if (e.key_lo == 0 && e.key_hi == 0)
                continue;
            int flag = entry_flag(e);
            // Good and winner marks protect an entry whatever its count. With a minimum of 3, an
            // unmarked entry played twice goes and one played three times stays.
            if (entry_played(e) < (uint32_t)minimum && flag != FLAG_GOOD && flag != FLAG_WINNER) {
                book_delete(key);
                weeded++;
            }
        }
    }
    log_printf("Weeded %d moves.\n", weeded);
    log_printf("Done.\n");
}

// 1 clears the learn value and the lost mark, 2 clears the flag and the score percentage; other
// values change nothing and report 0 positions.
void clear_book_data(int what)
{
    int count = 0;
    if (what == 1 || what == 2) {
        for (uint64_t key = book_first(); key != 0; key = book_next()) {
            book_entry e;
            book_lookup(key, &e);
            if (e.key_lo == 0 && e.key_hi == 0)
                continue;
            if (what == 1) {
                // Entries with nothing learned are neither rewritten nor counted. Mode 2 has no
                // such test and rewrites each entry it finds.
                if (e.learn == 0 && !entry_lost(e))
                    continue;
                e.learn = 0;
                set_lost(e, 0);
            } else {
                set_flag(e, FLAG_NONE);
                set_score_pct(e, NO_SCORE_PCT);
            }
            if (book_store(key, &e) < 0)
                break;
            count++;
        }
    }
    log_printf("Done clearing %d positions.\n", count);
}

// ---- PGN ----

static int store_failed; // the book could not be written: the build stops

// A position after a move of a game: counted in the key cache until its third sighting, then
// entered in the book with the mover's result.
static void add_book_position(uint64_t key, int mover_white, int result)
{
    // A slot holds a count but no key, so positions that fall on the same slot share it: with 1000
    // slots, keys 5 and 1005 both count in slot 5.
    uint8_t* cell = &key_cache[(uint32_t)key % key_cache_size];
    // The first two sightings raise the cell to 1 and 2 and end here. It then stays at 2, so the
    // byte cannot wrap and later sightings go straight to the book.
    if (*cell < 2) {
        *cell += 1;
        return;
    }
    // Result 0 is a White win and 2 a Black win; other values count as neither won nor lost.
    int won = (result == 0 && mover_white) || (result == 2 && !mover_white);
    int lost = (result == 0 && !mover_white) || (result == 2 && mover_white);
    book_entry e;
    book_lookup(key, &e);
    if (e.key_lo != 0 || e.key_hi != 0) {
        set_played(e, entry_played(e) + 1);
        if (won)
            set_wins(e, entry_wins(e) + 1);
        if (lost)
            set_losses(e, entry_losses(e) + 1);
    } else {
        // The cached sightings kept no results, so the wins and losses of a new entry start with
        // this game alone.
        e = new_book_entry(2, FLAG_NONE, won ? 1 : 0, lost ? 1 : 0);
    }
    if (book_store(key, &e) < 0)
        store_failed = 1;
}

// Call this after the move has been made: the mover is taken to be the side that is not to move
// now.
void add_pgn_position(int result)
{
    add_book_position(current_book_key(), !white_to_play, result);
}

int alloc_key_cache(uint64_t bytes)
{
    // The old cache goes first, so its counts are lost even when the new allocation fails. Pointer
    // and size are then set together, which keeps the modulo in add_book_position from meeting a
    // zero size beside a live pointer.
    free(key_cache);
    key_cache = bytes > 0 ? (uint8_t*)calloc(bytes, 1) : nullptr;
    key_cache_size = key_cache ? bytes : 0;
    return key_cache ? 0 : -1;
}

void free_key_cache()
{
    free(key_cache);
    key_cache = nullptr;
    key_cache_size = 0;
}

pgn_build_counts pgn_counts;

static int line_open; // progress dots stand on the current line

static void build_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void build_message(const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // A row of dots is ended first so that the message starts on its own line; text beyond 1023
    // characters is cut.
    log_printf("%s%s\n", line_open ? "\n" : "", text);
    line_open = 0;
}

// Returns -1 without a cache or after a failed write, otherwise 0; skipped games do not make the
// build fail.
int build_book_from_pgn(FILE* pgn, int min_games)
{
    if (!key_cache || key_cache_size == 0)
        return -1;
    static pgn_reader_s reader;
    static pgn_game_s game;
    store_failed = 0;
    pgn_counts = pgn_build_counts{};
    log_printf("Building");
    line_open = 1;
    pgn_game = 0;
    pgn_reader_start(&reader, pgn);
    for (;;) {
        int status = read_pgn_game(&reader, &game, BOOK_PLY_LIMIT);
        if (status == PGN_NO_GAME)
            break;
        pgn_game++;
        if (pgn_game % 50 == 0) {
            write_stdout(".", 1);
            line_open = 1;
        }
        // A game that cannot be read is left out whole.
        if (status == PGN_BAD_MOVE) {
            pgn_counts.bad_moves++;
            build_message(
                "Game %d (line %d) skipped: \"%.40s%s\" at move %d%s is not a legal move.",
                pgn_game, game.first_line, game.bad_token, strlen(game.bad_token) > 40 ? "..." : "",
                game.bad_move_number, game.bad_black ? "..." : ".");
            continue;
        }
        if (status == PGN_BAD_SETUP) {
            pgn_counts.bad_setups++;
            if (game.other_variant)
                build_message("Game %d (line %d) skipped: a game of the variant \"%s\".", pgn_game,
                              game.first_line, game.variant);
            else
                build_message("Game %d (line %d) skipped: its start position \"%s\" cannot be "
                              "set up.",
                              pgn_game, game.first_line, game.fen);
            continue;
        }
        pgn_counts.read++;
        pgn_counts.from_setup += game.from_setup;
        // A game cut short by a null move still counts as read, and its positions up to there are
        // used below.
        pgn_counts.null_moves += status == PGN_NULL_MOVE;
        // The parity gives the mover: with first_black 0, index 0 is White's move; with
        // first_black 1, index 0 is Black's and index 1 White's.
        for (int i = 0; i < game.plies && !store_failed; i++)
            add_book_position(game.keys[i], (i + game.first_black) % 2 == 0, game.result);
        if (store_failed) {
            build_message("The book could not be written, building stopped at game %d.", pgn_game);
            break;
        }
    }
    free_key_cache();
    search_ply = 0;
    if (line_open)
        log_printf("\n");
    line_open = 0;
    int skipped = pgn_counts.bad_moves + pgn_counts.bad_setups;
    log_printf("Read %d games, skipped %d.\n", pgn_counts.read, skipped);
    if (pgn_counts.bad_moves)
        log_printf("  %d for a move that is not legal or not understood\n", pgn_counts.bad_moves);
    if (pgn_counts.bad_setups)
        log_printf("  %d for a start position that cannot be set up, or another variant\n",
                   pgn_counts.bad_setups);
    if (pgn_counts.from_setup)
        log_printf("%d games start from a set-up position (FEN) and were read from there.\n",
                   pgn_counts.from_setup);
    if (pgn_counts.null_moves)
        log_printf("%d games were read up to a null move (\"--\").\n", pgn_counts.null_moves);
    log_printf("Weeding book moves.\n");
    // This covers the whole book, including entries from before this build, and also runs after a
    // build stopped by a failed write. A min_games below 1 removes nothing.
    weed_book(min_games);
    return store_failed ? -1 : 0;
}
