// book_menu.cpp - the console's "book" dialogue: it asks for the action and all its answers
// first, then opens the book (offering a new one when the file is damaged) and runs the book
// module's routine; around a PGN build it frees the hash table and the workers for the key
// cache and brings them back afterwards.
#include "driver/book_menu.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "book/book_store.h"
#include "driver/input.h"
#include "game/files.h"
#include "game/log.h"
#include "parallel/smp.h"
#include "search/tt.h"

static const char* const BOOK_NAME = "quillon.bok";

static int read_number()
{
    char line[8192];
    read_line(line, sizeof line);
    return atoi(line);
}

// Opens the book for an action. When the file is damaged the user may start a new book, the
// damaged file being kept under another name; otherwise the action is given up and the file
// left as it is. Every answer is read here, so none reaches the move parser. 1 when open.
static int open_menu_book()
{
    int opened = book_open(BOOK_NAME, BOOK_UPDATE);
    if (opened != BOOK_DAMAGED)
        return opened == BOOK_OPEN_OK;
    log_printf("Start a new book, keeping the damaged file as %s.damaged (y/n)? ", BOOK_NAME);
    char answer[256];
    read_line(answer, sizeof answer);
    if (answer[0] != 'y' && answer[0] != 'Y') {
        log_printf("The book is left as it was.\n");
        return 0;
    }
    char kept[4200];
    if (book_set_aside(BOOK_NAME, kept, sizeof kept) != 0) {
        log_printf("Cannot rename %s: %s; the book is left as it was.\n", BOOK_NAME,
                   strerror(errno));
        return 0;
    }
    log_printf("The damaged book is kept as %s; a new book is started.\n", kept);
    return book_open(BOOK_NAME, BOOK_UPDATE) == BOOK_OPEN_OK;
}

static void menu_build_from_pgn()
{
    char name[8192];
    log_printf("\nName of PGN book: ");
    read_line(name, sizeof name);
    FILE* pgn = fopen_regular_file(name, "r", FILE_REPORT);
    if (!pgn) {
        // A mistyped name must not end a running engine: report it and go back to the loop.
        log_printf("PGN book not found!\n");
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
    if (!open_menu_book()) {
        fclose(pgn);
        return;
    }
    // The key cache takes the memory of the hash table and its workers for the build.
    log_printf("Freeing hash and eval cache\n");
    stop_workers();
    tt_release();
    log_printf("Allocating keycache\n");
    if (megabytes > (1LL << 40) || alloc_key_cache((uint64_t)megabytes << 20) != 0)
        log_printf("Not enough RAM!\n");
    else
        build_book_from_pgn(pgn, min_games);
    fclose(pgn);
    book_close();
    tt_create();
    spawn_workers();
}

static void menu_clear()
{
    log_printf("Clear: \n");
    log_printf("  1) Learning data\n");
    log_printf("  2) Imported data\n");
    log_printf("->");
    int what = read_number();
    if (!open_menu_book())
        return;
    clear_book_data(what);
    book_close();
}

static void menu_import(const char* prompt, const char* mode, void (*import)(FILE*))
{
    char name[8192];
    log_printf("%s", prompt);
    read_line(name, sizeof name);
    FILE* file = fopen_regular_file(name, mode, FILE_REPORT);
    if (!file) {
        write_stdout("Error reading file.\n", 20);
        return;
    }
    // The import opens the book itself; a damaged book is dealt with first.
    if (open_menu_book()) {
        book_close();
        import(file);
    }
    fclose(file);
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
        menu_import("Name of bookfile: ", "r", import_text_book);
        break;
    case 3:
        menu_import("Name of FBK bookfile: ", "rb", import_fbk_book);
        break;
    case 4:
        menu_clear();
        break;
    case 5: {
        log_printf("Minimum times played: ");
        int minimum = read_number();
        if (open_menu_book()) {
            weed_book(minimum);
            book_close();
        }
        break;
    }
    case 6:
        if (open_menu_book()) {
            book_compact();
            book_close();
        }
        break;
    default:
        break;
    }
}
