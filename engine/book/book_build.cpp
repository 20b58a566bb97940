// book_build.cpp - the "book" menu: building the book from a PGN collection through the key
// cache, weeding rarely played moves, clearing learned or imported data and compaction.
#include <stdio.h>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "book/book.h"
#include "driver/input.h"
#include "game/log.h"
#include "search/tt.h"
#include "driver/driver.h"
#include "parallel/smp.h"
#include "board/position.h"
#include "book/book_store.h"

int pgn_game = 0;
uint8_t* key_cache = nullptr;
uint64_t key_cache_size = 0;

static const char* const BOOK_NAME = "quillon.bok";

uint64_t current_book_key()
{
    return hash_key ^ (uint64_t)(white_to_play ? 0 : 1);
}

static int read_number()
{
    char line[8192];
    read_line(line, sizeof line);
    return atoi(line);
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
            if (e.key_lo == 0 && e.key_hi == 0)
                continue;
            int flag = entry_flag(e);
            if (entry_played(e) < (uint32_t)minimum && flag != FLAG_GOOD && flag != FLAG_WINNER) {
                book_delete(key);
                weeded++;
            }
        }
    }
    log_printf("Weeded %d moves.\n", weeded);
    log_printf("Done.\n");
}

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

void add_pgn_position(int result)
{
    uint64_t key = current_book_key();
    uint8_t* cell = &key_cache[(uint32_t)key % key_cache_size];
    if (*cell < 2) {
        *cell += 1;
        return;
    }
    int mover_white = !white_to_play;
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
        e = new_book_entry(2, FLAG_NONE, won ? 1 : 0, lost ? 1 : 0);
    }
    if (book_store(key, &e) < 0)
        store_failed = 1;
}

int read_pgn_tags(FILE* pgn)
{
    static char tag[BOOK_TOKEN_SIZE + 1];
    int result = 3; // no Result tag: neither side won
    for (;;) {
        int c = getc(pgn);
        if (c == EOF)
            return result;
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
            continue;
        if (c != '[') {
            ungetc(c, pgn);
            return result;
        }
        int len = 0;
        while ((c = getc(pgn)) != EOF && c != ']') {
            if (len < BOOK_TOKEN_SIZE)
                tag[len++] = (char)c;
        }
        tag[len] = 0;
        if (strncmp(tag, "Result", 6) == 0) {
            const char* rest = tag + 6;
            if (strstr(rest, "1-0"))
                result = 0;
            else if (strstr(rest, "1/2-1/2"))
                result = 1;
            else if (strstr(rest, "0-1"))
                result = 2;
            else if (strchr(rest, '*'))
                result = 3;
        }
    }
}

// Skips to the next "[" (left in the stream) or the end of the file.
static void skip_to_next_game(FILE* pgn)
{
    int c;
    while ((c = getc(pgn)) != EOF) {
        if (c == '[') {
            ungetc(c, pgn);
            return;
        }
    }
}

