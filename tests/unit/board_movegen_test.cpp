// board_movegen_test.cpp - generation orders, the specialised generators, the attack tests
// and the rotated line look-ups against a slow walk along the rays.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"

namespace
{

// Checks the move generators, attack tests, lookup tables and rotated line look-ups by comparing
// them with hand-written lists, with each other and with a slow ray walk. A test usually loads a
// position into the global board, generates into a local list and turns the moves into coordinate
// text, kept in order where order matters and put in a set where only the content does. The full
// generator also emits illegal moves, so legality is settled by making a move, asking check_legal
// and unmaking it. Board, occupancy words and generator flags are globals shared by the tests, so
// the fixture resets them before each one, and a make must be paired with an unmake before the
// position is used again.
std::vector<std::string> texts(const move_s* list, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
        char t[MOVE_TEXT_SIZE];
        write_coord(list[i], t);
        out.push_back(t);
    }
    return out;
}

// Reduces a generated list to its legal moves. The result is a set, so two generators can be
// compared whatever their order or repeats. The value of checked must be taken from the position
// before any of these moves is made.
std::set<std::string> legal_texts(const move_s* list, int n, int checked)
{
    std::set<std::string> out;
    move_s copy[MAX_MOVES];
    // The moves are played from a copy because the caller's list is const.
    std::copy(list, list + n, copy);
    for (int i = 0; i < n; i++) {
        make_move(copy, i);
        // check_legal is asked while the move is on the board. The unmake below runs for legal and
        // illegal moves alike, so the next move starts from the same position.
        if (check_legal(copy, i, checked)) {
            char t[MOVE_TEXT_SIZE];
            write_coord(copy[i], t);
            out.insert(t);
        }
        unmake_move(copy, i);
    }
    return out;
}

struct board_movegen : ::testing::Test {
    void SetUp() override
    {
        init_board();
        compute_keys();
        // The flag is a global that changes what generate_moves returns, so a value left by an
        // earlier test would shorten the lists expected here.
        gen_captures_only = 0;
    }
};

// Pins the exact order, not just the content: the b1 and g1 knights, then the pawns from file a to
// h, each single push before its double push. The other back-rank pieces are blocked and add
// nothing.
TEST_F(board_movegen, start_position_order)
{
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    std::vector<std::string> expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3",
                                         "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                         "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    EXPECT_EQ(texts(list, n), expected);
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(list[i].captured_piece, empty_square);
        EXPECT_EQ(list[i].promo_piece, 0);
    }
}

TEST_F(board_movegen, piece_orders)
{
    // Knight steps -25, -23, -14, -10, +10, +14, +23, +25; rook rays -12, -1, +1, +12;
    // king steps then castling.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/3N4/8/8/R3K3 w Q -"), FEN_OK);
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    // Pieces come in square order a1, e1, d4. From a1 the rays -12 and -1 leave the board at once,
    // so +1 gives b1 to d1, stopping at the own king, and +12 then gives a2 to a8.
    std::vector<std::string> expected = {"a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4",
                                         "a1a5", "a1a6", "a1a7", "a1a8", "e1d1", "e1f1",
                                         "e1d2", "e1e2", "e1f2", "e1c1", "d4c2", "d4e2",
                                         "d4b3", "d4f3", "d4b5", "d4f5", "d4c6", "d4e6"};
    EXPECT_EQ(texts(list, n), expected);

    // Pawn: push, double push, capture on +13 then +11, en passant; promotions Q R B N.
    ASSERT_EQ(set_board_fen("2n1k3/1P6/8/3pP3/8/8/5P2/4K3 w - d6"), FEN_OK);
    n = generate_moves(list);
    std::vector<std::string> pawns;
    // Drops the moves of the e1 king, whose order was checked above, leaving only pawn moves. The
    // test on the rank digit keeps the e5 pawn's moves, which also start with 'e'.
    for (const std::string& t : texts(list, n))
        if (t[0] != 'e' || t[1] != '1')
            pawns.push_back(t);
    std::vector<std::string> expected_pawns = {"f2f3",  "f2f4",  "e5e6",  "e5d6",
                                               "b7b8q", "b7b8r", "b7b8b", "b7b8n",
                                               "b7c8q", "b7c8r", "b7c8b", "b7c8n"};
    EXPECT_EQ(pawns, expected_pawns);
}

