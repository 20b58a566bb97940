// pgn_read.cpp - the PGN reader of book building: tag pairs, move text with its comments,
// variations, annotations and escapes, and moves in the notation people write.
#include "book/pgn_read.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/attack_tables.h"
#include "board/make_move.h"

// ---- The character stream ----

static int refill(pgn_reader_s* r)
{
    if (r->pos > 0) {
        memmove(r->buffer, r->buffer + r->pos, (size_t)(r->len - r->pos));
        r->len -= r->pos;
        r->pos = 0;
    }
    if (!r->file || r->len == PGN_BUFFER_SIZE)
        return r->len;
    size_t n = fread(r->buffer + r->len, 1, (size_t)(PGN_BUFFER_SIZE - r->len), r->file);
    r->len += (int)n;
    return r->len;
}

// The character k places ahead (0 = the next one), or -1 past the end.
static int peek(pgn_reader_s* r, int k = 0)
{
    if (r->pos + k >= r->len && refill(r) <= k)
        return -1;
    return r->buffer[r->pos + k];
}

static int next(pgn_reader_s* r)
{
    int c = peek(r);
    if (c < 0)
        return -1;
    r->pos++;
    if (c == '\n') {
        r->line++;
        r->at_line_start = 1;
    } else if (c != '\r') {
        r->at_line_start = 0;
    }
    return c;
}

void pgn_reader_start(pgn_reader_s* reader, FILE* file)
{
    reader->file = file;
    reader->pos = 0;
    reader->len = 0;
    reader->line = 1;
    reader->at_line_start = 1;
}

static int is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

static int is_letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static int is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// Symbol characters, and "/" for the draw result 1/2-1/2.
static int is_symbol_char(int c)
{
    return is_letter(c) || is_digit(c) || c == '_' || c == '+' || c == '#' || c == '=' ||
           c == ':' || c == '-' || c == '/';
}

static void skip_line(pgn_reader_s* r)
{
    int c;
    while ((c = peek(r)) >= 0 && c != '\n')
        next(r);
}

// A line that starts a tag pair ("[Name \"") is the start of a game even inside a comment
// that was never closed.
static int tag_line_ahead(pgn_reader_s* r)
{
    if (!r->at_line_start || peek(r) != '[' || !is_letter(peek(r, 1)))
        return 0;
    for (int k = 2; k < 64; k++) {
        int c = peek(r, k);
        if (c == ' ') {
            while (peek(r, k) == ' ')
                k++;
            return peek(r, k) == '"';
        }
        if (!is_letter(c) && !is_digit(c) && c != '_')
            return 0;
    }
    return 0;
}

// Skips a brace comment after its "{" (brace comments do not nest). 0 when it ended with
// "}", -1 when the file or a tag line ended it.
static int skip_brace_comment(pgn_reader_s* r)
{
    for (;;) {
        if (tag_line_ahead(r))
            return -1;
        int c = next(r);
        if (c < 0)
            return -1;
        if (c == '}')
            return 0;
    }
}

// Skips a variation after its "(", with the variations, comments and escapes inside it.
static int skip_variation(pgn_reader_s* r)
{
    int depth = 1;
    while (depth > 0) {
        if (tag_line_ahead(r))
            return -1;
        if (r->at_line_start && peek(r) == '%') {
            skip_line(r);
            continue;
        }
        int c = next(r);
        if (c < 0)
            return -1;
        if (c == '(')
            depth++;
        else if (c == ')')
            depth--;
        else if (c == '{') {
            if (skip_brace_comment(r) < 0)
                return -1;
        } else if (c == ';')
            skip_line(r);
    }
    return 0;
}

// Passes over blanks, "%" lines, comments and byte-order marks between the games and the
// tags.
static void skip_filler(pgn_reader_s* r)
{
    for (;;) {
        int c = peek(r);
        if (c < 0)
            return;
        if (is_space(c)) {
            next(r);
        } else if (c == 0xef && peek(r, 1) == 0xbb && peek(r, 2) == 0xbf) {
            r->pos += 3; // a byte-order mark leaves the line at its start
        } else if (c == '%' && r->at_line_start) {
            skip_line(r);
        } else if (c == ';') {
            skip_line(r);
        } else if (c == '{') {
            next(r);
            skip_brace_comment(r);
        } else {
            return;
        }
    }
}

