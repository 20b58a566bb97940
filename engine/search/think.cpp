// think.cpp - the move decision: single reply and book shortcuts, pondering state, the game
// phase, clock arithmetic, iterative deepening with aspiration windows, and what follows a
// decision (ponder move, UCI answer, game end by mate, ICS lines, poll rate, learning).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "game/game.h"
#include "game/input.h"
#include "game/log.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "search/smp_search.h"
#include "search/tablebase.h"
#include "search/search.h"
#include "search/tt.h"

int time_for_move;
int time_extension_state;
int node_check_shift = 13;
move_s comp_move, temp_move;
int last_score;
move_s ponder_move;
char ponder_text[16];
move_s prepared_reply;
uint64_t prepared_key;
int prepared_valid;
int game_phase;
int time_failure, failed, time_exit, new_best_pending;
char pv_line_text[PV_TEXT_SIZE];
int decision_score;
int increment_centis;
uint64_t node_limit;
int mate_limit;
move_s search_moves[MAX_MOVES];
int search_move_count;
int bench_mode;

void clear_search_limits()
{
    node_limit = 0;
    mate_limit = 0;
    search_move_count = 0;
}

void wait_for_bestmove_release()
{
    static char line[INPUT_LINE_SIZE];
    while (uci_hold_bestmove) {
        if (reader_read_line(line, sizeof line) < 0) {
            uci_hold_bestmove = 0;
            break;
        }
        log_input_line(line);
        if (search_line_hook)
            search_line_hook(line);
        // A ponder hit with the search already over: the move is ready at once.
        if (!pondering)
            uci_hold_bestmove = 0;
    }
}

// The UCI answer; a held one waits for "stop" or "ponderhit" first.
static void print_bestmove(const char* move, const char* ponder)
{
    wait_for_bestmove_release();
    if (ponder)
        log_printf("bestmove %s ponder %s\n", move, ponder);
    else
        log_printf("bestmove %s\n", move);
}

namespace
{

// Collects the legal moves of the side to move (evasions when in check).
int legal_moves(move_s* out)
{
    move_s list[MAX_MOVES];
    int checked = in_check();
    int n = checked ? generate_evasions(list, checked) : generate_moves(list);
    int legal = 0;
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        if (check_legal(list, i, checked ? 1 : 0))
            out[legal++] = list[i];
        unmake_move(list, i);
    }
    return legal;
}

// Keeps the moves the host allowed ("searchmoves"); all of them when it named none.
int restrict_to_search_moves(move_s* moves, int n)
{
    if (search_move_count == 0)
        return n;
    int kept = 0;
    for (int i = 0; i < n; i++)
        if (in_search_moves(moves[i]))
            moves[kept++] = moves[i];
    return kept;
}

// The legal move equal to m (from, to, promotion), or -1.
int find_legal(const move_s& m, move_s* legal, int n)
{
    for (int i = 0; i < n; i++)
        if (same_move(legal[i], m))
            return i;
    return -1;
}

void coord_text(const move_s& m, char* text)
{
    if (is_null_move(m))
        snprintf(text, 16, "0000");
    else
        write_coord(m, text);
}

// Whether a UCI principal variation starts with the move (other notations are not checked).
bool pv_starts_with(const char* pv_text, const move_s& m)
{
    if (!uci_mode)
        return true;
    char text[16];
    coord_text(m, text);
    size_t n = strlen(text);
    return strncmp(pv_text, text, n) == 0 && (pv_text[n] == ' ' || pv_text[n] == 0);
}

// A move made outside the search (the ponder move): its undo record lives in entry 0.
struct outside_move {
    move_s list[1];
    undo_s undo;
    int made = 0;
};

void make_outside(outside_move* o, const move_s& m)
{
    o->list[0] = m;
    search_ply = 0;
    make_move(o->list, 0);
    o->undo = undo_stack[0];
    search_ply = 0;
    o->made = 1;
}

void unmake_outside(outside_move* o)
{
    if (!o->made)
        return;
    undo_stack[0] = o->undo;
    search_ply = 1;
    unmake_move(o->list, 0);
    search_ply = 0;
    o->made = 0;
}

