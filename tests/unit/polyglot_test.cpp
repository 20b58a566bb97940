// polyglot_test.cpp - Polyglot keys against the format document's examples, the book
// component's own position (perft counts, notation against the engine's), book files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/polyglot_book.h"

namespace
{

// Tests the book component on two kinds of board: a pg_position_s that each test owns and passes
// by pointer, and the engine's single global board, which the notation test loads through FEN to
// compare both move generators and both writers. The helpers play and perft go through
// pg_legal_moves and pg_make, so a fault there shows in the key tests as well as in the counts.
// key_cases is read by index in several tests, so its order matters. The file tests share one
// temporary directory, made on first use and removed at the end.
struct key_case {
    const char* fen;
    uint64_t key;
};
// The test data of the format document.
const key_case key_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cULL},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ULL},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ULL},
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ULL},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ULL},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652a607ca3f242c1ULL},
    {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00fdd303c946bdd9ULL},
    {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3c8123ea7b067637ULL},
    {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ULL},
};

// Plays coordinate moves on a book position.
void play(pg_position_s* pos, const char* moves)
{
    // strtok writes into the text it splits, so the moves are copied first; the buffer holds at
    // most 255 characters of them.
    char copy[256];
    snprintf(copy, sizeof copy, "%s", moves);
    for (char* word = strtok(copy, " "); word; word = strtok(nullptr, " ")) {
        // Squares run from a1 = 0 to h8 = 63, file first: "e2" gives 4 + 8 * 1 = 12.
        int from = (word[0] - 'a') + 8 * (word[1] - '1');
        int to = (word[2] - 'a') + 8 * (word[3] - '1');
        pg_move_s list[PG_MAX_MOVES];
        int n = pg_legal_moves(pos, list), found = -1;
        // Promotion pieces are not compared, so of several promotions between the same squares the
        // last one listed would be played; the move strings here contain none.
        for (int i = 0; i < n; i++)
            if (list[i].from == from && list[i].to == to)
                found = i;
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // position reached so far.
        ASSERT_GE(found, 0) << word;
        pg_make(pos, list[found]);
    }
}

// Counts the leaf positions depth plies down. depth must be at least 1, because the recursion
// stops at 1 and has no case for 0.
uint64_t perft(const pg_position_s* pos, int depth)
{
    pg_move_s list[PG_MAX_MOVES];
    int n = pg_legal_moves(pos, list);
    // At the last ply the length of the legal list is already the count, so those moves need not
    // be made. This holds only because pg_legal_moves returns strictly legal moves.
    if (depth == 1)
        return (uint64_t)n;
    uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        // Each move is made on its own copy, so the parent position stays intact for the next move
        // and nothing has to be taken back.
        pg_position_s after = *pos;
        pg_make(&after, list[i]);
        total += perft(&after, depth - 1);
    }
    return total;
}

std::string temp_dir_name;

// The first call creates the directory; later calls reuse it until remove_temp_dir clears the
// name.
std::string temp_file(const char* name)
{
    if (temp_dir_name.empty()) {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/quillon_pg_XXXXXX";
        temp_dir_name = mkdtemp(pattern);
    }
    return temp_dir_name + "/" + name;
}

void remove_temp_dir()
{
    if (temp_dir_name.empty())
        return;
    std::string cleanup = "rm -rf '" + temp_dir_name + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
    // With the name cleared, a later temp_file call makes a fresh directory instead of pointing
    // into the deleted one.
    temp_dir_name.clear();
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    // data() of an empty vector may be null, so the write is left out; fopen has already created
    // the zero-length file that the empty-book case needs.
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Lays the encoded entries end to end in the order given. It does not sort them, which lets a test
// build a book that is out of order on purpose.
std::vector<unsigned char> book_bytes(std::vector<pg_entry_s> entries)
{
    std::vector<unsigned char> bytes(entries.size() * PG_ENTRY_SIZE);
    for (size_t i = 0; i < entries.size(); i++)
        pg_encode_entry(&entries[i], bytes.data() + i * PG_ENTRY_SIZE);
    return bytes;
}

} // namespace

TEST(polyglot_test, keys_of_the_format_document)
{
    for (const key_case& c : key_cases) {
        SCOPED_TRACE(c.fen);
        pg_position_s pos;
        ASSERT_TRUE(pg_read_fen(c.fen, &pos));
        EXPECT_EQ(pg_key(&pos), c.key);
    }
}

