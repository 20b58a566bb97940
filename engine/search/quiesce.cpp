// quiesce.cpp - the quiescence search: stand pat, delta pruning, endgame recognizers,
// captures with a futility margin, and quiet checks near the horizon.
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"
#include "game/game.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "parallel/split.h"
#include "search/search.h"
#include "search/tt.h"

namespace
{

inline int victim_value(const move_s& m)
{
    return m.captured_piece != empty_square ? abs_value(m.captured_piece) : 0;
}

inline bool captures(const move_s& m)
{
    return m.captured_piece != empty_square;
}

} // namespace

// draw_score is held from the engine's point of view, so it is negated when the other side is to
// move. With a setting of -20 the engine to move gets -20 and its opponent gets 20, which agree
// once the parent negates the child's score.
int draw_score_here()
{
    int d = personality.draw_score;
    return white_to_play == engine_side ? d : -d;
}

// Negamax over the side to move. The caller must have filled in_check_at[ply] and made the move
// leading here. Two results are not ordinary scores: 0 after a stop, which the parent drops by
// testing time_exit and must_stop, and ILLEGAL_SCORE, which must be recognised before negation.
int quiesce(int alpha, int beta, int qdepth, int checks, int qply, int worker_ctx)
{
    const int ply = search_ply;
    // 1. Bookkeeping.
    pv_length[ply] = ply;
    if (seldepth < ply)
        seldepth = ply;

    // 2. Stops.
    if (must_stop(worker_ctx))
        return 0;
    if (search_poll())
        return 0;

    // 3. Draws.
    if (is_repetition() || fifty_clock > 99)
        return draw_score_here();

    // 4. Table bounds good at any depth.
    tt_hit hit = {0, TT_NO_MOVE, 0, 0, 0, 1};
    int found = tt_probe(0, beta, &hit);
    // A bound counts only when it settles this window; one that falls inside it is ignored and the
    // node is searched normally.
    if ((found == TT_UPPER && hit.score <= alpha) || (found == TT_LOWER && hit.score >= beta) ||
        found == TT_EXACT)
        return hit.score;

    // 5. The end of the line: the quiescence depth, or the end of the per-ply arrays. A
    // depth limit bounds the iterations, not the capture search below them.
    if (qdepth < 1 || ply >= MAX_PLY - 2)
        return eval(alpha, beta);

    // 6. Static score.
    const int entry_alpha = alpha;
    const int in_check = in_check_at[ply];
    int stat = eval(alpha, beta);

    // 7. Stand pat and delta pruning.
    if (!in_check) {
        if (stat >= beta)
            return stat;
        if (stat > alpha) {
            alpha = stat;
        } else {
            int m = eval_margin;
            // Even the largest expected gain leaves the side below alpha. With stat -1500, margin
            // 200 and alpha 0 the ceiling is -50, so -50 is returned.
            if (stat + m + 1250 <= alpha)
                return stat + m + 1250;
            int opp_queen = white_to_play ? piece_tally[black_queen] : piece_tally[white_queen];
            if (!opp_queen) {
                // Without an enemy queen the ceiling drops to suit the best piece left. With stat
                // -900, margin 200, alpha 0 and an enemy rook, -900 + 200 + 650 = -50 cuts, where
                // the 1250 allowance would not.
                int d;
                if (white_to_play ? piece_tally[black_rook] : piece_tally[white_rook])
                    d = 650;
                else if (white_to_play ? piece_tally[black_bishop] + piece_tally[black_knight]
                                       : piece_tally[white_bishop] + piece_tally[white_knight])
                    d = 435;
                else
                    d = 100;
                if (stat + m + d <= alpha)
                    return stat + m + d;
            }
        }
    }

    // 8. Piece counts.
    const int W = pieces_of(1), B = pieces_of(0);

    // 9. Endgame recognizers.
    if (W <= 2 && B <= 2 && recognizer_registered()) {
        int rscore;
        int r = probe_recognizer(&rscore);
        // A bound that does not cut still narrows the window for the rest of the node.
        if (r == REC_UPPER) {
            if (rscore <= alpha)
                return rscore;
            if (rscore < beta)
                beta = rscore;
        } else if (r == REC_LOWER) {
            if (rscore >= beta)
                return rscore;
            if (rscore > alpha)
                alpha = rscore;
        } else if (r == REC_EXACT) {
            return rscore;
        }
    }

    // 10. Futility margin: a capture whose victim is worth no more cannot reach alpha.
    int margin = 0;
    if (!in_check && game_phase != 2) {
        int own_material = white_to_play ? material_sum : -material_sum;
        // With alpha 100, own material -300 and eval_margin 200 the margin is 200: a victim worth
        // 100 is skipped, one worth 300 is searched. It uses alpha as raised by the stand pat and
        // stays fixed through the move loop.
        margin = alpha - own_material - eval_margin;
    }

    // 11. Quiet checks by the tactical setting.
    if (personality.tactical_search == 0) {
        checks = 0;
    } else if (personality.tactical_search == 1) {
        // Setting 1 keeps quiet checks only from ply 4 on, and only if one of the three preceding
        // plies was in check.
        bool recent = (ply >= 2 && in_check_at[ply - 1]) || (ply >= 3 && in_check_at[ply - 2]) ||
                      (ply >= 4 && in_check_at[ply - 3]);
        if (ply < 4 || !recent)
            checks = 0;
    }
    if (piece_tally[white_queen] + piece_tally[black_queen] + piece_tally[white_rook] +
            piece_tally[black_rook] ==
        0)
        checks = 0;

    // 12. Generation.
    move_s moves[MAX_MOVES];
    int gain[MAX_MOVES], scores[MAX_MOVES];
    int count;
    bool second_pass = false;
    int own_lead = white_to_play ? material_sum : -material_sum;
    if (!in_check && own_lead >= 1300) {
        count = generate_captures(moves);
        checks = 0;
    } else if (in_check) {
        // Evasions include quiet moves, so one pass covers everything. checks stays as it is here
        // because the mate test in step 15 depends on it.
        count = generate_evasions(moves, in_check_class());
    } else if (checks && qply > 3) {
        count = generate_captures(moves);
        checks = 0;
    } else if (checks) {
        count = generate_captures(moves);
        second_pass = true;
    } else {
        count = generate_captures(moves);
    }

    // 13. The previous move left a king en prise.
    if (king_capture_seen)
        return ILLEGAL_SCORE;

    // 14. One or two passes.
    bool searched_any = false;
    for (int pass = 1; pass <= (second_pass ? 2 : 1); pass++) {
        if (pass == 2) {
            gen_captures_only = 0;
            count = generate_quiet_checks(moves);
        }
        // This must run before the loop, which reads gain as well as scores. The -1 matches no
        // index, so no table move is put first.
        order_moves(moves, gain, scores, count, -1, margin);
        for (;;) {
            int i = pick_move(scores, count);
            if (i < 0)
                break;
            const move_s& m = moves[i];
            // Captures and promotions had their turn in the first pass.
            if (pass == 2 && (captures(m) || m.promo_piece))
                continue;
            bool cap = captures(m);
            // Pruning before the move is made is possible only with checks off; otherwise a poor
            // capture might give check, so the same tests wait until gives is known.
            if (!checks && !in_check && cap && W > 1 && B > 1) {
                if (victim_value(m) <= margin && !m.promo_piece)
                    continue;
                if (W > 2 && B > 2 && gain[i] < -90)
                    continue;
            }
            make_move(moves, i);
            tt_prefetch();
            store_search_key();
            path_move[ply + 1] = m;
            if (!check_legal(moves, i, in_check)) {
                unmake_move(moves, i);
                continue;
            }
            int gives = gives_check(moves, i);
            // The child reads this entry as its own in_check, so it has to be set before the
            // recursive call.
            in_check_at[ply + 1] = gives ? 1 : 0;
            if (checks && !in_check && !gives && cap && W > 1 && B > 1) {
                if ((victim_value(m) <= margin && !m.promo_piece) ||
                    (W > 2 && B > 2 && gain[i] < -90)) {
                    unmake_move(moves, i);
                    continue;
                }
            }
            if (!cap && !m.promo_piece && !gives && !in_check) {
                unmake_move(moves, i);
                continue;
            }
            // A capture or promotion that gives no check ends the quiet checks for the whole line
            // below it.
            int child_checks = (gives || (!cap && !m.promo_piece)) ? checks : 0;
            int raw = quiesce(-beta, -alpha, qdepth - 1, child_checks, qply + 1, worker_ctx);
            bool searched = raw != ILLEGAL_SCORE;
            if (searched) {
                count_node(1);
                searched_any = true;
            }
            unmake_move(moves, i);
            // Tested after the unmake, so the board is restored while the search unwinds, and
            // before raw can touch alpha or the table.
            if (time_exit || must_stop(worker_ctx))
                return 0;
            int score = -raw;
            if (searched && score > alpha) {
                if (score >= beta) {
                    tt_store(score, entry_alpha, beta, TT_NO_MOVE, 0, 0, 0, 0);
                    return score;
                }
                alpha = score;
                pv[ply][ply] = m;
                // The child set its length to its own ply on entry, so an empty child line copies
                // nothing: at ply 5 the length becomes 6 and the line is just this move.
                for (int j = ply + 1; j < pv_length[ply + 1]; j++)
                    pv[ply][j] = pv[ply + 1][j];
                pv_length[ply] = pv_length[ply + 1];
            }
        }
    }

    // 15. Mated.
    if (!searched_any && in_check && checks)
        return ply - MATE;

    // 16. No false mate bound enters the table.
    if (alpha <= -MATE_BOUND)
        return -MATE_BOUND;
    // Passing entry_alpha beside the final alpha keeps a node that raised alpha, even by standing
    // pat, distinct from one that failed low.
    tt_store(alpha, entry_alpha, beta, TT_NO_MOVE, 0, 0, 0, 0);
    return alpha;
}
