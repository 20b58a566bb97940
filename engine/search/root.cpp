// root.cpp - one iteration over the root moves: aspiration window, null-window tests of
// later moves with re-searches, root statistics, the easy-move rule, game ends at the root,
// and every thinking-output line (console/xboard, UCI, MultiPV, fail high and low).
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "game/game.h"
#include "game/log.h"
#include "parallel/split.h"
#include "search/smp_search.h"
#include "search/tablebase.h"
#include "search/search.h"
#include "search/tt.h"

int root_best_score = -MATE, root_best_index = -1;
int root_scores[MAX_MOVES];
uint64_t root_nodes[MAX_MOVES];
int multipv = 1;
int multipv_scores[MAX_MOVES + 1];
int root_move_total, root_moves_left;
char currmove_text[16];
int best_move_changes;
move_s last_iteration_best;
int completed_depth;

namespace
{

// One line of the MultiPV output without its time and node figures, which are those of
// the moment the line is printed.
constexpr int MULTIPV_PV_SIZE = 512;
struct multipv_line_s {
    int depth, seldepth, score;
    char pv[MULTIPV_PV_SIZE];
};
// The lines of the iteration running, by the number of their root move.
multipv_line_s multipv_lines[MAX_MOVES + 1];
// The lines of the last iteration whose result was taken, best first.
multipv_line_s kept_lines[MAX_MOVES];
int kept_line_count;

// The last PV line shown, so that a line is not printed twice at one depth.
char shown_line[PV_TEXT_SIZE];
int shown_depth = -1, shown_score;

// The root move being searched, so the printers can take it back for their notation.
move_s* root_list;
int root_index = -1;
int root_move_made;
int root_number; // 1-based number of the move being searched

// UCI hosts always get thinking lines; "post" switches them for the console and xboard.
inline bool thinking_wanted()
{
    return uci_mode || post_thinking;
}

inline bool stopped_at_root()
{
    return time_exit || (!own_proc_busy() || search_aborted());
}

// Appends text to a bounded buffer.
void append(char* buffer, size_t size, const char* text)
{
    size_t len = strlen(buffer);
    if (len + 1 >= size)
        return;
    snprintf(buffer + len, size - len, "%s", text);
}

int centis_now()
{
    return elapsed_centis();
}

// Row 1 of the PV: the root move followed by the line its search found.
void copy_root_pv(const move_s& m)
{
    pv[1][1] = m;
    int len = pv_length[2];
    if (len > MAX_PLY)
        len = MAX_PLY;
    for (int j = 2; j < len; j++)
        pv[1][j] = pv[2][j];
    pv_length[1] = len > 2 ? len : 2;
}

uint64_t node_total()
{
    return all_process_nodes();
}

// Text of a move in the current position: coordinates under UCI, algebraic otherwise.
void move_text(const move_s& m, char* text)
{
    if (uci_mode)
        write_coord(m, text);
    else
        write_san(m, text);
}

// Finds the generated move equal to m (from, to, promotion) and makes it if legal.
// Returns 1 and fills made[] when it was made.
int make_checked(const move_s& m, move_s* made)
{
    move_s list[MAX_MOVES];
    int was_in_check = in_check() ? 1 : 0;
    int n = generate_moves(list);
    for (int i = 0; i < n; i++) {
        if (!same_move(list[i], m))
            continue;
        made[0] = list[i];
        make_move(made, 0);
        if (check_legal(made, 0, was_in_check))
            return 1;
        unmake_move(made, 0);
        return 0;
    }
    return 0;
}

// Takes the root move back while a printer produces text from the root position.
struct root_undo_guard {
    int undone = 0;
    root_undo_guard()
    {
        if (root_move_made && root_list && root_index >= 0) {
            unmake_move(root_list, root_index);
            undone = 1;
        }
    }
    ~root_undo_guard()
    {
        if (undone)
            make_move(root_list, root_index);
    }
};

} // namespace

int in_search_moves(const move_s& m)
{
    for (int i = 0; i < search_move_count; i++)
        if (same_move(search_moves[i], m))
            return 1;
    return 0;
}

int shown_mate(int score)
{
    int a = score < 0 ? -score : score;
    int n = (MATE - a) / 2;
    return score < 0 ? -n : n;
}

// The score as xboard shows it: centipawns, or 100000 + N for a mate in N moves.
static int xboard_score(int score)
{
    if (score > MATE_BOUND)
        return 100000 + shown_mate(score);
    if (score < -MATE_BOUND)
        return -100000 + shown_mate(score);
    return score;
}