TEST(polyglot_test, keys_after_moves_played)
{
    pg_position_s pos;
    ASSERT_TRUE(pg_read_fen(key_cases[0].fen, &pos));
    const char* steps[] = {"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"};
    // After step i the position is that of key_cases[i + 1]: "d7d5" is step 1 and must give the
    // key of case 2. The two king moves at the end also take away the castling rights, first
    // White's, then Black's.
    for (int i = 0; i < 6; i++) {
        play(&pos, steps[i]);
        EXPECT_EQ(pg_key(&pos), key_cases[i + 1].key) << steps[i];
    }
    ASSERT_TRUE(pg_read_fen(key_cases[0].fen, &pos));
    play(&pos, "a2a4 b7b5 h2h4 b5b4 c2c4");
    EXPECT_EQ(pg_key(&pos), key_cases[7].key);
    // b4c3 captures en passant, so it needs the square left by c2c4 just before, and the pawn on
    // c4 must vanish. a1a3 then costs White the long castling right, leaving Kkq.
    play(&pos, "b4c3 a1a3");
    EXPECT_EQ(pg_key(&pos), key_cases[8].key);
}

TEST(polyglot_test, perft_counts)
{
    struct perft_case {
        const char* fen;
        int depth;
        uint64_t nodes;
    };
    // The depths are in plies. The positions cover castling, promotion and en passant; in the
    // third, after c7c5 the capture b5xc6 would clear both pawns off the rank between the king on
    // a5 and the rook on h5, so it must not be counted.
    const perft_case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    };
    for (const perft_case& c : cases) {
        SCOPED_TRACE(c.fen);
        pg_position_s pos;
        ASSERT_TRUE(pg_read_fen(c.fen, &pos));
        EXPECT_EQ(perft(&pos, c.depth), c.nodes);
    }
}

