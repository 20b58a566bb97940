// fen.cpp - the FEN reader and writer. The reader checks the whole record on a scratch board
// first and changes the position only when the record is sound.
#include <stdint.h>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "board/make_move.h"

static int piece_of_letter(char ch)
{
    switch (ch) {
    case 'P':
        return white_pawn;
    case 'N':
        return white_knight;
    case 'K':
        return white_king;
    case 'R':
        return white_rook;
    case 'Q':
        return white_queen;
    case 'B':
        return white_bishop;
    case 'p':
        return black_pawn;
    case 'n':
        return black_knight;
    case 'k':
        return black_king;
    case 'r':
        return black_rook;
    case 'q':
        return black_queen;
    case 'b':
        return black_bishop;
    default:
        return 0;
    }
}

static const char piece_letter[14] = {'?', 'P', 'p', 'N', 'n', 'K', 'k',
                                      'R', 'r', 'Q', 'q', 'B', 'b', '?'};

static inline int at_end(char ch)
{
    return ch == 0 || ch == '\n' || ch == '\r';
}

static const char* skip_spaces(const char* s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

// A FEN counter: digits alone in their field, kept within low..high; the default when the
// field is missing or is something else (an EPD operation, say). Moves past the field.
static int read_counter(const char** text, int fallback, int low, int high)
{
    const char* s = skip_spaces(*text);
    long long v = 0;
    int digits = 0;
    while (s[digits] >= '0' && s[digits] <= '9') {
        if (v < 1000000000)
            v = v * 10 + (s[digits] - '0');
        digits++;
    }
    int ends = at_end(s[digits]) || s[digits] == ' ' || s[digits] == '\t' || s[digits] == ';';
    if (digits == 0 || !ends)
        return fallback;
    *text = s + digits;
    return v < low ? low : v > high ? (int)high : (int)v;
}

// Slow attack test on a scratch mailbox, used before the position is committed.
static int scratch_attacked(const int* b, int sq, int by_white)
{
    static const int knight_steps[8] = {-25, -23, -14, -10, 10, 14, 23, 25};
    static const int king_steps[8] = {-13, -12, -11, -1, 1, 11, 12, 13};
    const int c = by_white ? 0 : 1;
    const int pawn_dir = by_white ? -1 : 1; // the attacking pawn stands behind the square
    if (b[sq + 12 * pawn_dir - 1] == white_pawn + c || b[sq + 12 * pawn_dir + 1] == white_pawn + c)
        return 1;
    for (int i = 0; i < 8; i++) {
        if (b[sq + knight_steps[i]] == white_knight + c)
            return 1;
        if (b[sq + king_steps[i]] == white_king + c)
            return 1;
    }
    for (int i = 0; i < 8; i++) {
        int step = king_steps[i];
        int diagonal = !(step == 1 || step == -1 || step == 12 || step == -12);
        int t = sq + step;
        while (b[t] == empty_square)
            t += step;
        int q = b[t];
        if (q == white_queen + c || q == (diagonal ? white_bishop : white_rook) + c)
            return 1;
    }
    return 0;
}

int set_board_fen(const char* text)
{
    int scratch[BOARD_SIZE];
    for (int sq = 0; sq < BOARD_SIZE; sq++)
        scratch[sq] = off_board;

    // 1. Placement, from a8 rank by rank; every rank ends exactly at file h.
    const char* s = skip_spaces(text);
    if (at_end(*s))
        return FEN_EMPTY;
    int rank = 7, file = 0, pieces = 0;
    int white_king_at = 0, black_king_at = 0;
    for (; !at_end(*s) && *s != ' ' && *s != '\t'; s++) {
        char ch = *s;
        if (ch >= '1' && ch <= '8') {
            int n = ch - '0';
            if (file + n > 8)
                return FEN_BAD_PLACEMENT;
            for (int k = 0; k < n; k++)
                scratch[square_at(file++, rank)] = empty_square;
        } else if (ch == '/') {
            if (file != 8 || rank == 0)
                return FEN_BAD_PLACEMENT;
            rank--;
            file = 0;
        } else {
            int code = piece_of_letter(ch);
            if (!code || file >= 8)
                return FEN_BAD_PLACEMENT;
            if (++pieces > MAX_PIECES)
                return FEN_TOO_MANY_PIECES;
            int sq = square_at(file++, rank);
            scratch[sq] = code;
            if (code == white_king)
                white_king_at = sq;
            if (code == black_king)
                black_king_at = sq;
        }
    }
    if (rank != 0 || file != 8)
        return FEN_BAD_PLACEMENT;

    // 2. Side to move; a missing field keeps the side as it was.
    int white = white_to_play;
    s = skip_spaces(s);
    if (!at_end(*s)) {
        white = *s == 'w' ? 1 : 0;
        while (!at_end(*s) && *s != ' ' && *s != '\t')
            s++;
    }

    // 3. Castling field: letters of KQkq grant rights, "-" grants none, and a missing field
    //    or one of other characters only leaves the rights to the placement.
    int rights = 0, dash = 0;
    s = skip_spaces(s);
    for (; !at_end(*s) && *s != ' ' && *s != '\t'; s++) {
        switch (*s) {
        case 'K':
            rights |= 1;
            break;
        case 'Q':
            rights |= 2;
            break;
        case 'k':
            rights |= 4;
            break;
        case 'q':
            rights |= 8;
            break;
        case '-':
            dash = 1;
            break;
        default:
            break;
        }
    }
    int derive = rights == 0 && !dash;

    // 4. En passant: a square the side to move's pawn can really capture onto, else none.
    int ep = 0;
    s = skip_spaces(s);
    if (s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8') {
        int sq = square_at(s[0] - 'a', s[1] - '1');
        int behind = white ? sq - 12 : sq + 12; // the pawn that made the double step
        int start = white ? sq + 12 : sq - 12;  // the square it came from
        if (rank_of[sq] == (white ? 6 : 3) && scratch[sq] == empty_square &&
            scratch[behind] == (white ? black_pawn : white_pawn) && scratch[start] == empty_square)
            ep = sq;
    }
    if (s[0] == '-' || (s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8'))
        while (!at_end(*s) && *s != ' ' && *s != '\t')
            s++;

    // 4b. The half-move clock and the full-move number, when given.
    int halfmoves = read_counter(&s, 0, 0, FEN_MAX_HALFMOVES);
    int move_number = read_counter(&s, 1, 1, FEN_MAX_MOVE_NUMBER);

    // 5. Soundness: one king each, sensible pawns and piece counts, and the side that has
    //    just moved not in check.
    int count[14] = {0};
    int side_count[2] = {0, 0};
    for (int sq = SQ_A1; sq <= SQ_H8; sq++) {
        int code = scratch[sq];
        if (!is_piece(code))
            continue;
        count[code]++;
        side_count[code & 1]++;
        if ((code == white_pawn || code == black_pawn) && (rank_of[sq] == 1 || rank_of[sq] == 8))
            return FEN_BAD_PAWNS;
    }
    if (count[white_king] != 1 || count[black_king] != 1)
        return FEN_KING_COUNT;
    if (count[white_pawn] > 8 || count[black_pawn] > 8)
        return FEN_BAD_PAWNS;
    if (side_count[0] > 16 || side_count[1] > 16)
        return FEN_SIDE_TOO_BIG;
    if (white ? scratch_attacked(scratch, black_king_at, 1)
              : scratch_attacked(scratch, white_king_at, 0))
        return FEN_OPPONENT_IN_CHECK;

    // 6. Commit.
    memcpy(board, scratch, sizeof board);
    white_castled = 0;
    black_castled = 0;
    book_ply = 70;
    game_ply = 0;
    fifty_clock = halfmoves;
    first_move_number = move_number;
    black_moved_first = !white;
    search_ply = 0;
    white_to_play = white;
    touch_count[SQ_E1] = touch_count[SQ_H1] = touch_count[SQ_A1] = 1;
    touch_count[SQ_E8] = touch_count[SQ_H8] = touch_count[SQ_A8] = 1;
    if (derive) {
        if (board[SQ_E8] == black_king && board[SQ_A8] == black_rook)
            rights |= 8;
        if (board[SQ_E8] == black_king && board[SQ_H8] == black_rook)
            rights |= 4;
        if (board[SQ_E1] == white_king && board[SQ_A1] == white_rook)
            rights |= 2;
        if (board[SQ_E1] == white_king && board[SQ_H1] == white_rook)
            rights |= 1;
    }
    if (rights & 1)
        touch_count[SQ_H1] = touch_count[SQ_E1] = 0;
    if (rights & 2)
        touch_count[SQ_A1] = touch_count[SQ_E1] = 0;
    if (rights & 4)
        touch_count[SQ_H8] = touch_count[SQ_E8] = 0;
    if (rights & 8)
        touch_count[SQ_A8] = touch_count[SQ_E8] = 0;
    ep_target = ep;
    rebuild_piece_lists();
    compute_keys();
    game_keys[game_ply] = hash_key;
    return FEN_OK;
}

const char* fen_error_text(int status)
{
    switch (status) {
    case FEN_OK:
        return "no error";
    case FEN_EMPTY:
        return "no piece placement";
    case FEN_BAD_PLACEMENT:
        return "bad piece placement (8 ranks of 8 squares, letters PNBRQK pnbrqk, digits 1-8)";
    case FEN_TOO_MANY_PIECES:
        return "more than 32 pieces";
    case FEN_KING_COUNT:
        return "each side needs exactly one king";
    case FEN_BAD_PAWNS:
        return "pawns on the first or last rank, or more than 8 pawns of a side";
    case FEN_SIDE_TOO_BIG:
        return "more than 16 pieces of a side";
    case FEN_OPPONENT_IN_CHECK:
        return "the side not to move is in check";
    default:
        return "unknown error";
    }
}

void write_fen(char* buffer)
{
    char* out = buffer;

    // 1. Placement.
    for (int rank = 7; rank >= 0; rank--) {
        int run = 0;
        for (int file = 0; file < 8; file++) {
            int code = board[square_at(file, rank)];
            if (!is_piece(code)) {
                run++;
                continue;
            }
            if (run)
                *out++ = (char)('0' + run);
            run = 0;
            *out++ = piece_letter[code];
        }
        if (run)
            *out++ = (char)('0' + run);
        if (rank)
            *out++ = '/';
    }

    // 2. Side to move.
    *out++ = ' ';
    *out++ = white_to_play ? 'w' : 'b';

    // 3. Castling rights from the touch counts.
    *out++ = ' ';
    char* rights = out;
    if (!touch_count[SQ_E1] && !touch_count[SQ_H1])
        *out++ = 'K';
    if (!touch_count[SQ_E1] && !touch_count[SQ_A1])
        *out++ = 'Q';
    if (!touch_count[SQ_E8] && !touch_count[SQ_H8])
        *out++ = 'k';
    if (!touch_count[SQ_E8] && !touch_count[SQ_A8])
        *out++ = 'q';
    if (out == rights)
        *out++ = '-';

    // 4. En passant.
    *out++ = ' ';
    if (ep_target) {
        *out++ = (char)('a' + file_of[ep_target] - 1);
        *out++ = (char)('0' + rank_of[ep_target]);
    } else {
        *out++ = '-';
    }

    // 5. The half-move clock and the full-move number.
    int move_number = first_move_number + (game_ply + black_moved_first) / 2;
    snprintf(out, 24, " %d %d", fifty_clock, move_number);
}