TEST_F(board_movegen, captures_only_keeps_promotions)
{
    ASSERT_EQ(set_board_fen("4k3/1P6/8/8/8/8/8/4K3 w - -"), FEN_OK);
    // With this flag generate_moves drops the quiet king moves but keeps the push b7b8 in all four
    // promotions, unlike generate_captures, which gives the queen only. The flag is cleared right
    // after the call so that nothing later runs with it set.
    gen_captures_only = 1;
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    gen_captures_only = 0;
    std::vector<std::string> expected = {"b7b8q", "b7b8r", "b7b8b", "b7b8n"};
    EXPECT_EQ(texts(list, n), expected);
}

TEST_F(board_movegen, en_passant_in_both_generators)
{
    ASSERT_EQ(set_board_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6"), FEN_OK);
    move_s list[MAX_MOVES];
    // Pass 0 uses the full generator and pass 1 the capture generator. Each must give the capture
    // exactly once, with black_pawn as the captured piece although the target d6 is empty and the
    // pawn stands on d5.
    for (int captures = 0; captures < 2; captures++) {
        int n = captures ? generate_captures(list) : generate_moves(list);
        int found = 0;
        for (int i = 0; i < n; i++) {
            if (list[i].ep_capture) {
                found++;
                EXPECT_EQ(list[i].captured_piece, black_pawn);
                EXPECT_EQ(list[i].to_sq, SQ_D6);
            }
        }
        EXPECT_EQ(found, 1) << captures;
    }
}

TEST_F(board_movegen, captures_order_and_queen_promotions_only)
{
    // Pushes to the last rank, then pawn captures by target (the pawn on the lower file
    // first), then king, knights, rooks, bishops, queens; queen promotions only.
    ASSERT_EQ(set_board_fen("1n2k3/P1P5/8/3p1p2/4P3/1r4N1/8/R3K2n w - -"), FEN_OK);
    move_s list[MAX_MOVES];
    int n = generate_captures(list);
    // b8 can be taken by both pawns, so a7b8q comes before c7b8q, and that target precedes d5 and
    // f5. The knight follows the same target order, f5 before h1.
    std::vector<std::string> expected = {"a7a8q", "c7c8q", "a7b8q", "c7b8q",
                                         "e4d5",  "e4f5",  "g3f5",  "g3h1"};
    EXPECT_EQ(texts(list, n), expected);
    ASSERT_EQ(set_board_fen("4k3/8/3q1r2/8/4N3/1p6/1K6/8 w - -"), FEN_OK);
    n = generate_captures(list);
    expected = {"b2b3", "e4d6", "e4f6"};
    EXPECT_EQ(texts(list, n), expected); // king first, then the knight by target

    // Every capture and queen promotion of the full generator is there.
    static const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbqkb1r/ppppp1pp/7n/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(set_board_fen(fen), FEN_OK);
        n = generate_captures(list);
        std::vector<std::string> caps = texts(list, n);
        std::set<std::string> have(caps.begin(), caps.end());
        // Equal sizes mean that the capture generator produced no move twice.
        EXPECT_EQ(have.size(), caps.size());
        move_s all[MAX_MOVES];
        int m = generate_moves(all);
        size_t wanted = 0;
        for (int i = 0; i < m; i++) {
            int promo = all[i].promo_piece;
            // Underpromotions are left out, even those that capture, because generate_captures
            // gives queen promotions only.
            if (promo && promo != white_queen && promo != black_queen)
                continue;
            if (all[i].captured_piece == empty_square && !promo)
                continue;
            char t[MOVE_TEXT_SIZE];
            write_coord(all[i], t);
            EXPECT_TRUE(have.count(t)) << t;
            wanted++;
        }
        // Each wanted move was found above, so equal counts also show that the capture list holds
        // nothing beyond the wanted moves.
        EXPECT_EQ(wanted, caps.size());
    }
}

TEST_F(board_movegen, king_capture_stops_generation)
{
    ASSERT_EQ(set_board_fen("4k3/4r3/8/8/8/8/4R3/4K3 w - -"), FEN_OK);
    move_s m;
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    int i = 0;
    // The move is looked up in the generated list because parse_move accepts legal moves only, and
    // e2d2 exposes the king to the e7 rook.
    while (i < n && !(list[i].from_sq == SQ_E2 && list[i].to_sq == SQ_D2))
        i++;
    // Stops the test if the move is absent, since i would then equal n and index past the
    // generated moves.
    ASSERT_LT(i, n);
    make_move(list, i); // illegal: opens the file to the white king
    move_s replies[MAX_MOVES];
    generate_moves(replies);
    EXPECT_EQ(king_capture_seen, 1);
    generate_captures(replies);
    EXPECT_EQ(king_capture_seen, 1);
    unmake_move(list, i);
    // With the rook back on e2 no king can be taken, so this run must also clear the flag left set
    // by the earlier ones.
    generate_moves(replies);
    EXPECT_EQ(king_capture_seen, 0);
    (void)m;
}