// Reads one tag pair after its "[": name and string value (with the \" and \\ escapes).
static void read_tag(pgn_reader_s* r, char* name, int name_size, char* value, int value_size)
{
    int n = 0, v = 0, c;
    while (is_space(peek(r)))
        next(r);
    while ((c = peek(r)) >= 0 && (is_letter(c) || is_digit(c) || c == '_')) {
        next(r);
        if (n < name_size - 1)
            name[n++] = (char)c;
    }
    name[n] = 0;
    while ((c = peek(r)) >= 0 && c != '"' && c != ']' && c != '\n')
        next(r);
    if (peek(r) == '"') {
        next(r);
        while ((c = peek(r)) >= 0 && c != '"' && c != '\n') {
            next(r);
            if (c == '\\' && (peek(r) == '"' || peek(r) == '\\'))
                c = next(r);
            if (v < value_size - 1)
                value[v++] = (char)c;
        }
        if (peek(r) == '"')
            next(r);
    }
    value[v] = 0;
    while ((c = peek(r)) >= 0 && c != ']' && c != '\n')
        next(r);
    if (peek(r) == ']')
        next(r);
}

static int result_code(const char* text)
{
    if (strstr(text, "1-0"))
        return 0;
    if (strstr(text, "1/2-1/2"))
        return 1;
    if (strstr(text, "0-1"))
        return 2;
    return 3;
}

// Variant names that mean standard chess ("From Position" is a standard game from a FEN).
static int standard_variant(const char* name)
{
    static const char* const names[] = {"Standard", "chess", "normal", "From Position",
                                        "Standard chess"};
    for (const char* n : names)
        if (strcasecmp(name, n) == 0)
            return 1;
    return 0;
}

// ---- Moves ----

static int kind_of(int piece)
{
    return (piece + 1) / 2; // pawn 1, knight 2, king 3, rook 4, queen 5, bishop 6
}

static int kind_of_letter(int c)
{
    switch (c) {
    case 'P':
        return 1;
    case 'N':
        return 2;
    case 'K':
        return 3;
    case 'R':
        return 4;
    case 'Q':
        return 5;
    case 'B':
        return 6;
    default:
        return 0;
    }
}

