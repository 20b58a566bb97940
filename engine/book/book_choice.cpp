// book_choice.cpp - choosing a book move for the position on the board, the book moves played
// in this game, and opening learning, which moves the learn values of those book positions
// after a won or lost game.
#include <stdint.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "book/book.h"
#include "book/host_book.h"
#include "game/game.h"
#include "game/log.h"
#include "eval/personality.h"
#include "board/position.h"
#include "book/book_store.h"

book_history_s book_history[BOOK_HISTORY_SIZE];
uint64_t book_history_len = 0;
int book_learned = 0;

// Weights of the learned positions, counted back from the last book move.
const float learn_weights[7] = {1.0f, 0.8f, 0.6f, 0.4f, 0.3f, 0.2f, 0.1f};

static const char* const BOOK_NAME = "quillon.bok";

static const char* const flag_label[8] = {
    "         ", ", loser  ", ", bad    ", ", good   ",
    ", winner ", ", drawish", ", risky  ", "         ",
};

void reset_book_game()
{
    book_history_len = 0;
    book_learned = 0;
}

int book_random15()
{
    return rand() >> 16; // glibc's rand() has 31 bits; the weights expect 0 .. 32767
}

// The weight of a book move by its mark and statistics (0 or less: never chosen).
static float book_weight(const book_entry& e, int64_t w)
{
    switch (entry_flag(e)) {
    case FLAG_WINNER:
        return (float)w + 5000000.0f;
    case FLAG_GOOD:
        return (float)w * 10.0f;
    case FLAG_BAD:
        return (float)w * 0.1f;
    default:
        break;
    }
    if (entry_played(e) == 1)
        return (float)w;
    if (entry_losses(e) != 0) {
        float r = (float)entry_wins(e) / (float)entry_losses(e);
        r = r < 0.5f ? 0.5f : r > 1.5f ? 1.5f : r;
        return (float)w * r;
    }
    return (float)w * 3.0f;
}

// The move of the host book manager: the legal move whose algebraic notation equals its
// text, or none.
static move_s host_book_choice()
{
    move_s none = {};
    char buffer[HOST_BOOK_MOVE_SIZE] = "";
    host_book_move(buffer);
    move_s list[MAX_MOVES];
    int saved_ply = search_ply;
    int n = generate_moves(list);
    for (int i = 0; i < n; i++) {
        char san[MOVE_TEXT_SIZE];
        write_san(list[i], san);
        make_move(list, i);
        if (!check_legal(list, i, 1)) {
            unmake_move(list, i);
            continue;
        }
        game_keys[game_ply + search_ply - 1] = hash_key;
        game_keys[game_ply + search_ply] = 0;
        int repeated = is_repetition();
        unmake_move(list, i);
        search_ply = saved_ply;
        if (repeated) {
            book_ply = 70;
            return none;
        }
        if (strcmp(san, buffer) == 0) {
            if (!uci_mode)
                log_printf("Found book move: %s\n", san);
            return list[i];
        }
    }
    return none;
}

static move_s own_book_choice();

move_s choose_book_move()
{
    // 1. The host interface's book manager, when it is in use, answers instead of the own
    // book. It is opened at the first book request, at whatever ply the game stands (a GUI
    // may send a game already in progress), in the master only.
    if (host_book_enabled && !host_book_opened && is_master) {
        int opened = host_book_open();
        if (opened < 0) {
            if (opened != HOST_BOOK_NONE)
                log_remark("Error initializing TL opening book!\n");
            host_book_enabled = 0;
            host_book_opened = 0;
        } else {
            host_book_enabled = 1;
            host_book_opened = 1;
            host_book_set_learning_file(personality_name);
        }
    }
    int host_open = host_book_enabled && host_book_opened;
    if (host_open && !host_book_default)
        return host_book_choice();

    // 2. The own book; a Polyglot book the engine took by default (Debian's) comes only
    //    after it, so that a book of the user's own is not silenced.
    move_s own = own_book_choice();
    if (own.from_sq || !host_open)
        return own;
    return host_book_choice();
}

