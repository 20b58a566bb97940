// notation.cpp - coordinate notation, standard algebraic notation and the board diagram.
#include "board/notation.h"
#include <cstring>
#include <strings.h>
#include "board/attack_tables.h"
#include "board/make_move.h"

// Turns moves into text and back, and draws the board. parse_move has no grammar of its own: it
// generates the moves of the current position, writes each one with write_coord and compares the
// texts, so its input must have that form apart from letter case. write_san needs the position
// before the move, because it reads the moving piece from the board; it then plays the move and
// takes it back to choose the check mark. Both switch gen_captures_only off for generation and
// restore it.
static const char san_letter[14] = {'?', 'P', 'P', 'N', 'N', 'K', 'K',
                                    'R', 'R', 'Q', 'Q', 'B', 'B', '?'};

static inline char file_char(int sq)
{
    return (char)('a' + file_of[sq] - 1);
}

void write_coord(move_s move, char* text)
{
    // Square 0 lies on the frame, so no move on the board starts and ends there and two zeros can
    // stand for the null move.
    if (move.from_sq == 0 && move.to_sq == 0) {
        strcpy(text, "0000");
        return;
    }
    // For squares on the board n is 4, so a promotion letter replaces the terminator at index 4
    // and a new one follows at 5, as in "e7e8q".
    int n = snprintf(text, MOVE_TEXT_SIZE, "%c%d%c%d", file_char(move.from_sq),
                     rank_of[move.from_sq], file_char(move.to_sq), rank_of[move.to_sq]);
    if (move.promo_piece) {
        char letter;
        switch (move.promo_piece) {
        case white_knight:
        case black_knight:
            letter = 'n';
            break;
        case white_king:
        case black_king:
            letter = 'k';
            break;
        case white_rook:
        case black_rook:
            letter = 'r';
            break;
        case white_bishop:
        case black_bishop:
            letter = 'b';
            break;
        default:
            letter = 'q';
            break;
        }
        text[n++] = letter;
        text[n] = 0;
    }
}

// Legality of list[i] by make, test and unmake.
static int is_legal_move(const move_s* list, int i, int was_in_check)
{
    make_move(list, i);
    int legal = check_legal(list, i, was_in_check);
    unmake_move(list, i);
    return legal;
}

int parse_move(const char* text, move_s* move)
{
    char word[MOVE_TEXT_SIZE];
    int len = 0;
    while (text[len] && text[len] != ' ' && text[len] != '\t' && text[len] != '\n' &&
           text[len] != '\r') {
        // Fifteen characters fit beside the terminator. A longer word is refused rather than cut,
        // so it cannot match by its beginning.
        if (len >= MOVE_TEXT_SIZE - 1)
            return 0;
        word[len] = text[len];
        len++;
    }
    word[len] = 0;

    move_s list[MAX_MOVES];
    // With captures only, a quiet move such as e2e4 would be missing from the list and so be
    // refused.
    int saved_captures_only = gen_captures_only;
    gen_captures_only = 0;
    int n = generate_moves(list);
    gen_captures_only = saved_captures_only;
    for (int i = 0; i < n; i++) {
        char coord[MOVE_TEXT_SIZE];
        write_coord(list[i], coord);
        // A promotion must name its piece: "e7e8" does not equal "e7e8q". An empty word equals no
        // move.
        if (strcasecmp(coord, word) != 0)
            continue;
        if (is_legal_move(list, i, 1)) {
            *move = list[i];
            return 1;
        }
    }
    return 0;
}

