// board_position_test.cpp - the start position, the empty board, FEN reading and writing,
// and the refusal of malformed or impossible FEN records.
#include <gtest/gtest.h>
#include <cstring>
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/position.h"

namespace
{

// Tests the global board state after setting it up, emptying it and loading it from FEN. Most
// checks load a FEN, write the position back as text and compare the strings, then look at single
// globals such as the piece list, the key and the en passant square. Malformed or impossible
// records must be refused with the right status and leave the loaded position untouched. The tests
// share the globals, so the fixture restores the start position before each one, and tests that
// set game_ply by hand put it back to 0.
std::string fen_now()
{
    char text[FEN_BUFFER_SIZE];
    write_fen(text);
    return text;
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct board_position : ::testing::Test {
    void SetUp() override
    {
        init_board();
        compute_keys();
    }
};

TEST_F(board_position, start_position)
{
    EXPECT_EQ(fen_now(), START);
    EXPECT_EQ(piece_total, 32);
    EXPECT_EQ(material_sum, 0);
    EXPECT_EQ(white_king_sq, SQ_E1);
    EXPECT_EQ(black_king_sq, SQ_E8);
    // The piece list counts from 1 and runs from a1 along each rank up to h8, so a2 follows h1 as
    // number 9. list_index is the way back from a square to its number.
    EXPECT_EQ(piece_list[1], SQ_A1);
    EXPECT_EQ(piece_list[8], SQ_H1);
    EXPECT_EQ(piece_list[9], SQ_A2);
    EXPECT_EQ(piece_list[32], SQ_H8);
    EXPECT_EQ(list_index[SQ_A1], 1);
    EXPECT_EQ(piece_tally[white_pawn], 8);
    EXPECT_EQ(piece_tally[black_queen], 1);
    EXPECT_EQ(bit_count(all_occ), 32);
    EXPECT_TRUE(position_is_ok());
}

TEST_F(board_position, empty_board)
{
    clear_board();
    compute_keys();
    EXPECT_EQ(piece_total, 0);
    EXPECT_EQ(all_occ, 0u);
    EXPECT_EQ(board[SQ_A1], empty_square);
    // The board array has a border: index 0 and the index after h8 are off_board, which differs
    // from an empty square.
    EXPECT_EQ(board[0], off_board);
    EXPECT_EQ(board[SQ_H8 + 1], off_board);
    EXPECT_TRUE(position_is_ok());
}

TEST_F(board_position, square_tables)
{
    // Diagonals are numbered 1 to 15. Those parallel to a1-h8 have 1 at a1 and 8 at h1, then go on
    // with 9 at a2 up to 15 at a8.
    EXPECT_EQ(diag_of[SQ_A1], 1);
    EXPECT_EQ(diag_of[SQ_H1], 8);
    EXPECT_EQ(diag_of[SQ_A2], 9);
    EXPECT_EQ(diag_of[SQ_A8], 15);
    // The other direction starts at a8 and reaches 8 at h8. The diagonal of h1 is that of a8 and
    // already has its number, so 9 falls to g1 and 15 to a1.
    EXPECT_EQ(antidiag_of[SQ_A8], 1);
    EXPECT_EQ(antidiag_of[SQ_H8], 8);
    EXPECT_EQ(antidiag_of[SQ_G1], 9);
    EXPECT_EQ(antidiag_of[SQ_A1], 15);
    // Bits run from a8 to h1, whereas the piece list starts at a1; the two orders must not be
    // mixed.
    EXPECT_EQ(bit_of_square[SQ_A8], 0);
    EXPECT_EQ(bit_of_square[SQ_H1], 63);
    for (int b = 0; b < 64; b++)
        EXPECT_EQ(bit_of_square[square_of_bit[b]], b);
    EXPECT_EQ(file_of[SQ_E4], 5);
    EXPECT_EQ(rank_of[SQ_E4], 4);
}

TEST_F(board_position, fen_round_trips)
{
    // Each record is in exactly the form the writer produces, with all six fields, because the
    // strings are compared whole. The e6 and e3 rows show that an en passant square is kept even
    // when no pawn stands ready to capture there.
    static const char* const fens[] = {
        START,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 99 71",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 12 60",
        "r3k3/8/8/8/8/8/8/4K3 b q - 7 33",
        "8/8/8/8/8/8/8/K6k b - - 9999 99999",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(set_board_fen(fen), FEN_OK);
        EXPECT_EQ(fen_now(), fen);
        EXPECT_TRUE(position_is_ok());
        // The loaded position is the first entry of the game's key history.
        EXPECT_EQ(game_keys[0], hash_key);
    }
}

TEST_F(board_position, fen_fields)
{
    // Two kings only.
    ASSERT_EQ(set_board_fen("8/8/8/8/8/8/8/4K2k w - -"), FEN_OK);
    EXPECT_EQ(piece_total, 2);
    EXPECT_EQ(material_sum, 0);
    EXPECT_EQ(white_to_play, 1);
    EXPECT_EQ(ep_target, 0);
    EXPECT_EQ(book_ply, 70);
    EXPECT_EQ(fen_now(), "8/8/8/8/8/8/8/4K2k w - - 0 1");

    // "-" means no castling rights; a missing field derives them from the placement.
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"), FEN_OK);
    EXPECT_EQ(fen_now(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"), FEN_OK);
    EXPECT_EQ(fen_now(), START);
    // The rook files H and A are accepted in place of K and Q, and written back as KQkq.
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -"), FEN_OK);
    EXPECT_EQ(fen_now(), START);
    // Black's h8 rook is in place, but the field names only q, so the given rights win over the
    // placement.
    ASSERT_EQ(set_board_fen("r3k2r/8/8/8/8/8/8/1R2K2R w Kq -"), FEN_OK);
    EXPECT_EQ(fen_now(), "r3k2r/8/8/8/8/8/8/1R2K2R w Kq - 0 1");

    // "KQkq" with the a1 rook missing still leaves a1 untouched (the rook is not checked).
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w KQkq -"), FEN_OK);
    EXPECT_EQ(touch_count[SQ_A1], 0);

    // En passant: a real square gives its index, "-" or an impossible square gives 0.
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"), FEN_OK);
    EXPECT_EQ(ep_target, 54);
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"), FEN_OK);
    EXPECT_EQ(ep_target, 0);
    // d3 is on the right rank, but the pawn is still on d2 and d4 is empty, so no double step can
    // have passed over it.
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3"), FEN_OK);
    EXPECT_EQ(ep_target, 0);
    ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq z9"), FEN_OK);
    EXPECT_EQ(ep_target, 0);

    // The half-move clock and the move number are kept (the key does not hold them);
    // missing, malformed or out-of-range counters give 0 and 1, or their bound.
    ASSERT_EQ(set_board_fen("8/8/8/8/8/8/8/4K2k w - - 37 80"), FEN_OK);
    EXPECT_EQ(fifty_clock, 37);
    EXPECT_EQ(fen_now(), "8/8/8/8/8/8/8/4K2k w - - 37 80");
    uint64_t key = hash_key;
    ASSERT_EQ(set_board_fen("8/8/8/8/8/8/8/4K2k w - -"), FEN_OK);
    EXPECT_EQ(fen_now(), "8/8/8/8/8/8/8/4K2k w - - 0 1");
    EXPECT_EQ(hash_key, key);
    EXPECT_EQ(fifty_clock, 0);
    struct counters {
        const char* fen;
        const char* written;
    };
    // A malformed clock also drops the number after it: "x7 3" gives 0 and 1, not 0 and 3.
    // Counters of twenty digits, too long for 64 bits, end at the bounds 9999 and 99999. Trailing
    // operations are ignored, and "40;" still reads as 40.
    const counters cases[] = {
        {"8/8/8/8/8/8/8/4K2k b - - 5", "8/8/8/8/8/8/8/4K2k b - - 5 1"},
        {"8/8/8/8/8/8/8/4K2k b - - x7 3", "8/8/8/8/8/8/8/4K2k b - - 0 1"},
        {"8/8/8/8/8/8/8/4K2k w - - 4 0", "8/8/8/8/8/8/8/4K2k w - - 4 1"},
        {"8/8/8/8/8/8/8/4K2k w - - 99999999999999999999 99999999999999999999",
         "8/8/8/8/8/8/8/4K2k w - - 9999 99999"},
        {"8/8/8/8/8/8/8/4K2k w - - bm Kg2;", "8/8/8/8/8/8/8/4K2k w - - 0 1"},
        {"8/8/8/8/8/8/8/4K2k w - - 12 40; id x", "8/8/8/8/8/8/8/4K2k w - - 12 40"},
    };
    for (const counters& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), FEN_OK);
        EXPECT_EQ(fen_now(), c.written);
    }
    // Moves of the game count on from the FEN's numbers.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/8/4K2R b K - 12 60"), FEN_OK);
    // Only the ply counter is set and no move is made, so the side and the clock stay as loaded.
    // One ply from a Black start completes move 60, which gives 61.
    game_ply = 1;
    EXPECT_EQ(fen_now(), "4k3/8/8/8/8/8/8/4K2R b K - 12 61");
    game_ply = 0;

    // Leading blanks, several blanks between fields, a trailing line end.
    ASSERT_EQ(set_board_fen("   8/8/8/8/8/8/8/4K2k   b   -   -   3   9\r\n"), FEN_OK);
    EXPECT_EQ(fen_now(), "8/8/8/8/8/8/8/4K2k b - - 3 9");
}

struct refused_fen {
    const char* fen;
    int status;
};

// Where a record breaks several rules, the status shows which is reported: the one with 48 pieces
// also has 24 on each side, yet gives FEN_TOO_MANY_PIECES. Sixteen knights and a king make 17 for
// one side with only 18 on the board, which gives FEN_SIDE_TOO_BIG. Nine pawns are refused like a
// pawn on the first or last rank.
const refused_fen refused[] = {
    {"", FEN_EMPTY},
    {"   \n", FEN_EMPTY},
    {"garbage", FEN_BAD_PLACEMENT},
    {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", FEN_BAD_PLACEMENT},
    {"88888888/8/8/8/8/8/8/8 w - -", FEN_BAD_PLACEMENT},
    {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", FEN_BAD_PLACEMENT},
    {"rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", FEN_BAD_PLACEMENT},
    {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", FEN_BAD_PLACEMENT},
    {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", FEN_BAD_PLACEMENT},
    {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", FEN_BAD_PLACEMENT},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq -", FEN_BAD_PLACEMENT},
    {"4k3/8/8/8/8/8/8/8 w - -", FEN_KING_COUNT},
    {"8/8/8/8/8/8/8/4K3 w - -", FEN_KING_COUNT},
    {"4k3/8/8/8/8/8/8/K3K3 w - -", FEN_KING_COUNT},
    {"rnbqkbnr/pppppppp/pppppppp/8/8/PPPPPPPP/PPPPPPPP/RNBQKBNR w - -", FEN_TOO_MANY_PIECES},
    {"P3k3/8/8/8/8/8/8/4K3 w - -", FEN_BAD_PAWNS},
    {"4k3/8/8/8/8/8/8/p3K3 w - -", FEN_BAD_PAWNS},
    {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - -", FEN_BAD_PAWNS},
    {"4k3/8/8/8/NNNNNNNN/NNNNNNNN/8/4K3 b - -", FEN_SIDE_TOO_BIG},
    {"4k3/8/8/8/8/8/4R3/4K3 w - -", FEN_OPPONENT_IN_CHECK},
    {"4k3/8/8/8/8/8/8/4K1r1 b - -", FEN_OPPONENT_IN_CHECK},
    {"8/8/8/8/8/8/3k4/4K3 w - -", FEN_OPPONENT_IN_CHECK},
    {"4k3/8/8/8/8/8/3p4/4K3 b - -", FEN_OPPONENT_IN_CHECK},
};

TEST_F(board_position, refused_fen_changes_nothing)
{
    // The counters 4 and 20 differ from the defaults 0 and 1, so a refusal that reset them would
    // show.
    const char* kept = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 4 20";
    ASSERT_EQ(set_board_fen(kept), FEN_OK);
    int saved_board[BOARD_SIZE];
    memcpy(saved_board, board, sizeof board);
    uint64_t key = hash_key;
    for (const refused_fen& r : refused) {
        SCOPED_TRACE(r.fen);
        EXPECT_EQ(set_board_fen(r.fen), r.status);
        EXPECT_NE(fen_error_text(r.status), nullptr);
        // Compared after each row, so the trace names the record that disturbed the position.
        EXPECT_EQ(fen_now(), kept);
        EXPECT_EQ(memcmp(saved_board, board, sizeof board), 0);
        EXPECT_EQ(hash_key, key);
        EXPECT_TRUE(position_is_ok());
    }
}

TEST_F(board_position, side_to_move_may_be_in_check)
{
    // The attacked king belongs to the side to move, which can still answer the check. With the
    // other side to move the record would be refused.
    EXPECT_EQ(set_board_fen("4k3/8/8/8/8/8/4r3/4K3 w - -"), FEN_OK);
    EXPECT_NE(in_check(), 0);
}

TEST_F(board_position, game_arrays)
{
    // A search from the last allowed game ply still needs room for its own plies in the history.
    EXPECT_GE(GAME_HISTORY_SIZE, MAX_GAME_PLY + MAX_PLY);
    game_ply = MAX_GAME_PLY - 1;
    EXPECT_EQ(game_arrays_full(), 0);
    game_ply = MAX_GAME_PLY;
    EXPECT_EQ(game_arrays_full(), 1);
    game_ply = 0;
}

TEST(board_records, sizes)
{
    // Six fields in 6 bytes leave one byte each, without padding. A field added, widened or moved
    // shows up here.
    EXPECT_EQ(sizeof(move_s), 6u);
    EXPECT_EQ(sizeof(undo_s), 48u);
    EXPECT_EQ(offsetof(undo_s, saved_rot90), 8u);
    EXPECT_EQ(offsetof(undo_s, saved_pawn_key), 40u);
    EXPECT_EQ(offsetof(move_s, ep_capture), 5u);
}

} // namespace