static move_s own_book_choice()
{
    move_s none = {};
    if (book_open(BOOK_NAME, BOOK_READ) != 1)
        return none;
    int raw = 0, cut = 0;
    move_s list[MAX_MOVES];
    float weight[MAX_MOVES];
    int candidate[MAX_MOVES];
    int saved_ply = search_ply;
    int n = generate_moves(list);
    int was_in_check = in_check() != 0;

    // 3. Every legal move that leads to a book position.
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        if (!check_legal(list, i, was_in_check)) {
            unmake_move(list, i);
            continue;
        }
        game_keys[game_ply + search_ply - 1] = hash_key;
        game_keys[game_ply + search_ply] = 0;
        if (is_repetition()) {
            // Book lines that repeat positions are not followed: the book is left for good.
            book_ply = 70;
            unmake_move(list, i);
            search_ply = saved_ply;
            book_close();
            return none;
        }
        book_entry e;
        book_lookup(current_book_key(), &e);
        if (e.key_lo == 0 && e.key_hi == 0) {
            unmake_move(list, i);
            continue;
        }
        unmake_move(list, i);
        raw++;
        int flag = entry_flag(e);
        if (!uci_mode) {
            char coord[MOVE_TEXT_SIZE];
            write_coord(list[i], coord);
            int played = (int)entry_played(e), wins = (int)entry_wins(e),
                losses = (int)entry_losses(e);
            log_printf("B %s:%6ld pld, %5d lrn, +%6d -%6d =%6d, %3d%%", coord, (long)played,
                       (int)e.learn, wins, losses, played - wins - losses, entry_score_pct(e));
            log_printf("%s", entry_lost(e) ? ", lost   " : flag_label[flag]);
        }
        int64_t w = (int64_t)entry_played(e) + e.learn;
        int is_candidate = flag == FLAG_WINNER ||
                           ((w >= 3 || flag == FLAG_GOOD) && !entry_lost(e) && flag != FLAG_LOSER);
        if (!is_candidate) {
            if (!uci_mode)
                log_printf("\n");
            continue;
        }
        float wt = book_weight(e, w);
        if (!uci_mode)
            log_printf(" sc:%7d", (int)wt);
        if (wt > 0) {
            candidate[cut] = i;
            weight[cut] = wt;
            cut++;
        }
        if (!uci_mode)
            log_printf("\n");
    }
    search_ply = saved_ply;

    // 4. The list.
    book_close();
    if (!uci_mode)
        log_printf("Book: moves: raw: %d cut : %d\n", raw, cut);
    if (cut == 0)
        return none;

    // 5. Moves well below the best are dropped; the others get a random share of the best
    // weight on top of their own.
    float best = 0;
    for (int c = 0; c < cut; c++)
        best = weight[c] > best ? weight[c] : best;
    for (int c = 0; c < cut; c++) {
        if (weight[c] * 15 > best)
            weight[c] += (float)(book_random15() / 32767.0 * 1.35 * best);
        else
            weight[c] = 0;
    }

    // 6. The heaviest candidate, the earlier one on equal weights.
    int chosen = 0;
    for (int c = 1; c < cut; c++) {
        if (weight[c] > weight[chosen])
            chosen = c;
    }

    // 7. Remember it for learning.
    int i = candidate[chosen];
    make_move(list, i);
    if (book_history_len < BOOK_HISTORY_SIZE) {
        book_history_s& h = book_history[book_history_len++];
        h.hash_key = hash_key;
        h.black_to_move = white_to_play ? 0 : 1;
        h.candidates = cut;
    }
    unmake_move(list, i);
    search_ply = saved_ply;
    return list[i];
}

// The factor m by result (0 lost, 1 won, 2 draw) and the ratings.
static double rating_factor(int result)
{
    int column = own_rating > opponent_rating ? 0 : own_rating == opponent_rating ? 1 : 2;
    static const double factor[3][3] = {
        {-0.7, -0.7, -0.35}, // lost
        {0.35, 0.7, 0.7},    // won
        {-0.4, 0.2, 0.4},    // draw
    };
    int row = result == 1 ? 1 : result == 0 ? 0 : 2;
    return factor[row][column];
}

static void learn_message(const char* text)
{
    log_remark("%s\n", text);
}

void learn_opening(int result)
{
    // 1. The host book manager learns on its own.
    if (host_book_enabled && host_book_opened) {
        host_book_learn(result);
        return;
    }

    // 2. The own book.
    if (book_history_len == 0)
        return;
    int opened = book_open(BOOK_NAME, BOOK_LEARN);
    if (opened == -1)
        learn_message("The book is in use by another engine, not learning this game.");
    if (opened != 1)
        return;

    // 3. Back from the newest book move. A forced book move (the only candidate) other than
    // the newest takes the weight of the entry before it and does not count.
    int taken = 0, counted = 0, w = -1;
    for (int64_t k = (int64_t)book_history_len - 1; k >= 0; k--) {
        const book_history_s& h = book_history[k];
        taken++;
        counted++;
        w++;
        if (h.candidates == 1 && taken >= 2) {
            counted--;
            w--;
        }
        uint64_t key = h.hash_key ^ (uint64_t)h.black_to_move;
        book_entry e;
        book_lookup(key, &e);
        if (e.key_lo == 0 && e.key_hi == 0) {
            learn_message("No hit in hashed book, not learning.");
        } else {
            double a = (double)learn_weights[w < 0 ? 0 : w] * rating_factor(result);
            double d = (double)((int64_t)entry_played(e) + e.learn);
            int64_t g = std::fabs(d * a) < 1 ? (int64_t)(10 * a) : (int64_t)(d * a);
            int64_t new_value = e.learn + g;
            int64_t limit = 5 * (int64_t)entry_played(e);
            if (new_value < limit && -new_value < limit) {
                if (!uci_mode)
                    log_printf("Learning opening, played %lu, old value %ld, new value %ld\n",
                               (unsigned long)entry_played(e), (long)e.learn, (long)new_value);
                e.learn = (int32_t)new_value;
                if (result == 0 && taken == 1)
                    set_lost(e, 1);
                book_store(key, &e);
            }
        }
        if (counted >= 7)
            break;
    }

    // 4.
    book_close();
}

void new_game_book_state()
{
    book_learned = 0;
    book_history_len = 0;
}