// generate_moves emits castling even though the e2 rook gives check; the refusal comes later, from
// check_legal, which is told through its checked argument that the king started in check.
TEST_F(board_movegen, castling_emitted_in_check)
{
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/4r3/R3K2R w KQ -"), FEN_OK);
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    std::vector<std::string> got = texts(list, n);
    EXPECT_NE(std::find(got.begin(), got.end(), "e1g1"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "e1c1"), got.end());
    EXPECT_EQ(legal_texts(list, n, in_check()).count("e1g1"), 0u);
}

// In check, the evasion generator yields exactly the legal moves of the full generator.
TEST_F(board_movegen, evasions_are_complete)
{
    // The positions cover double checks (rooks on e2 and h1), a checker that can be taken with
    // promotion (b7a8), an en-passant capture of the checking pawn, whose target d3 is not the
    // checker's square, and a mate, where both sets must be empty.
    static const char* const fens[] = {
        "4k3/8/8/8/8/8/4r3/R3K2r w Q -",
        "4k3/8/8/8/1b6/5n2/8/4K3 w - -",
        "r6K/1P6/8/8/8/8/8/k7 w - -",
        "8/8/8/2k5/3Pp3/8/8/4K3 b - d3",
        "4k3/8/8/8/8/8/4r3/R3K2R w KQ -",
        "3k4/8/8/8/8/8/3q4/4K3 w - -",
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -",
        "4k3/8/8/1b6/8/8/8/R3K2R w KQ -",
        "K6r/8/1k6/8/8/8/8/2R5 w - -",
        "7K/8/8/8/8/8/6k1/q7 w - -",
        "8/8/8/8/8/6k1/5pP1/7K w - -",
    };
    std::mt19937 rng(7);
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(set_board_fen(fen), FEN_OK);
        int checked = in_check();
        // Evasions are compared only when the side to move is in check. The b5 bishop's diagonals
        // miss e1, for example, so that position is skipped.
        if (!checked)
            continue;
        move_s a[MAX_MOVES], b[MAX_MOVES];
        int na = generate_moves(a);
        int nb = generate_evasions(b, checked);
        // Both lists go through the same legality filter, so the evasion list may hold illegal
        // moves, but it must not lack a legal one.
        EXPECT_EQ(legal_texts(a, na, checked), legal_texts(b, nb, checked));
    }
}

TEST_F(board_movegen, quiet_checks)
{
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/3P4/1N2K2R w - -"), FEN_OK);
    move_s list[MAX_MOVES];
    int n = generate_quiet_checks(list);
    std::vector<std::string> got = texts(list, n);
    // Knights onto knight squares of the king, pawns onto pawn-checking squares, sliders onto
    // the king's lines inside its 5 x 5 box.
    for (int i = 0; i < n; i++) {
        // A capture that gives check does not belong in this list.
        EXPECT_EQ(list[i].captured_piece, empty_square);
        // The tables are indexed by bit number while moves and king_sq hold board squares, so both
        // are converted first. The box limits sliders: h1h8 would check the e8 king, but h8 lies
        // outside files c to g and would fail here.
        int to = bit_of_square[list[i].to_sq];
        int k = bit_of_square[black_king_sq];
        int piece = board[list[i].from_sq];
        if (piece == white_knight)
            EXPECT_TRUE(knight_attacks[to] & bit_mask[k]);
        else if (piece == white_pawn)
            EXPECT_TRUE(white_pawn_from[k] & bit_mask[to]);
        else
            EXPECT_TRUE(near_box[k] & bit_mask[to]);
    }
    ASSERT_EQ(set_board_fen("4k3/8/8/8/4N3/8/8/4K3 w - -"), FEN_OK);
    n = generate_quiet_checks(list);
    std::vector<std::string> expected = {"e4d6", "e4f6"};
    got = texts(list, n);
    // Sorted because this test fixes the content of the list and not its order.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// One is_attacked query. The expected value is 0 or the piece code of the attacker's kind in the
// attacking side's colour; a queen is reported as a rook or a bishop, according to the line it
// attacks along.
struct attack_case {
    const char* fen;
    int square;
    int by_white;
    int expected;
};

const attack_case attack_cases[] = {
    {"4k3/8/8/8/8/8/8/Q3K3 w - -", SQ_A5, 1, white_rook},   // a queen on a file: class 7
    {"4k3/8/8/8/8/8/8/Q3K3 w - -", SQ_C3, 1, white_bishop}, // and on a diagonal: 11
    {"4k3/8/8/8/8/8/8/Q3K3 w - -", SQ_B3, 1, 0},
    {"4k3/8/8/8/8/8/3P4/4K3 w - -", SQ_E3, 1, white_pawn},
    {"4k3/8/8/3p4/8/8/8/4K3 w - -", SQ_E4, 0, black_pawn},
    {"4k3/8/8/8/8/8/8/1n2K3 w - -", SQ_D2, 0, black_knight},
    {"4k3/8/8/8/8/8/8/4K3 w - -", SQ_D2, 1, white_king},
    {"4k3/8/8/8/8/8/8/r1B1K3 w - -", SQ_D1, 0, 0}, // blocked on the rank
    {"4k3/8/8/8/8/8/8/r3K3 w - -", SQ_E1, 0, black_rook},
    {"4k3/8/8/8/8/8/8/3bK3 w - -", SQ_A4, 0, black_bishop},
};

TEST_F(board_movegen, is_attacked_classes)
{
    for (const attack_case& c : attack_cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), FEN_OK);
        EXPECT_EQ(is_attacked(c.square, c.by_white), c.expected);
    }
}

