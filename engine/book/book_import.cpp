// book_import.cpp - importing a hand-written text book with annotation marks, and a book in
// the old Fritz binary tree format (FBK).
#include <stdint.h>
#include <stdio.h>
#include <cstring>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "book/book.h"
#include "game/log.h"
#include "board/position.h"
#include "book/book_store.h"

static const char* const BOOK_NAME = "quillon.bok";

static int flagged, added;

// ---- Text books ----
// Each line is a sequence of moves from the start position (algebraic or coordinate),
// separated by spaces or tabs, each optionally followed by marks: "!" good, "!!" winner,
// "?" bad, "??" loser, "=" drawish, "%" risky. "/", "{" and "[" start a comment that ends
// at the next "/", "}" or "]".

static void reset_line_position()
{
    init_board();
    compute_keys();
    search_ply = 0;
}

// Plays a token: 1 when played, 0 when nothing matched, -1 when the match was illegal (it is
// taken back again and the caller ignores the rest of the line).
static int play_text_token(const char* token)
{
    search_ply = 0;
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    int was_in_check = in_check() != 0;
    for (int i = 0; i < n; i++) {
        char san[MOVE_TEXT_SIZE], coord[MOVE_TEXT_SIZE];
        write_san(list[i], san);
        write_coord(list[i], coord);
        if (strcmp(san, token) != 0 && strcmp(coord, token) != 0)
            continue;
        make_move(list, i);
        if (!check_legal(list, i, was_in_check)) {
            log_printf("Illegal move!\n");
            unmake_move(list, i);
            search_ply = 0;
            return -1;
        }
        search_ply = 0;
        return 1;
    }
    log_printf("No move match -%s-\n", token);
    return 0;
}

// Applies a mark to the entry of the position on the board.
static void apply_text_mark(int mark, int mark_seen, int* bad_side)
{
    int last_move_white = !white_to_play;
    if (mark == '?' && *bad_side == 0)
        *bad_side = last_move_white ? 2 : 1;
    int allowed = (last_move_white && (*bad_side == 0 || *bad_side == 1)) ||
                  (!last_move_white && (*bad_side == 0 || *bad_side == 2));
    uint64_t key = current_book_key();
    book_entry e;
    book_lookup(key, &e);
    int exists = e.key_lo != 0 || e.key_hi != 0;
    int flag = exists ? entry_flag(e) : FLAG_NONE;
    int new_flag = flag;
    if (mark == '!') {
        if (exists) {
            if (flag == FLAG_BAD || flag == FLAG_LOSER)
                log_printf("Book contains contradiction!\n");
            else if (allowed)
                new_flag = mark_seen ? FLAG_WINNER : FLAG_GOOD;
        } else {
            new_flag = allowed ? (mark_seen ? FLAG_WINNER : FLAG_GOOD)
                               : (mark_seen ? FLAG_LOSER : FLAG_BAD);
        }
    } else if (mark == '?') {
        if (exists && (flag == FLAG_GOOD || flag == FLAG_WINNER))
            log_printf("Book contains contradiction!\n");
        else
            new_flag = mark_seen ? FLAG_LOSER : FLAG_BAD;
    } else if (mark == '=') {
        new_flag = FLAG_DRAWISH;
    } else {
        new_flag = FLAG_RISKY;
    }
    if (exists) {
        set_flag(e, new_flag);
        flagged++;
    } else {
        e = new_book_entry(1, new_flag, 0, 0);
        added++;
    }
    book_store(key, &e);
}

void import_text_book(FILE* text)
{
    if (book_open(BOOK_NAME) != 1)
        return;
    reset_line_position();
    static char token[BOOK_TOKEN_SIZE];
    int len = 0;
    flagged = 0;
    added = 0;
    int in_comment = 0, mark_seen = 0, bad_side = 0;
    int skip_line = 0; // an illegal move was met: the rest of the line is ignored
    int c;
    while ((c = getc(text)) != EOF) {
        if (in_comment) { // comments may span lines
            if (c == '/' || c == '}' || c == ']')
                in_comment = 0;
            continue;
        }
        if (c == '\n') {
            reset_line_position();
            len = 0;
            mark_seen = 0;
            bad_side = 0;
            skip_line = 0;
            continue;
        }
        if (skip_line || c == '\r') // CR of CR LF lines counts for nothing
            continue;
        int is_mark = c == '!' || c == '?' || c == '=' || c == '%';
        if ((is_mark || c == ' ' || c == '\t') && len > 0) {
            token[len] = 0;
            len = 0;
            mark_seen = 0;
            if (play_text_token(token) < 0) {
                skip_line = 1;
                continue;
            }
        }
        if (c == '/' || c == '{' || c == '[') {
            in_comment = 1;
        } else if (c == ' ' || c == '\t') {
        } else if (is_mark) {
            apply_text_mark(c, mark_seen, &bad_side);
            if (c == '!' || c == '?')
                mark_seen = 1;
        } else {
            if (len < BOOK_TOKEN_SIZE - 1)
                token[len++] = (char)c;
            mark_seen = 0;
        }
    }
    log_printf("Flagged %d book moves\n", flagged);
    book_close();
}