// The table's best move in the current position, if it is legal; else all zero.
move_s table_move_here()
{
    int index = tt_best_index();
    if (index < 0)
        return move_s{};
    move_s list[MAX_MOVES];
    int checked = in_check();
    int n = checked ? generate_evasions(list, checked) : generate_moves(list);
    if (index >= n)
        return move_s{};
    move_s m = list[index];
    make_move(list, index);
    int ok = check_legal(list, index, checked ? 1 : 0);
    unmake_move(list, index);
    return ok ? m : move_s{};
}

// Whether the side to move is checkmated: in check with no legal move.
bool side_to_move_mated()
{
    move_s legal[MAX_MOVES];
    return in_check() && legal_moves(legal) == 0;
}

void reset_statistics()
{
    search_stats = search_stats_s{};
    tt_probes = tt_hits = tt_stores = tt_overwrites = 0;
    tb_hits = tb_probes = 0;
    nodes = qnodes = 0;
    seldepth = 0;
}

void sleep_ms(int ms)
{
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

} // namespace

int clamp_max_depth(int depth)
{
    return depth < 1 ? 1 : (depth > MAX_SEARCH_DEPTH ? MAX_SEARCH_DEPTH : depth);
}

int search_depth_limit()
{
    return clamp_max_depth(personality.max_depth);
}

void new_game_search_state()
{
    tb_enabled = 1;
    ponder_move = move_s{};
}

void init_search_clock()
{
    node_check_shift = 13;
    increment_centis = 0;
}

void reset_search_state()
{
    ponder_move = move_s{};
    ponder_text[0] = 0;
    prepared_reply = move_s{};
    prepared_valid = 0;
    prepared_key = 0;
    comp_move = temp_move = move_s{};
    last_iteration_best = move_s{};
    best_move_changes = 0;
    completed_depth = 0;
    time_exit = time_failure = failed = new_best_pending = 0;
    time_extension_state = 0;
    clear_ordering_tables();
}

void classify_phase()
{
    int n = 0, w = 0, b = 0;
    for (int code = white_knight; code <= black_bishop; code++) {
        if (code == white_pawn || code == black_pawn || code == empty_square)
            continue;
        n += piece_tally[code];
        if (code == white_king || code == black_king)
            continue;
        int v = abs_value(code) * piece_tally[code];
        if (code & 1)
            w += v;
        else
            b += v;
    }
    bool white_can =
        touch_count[SQ_E1] == 0 && (touch_count[SQ_A1] == 0 || touch_count[SQ_H1] == 0);
    bool black_can =
        touch_count[SQ_E8] == 0 && (touch_count[SQ_A8] == 0 || touch_count[SQ_H8] == 0);
    bool both_castled = white_castled && black_castled;
    if (n > 11 && !both_castled && (white_can || black_can))
        game_phase = 0;
    else if (w <= 1700 && b <= 1700)
        game_phase = 2;
    else
        game_phase = 1;
}

int allocate_time()
{
    const double left = time_left;
    const int m = moves_per_control;
    // The increment in the clock's unit; sub-second increments are kept.
    const double inc = increment_centis > 0 ? increment_centis : 100.0 * increment_secs;
    double r;
    if (m > 0) {
        int k = uci_mode ? m + 1 : m - ((game_ply / 2) % m) + 1;
        double t = (left - 100) / k;
        r = 1.5 * t < left - 100 ? 1.5 * t : t;
    } else {
        double d = 24;
        double base = 100.0 * (60.0 * base_minutes + base_seconds);
        bool fast = base < 36000 && inc == 0;
        if (personality.anti_human && !fritz_mode && (fast || left < 0.8 * base) &&
            (xboard_mode || uci_mode)) {
            double diff = (double)opponent_time - left;
            if (diff > 0.2 * opponent_time)
                d = 30;
            else if (diff > 0.1 * opponent_time)
                d = 28;
            else if (diff > 0.05 * opponent_time)
                d = 26;
        }
        if (ponder_enabled)
            d -= 3;
        if (inc > 0)
            d -= 8;
        if (ponder_enabled && inc > 0)
            d -= 2;
        r = left / d;
        if (inc > 0) {
            if (left - r - inc > 500)
                r += inc;
            else if (left - r - (2.0 / 3.0) * inc > 100)
                r += (2.0 / 3.0) * inc;
        }
    }
    if (!(r >= 1))
        r = 1;
    if (r > 2e9)
        r = 2e9;
    return (int)r;
}

