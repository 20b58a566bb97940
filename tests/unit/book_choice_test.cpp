// book_choice_test.cpp - choosing book moves (printed lines, candidate rules, weights, the
// random term), the book history, opening learning with its exact changes, and the learn
// file "standard.lrn" read back with a reader of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"
#include "game/game.h"
#include "driver/driver.h"

namespace
{

// Book key after one move (coordinate text) from the start position.
uint64_t key_after(const char* coord)
{
    // The board, its keys and search_ply are globals, so every call leaves the start position set
    // up and callers need not prepare anything.
    init_board();
    compute_keys();
    move_s m;
    EXPECT_EQ(parse_move(coord, &m), 1) << coord;
    // make_move is used at ply 0, and search_ply is put back to 0 after the move is taken back, so
    // the helper leaves no search depth behind for the next test.
    search_ply = 0;
    make_move(&m, 0);
    // The book key carries the side to move in its lowest bit: unchanged with White to play,
    // flipped with Black to play. It must be read before unmake_move. After a first White move it
    // is therefore hash_key ^ 1.
    uint64_t key = hash_key ^ (white_to_play ? 0 : 1);
    unmake_move(&m, 0);
    search_ply = 0;
    return key;
}

std::string coord_of(move_s m)
{
    char text[MOVE_TEXT_SIZE];
    write_coord(m, text);
    return text;
}

// Holds an exclusive lock on a file in a child process until release().
struct foreign_lock {
    pid_t pid = -1;
    int go[2];
    explicit foreign_lock(const char* name)
    {
        // Two pipes give a handshake: ready tells the parent that the child is past its lock call,
        // and go tells the child to finish. Without ready the test could run on before the file is
        // locked.
        int ready[2];
        if (pipe(go) != 0 || pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            // The child opens the file itself because a flock lock belongs to the open file
            // description. The parent's own opens are then separate ones and conflict with this
            // lock as another engine's would.
            int fd = open(name, O_RDWR);
            flock(fd, LOCK_EX);
            char c = 1;
            if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1)
                _exit(1);
            // _exit ends the forked child without running the exit handlers or flushing the stdio
            // buffers copied from the test process. Ending the process also drops the lock.
            _exit(0);
        }
        char c;
        if (read(ready[0], &c, 1) != 1)
            pid = -1;
        close(ready[0]);
        close(ready[1]);
    }
    // Lets the child finish and waits for it, so the lock is gone by the time this returns and the
    // test can use the file at once. It must be called by hand, since there is no destructor.
    void release()
    {
        char c = 1;
        if (pid > 0 && write(go[1], &c, 1) == 1)
            waitpid(pid, nullptr, 0);
        pid = -1;
        close(go[0]);
        close(go[1]);
    }
};