int play_pgn_move(const char* token, move_s* played)
{
    // 1. Take the token apart: castling, or piece, from-file and from-rank, target square
    //    and promotion; capture signs, hyphens, "=", check marks and suffixes carry nothing.
    char t[PGN_TOKEN_SIZE];
    int n = 0;
    for (const char* p = token; *p && n < PGN_TOKEN_SIZE - 1; p++) {
        if (*p == '+' || *p == '#' || *p == '!' || *p == '?')
            continue;
        t[n++] = *p;
    }
    t[n] = 0;
    int castle = 0; // 1 short, 2 long
    if (strcmp(t, "O-O") == 0 || strcmp(t, "0-0") == 0 || strcmp(t, "o-o") == 0)
        castle = 1;
    else if (strcmp(t, "O-O-O") == 0 || strcmp(t, "0-0-0") == 0 || strcmp(t, "o-o-o") == 0)
        castle = 2;
    int kind = 1, from_file = -1, from_rank = -1, to_sq = 0, promo = 0;
    if (!castle) {
        const char* p = t;
        if (kind_of_letter(*p)) {
            kind = kind_of_letter(*p);
            p++;
        }
        char rest[PGN_TOKEN_SIZE];
        int m = 0;
        for (; *p; p++) {
            if (*p == 'x' || *p == ':' || *p == '-' || *p == '=')
                continue;
            rest[m++] = *p;
        }
        rest[m] = 0;
        // A promotion letter after the target square.
        if (m >= 3 && kind == 1 && is_digit(rest[m - 2])) {
            int k = kind_of_letter(rest[m - 1] >= 'a' ? rest[m - 1] - 'a' + 'A' : rest[m - 1]);
            if (k == 2 || k == 4 || k == 5 || k == 6) {
                promo = k;
                rest[--m] = 0;
            }
        }
        if (m < 2 || m > 4)
            return 0;
        int tf = rest[m - 2] - 'a', tr = rest[m - 1] - '1';
        if (tf < 0 || tf > 7 || tr < 0 || tr > 7)
            return 0;
        to_sq = square_at(tf, tr);
        for (int i = 0; i < m - 2; i++) {
            if (rest[i] >= 'a' && rest[i] <= 'h' && from_file < 0 && from_rank < 0)
                from_file = rest[i] - 'a';
            else if (rest[i] >= '1' && rest[i] <= '8' && from_rank < 0)
                from_rank = rest[i] - '1';
            else
                return 0;
        }
    }

    // 2. The legal moves that fit; exactly one must.
    search_ply = 0;
    move_s list[MAX_MOVES];
    int count = generate_moves(list);
    int checked = in_check() != 0;
    int found = -1;
    for (int i = 0; i < count; i++) {
        const move_s& mv = list[i];
        if (castle) {
            if (!mv.castle_type || (mv.castle_type == 1 || mv.castle_type == 3) != (castle == 1))
                continue;
        } else {
            if (mv.to_sq != to_sq || kind_of(board[mv.from_sq]) != kind)
                continue;
            if (from_file >= 0 && file_of[mv.from_sq] != from_file + 1)
                continue;
            if (from_rank >= 0 && rank_of[mv.from_sq] != from_rank + 1)
                continue;
            if ((mv.promo_piece ? kind_of(mv.promo_piece) : 0) != promo)
                continue;
        }
        make_move(list, i);
        int legal = check_legal(list, i, checked);
        unmake_move(list, i);
        search_ply = 0;
        if (!legal)
            continue;
        if (found >= 0)
            return 0; // ambiguous
        found = i;
    }
    if (found < 0)
        return 0;
    if (played)
        *played = list[found];
    make_move(list, found);
    search_ply = 0;
    return 1;
}

// ---- Games ----

// The move number of the FEN (its sixth field), 1 when it is missing or not above 0.
static int fen_move_number(const char* fen)
{
    const char* p = fen;
    for (int field = 0; field < 5; field++) {
        while (*p == ' ')
            p++;
        while (*p && *p != ' ')
            p++;
    }
    int number = atoi(p);
    return number > 0 ? number : 1;
}