int extension_limit()
{
    // A reserve stays on the clock; of the rest one move may take an eighth, or a larger
    // share when few moves remain before the next control.
    const double inc = increment_centis > 0 ? increment_centis : 100.0 * increment_secs;
    double reserve = time_left / 20.0 > 30 ? time_left / 20.0 : 30;
    double left = time_left - reserve;
    int share = 8;
    if (moves_per_control > 0) {
        const int m = moves_per_control;
        int k = uci_mode ? m : m - ((game_ply / 2) % m);
        share = k < 2 ? 2 : (k < 8 ? k : 8);
    }
    double r = left / share + 0.5 * inc;
    if (r > left)
        r = left;
    if (!(r >= 1))
        r = 1;
    if (r > 2e9)
        r = 2e9;
    return (int)r;
}

// The fixed time per move is an upper bound: aim a little below it.
static int fixed_time_budget()
{
    int margin = fixed_time * 3 / 100;
    if (margin < 2)
        margin = 2;
    int t = fixed_time - margin;
    return t < 1 ? 1 : t;
}

move_s think()
{
    // 1. A clean start.
    reset_statistics();
    reset_eval_margins();
    comp_move = move_s{};
    completed_depth = 0;
    pv_line_text[0] = 0;
    root_best_index = -1;
    time_exit = time_failure = failed = new_best_pending = 0;
    time_extension_state = 0;
    smp_search_begin();
    mark_search_start();
    time_for_move = NO_TIME_LIMIT;

    // 2. Input first when pondering or analysing.
    if (!uci_mode && (pondering || analyze_mode) && (input_pending() || queued_lines > 0)) {
        smp_search_end();
        return move_s{};
    }

    // 3. The legal moves.
    gen_captures_only = 0;
    move_s legal[MAX_MOVES];
    root_move_total = restrict_to_search_moves(legal, legal_moves(legal));

    // 4. A single reply needs no search.
    if (!pondering && root_move_total == 1) {
        prepared_valid = 0;
        ponder_move = move_s{};
        if (uci_mode) {
            char text[16];
            coord_text(legal[0], text);
            log_printf("info depth 1 time 0 nodes 1 score cp %d pv %s\n", last_score, text);
            print_bestmove(text, nullptr);
        }
        comp_move = legal[0];
        smp_search_end();
        return legal[0];
    }

    // 5. The book.
    if (book_ply < 60 && !analyze_mode && !pondering && !bench_mode) {
        move_s bm = choose_book_move();
        if (bm.from_sq && bm.to_sq && find_legal(bm, legal, root_move_total) >= 0) {
            bm = legal[find_legal(bm, legal, root_move_total)];
            char text[16];
            if (!uci_mode) {
                write_san(bm, text);
                log_printf("0 0 0 0 %s (Book Move)\n", text);
            }
            prepared_valid = 0;
            ponder_move = move_s{};
            if (uci_mode) {
                coord_text(bm, text);
                print_bestmove(text, nullptr);
            }
            comp_move = bm;
            smp_search_end();
            return bm;
        }
    }

    // 6. Pondering: play the expected reply on the board and think about our answer.
    outside_move pondered;
    if (pondering && !analyze_mode && !is_null_move(ponder_move)) {
        const move_s pm = ponder_move;
        bool fits =
            is_piece(board[pm.from_sq]) && (pm.ep_capture || board[pm.to_sq] == pm.captured_piece);
        int k = fits ? find_legal(pm, legal, root_move_total) : -1;
        if (k >= 0 && game_ply + 1 < GAME_HISTORY_SIZE) {
            game_keys[game_ply] = hash_key;
            game_ply++;
            make_outside(&pondered, legal[k]);
            write_coord(legal[k], ponder_text);
            root_move_total = restrict_to_search_moves(legal, legal_moves(legal));
        } else {
            ponder_move = move_s{};
            prepared_valid = 0;
            ponder_text[0] = 0;
        }
    }

    // 7. The phase of the game.
    classify_phase();
    if (!uci_mode)
        log_printf(game_phase == 0
                       ? "Opening phase.\n"
                       : (game_phase == 1 ? "Middlegame phase.\n" : "Endgame phase.\n"));

    // 8. Time for the move.
    // The prepared reply comes first: after a ponder hit the time was already spent on it,
    // also at a fixed time per move.
    if (pondering || analyze_mode) {
        time_for_move = NO_TIME_LIMIT;
    } else if (prepared_valid && hash_key == prepared_key && !is_null_move(prepared_reply) &&
               find_legal(prepared_reply, legal, root_move_total) >= 0) {
        // The opponent played the move we pondered on: answer with the prepared reply.
        move_s reply = legal[find_legal(prepared_reply, legal, root_move_total)];
        ponder_move = move_s{};
        prepared_valid = 0;
        ponder_text[0] = 0;
        outside_move o;
        make_outside(&o, reply);
        move_s next = table_move_here();
        unmake_outside(&o);
        if (!is_null_move(next)) {
            ponder_move = next;
            write_coord(next, ponder_text);
        }
        if (uci_mode) {
            char a[16], b[16];
            coord_text(reply, a);
            log_printf("info depth 1 time 0 nodes 0 score cp %d pv %s\n", last_score, a);
            if (!is_null_move(ponder_move)) {
                coord_text(ponder_move, b);
                print_bestmove(a, b);
            } else {
                print_bestmove(a, nullptr);
            }
        }
        comp_move = reply;
        smp_search_end();
        return reply;
    } else if (fixed_time >= NO_CLOCK) {
        // A depth limit without a clock: no time limit at all.
        time_for_move = NO_TIME_LIMIT;
    } else if (fixed_time > 0) {
        time_for_move = fixed_time_budget();
    } else {
        time_for_move = allocate_time();
    }
    if (!uci_mode)
        log_printf("Time for move : %d\n", time_for_move);

    // 9. Learned positions.
    // A depth search without a clock gives the same answer whatever was learned before.
    if (time_for_move > 150 && !bench_mode && fixed_time != NO_CLOCK)
        load_learn_records();

    // 10. Fresh tables for this decision.
    tt_next_age();
    clear_ordering_tables();
    nodes = qnodes = 0;
    int last = 0;
    root_best_score = 0;
    iteration_depth = 1;
    best_move_changes = 0;
    last_iteration_best = move_s{};
    move_s candidate{};
    const int depth_limit = search_depth_limit();
    const int iterations = depth_limit < MAX_ITERATIONS ? depth_limit : MAX_ITERATIONS;

    // 11. Iterative deepening.
    while (iteration_depth <= iterations) {
        // a. Hash fill decays per iteration under UCI.
        if (uci_mode) {
            tt_stores /= 2;
            tt_overwrites /= 2;
        }
        if (seldepth < iteration_depth)
            seldepth = iteration_depth;
        // b. No new iteration once the time is extended or mostly used.
        if (iteration_depth > 2 && (time_extension_state != 0 ||
                                    (fixed_time == 0 && elapsed_centis() > 0.4 * time_for_move)))
            break;
        // A stop asked for during the first iteration, or the node limit reached.
        if (completed_depth >= 1 && (search_stop_waiting() || node_limit_reached())) {
            time_exit = 1;
            break;
        }
        // c. Aspiration window around the last score.
        int alpha = last - 40, beta = last + 40;
        failed = 0;
        new_best_pending = 0;
        const int depth = ONE_PLY * iteration_depth;
        temp_move = root_search(alpha, beta, depth);
        // d. The game ended at the root.
        if (game_result)
            break;
        // e. A fail low keeps the move of the last iteration for now.
        failed = (root_best_score <= alpha && !time_exit) ? 1 : 0;
        // f. Fail low: open the window downwards, then fully.
        if (root_best_score <= alpha && !time_exit) {
            temp_move = root_search(-MATE - 1, beta, depth);
            if (root_best_score > -MATE - 1 && !time_exit)
                failed = 0;
            if (root_best_score >= beta && !time_exit) {
                temp_move = root_search(-MATE, MATE, depth);
                if (!time_exit)
                    failed = 0;
            }
        }
        // g. Fail high: open the window upwards.
        if (root_best_score >= beta && !time_exit) {
            last = root_best_score;
            temp_move = root_search(alpha, MATE, depth);
            if (root_best_score <= alpha && !time_exit) {
                failed = 1;
                temp_move = root_search(-MATE, MATE, depth);
                if (!time_exit)
                    failed = 0;
            }
        }
        // h. Input while pondering.
        if (!uci_mode && pondering && !time_exit && input_pending()) {
            time_exit = 1;
        }
        // i. Take the iteration's result; with several lines only a whole iteration counts,
        //    so that the lines shown last are those of the move played.
        if (!time_failure && !failed && !(multipv > 1 && time_exit && completed_depth >= 1)) {
            if (is_null_move(temp_move) && root_move_total > 0)
                log_remark("Nonsense in temp_move, time_failure %d failed %d "
                           "slave_stop %d is_aborted %d time_exit %d result %d\n",
                           0, 0, 0, search_aborted(), time_exit, game_result);
            if (root_best_score == -MATE) {
                if (pondered.made) {
                    unmake_outside(&pondered);
                    game_ply--;
                }
                prepared_valid = 0;
                smp_search_end();
                if (uci_mode && root_move_total == 0) {
                    print_final_uci_info();
                    print_bestmove("0000", nullptr);
                }
                return move_s{};
            }
            comp_move = temp_move;
            last = root_best_score;
            decision_score = last;
            pv_text(pv_line_text);
            if (!pv_starts_with(pv_line_text, comp_move))
                coord_text(comp_move, pv_line_text);
            if (!time_exit)
                completed_depth = iteration_depth;
            if (multipv > 1)
                keep_multipv_lines();
            if (!uci_mode && multipv == 1 && iteration_depth > 2)
                print_pv(last);
            candidate = (pv_length[1] >= 3 && same_move(pv[1][1], comp_move)) ? pv[1][2] : move_s{};
        }
        // j. A mate found within the depth searched; under "go mate N" only a mate in N
        //    moves or fewer ends the search.
        if (mate_limit && !failed && !time_failure && root_best_score > MATE_BOUND &&
            shown_mate(root_best_score) <= mate_limit) {
            time_exit = 1;
            break;
        }
        if (!mate_limit && iteration_depth > 2 && root_best_score > MATE_BOUND &&
            MATE - root_best_score < iteration_depth &&
            (!pondering || time_for_move != NO_TIME_LIMIT) && personality.strength == 100)
            break;
        // k. Stop or deepen.
        if (time_exit)
            break;
        iteration_depth++;
    }
    decision_score = last;

    // 12. After the iterations.
    // Never give up a legal move: a search stopped before its first result plays the best
    // ordered legal move, the tablebases' move when they ranked the root.
    if (is_null_move(comp_move) && root_move_total > 0 && (!pondering || uci_mode)) {
        move_s table_move{};
        if (!is_null_move(temp_move) && find_legal(temp_move, legal, root_move_total) >= 0)
            comp_move = temp_move;
        else if (tb_root_table_move(&table_move) &&
                 find_legal(table_move, legal, root_move_total) >= 0)
            comp_move = legal[find_legal(table_move, legal, root_move_total)];
        else
            comp_move = legal[0];
    }
    // a. Diagnostics.
    if (is_null_move(comp_move) && root_move_total > 0)
        log_remark("comp_move is bogus at loop exit\n");
    // b. Workers home.
    smp_search_end();
    // c. A UCI ponder or infinite search waits for "ponderhit" or "stop".
    if (uci_mode && (pondering || analyze_mode) && !time_exit) {
        while (time_for_move == NO_TIME_LIMIT && !input_pending())
            sleep_ms(1);
    }
    // d. A weaker personality does not answer suspiciously fast.
    if (personality.strength < 100 && iteration_depth > depth_limit &&
        elapsed_centis() < 0.4 * time_for_move && time_for_move != NO_TIME_LIMIT &&
        fixed_time != NO_CLOCK) {
        while (elapsed_centis() < time_for_move / 2 && !input_pending())
            sleep_ms(1);
    }
    // e. Used time.
    const int used = elapsed_centis();
    if (!uci_mode)
        log_printf("Used time : %d\n", used);
    time_left -= used;
    const int score = last;

    // f. Pondering follow-up: remember our answer to the pondered move.
    prepared_valid = 0;
    if (pondered.made) {
        prepared_key = hash_key;
        unmake_outside(&pondered);
        game_ply--;
        if (score < MATE - 6 && !is_null_move(comp_move)) {
            prepared_reply = comp_move;
            prepared_valid = 1;
        }
    }

    // g. The next ponder move.
    ponder_move = move_s{};
    if (iteration_depth > 2 && score != MATE - 2 && !(analyze_mode && !uci_mode) &&
        iteration_depth < depth_limit && !is_null_move(comp_move)) {
        move_s next = candidate;
        if (is_null_move(next)) {
            outside_move first, second;
            bool ok = true;
            if (pondering && !is_null_move(prepared_reply) && prepared_valid) {
                // comp_move answers the pondered move: play that first.
                move_s again[MAX_MOVES];
                int n = legal_moves(again);
                int k = find_legal(pondered.list[0], again, n);
                if (k >= 0)
                    make_outside(&first, again[k]);
                else
                    ok = false;
            }
            if (ok) {
                move_s here[MAX_MOVES];
                int n = legal_moves(here);
                int k = find_legal(comp_move, here, n);
                if (k >= 0) {
                    make_outside(&second, here[k]);
                    next = table_move_here();
                    unmake_outside(&second);
                }
            }
            unmake_outside(&first);
        }
        if (!is_null_move(next)) {
            ponder_move = next;
            write_coord(next, ponder_text);
        } else {
            // No move to ponder on next; the answer prepared for the pondered move stays
            // good, or a ponder hit would search the whole time again.
            ponder_text[0] = 0;
        }
    }

    // h. The UCI answer, always after one complete info line.
    if (uci_mode) {
        if (is_null_move(comp_move) && root_move_total > 0)
            log_remark("comp_move is bogus\n");
        print_final_uci_info();
        char a[16], b[16];
        coord_text(comp_move, a);
        move_s pm = !is_null_move(ponder_move) ? ponder_move : candidate;
        if (!is_null_move(pm) && !is_null_move(comp_move)) {
            coord_text(pm, b);
            print_bestmove(a, b);
        } else {
            print_bestmove(a, nullptr);
        }
    }

    // i. Mate in one: the game ends with our move, when the board proves it.
    if (score == MATE - 2 && !pondering && !is_null_move(comp_move)) {
        move_s here[MAX_MOVES];
        int n = legal_moves(here);
        int k = find_legal(comp_move, here, n);
        if (k >= 0) {
            outside_move o;
            make_outside(&o, here[k]);
            bool mated = side_to_move_mated();
            unmake_outside(&o);
            if (mated) {
                game_result = white_to_play ? 3 : 2;
                ponder_move = move_s{};
                prepared_valid = 0;
            }
        }
    }

    // j. ICS lines, when the engine plays on a chess server.
    if (post_thinking && xboard_mode && ics_mode && time_for_move != NO_TIME_LIMIT &&
        !(game_result >= 1 && game_result <= 5) && is_master) {
        if (score > MATE - 400)
            log_printf("tellics kibitz Mate in %d\n", (MATE - score) / 2);
        if (used > 0)
            log_printf("tellics whisper d%d %+.2f %segtb: %u time: %.2f nps: %ld\n",
                       completed_depth, score / 100.0, pv_line_text, (unsigned)tb_hits,
                       used / 100.0, (long)(nodes * 100 / (uint64_t)used));
    }

    // k. Poll about twenty times a second.
    if (used > 20) {
        double x = (double)nodes * 100.0 / used * 0.05;
        int shift = x < 2 ? 0 : (int)floor(log2(x));
        node_check_shift = shift < 8 ? 8 : (shift > 17 ? 17 : shift);
    }

    // l. Learning.
    if (!pondering) {
        if (!(game_result >= 1 && game_result <= 5) && completed_depth >= 5 &&
            personality.strength == 100 && !bench_mode) {
            last_score = score;
            write_learn_record(completed_depth, root_best_index, score);
        }
        if (time_for_move != NO_TIME_LIMIT && book_learning && !book_learned && !bench_mode &&
            completed_depth >= 5) {
            if (score <= -450) {
                learn_opening(0);
                book_learned = 1;
            } else if (score >= 450 && game_ply > 80) {
                learn_opening(1);
                book_learned = 1;
            }
        }
    }

    // m. Done.
    return comp_move;
}
