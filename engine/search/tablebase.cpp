// tablebase.cpp - the engine's side of the endgame tablebases: initialisation with its
// messages, the probe of the position on the board, the conversion of the tables' values
// into search scores, and the root's move choice from the Syzygy tables.
#include "search/tablebase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "game/game.h"
#include "game/log.h"
#include "search/gaviota_adapter.h"
#include "search/search.h"
#include "search/syzygy_adapter.h"

int tb_max_pieces;
int tb_enabled = 1;
char egtb_path[EGTB_PATH_SIZE] = "TB";
int egtb_cache_bytes = 1048576;
int tb_probes;
int tb_hits;
char syzygy_path[SYZYGY_PATH_SIZE] = "";
int syzygy_probe_depth = 1;
int syzygy_50_move_rule = 1;
int syzygy_pieces;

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

int gaviota_pieces; // most pieces of any Gaviota table found

// Whether a directory holds Debian's Gaviota tables (one of its scheme directories).
bool debian_gaviota_installed()
{
    struct stat st;
    return stat("/usr/share/gaviotatb/gtb4/kqk.gtb.cp4", &st) == 0 ||
           stat("/usr/share/gaviotatb/gtb1/kqk.gtb.cp1", &st) == 0;
}

// The position on the board as the Syzygy component takes it.
syzygy_board_s syzygy_board()
{
    syzygy_board_s b{};
    // The library's board of each piece kind (pawn .. king as kind_of_code numbers them).
    uint64_t* const kind_board[7] = {nullptr,  &b.pawns,  &b.knights, &b.bishops,
                                     &b.rooks, &b.queens, &b.kings};
    int seen = 0;
    for (int i = 1; i < PIECE_LIST_SIZE && seen < piece_total; i++) {
        int sq = piece_list[i];
        if (!sq)
            continue;
        seen++;
        int code = board[sq];
        uint64_t bit = (uint64_t)1 << table_square(sq);
        ((code & 1) ? b.white : b.black) |= bit;
        *kind_board[kind_of_code[code]] |= bit;
    }
    b.rule50 = (unsigned)fifty_clock;
    int ep = table_ep_square();
    b.ep_square = ep == EGTB_NO_SQUARE ? 0 : (unsigned)ep;
    b.white_to_move = white_to_play;
    return b;
}

// A Syzygy win-draw-loss value to a search score.
int syzygy_score(int wdl)
{
    if (wdl == SYZYGY_CURSED_WIN || wdl == SYZYGY_BLESSED_LOSS)
        wdl = syzygy_50_move_rule ? SYZYGY_DRAW : 2 * wdl;
    if (wdl == SYZYGY_WIN)
        return MATE_BOUND - search_ply;
    if (wdl == SYZYGY_LOSS)
        return search_ply - MATE_BOUND;
    return 0;
}

// The Syzygy tables' score of the position on the board, or NO_TB_RESULT. any_count: the
// answer is wanted whatever the 50-move count (the root's test of the tables).
int syzygy_probe_position(int remaining_plies, bool any_count)
{
    if (piece_total > syzygy_pieces || (!any_count && fifty_clock != 0) || castling_possible())
        return NO_TB_RESULT;
    if (piece_total == syzygy_pieces && remaining_plies < syzygy_probe_depth)
        return NO_TB_RESULT;
    int wdl = syzygy_probe_wdl(syzygy_board());
    if (wdl == SYZYGY_NO_VALUE)
        return NO_TB_RESULT;
    return syzygy_score(wdl);
}

int gaviota_probe_position();

int probe_position(int remaining_plies, bool any_count)
{
    // 1. Count the probe (without tables nothing is probed, nor counted).
    if (tb_max_pieces <= 0)
        return NO_TB_RESULT;
    tb_probes++;

    // 2. The Syzygy tables first, then the Gaviota tables.
    int r = syzygy_pieces > 0 ? syzygy_probe_position(remaining_plies, any_count) : NO_TB_RESULT;
    if (r == NO_TB_RESULT && gaviota_pieces > 0) {
        r = gaviota_probe_position();
        // The Gaviota tables count moves to mate, not the 50-move rule: a mate that would
        // come after the rule's last half-move is left to the search, which sees the draw.
        int a = r < 0 ? -r : r;
        if (r != NO_TB_RESULT && a > MATE_BOUND && fifty_clock + (MATE - a - search_ply) > 100)
            r = NO_TB_RESULT;
    }
    if (r != NO_TB_RESULT)
        tb_hits++;
    return r;
}