// " score cp N" or " score mate N" for UCI lines.
static void uci_score(int score, char* text, size_t size)
{
    if (score > MATE_BOUND || score < -MATE_BOUND)
        snprintf(text, size, "score mate %d", shown_mate(score));
    else
        snprintf(text, size, "score cp %d", score);
}

// Moves made from the current position along the table's best moves, as text.
// `made` and `count` hold the line so far (the caller takes everything back).
static void extend_pv_from_table(char* buffer, size_t size, move_s* made, int* count, int limit)
{
    uint64_t seen[MAX_PLY];
    int seen_n = 0;
    while (*count < limit && *count < MAX_PLY - 1) {
        uint64_t key = white_to_play ? hash_key : ~hash_key;
        bool repeated = false;
        for (int k = 0; k < seen_n; k++)
            if (seen[k] == key)
                repeated = true;
        if (repeated)
            break;
        seen[seen_n++] = key;
        int index = tt_best_index();
        if (index < 0)
            break;
        move_s list[MAX_MOVES];
        int checked = in_check();
        int n = checked ? generate_evasions(list, checked) : generate_moves(list);
        if (index >= n)
            break;
        char text[16];
        move_text(list[index], text);
        made[*count] = list[index];
        make_move(made, *count);
        if (!check_legal(made, *count, checked ? 1 : 0)) {
            unmake_move(made, *count);
            break;
        }
        (*count)++;
        char piece[24];
        if (!xboard_mode && !uci_mode && !fritz_mode)
            snprintf(piece, sizeof piece, "<%s> ", text);
        else
            snprintf(piece, sizeof piece, "%s ", text);
        append(buffer, size, piece);
    }
}

static void undo_line(move_s* made, int count)
{
    for (int k = count - 1; k >= 0; k--)
        unmake_move(made, k);
}

// The principal variation of row 1 followed by its extension from the table.
static void build_pv_text(char* buffer, size_t size)
{
    buffer[0] = 0;
    root_undo_guard guard;
    move_s made[MAX_PLY];
    int count = 0;
    int len = pv_length[1];
    if (len > MAX_PLY)
        len = MAX_PLY;
    for (int j = 1; j < len && count < MAX_PLY - 1; j++) {
        const move_s& m = pv[1][j];
        if (is_null_move(m))
            break;
        char text[16];
        move_text(m, text);
        if (!make_checked(m, &made[count]))
            break;
        count++;
        append(buffer, size, text);
        append(buffer, size, " ");
    }
    extend_pv_from_table(buffer, size, made, &count, 20);
    undo_line(made, count);
}

void pv_text(char* buffer)
{
    build_pv_text(buffer, PV_TEXT_SIZE);
}

void print_pv(int score)
{
    if (!is_master || !thinking_wanted())
        return;
    static char line[PV_TEXT_SIZE];
    build_pv_text(line, sizeof line);
    // The same line is offered again from the root position and at the end of the
    // iteration; a line already shown at this depth with this score is not repeated.
    if (shown_depth == iteration_depth && shown_score == score && !strcmp(shown_line, line))
        return;
    shown_depth = iteration_depth;
    shown_score = score;
    snprintf(shown_line, sizeof shown_line, "%s", line);
    for (size_t n = strlen(line); n && line[n - 1] == ' ';)
        line[--n] = 0;
    int cs = centis_now();
    if (uci_mode) {
        char sc[32];
        uci_score(score, sc, sizeof sc);
        log_printf("info currmove %s currmovenumber %d\n", currmove_text, root_number);
        log_printf("info depth %d seldepth %d time %d nodes %" PRIu64
                   " %s tbhits %d multipv 1 pv %s\n",
                   iteration_depth, seldepth, cs * 10, node_total(), sc, tb_hits, line);
        return;
    }
    char splits_text[24] = "";
    if (!xboard_mode)
        snprintf(splits_text, sizeof splits_text, "(%d)", splits);
    log_printf("%2d %7d %5d %8" PRIu64 "  %s%s\n", iteration_depth, xboard_score(score), cs,
               node_total(), line, splits_text);
}

static void print_multipv_line(int rank, const multipv_line_s& l)
{
    char sc[32];
    uci_score(l.score, sc, sizeof sc);
    log_printf("info multipv %d depth %d seldepth %d time %d nodes %" PRIu64
               " %s tbhits %d pv %s\n",
               rank, l.depth, l.seldepth > l.depth ? l.seldepth : l.depth, elapsed_millis(),
               node_total(), sc, tb_hits, l.pv);
}