// Over random games, every legal move is named as the engine names it (the engine's writer
// looks at the first rival only, so three pieces of a kind may differ: none arise here
// except by promotion, which the games below avoid by their length).
TEST(polyglot_test, notation_agrees_with_the_engine)
{
    // The fixed seed makes every run play the same games, so a failure can be repeated.
    std::mt19937 rng(7);
    int compared = 0;
    for (int game = 0; game < 40; game++) {
        pg_position_s pos;
        ASSERT_TRUE(pg_read_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", &pos));
        for (int ply = 0; ply < 60; ply++) {
            char fen[FEN_BUFFER_SIZE];
            pg_move_s list[PG_MAX_MOVES];
            int n = pg_legal_moves(&pos, list);
            if (!n)
                break;
            // The same position on the engine's board, through the engine's FEN writer.
            // Build the FEN from the book position.
            std::string text;
            // FEN starts with the eighth rank while squares[0] is a1, so the rows are walked
            // downwards and the files upwards.
            for (int row = 7; row >= 0; row--) {
                int empty = 0;
                for (int file = 0; file < 8; file++) {
                    int p = pos.squares[8 * row + file];
                    if (!p) {
                        empty++;
                        continue;
                    }
                    if (empty)
                        text += (char)('0' + empty);
                    empty = 0;
                    // The low three bits give the kind of piece, 1 to 6 in the order of this
                    // string, and the PG_BLACK bit turns the letter to lower case.
                    char c = " PNBRQK"[p & 7];
                    text += (p & PG_BLACK) ? (char)(c - 'A' + 'a') : c;
                }
                if (empty)
                    text += (char)('0' + empty);
                if (row)
                    text += '/';
            }
            text += pos.white_to_move ? " w " : " b ";
            std::string castle;
            if (pos.castle & PG_WHITE_SHORT)
                castle += 'K';
            if (pos.castle & PG_WHITE_LONG)
                castle += 'Q';
            if (pos.castle & PG_BLACK_SHORT)
                castle += 'k';
            if (pos.castle & PG_BLACK_LONG)
                castle += 'q';
            // Without castling letters the engine's reader derives rights from the placement
            // of kings and rooks; such positions are not compared.
            const uint8_t* sq = pos.squares;
            // Indices 4, 0 and 7 are e1, a1 and h1; 60, 56 and 63 are e8, a8 and h8.
            int derivable = (sq[4] == PG_KING && (sq[0] == PG_ROOK || sq[7] == PG_ROOK)) ||
                            (sq[60] == (PG_KING | PG_BLACK) &&
                             (sq[56] == (PG_ROOK | PG_BLACK) || sq[63] == (PG_ROOK | PG_BLACK)));
            if (castle.empty() && derivable) {
                // The random move is still made, so the game moves on past a position that cannot
                // be compared.
                pg_make(&pos, list[rng() % n]);
                continue;
            }
            text += castle.empty() ? "-" : castle;
            // ep_square is negative when there is none. Square 44 gives file 44 % 8 = 4, "e", and
            // rank 44 / 8 = 5, written as "6".
            if (pos.ep_square >= 0) {
                text += ' ';
                text += (char)('a' + pos.ep_square % 8);
                text += (char)('1' + pos.ep_square / 8);
            } else {
                text += " -";
            }
            ASSERT_EQ(set_board_fen(text.c_str()), 0) << text;
            write_fen(fen);
            move_s engine_list[MAX_MOVES];
            int m = generate_moves(engine_list);
            int legal = 0;
            for (int i = 0; i < m; i++) {
                // The engine's list may hold moves that leave the king in check, so each one is
                // made, tested and taken back. The undo comes before write_san, which has to see
                // the position the move is played from.
                make_move(engine_list, i);
                int ok = check_legal(engine_list, i, 1);
                unmake_move(engine_list, i);
                if (!ok)
                    continue;
                legal++;
                char engine_san[MOVE_TEXT_SIZE], book_san[PG_SAN_SIZE];
                write_san(engine_list[i], engine_san);
                // The same move on the book position.
                int from =
                    file_of[engine_list[i].from_sq] - 1 + 8 * (rank_of[engine_list[i].from_sq] - 1);
                // file_of and rank_of count from 1, hence the subtractions: e4 is file 5, rank 4,
                // so 4 + 8 * 3 = 28 in the book's numbering.
                int to =
                    file_of[engine_list[i].to_sq] - 1 + 8 * (rank_of[engine_list[i].to_sq] - 1);
                int found = -1;
                for (int j = 0; j < n; j++) {
                    // Four promotions can share the same two squares, so the piece must match too.
                    // The engine has a separate code for each colour, the book one code per kind,
                    // so two engine codes answer to each book code.
                    int promo = list[j].promo;
                    int engine_promo = engine_list[i].promo_piece;
                    int same_promo =
                        (promo == 0 && engine_promo == 0) ||
                        (promo == PG_KNIGHT && (engine_promo == 3 || engine_promo == 4)) ||
                        (promo == PG_BISHOP && (engine_promo == 11 || engine_promo == 12)) ||
                        (promo == PG_ROOK && (engine_promo == 7 || engine_promo == 8)) ||
                        (promo == PG_QUEEN && (engine_promo == 9 || engine_promo == 10));
                    if (list[j].from == from && list[j].to == to && same_promo)
                        found = j;
                }
                ASSERT_GE(found, 0) << fen << " " << engine_san;
                pg_san(&pos, list[found], book_san);
                EXPECT_STREQ(book_san, engine_san) << fen;
                compared++;
            }
            // Every legal engine move was found in the book's list above; equal counts show that
            // the book's list has no extra moves.
            EXPECT_EQ(legal, n) << fen;
            pg_make(&pos, list[rng() % n]);
        }
    }
    // Guards against a pass that compared little, for instance because games ended early or many
    // positions were skipped.
    EXPECT_GT(compared, 20000);
    // The loop leaves its last position on the engine's global board, so the board and its keys
    // are set up again for whatever test runs next in this process.
    init_board();
    compute_keys();
}

TEST(polyglot_test, book_moves_decode_castling_and_promotion)
{
    pg_position_s pos;
    ASSERT_TRUE(pg_read_fen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1", &pos));
    struct decode_case {
        const char* from;
        const char* to;
        int promo;
        const char* san;
    };
    // Castling is given as the king moving onto its own rook's square, e1h1 and not e1g1. The
    // promotion numbers are the book's own: 1 for a knight, 3 for a rook, 4 for a queen.
    const decode_case cases[] = {
        {"e1", "h1", 0, "O-O"},     {"e1", "a1", 0, "O-O-O"}, {"b7", "b8", 4, "b8=Q+"},
        {"b7", "a8", 3, "bxa8=R+"}, {"b7", "b8", 1, "b8=N"},  {"a1", "a8", 0, "Rxa8+"},
    };
    for (const decode_case& c : cases) {
        SCOPED_TRACE(c.san);
        int from = (c.from[0] - 'a') + 8 * (c.from[1] - '1');
        int to = (c.to[0] - 'a') + 8 * (c.to[1] - '1');
        // Three bits each, from the lowest: target file, target rank, source file, source rank,
        // promotion. For e1h1 this is 7 | 4 << 6 = 263.
        uint16_t raw = (uint16_t)((to % 8) | (to / 8) << 3 | (from % 8) << 6 | (from / 8) << 9 |
                                  c.promo << 12);
        pg_move_s move;
        ASSERT_TRUE(pg_book_move(&pos, raw, &move));
        char san[PG_SAN_SIZE];
        pg_san(&pos, move, san);
        EXPECT_STREQ(san, c.san);
        // The way back must give the same bits, so castling has to be encoded with the rook's
        // square again.
        EXPECT_EQ(pg_encode_move(&pos, move), raw);
    }
    // Illegal and empty moves are no book moves.
    pg_move_s move;
    // Raw 0 reads as a1 to a1.
    EXPECT_FALSE(pg_book_move(&pos, 0, &move));
    uint16_t king_two = (uint16_t)(4 | 4 << 3 | 4 << 6); // e1e5
    EXPECT_FALSE(pg_book_move(&pos, king_two, &move));
}

TEST(polyglot_test, fen_refusals)
{
    pg_position_s pos;
    // In order: empty text, no kings, seven ranks instead of eight, a rank counting nine squares,
    // two black kings, and an unknown piece letter.
    for (const char* bad : {"", "8/8/8/8/8/8/8/8 w - -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w",
                            "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w", "kk6/8/8/8/8/8/8/K7 w",
                            "x7/8/8/8/8/8/8/K6k w"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(pg_read_fen(bad, &pos));
    }
    // Castling letters without the king and rook in place give no rights; an en-passant
    // square without the pawn that moved is dropped.
    ASSERT_TRUE(pg_read_fen("4k3/8/8/8/8/8/8/4K3 w KQkq e6 0 1", &pos));
    EXPECT_EQ(pos.castle, 0);
    EXPECT_EQ(pos.ep_square, -1);
}

TEST(polyglot_test, book_files)
{
    pg_position_s start;
    ASSERT_TRUE(pg_read_fen(key_cases[0].fen, &start));
    uint64_t key = pg_key(&start);
    // Keys ascend, with two entries for the wanted key between two neighbours, so a lookup must
    // find the first of the pair and stop after the second. The moves 0x031c and 0x02db are e2e4
    // and d2d4.
    std::vector<pg_entry_s> entries = {
        {key - 1, 1, 1, 0}, {key, 0x031c, 10, 0}, {key, 0x02db, 5, 0}, {key + 1, 1, 1, 0}};
    std::string good = temp_file("good.bin");
    write_bytes(good, book_bytes(entries));
    pg_book_s book;
    ASSERT_EQ(pg_book_open(good.c_str(), &book), PG_OPEN_OK);
    EXPECT_EQ(book.entries, 4u);
    pg_entry_s found[8];
    ASSERT_EQ(pg_book_find(&book, key, found, 8), 2);
    EXPECT_EQ(found[0].move, 0x031c);
    EXPECT_EQ(found[1].weight, 5);
    // One key beyond the last entry and one before the first, to try both ends of the search.
    EXPECT_EQ(pg_book_find(&book, key + 2, found, 8), 0);
    EXPECT_EQ(pg_book_find(&book, 0, found, 8), 0);
    pg_book_close(&book);

    std::string unsorted = temp_file("unsorted.bin");
    write_bytes(unsorted, book_bytes({entries[1], entries[0]}));
    std::vector<unsigned char> bytes = book_bytes(entries);
    // One byte short, the size is no longer a whole number of entries.
    bytes.pop_back();
    std::string truncated = temp_file("truncated.bin");
    write_bytes(truncated, bytes);
    std::string empty = temp_file("empty.bin");
    write_bytes(empty, {});
    EXPECT_EQ(pg_book_open(unsorted.c_str(), &book), PG_OPEN_NOT_A_BOOK);
    EXPECT_EQ(pg_book_open(truncated.c_str(), &book), PG_OPEN_NOT_A_BOOK);
    EXPECT_EQ(pg_book_open(empty.c_str(), &book), PG_OPEN_NOT_A_BOOK);
    // A directory exists but is no book, so the answer differs from that for a missing path.
    EXPECT_EQ(pg_book_open("/tmp", &book), PG_OPEN_NOT_A_BOOK);
    EXPECT_EQ(pg_book_open("/nonexistent/book.bin", &book), PG_OPEN_NOT_FOUND);
    // A failed open must leave fd at -1, so the struct does not appear to hold an open file.
    EXPECT_EQ(book.fd, -1);
    remove_temp_dir();
}

TEST(polyglot_test, debian_book_knows_the_start_position)
{
    const char* path = "/usr/share/games/gnuchess/book.bin";
    if (access(path, R_OK) != 0)
        GTEST_SKIP() << "gnuchess-book is not installed";
    pg_book_s book;
    ASSERT_EQ(pg_book_open(path, &book), PG_OPEN_OK);
    pg_position_s start;
    ASSERT_TRUE(pg_read_fen(key_cases[0].fen, &start));
    pg_entry_s found[64];
    int n = pg_book_find(&book, pg_key(&start), found, 64);
    // The contents of an installed book may vary, so only a minimum is asked for, and each entry
    // found must decode to a legal move.
    EXPECT_GE(n, 2);
    for (int i = 0; i < n; i++) {
        pg_move_s move;
        EXPECT_TRUE(pg_book_move(&start, found[i].move, &move)) << found[i].move;
    }
    pg_book_close(&book);
}