// Whether a position since the last capture or pawn move occurred twice (same side to
// move), the root's included: then the root follows the shortest way to the next one.
int repeated_since_reset()
{
    int low = game_ply - fifty_clock;
    if (low < 0)
        low = 0;
    for (int j = game_ply; j >= low + 4; j--)
        for (int i = j - 4; i >= low; i -= 2)
            if (j < GAME_HISTORY_SIZE && game_keys[i] == game_keys[j])
                return 1;
    return 0;
}

inline int mailbox_square(int sq) // 0..63 with a1 = 0 to the board's square
{
    return square_at(sq & 7, sq >> 3);
}

// The last root ranking: the position it was made for and the table's move.
struct root_choice_s {
    uint64_t key;
    int white_to_play;
    int valid;
    move_s move;
};
root_choice_s root_choice;

// How good a move's verdict is for the side that makes it, with the 50-move rule as set.
int verdict_class(int wdl)
{
    if (!syzygy_50_move_rule) {
        if (wdl == SYZYGY_CURSED_WIN)
            return SYZYGY_WIN;
        if (wdl == SYZYGY_BLESSED_LOSS)
            return SYZYGY_LOSS;
    }
    return wdl;
}

} // namespace

// The Syzygy tables under syzygy_path, with their messages.
static void syzygy_initialise()
{
    syzygy_pieces = syzygy_init(syzygy_path);
    if (syzygy_report.skipped_dirs)
        print_note("Syzygy: not a sound table file, its directory is not used: ",
                   syzygy_report.bad_file);
    if (syzygy_path[0]) {
        char text[64];
        snprintf(text, sizeof text, "%d piece Syzygy tablebases found", syzygy_pieces);
        print_note(text, "");
    }
    tb_max_pieces = syzygy_pieces;
}