class book_choice_test : public ::testing::Test
{
  protected:
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array;
    // TearDown uses the resulting name to delete the directory.
    char dir[64] = "/tmp/book_choice_XXXXXX";
    char old_dir[4096] = "";
    // Each test runs inside its own temporary directory, so the relative names "quillon.bok" and
    // "standard.lrn" cannot touch real files. The engine's state is global, so mode, ratings,
    // history and board are reset here as well.
    void SetUp() override
    {
        ASSERT_TRUE(mkdtemp(dir));
        ASSERT_TRUE(getcwd(old_dir, sizeof old_dir));
        ASSERT_EQ(chdir(dir), 0);
        uci_mode = 0;
        // Equal ratings are the neutral starting case; learning tests change one or both to select
        // another factor.
        own_rating = opponent_rating = 2600;
        reset_book_game();
        init_board();
        compute_keys();
        game_ply = 0;
        search_ply = 0;
        // create an empty book
        testing::internal::CaptureStdout();
        book_open("quillon.bok");
        book_close();
        testing::internal::GetCapturedStdout();
    }
    // Files are closed and the old directory restored before the temporary one is removed. The
    // globals are reset again so that later tests in the same process do not inherit UCI mode or
    // altered ratings.
    void TearDown() override
    {
        book_close();
        learn_file_close();
        uci_mode = 0;
        own_rating = opponent_rating = 2600;
        reset_book_game();
        ASSERT_EQ(chdir(old_dir), 0);
        std::string cmd = std::string("rm -rf ") + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Stores one entry under the key reached by coord. Repeating a move replaces its entry, which
    // tests use to reset learn and the lost bit. The book is opened and closed on each call, so it
    // is not left open for the code under test.
    void put(const char* coord, uint32_t played, int flag = FLAG_NONE, uint32_t wins = 0,
             uint32_t losses = 0, int learn = 0, int lost = 0)
    {
        ASSERT_EQ(book_open("quillon.bok"), 1);
        book_entry e = new_book_entry(played, flag, wins, losses);
        e.learn = learn;
        set_lost(e, lost);
        ASSERT_EQ(book_store(key_after(coord), &e), 0);
        book_close();
    }
    // Reads an entry back through a fresh open, so the value comes from what was stored in the
    // book and not from state kept by the learning code. Like put, it resets the board to the
    // start position.
    book_entry get(const char* coord)
    {
        book_entry e = {};
        EXPECT_EQ(book_open("quillon.bok"), 1);
        book_lookup(key_after(coord), &e);
        book_close();
        return e;
    }
    // Chooses from the start position and returns the printed text through out when one is given.
    // It does not clear book_history, so repeated calls that find a move keep adding entries
    // unless the test resets book_history_len.
    move_s choose(std::string* out = nullptr)
    {
        init_board();
        compute_keys();
        testing::internal::CaptureStdout();
        move_s m = choose_book_move();
        std::string text = testing::internal::GetCapturedStdout();
        if (out)
            *out = text;
        return m;
    }
    // Result 1 is a win, 0 a loss and 2 a draw. The history survives the call, so a second call
    // learns from the same moves again.
    std::string learn(int result)
    {
        testing::internal::CaptureStdout();
        learn_opening(result);
        return testing::internal::GetCapturedStdout();
    }
    // Adds a book history entry for the position after the White move coord (Black to move).
    void history(const char* coord, int candidates)
    {
        book_history_s& h = book_history[book_history_len++];
        h.black_to_move = 1;
        // The history keeps the plain position key with the side in black_to_move, while key_after
        // returns the book key. For Black to move the two differ in the lowest bit, and the XOR
        // undoes that.
        h.hash_key = key_after(coord) ^ 1;
        h.candidates = candidates;
    }
};

TEST_F(book_choice_test, empty_book_gives_no_move)
{
    std::string out;
    move_s m = choose(&out);
    EXPECT_EQ(out, "Book: moves: raw: 0 cut : 0\n");
    // A move with both squares 0 stands for no move, and nothing is added to the history in that
    // case.
    EXPECT_EQ(m.from_sq, 0);
    EXPECT_EQ(m.to_sq, 0);
    EXPECT_EQ(book_history_len, 0u);
}

TEST_F(book_choice_test, printed_lines_and_candidate_rules)
{
    // Here w is played plus learn, and an unmarked move without losses gets three times w: 5 * 3 =
    // 15. In the printed line the number after the equals sign is played - wins - losses, here 5 -
    // 1 - 0 = 4.
    put("e2e4", 5, FLAG_NONE, 1, 0);         // w 5, no losses: weight 15
    put("d2d4", 40, FLAG_LOSER, 30, 1);      // a loser is never a candidate
    put("c2c4", 1, FLAG_WINNER, 0, 1, 0, 1); // a winner counts even when lost, w 1
    put("g1f3", 2, FLAG_GOOD, 0, 0, -2);     // good with w 0: weight 0, not chosen
    put("b2b3", 2, FLAG_NONE);               // w 2 without a mark: not a candidate
    put("a2a3", 9, FLAG_NONE, 2, 0, 0, 1);   // lost: not a candidate
    std::string out;
    move_s m = choose(&out);
    const char* expected =
        "B a2a3:     9 pld,     0 lrn, +     2 -     0 =     7, 101%, lost   \n"
        "B b2b3:     2 pld,     0 lrn, +     0 -     0 =     2, 101%         \n"
        "B c2c4:     1 pld,     0 lrn, +     0 -     1 =     0, 101%, lost    sc:5000001\n"
        "B d2d4:    40 pld,     0 lrn, +    30 -     1 =     9, 101%, loser  \n"
        "B e2e4:     5 pld,     0 lrn, +     1 -     0 =     4, 101%          sc:     15\n"
        "B g1f3:     2 pld,    -2 lrn, +     0 -     0 =     2, 101%, good    sc:      0\n"
        "Book: moves: raw: 6 cut : 2\n";
    // the lines come in generation order: knights first, then pawns from a2 to h2
    std::string g1f3 =
        "B g1f3:     2 pld,    -2 lrn, +     0 -     0 =     2, 101%, good    sc:      0\n";
    // The expected text is written in square order, so the knight line is cut out and put in front
    // to match the order in which moves are generated.
    std::string rest = std::string(expected);
    rest.erase(rest.find(g1f3), g1f3.size());
    EXPECT_EQ(out, g1f3 + rest);
    // The weight of e2e4 is 15, and 15 * 15 = 225 is far below 5000001, so the draw cannot change
    // the result and no seed is needed.
    EXPECT_EQ(coord_of(m), "c2c4"); // the winner outweighs everything
    ASSERT_EQ(book_history_len, 1u);
    // Three moves show a score but only two count, because g1f3 has weight 0. e2e4 still counts
    // although it is too weak to be chosen, so the number stored for learning is the printed cut
    // value.
    EXPECT_EQ(book_history[0].candidates, 2);
    EXPECT_EQ(book_history[0].black_to_move, 1);
    EXPECT_EQ(book_history[0].hash_key ^ 1, key_after("c2c4"));
}

TEST_F(book_choice_test, weights_by_mark_and_statistics)
{
    put("e2e4", 10, FLAG_BAD, 3, 3);    // w * 0.1 = 1
    put("d2d4", 1, FLAG_NONE, 1, 0, 4); // played 1: weight w = 5
    // The last statistics column may go negative: 10 played with 30 wins and 10 losses prints -30.
    put("c2c4", 10, FLAG_NONE, 30, 10); // r = 3 clamped to 1.5: 15
    put("b2b3", 10, FLAG_NONE, 1, 10);  // r = 0.1 clamped to 0.5: 5
    put("a2a3", 10, FLAG_NONE, 10, 8);  // r = 1.25: 12
    put("h2h3", 10, FLAG_GOOD, 0, 9);   // w * 10 = 100
    std::string out;
    choose(&out);
    for (const char* line :
         {"B e2e4:    10 pld,     0 lrn, +     3 -     3 =     4, 101%, bad     sc:      1",
          "B d2d4:     1 pld,     4 lrn, +     1 -     0 =     0, 101%          sc:      5",
          "B c2c4:    10 pld,     0 lrn, +    30 -    10 =   -30, 101%          sc:     15",
          "B b2b3:    10 pld,     0 lrn, +     1 -    10 =    -1, 101%          sc:      5",
          "B a2a3:    10 pld,     0 lrn, +    10 -     8 =    -8, 101%          sc:     12",
          "B h2h3:    10 pld,     0 lrn, +     0 -     9 =     1, 101%, good    sc:    100"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("Book: moves: raw: 6 cut : 6\n"), std::string::npos);
}

TEST_F(book_choice_test, one_fifteenth_of_the_best_is_never_chosen)
{
    put("e2e4", 15, FLAG_GOOD);         // 150
    // Ten wins against ten losses give r = 1, so the weight equals the played count and the limit
    // can be hit exactly.
    put("d2d4", 10, FLAG_NONE, 10, 10); // 10: 10 * 15 is not above 150
    for (unsigned seed = 1; seed <= 60; seed++) {
        srand(seed);
        EXPECT_EQ(coord_of(choose()), "e2e4");
    }
    // with a weight of 11 the weaker move is chosen now and then
    put("d2d4", 11, FLAG_NONE, 10, 10);
    int weaker = 0;
    for (unsigned seed = 1; seed <= 300; seed++) {
        srand(seed);
        weaker += coord_of(choose()) == "d2d4";
    }
    // The bounds are wide because the count depends on the random numbers; they only require that
    // the weaker move turns up, but seldom.
    EXPECT_GT(weaker, 2);
    EXPECT_LT(weaker, 40);
}

TEST_F(book_choice_test, single_candidate_whatever_the_draw)
{
    // Three games are enough for an unmarked move, while the earlier case with w 2 was not. The
    // loser is left out, so g2g3 is the only candidate although it was played less.
    put("g2g3", 3, FLAG_NONE);
    put("e2e4", 7, FLAG_LOSER);
    for (unsigned seed = 1; seed <= 30; seed++) {
        srand(seed);
        EXPECT_EQ(coord_of(choose()), "g2g3");
    }
}

// A good move with w 50 (weight 500) against an unmarked one with w 40 and no losses (120):
// the random term keeps its size, so the good move wins about nine times in ten.
TEST_F(book_choice_test, random_term_keeps_the_weights_meaningful)
{
    put("e2e4", 50, FLAG_GOOD);
    put("d2d4", 40, FLAG_NONE);
    srand(12345);
    int good = 0;
    const int rounds = 1500;
    uci_mode = 1; // nothing printed
    for (int i = 0; i < rounds; i++) {
        // Each chosen move adds a history entry, so the count is cleared in every round to keep
        // 1500 rounds from piling up.
        book_history_len = 0;
        good += coord_of(choose()) == "e2e4";
    }
    double share = (double)good / rounds;
    // With a share near 0.9, 1500 rounds give a standard deviation of about 0.008, so the band
    // leaves room for chance. It still excludes a draw in plain proportion to the weights, which
    // would give 500 / 620 = 0.81.
    EXPECT_GT(share, 0.87);
    EXPECT_LT(share, 0.94);
    for (int i = 0; i < 1000; i++) {
        int r = book_random15();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST_F(book_choice_test, uci_prints_nothing)
{
    put("e2e4", 5);
    uci_mode = 1;
    std::string out;
    move_s m = choose(&out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(coord_of(m), "e2e4");
}

TEST_F(book_choice_test, damaged_book_plays_without_it)
{
    // Opening with "wb" cuts the book made in SetUp down to these four bytes.
    FILE* f = fopen("quillon.bok", "wb");
    fwrite("\0\0\0\0", 1, 4, f); // zero slots
    fclose(f);
    std::string out;
    move_s m = choose(&out);
    EXPECT_EQ(m.from_sq, 0);
    EXPECT_NE(out.find("damaged"), std::string::npos) << out;
    uci_mode = 1;
    choose(&out);
    // In UCI mode the warning is still given, but as an info string, since other text on stdout
    // would not be valid protocol output.
    EXPECT_EQ(out.substr(0, 12), "info string ");
}

#if __has_include("search/search.h")
// A book move into a position seen twice before abandons the book for the game.
TEST_F(book_choice_test, repetition_abandons_the_book)
{
    // The start position occurs at ply 0 and again after the fourth move. Playing ...Ng8 now would
    // reach it for the third time.
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"};
    init_board();
    compute_keys();
    uint64_t start_key = hash_key;
    game_ply = 0;
    for (const char* text : moves) {
        move_s m;
        ASSERT_EQ(parse_move(text, &m), 1);
        // The key is stored before the move is made, so game_keys[0] holds the start position. The
        // move and its undo data go under the same index, as the game record expects.
        game_keys[game_ply] = hash_key;
        game_moves[game_ply] = m;
        search_ply = 0;
        make_move(&m, 0);
        game_undo[game_ply] = undo_stack[0];
        search_ply = 0;
        game_ply++;
    }
    // the book knows the start position (after ...Ng8) and a quiet alternative
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_entry e = new_book_entry(50, FLAG_GOOD, 0, 0);
    // White is to move in the start position, so its book key equals hash_key and needs no XOR.
    // The good mark and 50 games make the move a clear candidate, so only the repetition can rule
    // it out.
    ASSERT_EQ(book_store(start_key, &e), 0);
    book_close();
    book_ply = 7;
    testing::internal::CaptureStdout();
    // Called directly because the choose helper would put the board back to the start position and
    // lose the seven moves.
    move_s m = choose_book_move();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.from_sq, 0);
    // The jump from 7 to 70 is how the book is given up for the rest of the game.
    EXPECT_EQ(book_ply, 70);
    EXPECT_EQ(book_history_len, 0u);
    game_ply = 0;
}
#endif

// ---- Opening learning ----

TEST_F(book_choice_test, learning_examples)
{
    // a loss against a stronger opponent: G = trunc(6 * -0.35) = -2, and the lost bit
    put("e2e4", 6);
    history("e2e4", 3);
    // A rating 100 below the opponent halves the loss factor from 0.7 to 0.35; 6 * -0.35 = -2.1 is
    // cut toward zero to -2.
    own_rating = 2500;
    std::string out = learn(0);
    EXPECT_EQ(out, "Learning opening, played 6, old value 0, new value -2\n");
    EXPECT_EQ(get("e2e4").learn, -2);
    EXPECT_EQ(entry_lost(get("e2e4")), 1);

    // played 1: at equal ratings 10 * -0.7 reaches the limit of 5 * played, no change
    put("d2d4", 1);
    // The history still holds e2e4 from the first case, which would be learned again if the count
    // were not cleared.
    book_history_len = 0;
    history("d2d4", 2);
    own_rating = 2600;
    out = learn(0);
    // A move played once is reckoned as 10 games, giving -7, which is beyond the limit of 5. The
    // whole update is then dropped: no line is printed and the lost bit stays clear.
    EXPECT_EQ(out, "");
    EXPECT_EQ(get("d2d4").learn, 0);
    EXPECT_EQ(entry_lost(get("d2d4")), 0);
    // against a stronger opponent: trunc(10 * -0.35) = -3
    own_rating = 2400;
    out = learn(0);
    EXPECT_EQ(out, "Learning opening, played 1, old value 0, new value -3\n");
    EXPECT_EQ(get("d2d4").learn, -3);
}

struct factor_case {
    int result, own, opponent;
    int expected; // change of learn for played 100
};

// With 100 games and the newest move at full weight, the change in learn is the factor in percent.
// A draw costs 40 against the weaker opponent and earns 20 at equal ratings or 40 against the
// stronger one.
TEST_F(book_choice_test, rating_factors)
{
    const factor_case cases[] = {
        {1, 2700, 2600, 35},  {1, 2600, 2600, 70},  {1, 2500, 2600, 70},
        {0, 2700, 2600, -70}, {0, 2600, 2600, -70}, {0, 2500, 2600, -35},
        {2, 2700, 2600, -40}, {2, 2600, 2600, 20},  {2, 2500, 2600, 40},
    };
    for (const factor_case& c : cases) {
        SCOPED_TRACE(c.result * 10000 + c.own);
        // Storing the entry again sets learn and the lost bit back to 0, so each case measures its
        // own change and not a running sum.
        put("e2e4", 100);
        book_history_len = 0;
        history("e2e4", 2);
        own_rating = c.own;
        opponent_rating = c.opponent;
        learn(c.result);
        EXPECT_EQ(get("e2e4").learn, c.expected);
        EXPECT_EQ(entry_lost(get("e2e4")), c.result == 0);
    }
}

TEST_F(book_choice_test, learning_walks_back_with_weights)
{
    // nine book moves (all after a White first move, for simplicity), played 100 each;
    // the sixth from the newest was forced (one candidate)
    const char* moves[9] = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4"};
    for (const char* m : moves)
        put(m, 100);
    book_history_len = 0;
    for (int i = 0; i < 9; i++)
        history(moves[i], i == 3 ? 1 : 4);
    std::string out = learn(1); // won at equal ratings: A = weight * 0.7
    // newest first: a2a4 1.0, h2h3 0.8, g2g3 0.6, f2f3 0.4, e2e3 0.3, d2d3 forced: 0.3 again,
    // c2c3 0.2, b2b3 0.1; the forced move does not count, so seven counted end at b2b3
    const int expected[9] = {0, 7, 14, 21, 21, 28, 42, 56, 70};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(get(moves[i]).learn, expected[i]) << moves[i];
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(entry_lost(get(moves[i])), 0);
}

TEST_F(book_choice_test, missing_entry_is_reported_and_counted)
{
    put("e2e4", 100);
    book_history_len = 0;
    history("e2e4", 3);
    // This is the newest move, so it uses up the weight 1.0 although it has no entry, and e2e4 is
    // left with 0.8.
    history("d2d4", 3); // not in the book
    std::string out = learn(2);
    EXPECT_EQ(out, "No hit in hashed book, not learning.\n"
                   "Learning opening, played 100, old value 0, new value 16\n");
    EXPECT_EQ(get("e2e4").learn, 16); // trunc(100 * 0.8 * 0.2)
    uci_mode = 1;
    out = learn(2);
    // UCI mode drops the line about the learned value but keeps the missing-entry message, marked
    // as an info string.
    EXPECT_EQ(out, "info string No hit in hashed book, not learning.\n");
}

TEST_F(book_choice_test, busy_book_skips_learning)
{
    put("e2e4", 100);
    // The entry is stored before the lock is taken and read after it is released, because put and
    // get open the book themselves and would meet the same lock.
    history("e2e4", 3);
    foreign_lock holder("quillon.bok");
    std::string out = learn(1);
    holder.release();
    EXPECT_NE(out.find("in use by another engine, not learning"), std::string::npos) << out;
    EXPECT_EQ(get("e2e4").learn, 0);
    out = learn(1);
    EXPECT_EQ(get("e2e4").learn, 70);
}

// ---- The learn file ----

std::vector<unsigned char> file_bytes(const char* name)
{
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::vector<unsigned char> b;
    FILE* f = fopen(name, "rb");
    int c;
    while (f && (c = getc(f)) != EOF)
        b.push_back((unsigned char)c);
    if (f)
        fclose(f);
    return b;
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at)
{
    // The bytes are joined low first, whatever the byte order of the machine. The top byte is cast
    // before the shift because a value of 128 or more would not fit a signed int. There is no
    // range check: at + 3 must lie inside b.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// Writes a learn file with count in bytes 0 to 3, last in bytes 4 to 7, both low byte first, and
// zeros up to total bytes. total must be at least 8. The casts to unsigned let negative values be
// written as well.
void write_header(int32_t count, int32_t last, size_t total)
{
    std::vector<unsigned char> b(total, 0);
    for (int i = 0; i < 4; i++) {
        b[i] = (unsigned char)((uint32_t)count >> (8 * i));
        b[4 + i] = (unsigned char)((uint32_t)last >> (8 * i));
    }
    FILE* f = fopen("standard.lrn", "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

struct learned {
    uint64_t key;
    int black, best, score, depth;
};
std::vector<learned> loaded;
// learn_record_store is the hook the loader calls for each record. Tests point it at collect and
// must put this saved value back, or later loads in the process would still fill the test's
// vector.
void (*const original_store)(uint64_t, int, int, int, int) = learn_record_store;
void collect(uint64_t key, int black, int best, int score, int depth)
{
    loaded.push_back({key, black, best, score, depth});
}

TEST_F(book_choice_test, learn_file_records)
{
    testing::internal::CaptureStdout();
    learn_file_open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No standard learn file.\n");
    EXPECT_EQ(file_bytes("standard.lrn").size(), 0u);
    learn_file_close();
    testing::internal::CaptureStdout();
    learn_file_open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Black to move after e2e4
    move_s m;
    ASSERT_EQ(parse_move("e2e4", &m), 1);
    make_move(&m, 0);
    search_ply = 0;
    testing::internal::CaptureStdout();
    write_learn_record(12, 300, -123);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Learning score: -123  best: 300  depth:12\n");
    std::vector<unsigned char> b = file_bytes("standard.lrn");
    // The file is an 8-byte header followed by 17-byte records. Within a record, depth and side
    // are at 0, best at 4, the key at 5 to 12 and the score at 13 to 16.
    ASSERT_EQ(b.size(), 8u + 17u);
    EXPECT_EQ(le32(b, 0), 1u);
    EXPECT_EQ(le32(b, 4), 1u);
    // The low seven bits hold the depth and the top bit is set with Black to move.
    EXPECT_EQ(b[8], 12 | 0x80);
    EXPECT_EQ(b[9] | b[10] | b[11], 0);
    // Only the low byte of best is kept, so 300 is stored and later loaded as 44.
    EXPECT_EQ(b[12], 300 & 0xff);
    EXPECT_EQ(le32(b, 13), (uint32_t)hash_key);
    EXPECT_EQ(le32(b, 17), (uint32_t)(hash_key >> 32));
    EXPECT_EQ((int32_t)le32(b, 21), -123);
    uint64_t black_key = hash_key;

    init_board();
    compute_keys();
    uci_mode = 1;
    testing::internal::CaptureStdout();
    write_learn_record(6, 2, 55);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    b = file_bytes("standard.lrn");
    ASSERT_EQ(b.size(), 8u + 34u);
    EXPECT_EQ(le32(b, 0), 2u);
    EXPECT_EQ(le32(b, 4), 2u);
    // The second record starts at 8 + 17 = 25. White is to move, so the top bit is clear and the
    // byte is just the depth.
    EXPECT_EQ(b[25], 6);

    loaded.clear();
    learn_record_store = collect;
    load_learn_records();
    learn_record_store = original_store;
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].key, black_key);
    EXPECT_EQ(loaded[0].black, 1);
    EXPECT_EQ(loaded[0].best, 300 & 0xff);
    EXPECT_EQ(loaded[0].score, -123);
    EXPECT_EQ(loaded[0].depth, 12);
    EXPECT_EQ(loaded[1].key, hash_key);
    EXPECT_EQ(loaded[1].black, 0);
    EXPECT_EQ(loaded[1].depth, 6);
}

TEST_F(book_choice_test, learn_file_ring_and_damaged_headers)
{
    uci_mode = 1;
    // the ring: index 19999, then 20000 becomes 1 again and the count stays at 20000
    write_header(19998, 19998, 8);
    learn_file_open();
    write_learn_record(5, 1, 10);
    std::vector<unsigned char> b = file_bytes("standard.lrn");
    EXPECT_EQ(le32(b, 0), 19999u);
    EXPECT_EQ(le32(b, 4), 19999u);
    EXPECT_EQ(b.size(), (size_t)17 * 19999 - 9 + 17);
    write_learn_record(5, 2, 20);
    b = file_bytes("standard.lrn");
    EXPECT_EQ(le32(b, 0), 20000u);
    EXPECT_EQ(le32(b, 4), 1u);
    // The new record has gone into slot 1, directly after the header, so the oldest slot is
    // overwritten and the file stops growing.
    EXPECT_EQ((int32_t)le32(b, 8 + 13), 20);
    write_learn_record(5, 3, 30);
    b = file_bytes("standard.lrn");
    EXPECT_EQ(le32(b, 0), 20000u);
    EXPECT_EQ(le32(b, 4), 2u);
    EXPECT_EQ((int32_t)le32(b, 8 + 17 + 13), 30);
    // the loader reads the records present: 19999 of the 20000 counted
    loaded.clear();
    learn_record_store = collect;
    load_learn_records();
    learn_record_store = original_store;
    EXPECT_EQ(loaded.size(), 19999u);
    learn_file_close();

    // header values out of range count as 0
    const int32_t bad[][2] = {{5, 49999}, {-7, 3}, {20001, 4}, {3, -2}};
    for (const auto& h : bad) {
        SCOPED_TRACE(h[1]);
        write_header(h[0], h[1], 8);
        learn_file_open();
        write_learn_record(4, 0, 1);
        learn_file_close();
        b = file_bytes("standard.lrn");
        int32_t count = h[0] >= 0 && h[0] <= 20000 ? h[0] : 0;
        int32_t last = h[1] >= 0 && h[1] <= 19999 ? h[1] : 0;
        EXPECT_EQ((int32_t)le32(b, 0), count + 1);
        EXPECT_EQ((int32_t)le32(b, 4), last + 1);
    }

    // a file shorter than its header, and a count larger than the records present
    write_header(0, 0, 8);
    FILE* f = fopen("standard.lrn", "wb");
    // Two bytes are not a full header. The following write gives count 1 and not 6, which shows
    // that the partial value 5 is ignored.
    fwrite("\x05\x00", 1, 2, f);
    fclose(f);
    learn_file_open();
    loaded.clear();
    learn_record_store = collect;
    load_learn_records();
    EXPECT_EQ(loaded.size(), 0u);
    write_learn_record(9, 0, 7);
    EXPECT_EQ(le32(file_bytes("standard.lrn"), 0), 1u);
    learn_file_close();
    // The header claims five records, but there is room for two and five stray bytes, so the
    // loader must stop after two.
    write_header(5, 2, 8 + 17 * 2 + 5);
    std::vector<unsigned char> raw = file_bytes("standard.lrn");
    raw[8] = 0x7f;      // depth -1 as a signed 7-bit number, White to move
    // 0xc1 is the Black bit plus 0x41 = 65; read as a signed 7-bit number that is 65 - 128 = -63.
    raw[8 + 17] = 0xc1; // depth -63, Black to move
    f = fopen("standard.lrn", "wb");
    fwrite(raw.data(), 1, raw.size(), f);
    fclose(f);
    learn_file_open();
    loaded.clear();
    load_learn_records();
    learn_record_store = original_store;
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].depth, -1);
    EXPECT_EQ(loaded[0].black, 0);
    EXPECT_EQ(loaded[1].depth, -63);
    EXPECT_EQ(loaded[1].black, 1);
}

TEST_F(book_choice_test, busy_learn_file_skips_the_record)
{
    uci_mode = 0;
    write_header(3, 3, 8);
    // The learn file is open before the other process locks it. The child's flock waits for its
    // lock, so this works only because learn_file_open keeps none; the lock matters when a record
    // is written.
    learn_file_open();
    foreign_lock holder("standard.lrn");
    testing::internal::CaptureStdout();
    write_learn_record(8, 1, 2);
    std::string out = testing::internal::GetCapturedStdout();
    holder.release();
    EXPECT_NE(out.find("in use by another engine, not learning"), std::string::npos) << out;
    // The count is still 3, so the refused record has not changed the header. The same call after
    // release raises it to 4.
    EXPECT_EQ(le32(file_bytes("standard.lrn"), 0), 3u);
    testing::internal::CaptureStdout();
    write_learn_record(8, 1, 2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(le32(file_bytes("standard.lrn"), 0), 4u);
}

TEST_F(book_choice_test, no_learn_file_does_nothing)
{
    // A directory with this name makes both opening and creating the file fail, whatever rights
    // the test runs with.
    ASSERT_EQ(mkdir("standard.lrn", 0755), 0); // cannot be opened as a file
    testing::internal::CaptureStdout();
    learn_file_open();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "No standard learn file.\nError creating standard learn file.\n");
    EXPECT_EQ(learn_file, nullptr);
    testing::internal::CaptureStdout();
    // With learn_file null both calls must return without output, even though uci_mode is 0 and a
    // written record would print its score line.
    write_learn_record(8, 1, 2);
    load_learn_records();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