TEST_F(board_movegen, attackers_gives_check_king_stuck)
{
    ASSERT_EQ(set_board_fen("4k3/8/8/3p4/8/2N5/8/3RK3 w - -"), FEN_OK);
    uint64_t att = attackers_of(bit_of_square[SQ_D5]);
    EXPECT_EQ(att, square_bit(SQ_C3) | square_bit(SQ_D1));
    // Attackers of both colours are returned together: the black d5 pawn and the white c3 knight
    // both hit e4.
    att = attackers_of(bit_of_square[SQ_E4]);
    EXPECT_EQ(att, square_bit(SQ_D5) | square_bit(SQ_C3));

    // One gives_check query. The expected code names the piece kind that gives the check, which
    // need not be the one that moved: a discovered check by e2c3 reports the e1 rook.
    struct check_case {
        const char* fen;
        const char* move;
        int expected;
    };
    static const check_case checks[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", white_rook},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a7", 0},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", "d1h5", white_bishop},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", "d1d8", white_rook},
        {"4k3/8/8/8/4N3/8/8/4K3 w - -", "e4d6", white_knight},
        {"4k3/8/3P4/8/8/8/8/4K3 w - -", "d6d7", white_pawn},
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - -", "e2c3", white_rook}, // discovered
        {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", 0},
        {"5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", white_rook}, // the rook checks
        {"2k5/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", white_rook},
        {"7k/8/8/3pP3/8/8/8/B3K3 w - d6", "e5d6", white_bishop}, // opened diagonal
        {"8/4k3/8/3pP3/8/8/8/4K3 w - d6", "e5d6", white_pawn},
    };
    for (const check_case& c : checks) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        ASSERT_EQ(set_board_fen(c.fen), FEN_OK);
        move_s m;
        ASSERT_EQ(parse_move(c.move, &m), 1);
        move_s list[1] = {m};
        make_move(list, 0);
        // gives_check looks at the position after the move, so it is called between make and
        // unmake.
        EXPECT_EQ(gives_check(list, 0), c.expected);
        unmake_move(list, 0);
    }

    // The white king covers g7 and h7, so only g8 is left to the black king. The queen on f7 takes
    // that square too without giving check, so the answer 1 does not depend on check.
    ASSERT_EQ(set_board_fen("7k/8/6K1/8/8/8/8/8 b - -"), FEN_OK);
    EXPECT_EQ(king_stuck(), 0);
    ASSERT_EQ(set_board_fen("7k/5Q2/6K1/8/8/8/8/8 b - -"), FEN_OK);
    EXPECT_EQ(king_stuck(), 1);
}