void write_san(move_s move, char* text)
{
    const int f = move.from_sq, t = move.to_sq;
    const int p = board[f];
    // An en-passant capture lands on an empty square, so the board alone would not show it.
    const int capture = board[t] != empty_square || move.ep_capture;
    int saved_captures_only = gen_captures_only;
    gen_captures_only = 0;
    move_s list[MAX_MOVES];

    // 1.-3. The move itself.
    if (p == white_pawn || p == black_pawn) {
        if (capture) {
            if (move.promo_piece)
                snprintf(text, MOVE_TEXT_SIZE, "%cx%c%d=%c", file_char(f), file_char(t), rank_of[t],
                         san_letter[move.promo_piece]);
            else
                snprintf(text, MOVE_TEXT_SIZE, "%cx%c%d", file_char(f), file_char(t), rank_of[t]);
        } else {
            if (move.promo_piece)
                snprintf(text, MOVE_TEXT_SIZE, "%c%d=%c", file_char(t), rank_of[t],
                         san_letter[move.promo_piece]);
            else
                snprintf(text, MOVE_TEXT_SIZE, "%c%d", file_char(t), rank_of[t]);
        }
    } else if (move.castle_type) {
        strcpy(text, (move.castle_type == 1 || move.castle_type == 3) ? "O-O" : "O-O-O");
    } else {
        int checked = in_check() ? 1 : 0;
        int n = generate_moves(list);
        int rival = 0;
        // Only a legal move makes a rival, so a pinned twin adds no extra letter. Zero can mean
        // "none" because no piece stands on square 0.
        for (int i = 0; i < n; i++) {
            if (list[i].to_sq != t || list[i].from_sq == f || board[list[i].from_sq] != p)
                continue;
            if (is_legal_move(list, i, checked)) {
                rival = list[i].from_sq;
                break;
            }
        }
        char letter = san_letter[p];
        const char* x = capture ? "x" : "";
        // Knights on b1 and f3 that both reach d2 differ in file, giving "Nbd2"; rooks on a1 and
        // a5 that both reach a3 share it, so the rank is written: "R1a3".
        if (!rival)
            snprintf(text, MOVE_TEXT_SIZE, "%c%s%c%d", letter, x, file_char(t), rank_of[t]);
        else if (file_of[rival] == file_of[f])
            snprintf(text, MOVE_TEXT_SIZE, "%c%d%s%c%d", letter, rank_of[f], x, file_char(t),
                     rank_of[t]);
        else
            snprintf(text, MOVE_TEXT_SIZE, "%c%c%s%c%d", letter, file_char(f), x, file_char(t),
                     rank_of[t]);
    }

    // 4. Legality and check marks.
    move_s self[1] = {move};
    // Once the move is made the opponent is to move, so in_check and generate_moves below speak of
    // the opponent's king and replies. One legal reply gives "+", none gives "#".
    make_move(self, 0);
    if (!check_legal(self, 0, 1)) {
        strcpy(text, "illg");
    } else if (in_check()) {
        int n = generate_moves(list);
        int escape = 0;
        for (int i = 0; i < n && !escape; i++)
            escape = is_legal_move(list, i, 1);
        strcat(text, escape ? "+" : "#");
    }
    // Reached on the illegal path too, so the caller's position comes back in every case.
    unmake_move(self, 0);
    gen_captures_only = saved_captures_only;
}

void print_board(int orientation, FILE* stream)
{
    static const char* cell[14] = {"  ", " P", "*P", " N", "*N", " K", "*K",
                                   " R", "*R", " Q", "*Q", " B", "*B", "  "};
    static const char separator[] = "+----+----+----+----+----+----+----+----+";
    // The diagram takes 792 characters: 44 for the top line, 88 for each of the 8 ranks and 44 for
    // the file letters.
    char out[2048];
    int n = 0;
    n += snprintf(out + n, sizeof out - n, "  %s\n", separator);
    for (int row = 0; row < 8; row++) {
        int rank = orientation ? 7 - row : row;
        n += snprintf(out + n, sizeof out - n, "%d |", rank + 1);
        for (int col = 0; col < 8; col++) {
            int file = orientation ? col : 7 - col;
            int code = board[square_at(file, rank)];
            n += snprintf(out + n, sizeof out - n, " %s |",
                          cell[code >= 0 && code <= 13 ? code : 0]);
        }
        n += snprintf(out + n, sizeof out - n, "\n  %s\n", separator);
    }
    n += snprintf(out + n, sizeof out - n, "%s",
                  orientation ? "\n     a    b    c    d    e    f    g    h\n\n"
                              : "\n     h    g    f    e    d    c    b    a\n\n");
    fwrite(out, 1, (size_t)n, stream);
    fflush(stream);
}