// ---- FBK books ----
// A preorder listing of a move tree from the start position, two bytes per move:
//   byte 0: bits 0-2 from file, 3-5 from rank, bit 6 last sibling, bit 7 leaf
//   byte 1: bits 0-2 to file, 3-5 to rank, bits 6-7 mark code
// Mark codes: 0 good, 1 risky, 2 loser, 3 risky (the same for new and existing entries, so
// importing a file twice gives the same book).

static const int fbk_flag[4] = {FLAG_GOOD, FLAG_RISKY, FLAG_LOSER, FLAG_RISKY};

static move_s fbk_path[FBK_MAX_DEPTH + 1];
static long fbk_offset;

// Finds the legal move of the side to move from one square to another (a promotion is
// taken as a queen) and makes it. Returns 0 when there is none.
static int make_fbk_move(int from, int to, int ply)
{
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    int was_in_check = in_check() != 0;
    for (int i = 0; i < n; i++) {
        const move_s& m = list[i];
        if (m.from_sq != from || m.to_sq != to)
            continue;
        if (m.promo_piece != 0 && m.promo_piece != white_queen && m.promo_piece != black_queen)
            continue;
        make_move(list, i);
        if (check_legal(list, i, was_in_check)) {
            fbk_path[ply] = m;
            return 1;
        }
        unmake_move(list, i);
    }
    return 0;
}

static void undo_fbk_moves(int from_ply, int down_to)
{
    for (int q = from_ply; q >= down_to; q--)
        unmake_move(&fbk_path[q], 0);
}

static void mark_fbk_position(int code)
{
    uint64_t key = current_book_key();
    book_entry e;
    book_lookup(key, &e);
    if (e.key_lo != 0 || e.key_hi != 0) {
        set_flag(e, fbk_flag[code]);
        flagged++;
    } else {
        e = new_book_entry(1, fbk_flag[code], 0, 0);
        flagged++;
        added++;
    }
    book_store(key, &e);
}

// Reads the moves of one level starting at ply p, with their continuations. Returns 0 at the
// end of the level (or of the file), -1 on a bad move; either way every move this call made
// has been taken back.
static int read_fbk_level(FILE* fbk, int p)
{
    int ply = p; // ply of the next move; moves p .. ply - 1 are kept ("last" moves)
    for (;;) {
        unsigned char b[2];
        if (fread(b, 1, 2, fbk) != 2) {
            undo_fbk_moves(ply - 1, p);
            return 0;
        }
        long at = fbk_offset;
        fbk_offset += 2;
        int from = square_at(b[0] & 7, (b[0] >> 3) & 7);
        int to = square_at(b[1] & 7, (b[1] >> 3) & 7);
        int last = (b[0] >> 6) & 1, leaf = (b[0] >> 7) & 1;
        if (ply >= FBK_MAX_DEPTH) {
            log_printf("Error reading file. The tree is deeper than %d plies at offset %ld.\n",
                       FBK_MAX_DEPTH, at);
            undo_fbk_moves(ply - 1, p);
            return -1;
        }
        search_ply = ply;
        if (!make_fbk_move(from, to, ply)) {
            log_printf("Error reading file. No legal move at offset %ld.\n", at);
            undo_fbk_moves(ply - 1, p);
            return -1;
        }
        mark_fbk_position((b[1] >> 6) & 3);
        if (!last && !leaf) {
            if (read_fbk_level(fbk, ply + 1) < 0) {
                undo_fbk_moves(ply, p);
                return -1;
            }
            undo_fbk_moves(ply, ply);
        } else if (!last && leaf) {
            undo_fbk_moves(ply, ply);
        } else if (last && !leaf) {
            ply++;
        } else {
            undo_fbk_moves(ply, p);
            return 0;
        }
    }
}

void import_fbk_book(FILE* fbk)
{
    if (book_open(BOOK_NAME) != 1)
        return;
    reset_line_position();
    flagged = 0;
    added = 0;
    fbk_offset = 0;
    log_printf("Importing FBK book...\n");
    read_fbk_level(fbk, 0);
    search_ply = 0;
    log_printf("Set %d move flags.\n", flagged);
    log_printf("Added %d moves.\n", added);
    book_close();
}
