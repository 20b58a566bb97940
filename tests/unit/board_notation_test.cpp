// board_notation_test.cpp - coordinate and algebraic notation, and the board diagram.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"

namespace
{

// Checks the text forms of moves and the printed board: coordinate text written and read back,
// algebraic text, and the diagram from either side. The board is global state, so the fixture sets
// up the start position and computes its keys before each test. The algebraic test runs a table
// through a helper that loads a FEN and finds the move in the generated list; the diagram test
// captures the output in a temporary file.
struct board_notation : ::testing::Test {
    void SetUp() override
    {
        init_board();
        compute_keys();
    }
};

// Matches the wanted move by its coordinate text and returns its algebraic text. Failures come
// back as ordinary strings, so a bad row shows up as a mismatch in the caller's comparison.
std::string san_of(const char* fen, const char* coord)
{
    if (set_board_fen(fen) != FEN_OK)
        return "bad fen";
    move_s m;
    // A pseudo-legal move is taken straight from the generator so that "illg" can be shown.
    move_s list[MAX_MOVES];
    int n = generate_moves(list);
    for (int i = 0; i < n; i++) {
        char t[MOVE_TEXT_SIZE];
        write_coord(list[i], t);
        if (strcmp(t, coord) == 0) {
            m = list[i];
            char before[FEN_BUFFER_SIZE], after[FEN_BUFFER_SIZE];
            write_fen(before);
            uint64_t key = hash_key;
            char san[MOVE_TEXT_SIZE];
            write_san(m, san);
            write_fen(after);
            // Writing the text must leave the position as it was, hence the FEN and key taken
            // before the call.
            EXPECT_STREQ(before, after);
            EXPECT_EQ(key, hash_key);
            return san;
        }
    }
    return "no such move";
}

struct san_case {
    const char* fen;
    const char* coord;
    const char* san;
};

// Several rows differ in one detail. Rooks on a1 and a5 share a file, so the rank tells them apart
// (R1a3), while knights on b1 and f3 are told apart by file (Nbd2). Ra8 is mate behind pawns on
// f7, g7 and h7, but only check when h7 is empty and the king can go there.
const san_case san_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", "e4"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "g1f3", "Nf3"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1d2", "Nbd2"},
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "f3d2", "Nfd2"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - -", "a1a3", "R1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - -", "a5a3", "R5a3"},
    {"4k3/8/8/8/8/8/4N3/4K1N1 w - -", "e2f4", "Nf4"}, // the g1 knight cannot reach f4
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", "exd5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "exd6"},
    {"3rk3/2P5/8/8/8/8/8/4K3 w - -", "c7d8q", "cxd8=Q+"},
    {"4k3/2P5/8/8/8/8/8/4K3 w - -", "c7c8n", "c8=N"},
    {"4k3/2P5/8/8/8/8/8/4K3 w - -", "c7c8q", "c8=Q+"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "O-O-O"},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", "a1a8", "Ra8#"},
    {"6k1/5pp1/8/8/8/8/8/R5K1 w - -", "a1a8", "Ra8+"},
    {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq -", "d8h4", "Qh4#"},
    {"4k3/8/8/b7/8/8/3P4/4K3 w - -", "d2d3", "illg"}, // pinned pawn
    {"4k3/8/8/8/8/8/4r3/4K3 w - -", "e1e2", "Kxe2"},
    {"4k3/8/8/8/8/8/3r4/4K3 w - -", "e1d1", "illg"},
};

TEST_F(board_notation, san)
{
    for (const san_case& c : san_cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.coord);
        EXPECT_EQ(san_of(c.fen, c.coord), c.san);
    }
}

TEST_F(board_notation, coordinates)
{
    // The fourth value is the promotion piece. Its letter is written in lower case for either
    // colour: white_knight gives e7e8n, black_queen b2a1q.
    move_s m = {SQ_E7, SQ_E8, empty_square, white_knight, 0, 0};
    char text[MOVE_TEXT_SIZE];
    write_coord(m, text);
    EXPECT_STREQ(text, "e7e8n");
    m = {SQ_E8, SQ_C8, empty_square, 0, 4, 0};
    write_coord(m, text);
    EXPECT_STREQ(text, "e8c8");
    m = {SQ_B2, SQ_A1, white_rook, black_queen, 0, 0};
    write_coord(m, text);
    EXPECT_STREQ(text, "b2a1q");
    m = {0, 0, 0, 0, 0, 0};
    write_coord(m, text);
    EXPECT_STREQ(text, "0000");
}

TEST_F(board_notation, parse)
{
    move_s m;
    EXPECT_EQ(parse_move("E2E4", &m), 1);
    EXPECT_EQ(m.from_sq, SQ_E2);
    EXPECT_EQ(m.to_sq, SQ_E4);
    // Well formed, but not a legal move from the start position, so the shape of the text alone is
    // not enough.
    EXPECT_EQ(parse_move("e2e5", &m), 0);
    EXPECT_EQ(parse_move("e2e4\r\n", &m), 1);
    EXPECT_EQ(parse_move("e2e4extra", &m), 0);
    EXPECT_EQ(parse_move("", &m), 0);
    EXPECT_EQ(parse_move("z9z9", &m), 0);
    ASSERT_EQ(set_board_fen("4k3/2P5/8/8/8/8/8/4K3 w - -"), FEN_OK);
    EXPECT_EQ(parse_move("c7c8", &m), 0); // a promotion needs its letter
    EXPECT_EQ(parse_move("c7c8R", &m), 1);
    EXPECT_EQ(m.promo_piece, white_rook);
    EXPECT_EQ(search_ply, 0);
    EXPECT_TRUE(position_is_ok());
}

std::string diagram(int orientation)
{
    FILE* f = tmpfile();
    print_board(orientation, f);
    // A stream that was just written must be repositioned before it is read.
    rewind(f);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, f))
        out += buf;
    fclose(f);
    return out;
}

TEST_F(board_notation, diagram)
{
    std::string white = diagram(1);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(white.rfind(
                  "  +----+----+----+----+----+----+----+----+\n8 | *R | *N | *B | *Q | *K | *B | "
                  "*N | *R |\n",
                  0),
              0u);
    EXPECT_NE(white.find("1 |  R |  N |  B |  Q |  K |  B |  N |  R |\n"), std::string::npos);
    EXPECT_NE(white.find("4 |    |    |    |    |    |    |    |    |\n"), std::string::npos);
    std::string files = "+\n\n     a    b    c    d    e    f    g    h\n\n";
    EXPECT_EQ(white.substr(white.size() - files.size()), files);
    // From Black's side rank 1 comes first and the files run from h to a, which puts the king
    // before the queen.
    std::string black = diagram(0);
    EXPECT_EQ(black.rfind(
                  "  +----+----+----+----+----+----+----+----+\n1 |  R |  N |  B |  K |  Q |  B | "
                  " N |  R |\n",
                  0),
              0u);
    files = "+\n\n     h    g    f    e    d    c    b    a\n\n";
    EXPECT_EQ(black.substr(black.size() - files.size()), files);
}

} // namespace