// The numbers of this iteration's searched lines, best first (stable among equals).
static int ordered_lines(int* order)
{
    int kept = 0;
    for (int k = 1; k <= MAX_MOVES; k++)
        if (multipv_scores[k] != -MATE)
            order[kept++] = k;
    for (int a = 1; a < kept; a++) {
        int x = order[a], b = a;
        while (b > 0 && multipv_scores[order[b - 1]] < multipv_scores[x]) {
            order[b] = order[b - 1];
            b--;
        }
        order[b] = x;
    }
    return kept;
}

void keep_multipv_lines()
{
    int order[MAX_MOVES];
    int kept = ordered_lines(order);
    kept_line_count = kept < multipv ? kept : multipv;
    for (int r = 0; r < kept_line_count; r++)
        kept_lines[r] = multipv_lines[order[r]];
}

void print_final_uci_info()
{
    if (!is_master || !uci_mode)
        return;
    int depth = completed_depth > 0 ? completed_depth : 1;
    // Several lines: those of the last iteration whose result was taken, once each.
    if (multipv > 1 && kept_line_count > 0) {
        for (int r = 0; r < kept_line_count; r++)
            print_multipv_line(r + 1, kept_lines[r]);
        return;
    }
    // One line: the principal variation of the move decided (or the move alone).
    char line[PV_TEXT_SIZE], sc[32];
    snprintf(line, sizeof line, "%s", pv_line_text);
    size_t n = strlen(line);
    while (n && line[n - 1] == ' ')
        line[--n] = 0;
    uci_score(decision_score, sc, sizeof sc);
    log_printf("info depth %d seldepth %d time %d nodes %" PRIu64 " %s tbhits %d%s%s\n", depth,
               seldepth > depth ? seldepth : depth, elapsed_millis(), node_total(), sc, tb_hits,
               line[0] ? " pv " : "", line);
}

static void bound_line(int score, const move_s& move, int lower)
{
    // Several lines show exact scores only.
    if (!is_master || !thinking_wanted() || multipv > 1)
        return;
    char text[16];
    {
        root_undo_guard guard;
        move_text(move, text);
    }
    int cs = centis_now();
    if (uci_mode) {
        char sc[32];
        uci_score(score, sc, sizeof sc);
        if (lower) {
            log_printf("info depth %d seldepth %d time %d nodes %" PRIu64
                       " %s lowerbound tbhits %d multipv 1 pv %s\n",
                       iteration_depth, seldepth, cs * 10, node_total(), sc, tb_hits, text);
            log_printf("info currmove %s currmovenumber %d\n", currmove_text, root_number);
        } else {
            log_printf("info currmove %s currmovenumber %d\n", currmove_text, root_number);
            log_printf("info depth %d seldepth %d time %d nodes %" PRIu64
                       " %s upperbound tbhits %d multipv 1 pv %s\n",
                       iteration_depth, seldepth, cs * 10, node_total(), sc, tb_hits, text);
        }
        return;
    }
    log_printf("%2d %7d %5d %8" PRIu64 "  %s %s\n", iteration_depth, xboard_score(score), cs,
               node_total(), text, lower ? "!!" : "??");
}

void print_fail_high(int score, const move_s& move)
{
    bound_line(score, move, 1);
}

void print_fail_low(int score, const move_s& move)
{
    bound_line(score, move, 0);
}

void print_multipv(int score, int number, const move_s& move)
{
    if (!is_master || number < 1 || number > MAX_MOVES)
        return;
    // The move's own line: the move, then the table's line from the position after it.
    multipv_line_s& l = multipv_lines[number];
    l.depth = iteration_depth;
    l.seldepth = seldepth;
    l.score = score;
    l.pv[0] = 0;
    {
        root_undo_guard guard;
        char text[16];
        write_coord(move, text);
        append(l.pv, sizeof l.pv, text);
        append(l.pv, sizeof l.pv, " ");
        move_s made[MAX_PLY];
        int count = 0;
        if (make_checked(move, &made[0])) {
            count = 1;
            extend_pv_from_table(l.pv, sizeof l.pv, made, &count, 20);
            undo_line(made, count);
        }
    }
    size_t n = strlen(l.pv);
    while (n && l.pv[n - 1] == ' ')
        l.pv[--n] = 0;
    multipv_scores[number] = score;
    if (!thinking_wanted())
        return;

    // The best lines of this iteration, each once, with the figures of now; a line that is
    // not among them changes nothing shown.
    int order[MAX_MOVES];
    int kept = ordered_lines(order);
    int shown = kept < multipv ? kept : multipv;
    int rank = 0;
    for (int r = 0; r < shown; r++)
        if (order[r] == number)
            rank = r + 1;
    if (rank == 0)
        return;
    for (int r = 0; r < shown; r++)
        print_multipv_line(r + 1, multipv_lines[order[r]]);
}