int tb_initialise()
{
    // 1. Give back what an earlier initialisation set up; the Syzygy tables need no cache.
    free(egtb_cache);
    egtb_cache = nullptr;
    egtb_done();
    gaviota_pieces = 0;
    root_choice.valid = 0;
    syzygy_initialise();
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

    // 3. The tables. Without a path of its own the engine takes Debian's Gaviota tables.
    size_t bytes = 0;
    gaviota_pieces = egtb_init(egtb_path, &bytes);
    if (!gaviota_pieces && strcmp(egtb_path, DEFAULT_EGTB_PATH) == 0 &&
        debian_gaviota_installed()) {
        print_note("No tablebase path set: using Debian's Gaviota tables in ", DEBIAN_GAVIOTA_PATH);
        gaviota_pieces = egtb_init(DEBIAN_GAVIOTA_PATH, &bytes);
    }
    if (egtb_report.skipped_dirs)
        print_note("EGTB: not a sound table file, its directory is not used: ",
                   egtb_report.bad_file);
    if (gaviota_pieces > tb_max_pieces)
        tb_max_pieces = gaviota_pieces;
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

namespace
{

int gaviota_probe_position()
{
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
    return tb_value_to_score(v, search_ply);
}

} // namespace

int tb_probe_position(int remaining_plies)
{
    return probe_position(remaining_plies, false);
}

int tb_probe_root_position()
{
    return probe_position(TB_ANY_DEPTH, true);
}

int tb_rank_root_moves(const move_s* moves, int* scores, int count)
{
    // 1. Only a root the Syzygy tables hold, without castling rights.
    root_choice.valid = 0;
    if (!tb_enabled || syzygy_pieces <= 0 || piece_total > syzygy_pieces || castling_possible())
        return -1;
    syzygy_board_s b = syzygy_board();
    if (!syzygy_50_move_rule)
        b.rule50 = 0;
    static syzygy_root_move_s verdicts[SYZYGY_MAX_MOVES];
    tb_probes++;
    int n = syzygy_probe_root(b, verdicts);
    if (n <= 0)
        return -1;
    tb_hits++;

    // 2. The best class any move reaches, and within it the table's own move: the shortest
    // way to the next capture or pawn move in a win, the longest in a loss.
    int best = SYZYGY_LOSS;
    for (int k = 0; k < n; k++)
        if (verdict_class(verdicts[k].wdl) > best)
            best = verdict_class(verdicts[k].wdl);
    const bool winning = best > SYZYGY_DRAW, losing = best < SYZYGY_DRAW;
    int chosen = -1;
    for (int k = 0; k < n; k++) {
        if (verdict_class(verdicts[k].wdl) != best)
            continue;
        if (chosen < 0 || (winning && verdicts[k].dtz < verdicts[chosen].dtz) ||
            (losing && verdicts[k].dtz > verdicts[chosen].dtz))
            chosen = k;
    }
    // A won root that repeated keeps only the quickest moves: the search cannot go round
    // in circles then.
    const bool strict = (winning && repeated_since_reset()) || losing;

    // 3. The engine's moves: each keeps its order score when it reaches the best class
    // (with the chosen move's distance where only the quickest count), else it is removed.
    int kept = 0, top = SCORE_REMOVED, chosen_index = -1;
    for (int i = 0; i < count; i++) {
        if (scores[i] <= SCORE_REMOVED)
            continue;
        const move_s& m = moves[i];
        int k = 0;
        for (; k < n; k++) {
            const syzygy_root_move_s& v = verdicts[k];
            int promotion = m.promo_piece ? kind_of_code[m.promo_piece] : 0;
            if (mailbox_square(v.from) == m.from_sq && mailbox_square(v.to) == m.to_sq &&
                v.promotion == promotion)
                break;
        }
        // A move the tables do not list is not legal: its score stays, the search drops it.
        if (k == n)
            continue;
        if (verdict_class(verdicts[k].wdl) != best ||
            (strict && verdicts[k].dtz != verdicts[chosen].dtz)) {
            scores[i] = SCORE_REMOVED;
            continue;
        }
        kept++;
        if (scores[i] > top)
            top = scores[i];
        if (k == chosen)
            chosen_index = i;
    }
    if (chosen_index >= 0) {
        scores[chosen_index] = top + 1;
        root_choice.move = moves[chosen_index];
        root_choice.key = hash_key;
        root_choice.white_to_play = white_to_play;
        root_choice.valid = 1;
    }
    return kept;
}

int tb_root_table_move(move_s* m)
{
    if (!root_choice.valid || root_choice.key != hash_key ||
        root_choice.white_to_play != white_to_play)
        return 0;
    *m = root_choice.move;
    return 1;
}

// The settings as lines of text: Gaviota path, Syzygy path, probe depth, 50-move rule.
int tb_write_settings(char* area, int size)
{
    int fits = 1;
    int n = snprintf(area, (size_t)size, "%s\n%s\n%d\n%d\n", egtb_path, syzygy_path,
                     syzygy_probe_depth, syzygy_50_move_rule);
    if (n < 0 || n >= size) {
        fits = 0;
        snprintf(area, (size_t)size, "%s\n\n%d\n%d\n", egtb_path, syzygy_probe_depth,
                 syzygy_50_move_rule);
    }
    return fits;
}

void tb_read_settings(const char* area, int size)
{
    const char* end = (const char*)memchr(area, 0, (size_t)size);
    if (!end)
        return;
    const char* lines[4] = {};
    const char* s = area;
    for (int i = 0; i < 4 && s < end; i++) {
        lines[i] = s;
        const char* nl = (const char*)memchr(s, '\n', (size_t)(end - s));
        s = nl ? nl + 1 : end;
    }
    auto copy_line = [](char* to, size_t to_size, const char* from) {
        size_t n = strcspn(from, "\n");
        if (n >= to_size)
            n = to_size - 1;
        memcpy(to, from, n);
        to[n] = 0;
    };
    if (lines[0])
        copy_line(egtb_path, sizeof egtb_path, lines[0]);
    if (lines[1])
        copy_line(syzygy_path, sizeof syzygy_path, lines[1]);
    if (lines[2])
        syzygy_probe_depth = atoi(lines[2]);
    if (lines[3])
        syzygy_50_move_rule = atoi(lines[3]) != 0;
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
    syzygy_done();
    tb_max_pieces = gaviota_pieces = syzygy_pieces = 0;
    root_choice.valid = 0;
}