// Slow attacks along rays on a plain occupancy word.
uint64_t slow_attacks(int bit, uint64_t occ, const int (*dirs)[2], int count)
{
    uint64_t out = 0;
    // Bit 0 is a8 and bit 63 is h1, so the rank runs against the bit number: bit 60 gives file 4,
    // rank 0, which is e1.
    int file = bit % 8, rank = 7 - bit / 8;
    for (int d = 0; d < count; d++) {
        for (int f = file + dirs[d][0], r = rank + dirs[d][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += dirs[d][0], r += dirs[d][1]) {
            int b = 8 * (7 - r) + f;
            // The square is added before the occupancy test, so the first blocker counts as
            // attacked, whatever its colour, and the squares behind it do not.
            out |= 1ULL << b;
            if (occ >> b & 1)
                break;
        }
    }
    return out;
}

TEST_F(board_movegen, rotated_lookups_match_a_ray_walk)
{
    static const int rook_dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int bishop_dirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    std::mt19937_64 rng(99);
    // Bit i of the result is bit source[i] of the input, so the source tables map a rotated bit
    // back to its plain one.
    auto permute = [](uint64_t occ, const int* source) {
        uint64_t r = 0;
        for (int i = 0; i < 64; i++)
            r |= ((occ >> source[i]) & 1) << i;
        return r;
    };
    for (int round = 0; round < 300; round++) {
        uint64_t pick = rng() & rng(); // about a quarter of the squares
        // The first rounds force the extremes: an empty board, where rays run to the edge, a full
        // one, where they stop after one step, and then about half the squares occupied.
        if (round == 0)
            pick = 0;
        if (round == 1)
            pick = ~0ULL;
        if (round == 2)
            pick = rng();
        // The occupancy words are written directly, without touching board or the piece lists. All
        // four must describe the same squares, because the fast look-ups read the rotated words
        // and the slow walk reads the plain one.
        all_occ = pick;
        occ_rot90 = permute(pick, rot90_source);
        occ_rot45a = permute(pick, rot45a_source);
        occ_rot45b = permute(pick, rot45b_source);
        for (int b = 0; b < 64; b++) {
            ASSERT_EQ(rook_attacks(b), slow_attacks(b, all_occ, rook_dirs, 4)) << b;
            ASSERT_EQ(bishop_attacks(b), slow_attacks(b, all_occ, bishop_dirs, 4)) << b;
        }
    }
    // The rotations kept by the rebuild are the same permutations.
    for (int round = 0; round < 50; round++) {
        clear_board();
        uint64_t pick = rng() & rng() & rng();
        // About an eighth of the squares are picked, and placing stops at MAX_PIECES. Knights of
        // both colours are enough, since only occupancy matters here.
        for (int b = 0, placed = 0; b < 64 && placed < MAX_PIECES; b++)
            if (pick >> b & 1) {
                board[square_of_bit[b]] = (b & 1) ? white_knight : black_knight;
                placed++;
            }
        rebuild_piece_lists();
        EXPECT_EQ(occ_rot90, permute(all_occ, rot90_source));
        EXPECT_EQ(occ_rot45a, permute(all_occ, rot45a_source));
        EXPECT_EQ(occ_rot45b, permute(all_occ, rot45b_source));
    }
    // The loops above leave random knights and no kings in the globals, so a normal position and
    // its keys are set up again.
    init_board();
    compute_keys();
}

TEST_F(board_movegen, tables)
{
    EXPECT_EQ(knight_attacks[bit_of_square[SQ_A1]], square_bit(SQ_B3) | square_bit(SQ_C2));
    EXPECT_EQ(bit_count(king_attacks[bit_of_square[SQ_E4]]), 8);
    // The box is 5 x 5 without its centre, 24 squares, and is clipped at the edge: from a1 only 3
    // x 3 remains, 8 squares.
    EXPECT_EQ(bit_count(near_box[bit_of_square[SQ_E4]]), 24);
    EXPECT_EQ(bit_count(near_box[bit_of_square[SQ_A1]]), 8);
    // The pawn tables give the squares a pawn attacks from, not those it attacks: a white pawn
    // hits e4 from d3 or f3.
    EXPECT_EQ(white_pawn_from[bit_of_square[SQ_E4]], square_bit(SQ_D3) | square_bit(SQ_F3));
    EXPECT_EQ(black_pawn_from[bit_of_square[SQ_E4]], square_bit(SQ_D5) | square_bit(SQ_F5));
    EXPECT_EQ(bit_count(rook_lines[bit_of_square[SQ_D4]]), 14);
    EXPECT_EQ(bit_count(bishop_lines[bit_of_square[SQ_D4]]), 13);
    EXPECT_TRUE(light_squares & square_bit(SQ_A8));
    EXPECT_TRUE(light_squares & square_bit(SQ_H1));
    EXPECT_TRUE(dark_squares & square_bit(SQ_A1));
    EXPECT_EQ(ray[RAY_UP][bit_of_square[SQ_A1]], file_mask[0] & ~square_bit(SQ_A1));
    // Index 0 is file a for file_mask, but for rank_mask it is bits 0 to 7, which slow_attacks
    // reads as a8 to h8.
    EXPECT_EQ(rank_mask[0], 0xffULL);
}

} // namespace
