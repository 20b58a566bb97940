// board_make_test.cpp - make and unmake keep and restore every derived structure, the Zobrist
// keys are the stored values, the legality test and the draw-by-material test.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <random>
#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"

namespace
{

// Everything make and unmake touch.
struct snapshot {
    int board_[BOARD_SIZE], touch[BOARD_SIZE], list[PIECE_LIST_SIZE], index[BOARD_SIZE];
    int tally[14];
    int side, ep, fifty, wk, bk, wc, bc, total, material, ply;
    uint64_t bb[14], w, b, all, r90, r45a, r45b, hash, pawn;

    void take()
    {
        memcpy(board_, board, sizeof board_);
        memcpy(touch, touch_count, sizeof touch);
        memcpy(list, piece_list, sizeof list);
        memcpy(index, list_index, sizeof index);
        memcpy(tally, piece_tally, sizeof tally);
        memcpy(bb, piece_bb, sizeof bb);
        side = white_to_play, ep = ep_target, fifty = fifty_clock;
        wk = white_king_sq, bk = black_king_sq, wc = white_castled, bc = black_castled;
        total = piece_total, material = material_sum, ply = search_ply;
        w = white_occ, b = black_occ, all = all_occ;
        r90 = occ_rot90, r45a = occ_rot45a, r45b = occ_rot45b, hash = hash_key, pawn = pawn_key;
    }
    bool operator==(const snapshot& o) const
    {
        // Piece bitboards of the kings are not kept; compare the others.
        for (int c = 1; c <= 12; c++)
            if (c != white_king && c != black_king && bb[c] != o.bb[c])
                return false;
        return !memcmp(board_, o.board_, sizeof board_) && !memcmp(touch, o.touch, sizeof touch) &&
               !memcmp(list, o.list, sizeof list) && !memcmp(index, o.index, sizeof index) &&
               !memcmp(tally, o.tally, sizeof tally) && side == o.side && ep == o.ep &&
               fifty == o.fifty && wk == o.wk && bk == o.bk && wc == o.wc && bc == o.bc &&
               total == o.total && material == o.material && ply == o.ply && w == o.w && b == o.b &&
               all == o.all && r90 == o.r90 && r45a == o.r45a && r45b == o.r45b && hash == o.hash &&
               pawn == o.pawn;
    }
};

// Makes the legal move with the given coordinate text; false when there is none.
bool play(const char* text)
{
    move_s m;
    if (!parse_move(text, &m))
        return false;
    move_s list[1] = {m};
    make_move(list, 0);
    return true;
}

struct board_make : ::testing::Test {
    void SetUp() override
    {
        init_board();
        compute_keys();
    }
};

TEST_F(board_make, golden_zobrist_keys)
{
    EXPECT_EQ(zobrist_keys[0][0], 0xa192744bb2dc090fULL);
    EXPECT_EQ(zobrist_keys[1][26], 0xea8325ce912acf87ULL);
    EXPECT_EQ(zobrist_keys[12][117], 0x49135870d929a9f9ULL);
    EXPECT_EQ(hash_key, 0x8bd9140fa596afa9ULL);
    EXPECT_EQ(pawn_key, 0x4af97d080ee17cbbULL);
    ASSERT_TRUE(play("e2e4"));
    EXPECT_EQ(hash_key, 0xf201329e9b94a70dULL);
    EXPECT_EQ(pawn_key, 0x33215b9930e3741fULL);
    EXPECT_EQ(hash_low(), 0x9b94a70du);
    EXPECT_EQ(hash_high(), 0xf201329eu);
}

TEST_F(board_make, e2e4_and_back)
{
    snapshot before, after;
    before.take();
    move_s m;
    ASSERT_EQ(parse_move("e2e4", &m), 1);
    move_s list[1] = {m};
    make_move(list, 0);
    EXPECT_EQ(ep_target, 54);
    EXPECT_EQ(fifty_clock, 0);
    EXPECT_EQ(touch_count[SQ_E2], 1);
    EXPECT_EQ(touch_count[SQ_E4], 1);
    EXPECT_EQ(search_ply, 1);
    EXPECT_EQ(white_to_play, 0);
    EXPECT_TRUE(position_is_ok());
    char fen[FEN_BUFFER_SIZE];
    write_fen(fen);
    EXPECT_STREQ(fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    unmake_move(list, 0);
    after.take();
    EXPECT_TRUE(before == after);
}

TEST_F(board_make, keys_cover_placement_only)
{
    uint64_t start = hash_key;
    ASSERT_TRUE(play("e2e4"));
    ASSERT_TRUE(play("e7e5"));
    uint64_t open_game = hash_key;
    for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"})
        ASSERT_TRUE(play(m)) << m;
    EXPECT_EQ(hash_key, open_game); // the knights went back: same placement
    search_ply = 0;

    init_board();
    compute_keys();
    for (const char* m : {"g1f3", "g8f6", "f3g1"})
        ASSERT_TRUE(play(m)) << m;
    EXPECT_EQ(hash_key,
              start ^ zobrist_keys[black_knight][SQ_G8] ^ zobrist_keys[black_knight][SQ_F6]);
    search_ply = 0;
}

TEST_F(board_make, castling)
{
    ASSERT_EQ(set_board_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), FEN_OK);
    snapshot before, after;
    before.take();
    move_s m;
    ASSERT_EQ(parse_move("e1g1", &m), 1);
    EXPECT_EQ(m.castle_type, 1);
    move_s list[1] = {m};
    make_move(list, 0);
    EXPECT_EQ(board[SQ_F1], white_rook);
    EXPECT_EQ(board[SQ_H1], empty_square);
    EXPECT_EQ(board[SQ_G1], white_king);
    EXPECT_EQ(white_castled, 1);
    for (int sq : {SQ_E1, SQ_G1, SQ_H1, SQ_F1})
        EXPECT_EQ(touch_count[sq], 1) << sq;
    EXPECT_TRUE(position_is_ok());
    unmake_move(list, 0);
    EXPECT_EQ(white_castled, 0);
    after.take();
    EXPECT_TRUE(before == after);

    // Black queen side.
    ASSERT_EQ(set_board_fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -"), FEN_OK);
    ASSERT_EQ(parse_move("e8c8", &m), 1);
    EXPECT_EQ(m.castle_type, 4);
    list[0] = m;
    make_move(list, 0);
    EXPECT_EQ(board[SQ_D8], black_rook);
    EXPECT_EQ(black_castled, 4);
    EXPECT_TRUE(position_is_ok());
    unmake_move(list, 0);
    EXPECT_TRUE(position_is_ok());
}

TEST_F(board_make, castling_through_an_attacked_square)
{
    // The rook on f2 attacks f1: O-O is refused although g1 is safe; O-O-O is fine.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/5r2/R3K2R w KQ -"), FEN_OK);
    move_s m;
    EXPECT_EQ(parse_move("e1g1", &m), 0);
    EXPECT_EQ(parse_move("e1c1", &m), 1);
    // A rook attacked on b1 does not stop O-O-O.
    ASSERT_EQ(set_board_fen("1r2k3/8/8/8/8/8/8/R3K2R w KQ -"), FEN_OK);
    EXPECT_EQ(parse_move("e1c1", &m), 1);
    // Not out of check.
    ASSERT_EQ(set_board_fen("4k3/8/8/8/8/8/4r3/R3K2R w KQ -"), FEN_OK);
    EXPECT_EQ(parse_move("e1g1", &m), 0);
    EXPECT_EQ(parse_move("e1c1", &m), 0);
}

TEST_F(board_make, promotion_and_en_passant)
{
    ASSERT_EQ(set_board_fen("4k3/1P6/8/8/8/8/8/4K3 w - -"), FEN_OK);
    move_s m;
    ASSERT_EQ(parse_move("b7b8n", &m), 1);
    move_s list[1] = {m};
    int material = material_sum;
    make_move(list, 0);
    EXPECT_EQ(material_sum - material, 420 - 100);
    EXPECT_EQ(piece_tally[white_pawn], 0);
    EXPECT_EQ(piece_tally[white_knight], 1);
    EXPECT_EQ(board[SQ_B8], white_knight);
    EXPECT_TRUE(position_is_ok());
    unmake_move(list, 0);
    EXPECT_EQ(piece_tally[white_pawn], 1);
    EXPECT_TRUE(position_is_ok());

    ASSERT_EQ(set_board_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6"), FEN_OK);
    ASSERT_EQ(parse_move("e5d6", &m), 1);
    EXPECT_EQ(m.ep_capture, 1);
    EXPECT_EQ(m.captured_piece, black_pawn);
    list[0] = m;
    make_move(list, 0);
    EXPECT_EQ(board[SQ_D5], empty_square);
    EXPECT_EQ(touch_count[SQ_D5], 1); // the taken pawn's square counts as touched
    EXPECT_EQ(piece_total, 3);
    EXPECT_TRUE(position_is_ok());
    unmake_move(list, 0);
    EXPECT_EQ(board[SQ_D5], black_pawn);
    EXPECT_TRUE(position_is_ok());
}

// Long random games from several positions: after every make and every unmake the position
// equals a rebuild from the board (lists, tallies, bitboards, rotations and both keys), and
// taking the whole game back gives the starting position exactly.
TEST_F(board_make, random_playouts_restore_everything)
{
    static const char* const starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    };
#if defined(__SANITIZE_ADDRESS__)
    const int games = 6, plies = 120;
#else
    const int games = 12, plies = 200;
#endif
    std::mt19937 rng(20260101);
    static move_s lists[MAX_PLY][MAX_MOVES];
    static int chosen[MAX_PLY];
    for (const char* fen : starts) {
        for (int g = 0; g < games; g++) {
            ASSERT_EQ(set_board_fen(fen), FEN_OK);
            snapshot start;
            start.take();
            int depth = 0;
            for (; depth < plies && depth < MAX_PLY; depth++) {
                move_s* list = lists[depth];
                int checked = in_check();
                int n = generate_moves(list);
                int legal[MAX_MOVES], count = 0;
                for (int i = 0; i < n; i++) {
                    make_move(list, i);
                    ASSERT_TRUE(position_is_ok()) << fen << " ply " << depth;
                    if (check_legal(list, i, checked))
                        legal[count++] = i;
                    unmake_move(list, i);
                    ASSERT_TRUE(position_is_ok()) << fen << " ply " << depth;
                }
                if (count == 0)
                    break;
                chosen[depth] = legal[rng() % count];
                make_move(list, chosen[depth]);
                uint64_t h = hash_key, p = pawn_key;
                compute_keys();
                ASSERT_EQ(h, hash_key);
                ASSERT_EQ(p, pawn_key);
            }
            while (depth > 0) {
                depth--;
                unmake_move(lists[depth], chosen[depth]);
            }
            snapshot end;
            end.take();
            ASSERT_TRUE(start == end) << fen << " game " << g;
        }
    }
}

// Game moves as the game loop keeps them: each move's record is copied to the game history and
// the lists are rebuilt in square order after it; taking moves back copies the record to ply
// 0. A captured piece must come back into a free list entry even when the rebuild gave its old
// entry to another piece.
TEST_F(board_make, game_moves_taken_back_after_rebuilds)
{
    static const char* const moves[] = {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5",
                                        "d2d4", "c7c6", "g1f3", "c8g4", "f1e2", "e7e6"};
    char start_fen[FEN_BUFFER_SIZE];
    write_fen(start_fen);
    uint64_t start_key = hash_key;
    int played = 0;
    for (const char* text : moves) {
        move_s m;
        ASSERT_EQ(parse_move(text, &m), 1) << text;
        game_moves[game_ply] = m;
        game_keys[game_ply] = hash_key;
        make_move(&game_moves[game_ply], 0);
        game_undo[game_ply] = undo_stack[0];
        game_ply++;
        search_ply = 0;
        rebuild_piece_lists();
        ASSERT_TRUE(position_is_ok()) << text;
        played++;
    }
    while (game_ply > 0) {
        undo_stack[0] = game_undo[game_ply - 1];
        game_ply--;
        search_ply = 1;
        unmake_move(&game_moves[game_ply], 0);
        ASSERT_EQ(search_ply, 0);
        ASSERT_TRUE(position_is_ok()) << game_ply;
        rebuild_piece_lists();
        compute_keys();
    }
    char end_fen[FEN_BUFFER_SIZE];
    write_fen(end_fen);
    EXPECT_STREQ(start_fen, end_fen);
    EXPECT_EQ(hash_key, start_key);
    EXPECT_EQ(played, 12);
}

TEST_F(board_make, check_legal_pins)
{
    // The d2 pawn is pinned by the a5 bishop; the e2 rook may move along its pin only.
    ASSERT_EQ(set_board_fen("4k3/8/8/b7/8/8/3P4/4K3 w - -"), FEN_OK);
    move_s m;
    EXPECT_EQ(parse_move("d2d3", &m), 0);
    EXPECT_EQ(parse_move("d2d4", &m), 0);
    ASSERT_EQ(set_board_fen("4k3/4r3/8/8/8/8/4R3/4K3 w - -"), FEN_OK);
    EXPECT_EQ(parse_move("e2e5", &m), 1);
    EXPECT_EQ(parse_move("e2e7", &m), 1);
    EXPECT_EQ(parse_move("e2d2", &m), 0);
    // An en-passant capture that would open the rank to the king.
    ASSERT_EQ(set_board_fen("8/8/8/KPp4r/8/8/8/7k w - c6"), FEN_OK);
    EXPECT_EQ(parse_move("b5c6", &m), 0);
    EXPECT_EQ(parse_move("b5b6", &m), 1);
}

struct material_case {
    const char* fen;
    int insufficient;
};

const material_case material_cases[] = {
    {"4k3/8/8/8/8/8/8/4K3 w - -", 1},    {"4k3/8/8/8/8/8/8/3BK3 w - -", 1},
    {"3bk3/8/8/8/8/8/8/3BK3 w - -", 1},  {"4k3/8/8/8/8/8/8/2NNK3 w - -", 1},
    {"3nk3/8/8/8/8/8/8/2NNK3 w - -", 1}, {"3nk3/8/8/8/8/8/8/3BK3 w - -", 0},
    {"4k3/8/8/8/8/8/8/2BBK3 w - -", 0},  {"4k3/8/8/8/8/8/8/3RK3 w - -", 0},
    {"4k3/8/8/8/8/8/4P3/4K3 w - -", 0},  {"4k3/8/8/8/8/8/8/1NNNK3 w - -", 0},
    {"4k3/8/8/8/8/8/8/3QK3 w - -", 0},
};

TEST_F(board_make, insufficient_material)
{
    for (const material_case& c : material_cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), FEN_OK);
        EXPECT_EQ(insufficient_material(), c.insufficient);
    }
}

} // namespace