static int is_blank(int c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Plays a SAN token in the position on the board: 1 when a move matched. Only moves to the
// token's target square (or castlings for "O-O" tokens) can have an equal notation, so only
// those are written out.
static int play_san_token(const char* token)
{
    int target = 0;
    int castle = token[0] == 'O';
    for (const char* p = token; p[0] && p[1]; p++) {
        if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8')
            target = square_at(p[0] - 'a', p[1] - '1');
    }
    if (!target && !castle)
        return 0;
    search_ply = 0;
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    for (int i = 0; i < n; i++) {
        if (castle ? list[i].castle_type == 0 : list[i].to_sq != target)
            continue;
        char san[MOVE_TEXT_SIZE];
        write_san(list[i], san);
        if (strcmp(san, token) == 0) {
            make_move(list, i);
            search_ply = 0;
            return 1;
        }
    }
    return 0;
}

int read_pgn_moves(FILE* pgn, int result)
{
    static char token[BOOK_TOKEN_SIZE];
    init_board();
    compute_keys();
    int ply = 0;
    int line_start = 1; // only blanks since the last line end
    for (;;) {
        int c = getc(pgn);
        if (c == EOF)
            return 1;
        if (is_blank(c)) {
            if (c == '\n')
                line_start = 1;
            continue;
        }
        int was_line_start = line_start;
        line_start = 0;
        if (c == '[' && was_line_start) {
            // A tag at the start of a line is the next game's: this game had no result.
            ungetc(c, pgn);
            return 1;
        }
        if (c == '{' || c == '[') {
            int braces = c == '{', brackets = c == '[';
            while ((braces > 0 || brackets > 0) && (c = getc(pgn)) != EOF) {
                if (c == '{')
                    braces++;
                else if (c == '}')
                    braces--;
                else if (c == '[')
                    brackets++;
                else if (c == ']')
                    brackets--;
            }
            continue;
        }
        if (c == '*') {
            skip_to_next_game(pgn);
            return 1;
        }
        if (c >= '0' && c <= '9') {
            int d = getc(pgn);
            if (d == EOF)
                return 1;
            if (d >= '0' && d <= '9') {
                while ((d = getc(pgn)) != EOF && d != '.') {
                }
                continue;
            }
            if (d == '.')
                continue;
            skip_to_next_game(pgn); // a result: 1-0, 0-1, 1/2-1/2
            return 1;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            continue;
        int len = 0;
        token[len++] = (char)c;
        while ((c = getc(pgn)) != EOF && !is_blank(c)) {
            if (len < BOOK_TOKEN_SIZE - 1)
                token[len++] = (char)c;
        }
        if (c == '\n')
            line_start = 1;
        token[len] = 0;
        int matched = play_san_token(token);
        ply++;
        if (!matched) {
            log_printf("No move match! -%s-\n", token);
            skip_to_next_game(pgn);
            return 0;
        }
        if (ply > BOOK_PLY_LIMIT) {
            skip_to_next_game(pgn);
            return 1;
        }
        add_pgn_position(result);
        if (store_failed) {
            skip_to_next_game(pgn);
            return 0;
        }
    }
}

int alloc_key_cache(uint64_t bytes)
{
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

int build_book_from_pgn(FILE* pgn, int min_games)
{
    if (!key_cache || key_cache_size == 0)
        return -1;
    store_failed = 0;
    log_printf("Building");
    pgn_game = 0;
    for (;;) {
        int c = getc(pgn);
        if (c == EOF)
            break;
        ungetc(c, pgn);
        pgn_game++;
        if (pgn_game % 50 == 0)
            write_stdout(".", 1);
        int result = read_pgn_tags(pgn);
        read_pgn_moves(pgn, result);
        if (store_failed) {
            log_printf("\nThe book could not be written, building stopped at game %d.\n", pgn_game);
            break;
        }
    }
    free_key_cache();
    log_printf("\nWeeding book moves.\n");
    weed_book(min_games);
    return store_failed ? -1 : 0;
}

static void menu_build_from_pgn()
{
    char name[8192];
    log_printf("\nName of PGN book: ");
    read_line(name, sizeof name);
    FILE* pgn = fopen(name, "r");
    if (!pgn) {
        // A mistyped name must not end a running engine: report it and go back to the loop.
        log_printf("PGN book not found!\n");
        return;
    }
    if (book_open(BOOK_NAME) != 1) {
        fclose(pgn);
        return;
    }
    log_printf("Min number of games: ");
    int min_games = read_number();
    if (min_games < 2)
        min_games = 2;
    log_printf("Size of KeyCache (MegaBytes): ");
    char line[8192];
    read_line(line, sizeof line);
    long long megabytes = atoll(line);
    if (megabytes < 1) {
        log_printf("A key cache of %lld MB holds nothing, using 1 MB.\n", megabytes);
        megabytes = 1;
    }
    log_printf("Freeing hash and eval cache\n");
    stop_workers();
    tt_release();
    log_printf("Allocating keycache\n");
    if (megabytes > (1LL << 40) || alloc_key_cache((uint64_t)megabytes << 20) != 0) {
        log_printf("Not enough RAM!\n");
        engine_shutdown(1);
    }
    build_book_from_pgn(pgn, min_games);
    fclose(pgn);
    book_close();
    tt_create();
    spawn_workers();
}

static void menu_clear()
{
    if (book_open(BOOK_NAME) != 1)
        return;
    log_printf("Clear: \n");
    log_printf("  1) Learning data\n");
    log_printf("  2) Imported data\n");
    log_printf("->");
    int what = read_number();
    clear_book_data(what);
    book_close();
}

static void menu_import_text()
{
    char name[8192];
    log_printf("Name of bookfile: ");
    read_line(name, sizeof name);
    FILE* text = fopen(name, "r");
    if (!text) {
        write_stdout("Error reading file.\n", 20);
        return;
    }
    import_text_book(text);
    fclose(text);
}

static void menu_import_fbk()
{
    char name[8192];
    log_printf("Name of FBK bookfile: ");
    read_line(name, sizeof name);
    FILE* fbk = fopen(name, "rb");
    if (!fbk) {
        write_stdout("Error reading file.\n", 20);
        return;
    }
    import_fbk_book(fbk);
    fclose(fbk);
}

void book_menu()
{
    log_printf("Book options: \n");
    log_printf("  1) Create book from PGN database\n");
    log_printf("  2) Import data from textbook\n");
    log_printf("  3) Import data from FBK (old Fritz book)\n");
    log_printf("  4) Clear (some) book data\n");
    log_printf("  5) Weed book moves\n");
    log_printf("  6) Compact book\n");
    log_printf("->");
    int choice = read_number();
    switch (choice) {
    case 1:
        menu_build_from_pgn();
        break;
    case 2:
        menu_import_text();
        break;
    case 3:
        menu_import_fbk();
        break;
    case 4:
        menu_clear();
        break;
    case 5:
        if (book_open(BOOK_NAME) == 1) {
            log_printf("Minimum times played: ");
            weed_book(read_number());
            book_close();
        }
        break;
    case 6:
        if (book_open(BOOK_NAME) == 1) {
            book_compact();
            book_close();
        }
        break;
    default:
        break;
    }
}
