// tablebase.cpp - the engine's side of the endgame tablebases: initialisation with its
// messages, the probe of the position on the board, and the conversion of the tables'
// values into search scores.
#include "search/tablebase.h"

#include <unistd.h>

#include <cstdlib>

#include "board/position.h"
#include "game/game.h"
#include "game/log.h"
#include "search/gaviota_adapter.h"

int tb_max_pieces;
int tb_enabled = 1;
char egtb_path[EGTB_PATH_SIZE] = "TB";
int egtb_cache_bytes = 1048576;
int tb_probes;
int tb_hits;

namespace
{

// The cache buffer while an initialisation checks that the memory can be had (the library
// keeps its own cache of that size; see egtb_set_cache).
void* egtb_cache;

// Piece code to the tables' piece kind: pawn 1, knight 2, bishop 3, rook 4, queen 5, king 6.
constexpr int kind_of_code[14] = {0, 1, 1, 2, 2, 6, 6, 4, 4, 5, 5, 3, 3, 0};
constexpr int KIND_KING = 6;

inline int table_square(int sq) // a1 = 0, h1 = 7, h8 = 63
{
    return file_of[sq] + 8 * rank_of[sq] - 9;
}

size_t physical_memory_bytes()
{
    long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    return (size_t)pages * (size_t)page_size;
}

// The tables know no castling: a position in which a castling move is still possible is
// not theirs to answer.
int castling_possible()
{
    if (board[SQ_E1] == white_king && touch_count[SQ_E1] == 0) {
        if (board[SQ_H1] == white_rook && touch_count[SQ_H1] == 0)
            return 1;
        if (board[SQ_A1] == white_rook && touch_count[SQ_A1] == 0)
            return 1;
    }
    if (board[SQ_E8] == black_king && touch_count[SQ_E8] == 0) {
        if (board[SQ_H8] == black_rook && touch_count[SQ_H8] == 0)
            return 1;
        if (board[SQ_A8] == black_rook && touch_count[SQ_A8] == 0)
            return 1;
    }
    return 0;
}

// The en-passant square for the tables: the target when a pawn of the side to move stands
// next to the pawn that just advanced two squares, else none.
int table_ep_square()
{
    if (!ep_target)
        return EGTB_NO_SQUARE;
    int own_pawn = white_to_play ? white_pawn : black_pawn;
    int left = white_to_play ? ep_target + STEP_DOWN_LEFT : ep_target + STEP_UP_LEFT;
    int right = white_to_play ? ep_target + STEP_DOWN_RIGHT : ep_target + STEP_UP_RIGHT;
    if (board[left] == own_pawn || board[right] == own_pawn)
        return table_square(ep_target);
    return EGTB_NO_SQUARE;
}

void print_note(const char* text, const char* detail)
{
    log_remark("%s%s\n", text, detail);
}

} // namespace

int tb_initialise()
{
    // 1. Give back what an earlier initialisation set up.
    free(egtb_cache);
    egtb_cache = nullptr;
    egtb_done();
    tb_max_pieces = 0;
    if (egtb_cache_bytes <= 0)
        return 1;

    // 2. The cache. More than the machine's memory can never be had, whatever the
    // allocator promises.
    size_t size = (size_t)egtb_cache_bytes, memory = physical_memory_bytes();
    if (!memory || size <= memory)
        egtb_cache = malloc(size);
    if (!egtb_cache) {
        log_printf("Could not allocate EGTB buffer.\n");
        return 1;
    }

    // 3. The tables.
    size_t bytes = 0;
    tb_max_pieces = egtb_init(egtb_path, &bytes);
    if (egtb_report.skipped_dirs)
        print_note("EGTB: not a sound table file, its directory is not used: ",
                   egtb_report.bad_file);
    if (!uci_mode) {
        log_printf("%d piece endgame tablebases found\n", tb_max_pieces);
        log_printf("Allocated %dKb for indices and tables.\n", (int)((bytes + 1023) / 1024));
    }

    // 4. Hand the cache over. The library allocates a cache of that size itself, so the
    // buffer that proved the memory can be had is given back first.
    free(egtb_cache);
    egtb_cache = nullptr;
    if (!egtb_set_cache(size, nullptr)) {
        log_printf("Could not enable EGTB buffer.\n");
        return 0;
    }
    return 1;
}

int tb_value_to_score(int value, int ply)
{
    if (value > 0)
        return 2 * value - 32765 - ply;
    if (value < 0)
        return 2 * value + 32764 + ply;
    return 0;
}

int tb_probe_position()
{
    // 1. Count the probe (without tables nothing is probed, nor counted).
    if (tb_max_pieces <= 0)
        return NO_TB_RESULT;
    tb_probes++;

    // 2. One list per side (kinds, then squares; the king in slot 0) and the material.
    int lists[2][EGTB_LIST_SIZE] = {};
    int counts[10] = {};
    int others[2] = {0, 0};
    int seen = 0;
    for (int i = 1; i < PIECE_LIST_SIZE && seen < piece_total; i++) {
        int sq = piece_list[i];
        if (!sq)
            continue;
        seen++;
        int code = board[sq];
        int kind = kind_of_code[code];
        if (!kind)
            return NO_TB_RESULT;
        int side = (code & 1) ? 0 : 1;
        if (kind == KIND_KING) {
            lists[side][0] = KIND_KING;
            lists[side][4] = table_square(sq);
            continue;
        }
        if (others[side] == 3)
            return NO_TB_RESULT;
        int slot = ++others[side];
        lists[side][slot] = kind;
        lists[side][4 + slot] = table_square(sq);
        counts[5 * side + kind - 1]++;
    }
    if (lists[0][0] != KIND_KING || lists[1][0] != KIND_KING || castling_possible())
        return NO_TB_RESULT;

    // 3. The table, and the order the table keeps the sides in.
    int t = egtb_find_table(counts);
    if (t == 0)
        return NO_TB_RESULT;
    int side = white_to_play ? 0 : 1, mirrored = 0;
    const int* first = lists[0];
    const int* second = lists[1];
    if (t < 0) {
        t = -t;
        first = lists[1];
        second = lists[0];
        mirrored = 1;
        side ^= 1;
    }

    // 4. The file for this side to move.
    if (!egtb_registered(t, side))
        return NO_TB_RESULT;

    // 5-6. En passant, index and value.
    int v = egtb_probe(side, t, first, second, table_ep_square(), mirrored);
    if (v == EGTB_NO_VALUE)
        return NO_TB_RESULT;

    // 7. The score.
    tb_hits++;
    return tb_value_to_score(v, search_ply);
}

void tb_reset_counters()
{
    tb_probes = 0;
    tb_hits = 0;
}

void tb_release()
{
    free(egtb_cache);
    egtb_cache = nullptr;
    egtb_done();
    tb_max_pieces = 0;
}