void print_stat01()
{
    if (!is_master)
        return;
    if (xboard_mode == 2)
        log_printf("stat01: %d %" PRIu64 " %d %d %d %s\n", elapsed_centis(), node_total(),
                   iteration_depth, root_moves_left, root_move_total, currmove_text);
    else
        log_printf("stat01: %d %" PRIu64 " %d %d %d\n", elapsed_centis(), node_total(),
                   iteration_depth, root_moves_left, root_move_total);
}

void print_search_totals()
{
    if (uci_mode)
        return;
    log_printf("EGTB Hits: %d  EGTB Probes: %d\n", tb_hits, tb_probes);
    print_split_stats(); // "SMP splits: ..." summed over every process of the search
}

move_s root_search(int alpha, int beta, int depth)
{
    // 1. A clean start.
    if (iteration_depth <= 1) {
        shown_depth = -1;
        kept_line_count = 0;
    }
    search_ply = 1;
    searching_pv = 1;
    time_exit = 0;
    time_failure = 0;
    root_best_score = -MATE;
    move_s best{};
    const int max_ply = search_depth_limit();

    // 2. Whether the root lies inside the tablebases.
    int root_in_tables = 0;
    if (tb_enabled && tb_max_pieces > 0 && piece_total <= tb_max_pieces)
        root_in_tables = tb_probe_root_position() != NO_TB_RESULT;

    // 3. The root key and the PV row.
    if (game_ply >= 0 && game_ply < GAME_HISTORY_SIZE)
        game_keys[game_ply] = hash_key;
    pv_length[1] = 1;

    // 4. The root check extension.
    const int root_in_check = in_check() ? 1 : 0;
    in_check_at[1] = root_in_check;
    if (root_in_check) {
        depth += 8;
        search_stats.check_exts++;
    }

    // 5. Moves and their order.
    move_s moves[MAX_MOVES];
    int gain[MAX_MOVES], scores[MAX_MOVES];
    int count = generate_moves(moves);
    order_moves(moves, gain, scores, count, -1, SCORE_REMOVED);
    tb_rank_root_moves(moves, scores, count);
    for (int i = 0; i < MAX_MOVES; i++)
        root_scores[i] = -MATE;
    for (int i = 0; i <= MAX_MOVES; i++)
        multipv_scores[i] = -MATE;

    root_list = moves;
    int number = 0, completed = 0;
    const uint64_t call_start = node_total(); // the easy-move share is of this search's nodes
    // 6. The moves.
    for (;;) {
        int i = pick_move(scores, count);
        if (i < 0)
            break;
        const move_s m = moves[i];
        // a. Make it.
        make_move(moves, i);
        store_search_key();
        path_move[2] = m;
        uint64_t before = node_total();
        if (!check_legal(moves, i, root_in_check) ||
            (search_move_count > 0 && !in_search_moves(m))) {
            unmake_move(moves, i);
            continue;
        }
        root_index = i;
        root_move_made = 1;
        // b. Number and text.
        number++;
        root_number = number;
        root_moves_left = root_move_total - number;
        unmake_move(moves, i);
        move_text(m, currmove_text);
        make_move(moves, i);
        // c. The current-move line.
        if (uci_mode && is_master && iteration_depth > 4 && elapsed_centis() >= 200) {
            uint64_t n = node_total();
            int cs = elapsed_centis();
            int nps = cs > 0 ? (int)(n * 100 / (uint64_t)cs) : 1;
            log_printf("info depth %d seldepth %d nodes %" PRIu64
                       " currmove %s currmovenumber %d tbhits %d nps %d hashfull %d\n",
                       iteration_depth, seldepth, n, currmove_text, number, tb_hits, nps,
                       (int)((uint64_t)tt_overwrites * 1000 / ((uint64_t)tt_stores + 1)));
        }
        // d. Leaving the tablebases switches probing off.
        if (root_in_tables && tb_probe_root_position() == NO_TB_RESULT)
            tb_enabled = 0;
        // e. Root extensions.
        int e = 0;
        int mover = board[m.to_sq];
        if (search_ply < max_ply + 1 &&
            ((mover == white_pawn && rank_of[m.to_sq] >= 7) ||
             (mover == black_pawn && rank_of[m.to_sq] <= 2) || m.promo_piece))
            e += 6;
        int gives = gives_check(moves, i) ? 1 : 0;
        if (gives) {
            e += 6;
            search_stats.check_exts++;
        }
        count_node(0);
        in_check_at[2] = gives;
        searching_pv = 1;
        // f. Search it.
        const int d = depth + e - 8;
        int v;
        bool full = number == 1 || iteration_depth < 2 || multipv > 1;
        if (full) {
            if (multipv == 1)
                v = -search(-beta, -alpha, d, 0, 0, 0, -1);
            else
                v = -search(-beta, -SCORE_REMOVED, d, 0, 0, 0, -1);
            root_scores[i] = v;
            multipv_scores[number] = v;
            if (!stopped_at_root()) {
                if (v >= beta) {
                    if (iteration_depth > 2)
                        print_fail_high(v, m);
                } else if (v <= alpha && number == 1) {
                    failed = 1;
                    if (iteration_depth > 2)
                        print_fail_low(v, m);
                } else {
                    if (v > alpha) {
                        copy_root_pv(m);
                        if (multipv == 1 && iteration_depth > 2)
                            print_pv(v);
                    }
                    if (multipv > 1)
                        print_multipv(v, number, m);
                }
            }
        } else {
            v = -search(-alpha - 1, -alpha, d, 0, 0, 0, -1);
            if (v > alpha && v < beta && !stopped_at_root()) {
                new_best_pending = 1;
                search_stats.researches++;
                v = -search(-beta, -alpha, d, 0, 0, 0, -1);
                new_best_pending = 0;
                if (v > alpha && !stopped_at_root()) {
                    failed = 0;
                    root_best_index = i;
                    root_best_score = v;
                    best = m;
                    if (v < beta) {
                        copy_root_pv(m);
                        if (multipv == 1 && iteration_depth > 2)
                            print_pv(v);
                    }
                }
            }
            if (v >= beta && iteration_depth > 2 && !stopped_at_root())
                print_fail_high(v, m);
        }
        // g. The best so far.
        if (v > root_best_score && !stopped_at_root()) {
            root_best_index = i;
            root_best_score = v;
            best = m;
        }
        // h. Nothing usable from this iteration.
        if (stopped_at_root() && root_best_score == -MATE && completed == 0)
            time_failure = 1;
        // i. Take it back.
        unmake_move(moves, i);
        root_move_made = 0;
        if (stopped_at_root()) {
            root_index = -1;
            return best;
        }
        completed++;
        // j. A better move.
        if (v > alpha) {
            if (m.captured_piece == empty_square && !m.promo_piece)
                record_quiet_cutoff(m, depth);
            best = m;
            copy_root_pv(m);
            alpha = v;
            root_best_index = i;
            root_best_score = v;
            if (v >= beta) {
                root_nodes[i] = node_total() - before;
                root_index = -1;
                return best;
            }
            if (thinking_wanted() && iteration_depth > 2 && multipv == 1)
                print_pv(v);
        }
        // k. Nodes of this move.
        root_nodes[i] = node_total() - before;
    }
    root_index = -1;

    // 7. After the list.
    if (iteration_depth == 3)
        best_move_changes = 0;
    else if (iteration_depth > 3 && !same_move(best, last_iteration_best))
        best_move_changes++;
    uint64_t all = node_total() - call_start;
    if (root_best_index >= 0 && all > 0 && root_nodes[root_best_index] * 100 / all >= 75 &&
        best_move_changes == 0 && iteration_depth > 6 && time_for_move != NO_TIME_LIMIT &&
        failed == 0) {
        time_for_move /= 2;
        if (xboard_mode && ics_mode && is_master)
            log_printf("tellics whisper Easy move\n");
    }
    last_iteration_best = best;
    // Game ends that the board proves: no legal move at all, or fifty moves without a
    // capture or pawn move already played.
    if (number == 0 && !pondering && time_failure == 0) {
        if (root_in_check)
            game_result = white_to_play ? 2 : 3;
        else
            game_result = 1;
    } else if (fifty_clock >= 100 && !pondering && !uci_mode) {
        game_result = 4;
        root_best_score = 0;
        pv_length[1] = 0;
    }
    return best;
}