int read_pgn_game(pgn_reader_s* r, pgn_game_s* g, int max_plies)
{
    if (max_plies > PGN_MAX_MOVES)
        max_plies = PGN_MAX_MOVES;
    g->status = PGN_READ;
    g->result = 3;
    g->from_setup = 0;
    g->first_black = 0;
    g->plies = 0;
    g->bad_token[0] = 0;
    g->bad_move_number = 0;
    g->bad_black = 0;
    g->fen[0] = 0;
    g->variant[0] = 0;
    g->other_variant = 0;
    g->event[0] = 0;

    // 1. The tag pairs.
    skip_filler(r);
    if (peek(r) < 0) {
        g->status = PGN_NO_GAME;
        return g->status;
    }
    g->first_line = r->line;
    int tag_result = -1, setup = -1;
    while (peek(r) == '[') {
        next(r);
        char name[64], value[PGN_TAG_VALUE_SIZE];
        read_tag(r, name, sizeof name, value, sizeof value);
        if (strcmp(name, "Result") == 0)
            tag_result = result_code(value);
        else if (strcmp(name, "FEN") == 0)
            snprintf(g->fen, sizeof g->fen, "%s", value);
        else if (strcmp(name, "SetUp") == 0)
            setup = value[0] == '1';
        else if (strcmp(name, "Event") == 0)
            snprintf(g->event, sizeof g->event, "%s", value);
        else if (strcmp(name, "Variant") == 0)
            snprintf(g->variant, sizeof g->variant, "%s", value);
        skip_filler(r);
    }

    // 2. The start position: the FEN tag's, unless SetUp says "0".
    search_ply = 0;
    int playing = 1; // moves are still played
    if (g->variant[0] && !standard_variant(g->variant)) {
        g->status = PGN_BAD_SETUP;
        g->other_variant = 1;
        playing = 0;
    } else if (g->fen[0] && setup != 0) {
        if (set_board_fen(g->fen) != 0) {
            g->status = PGN_BAD_SETUP;
            playing = 0;
        } else {
            g->from_setup = 1;
            compute_keys();
        }
    } else {
        init_board();
        compute_keys();
    }
    search_ply = 0;
    int first_number = g->from_setup ? fen_move_number(g->fen) : 1;
    int first_black = playing && !white_to_play;
    g->first_black = first_black;

    // 3. The move text, to its end.
    char token[PGN_TOKEN_SIZE];
    int marker = -1; // result of the termination marker
    for (;;) {
        int c = peek(r);
        if (c < 0)
            break;
        if (is_space(c)) {
            next(r);
            continue;
        }
        if (c == '%' && r->at_line_start) {
            skip_line(r);
            continue;
        }
        if (c == '[') {
            // An embedded command such as [%clk 0:01:00] outside a comment is passed over;
            // any other "[" starts the next game's tags: this game had no result.
            if (peek(r, 1) == '%') {
                while ((c = next(r)) >= 0 && c != ']' && c != '\n') {
                }
                continue;
            }
            break;
        }
        next(r);
        if (c == '{') {
            if (skip_brace_comment(r) < 0)
                break;
            continue;
        }
        if (c == ';') {
            skip_line(r);
            continue;
        }
        if (c == '(') {
            if (skip_variation(r) < 0)
                break;
            continue;
        }
        if (c == '$') {
            while (is_digit(peek(r)))
                next(r);
            continue;
        }
        if (c == '*') {
            marker = 3;
            break;
        }
        if (c == '-' && peek(r) == '-') {
            next(r);
            if (playing && g->status == PGN_READ && g->plies < max_plies) {
                g->status = PGN_NULL_MOVE;
                playing = 0;
            }
            continue;
        }
        if (!is_letter(c) && !is_digit(c))
            continue; // dots of move numbers, suffixes, stray characters
        int len = 0;
        token[len++] = (char)c;
        int too_long = 0;
        while (is_symbol_char(peek(r))) {
            int d = next(r);
            if (len < PGN_TOKEN_SIZE - 1)
                token[len++] = (char)d;
            else
                too_long = 1;
        }
        token[len] = 0;
        // "e.p." after an en-passant capture, glued to it or not
        if (peek(r) == '.' && peek(r, 1) == 'p' && peek(r, 2) == '.' && token[len - 1] == 'e') {
            next(r);
            next(r);
            next(r);
            token[--len] = 0;
            if (len == 0)
                continue;
        }
        if (strcmp(token, "1-0") == 0 || strcmp(token, "0-1") == 0 ||
            strcmp(token, "1/2-1/2") == 0) {
            marker = result_code(token);
            break;
        }
        int all_digits = 1;
        for (int i = 0; i < len; i++)
            all_digits &= is_digit(token[i]);
        if (all_digits)
            continue;                   // a move number
        if (strcmp(token, "Z0") == 0) { // another writing of the null move
            if (playing && g->status == PGN_READ && g->plies < max_plies) {
                g->status = PGN_NULL_MOVE;
                playing = 0;
            }
            continue;
        }
        if (!playing || g->plies >= max_plies)
            continue;
        if (too_long || !play_pgn_move(token, &g->moves[g->plies])) {
            if (too_long)
                memcpy(token + PGN_TOKEN_SIZE - 4, "...", 4);
            g->status = PGN_BAD_MOVE;
            snprintf(g->bad_token, sizeof g->bad_token, "%s", token);
            g->bad_move_number = first_number + (g->plies + first_black) / 2;
            g->bad_black = (g->plies + first_black) % 2;
            playing = 0;
            continue;
        }
        g->keys[g->plies] = hash_key ^ (uint64_t)(white_to_play ? 0 : 1);
        g->plies++;
    }
    g->result = tag_result >= 0 ? tag_result : marker >= 0 ? marker : 3;
    return g->status;
}
