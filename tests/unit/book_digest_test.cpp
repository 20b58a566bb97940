// book_digest_test.cpp - a book built from a few thousand random games in the engine's own
// notation is the same file, byte for byte, as the one the disk-based store built before the
// table was kept in memory (its digest was taken from that build).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "board/attack_tables.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book.h"

namespace
{

struct lcg {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (uint32_t)(state >> 33);
    }
};

// Games of up to `plies` plies from a fixed seed. The first ten plies choose among the first
// three legal moves, so that openings recur often enough to pass the key cache; later plies
// choose among all.
std::string random_games(int count, int plies, uint64_t seed)
{
    lcg rng{seed};
    std::string pgn;
    static const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    for (int g = 0; g < count; g++) {
        init_board();
        compute_keys();
        search_ply = 0;
        const char* result = results[rng.next() % 4];
        pgn += "[Event \"Random " + std::to_string(g) + "\"]\n[Result \"" + result + "\"]\n\n";
        std::string text;
        for (int ply = 0; ply < plies; ply++) {
            move_s list[MAX_MOVES], legal[MAX_MOVES];
            int n = generate_moves(list), k = 0;
            int checked = in_check() != 0;
            for (int i = 0; i < n; i++) {
                make_move(list, i);
                if (check_legal(list, i, checked))
                    legal[k++] = list[i];
                unmake_move(list, i);
            }
            search_ply = 0;
            if (k == 0)
                break;
            int choice = (int)(rng.next() % (uint32_t)(ply < 10 ? (k < 3 ? k : 3) : k));
            char san[MOVE_TEXT_SIZE];
            write_san(legal[choice], san);
            if (ply % 2 == 0)
                text += std::to_string(ply / 2 + 1) + ". ";
            text += san;
            text += (ply % 10 == 9) ? "\n" : " ";
            make_move(legal, choice);
            search_ply = 0;
        }
        pgn += text + result + "\n\n";
    }
    init_board();
    compute_keys();
    search_ply = 0;
    return pgn;
}

uint64_t file_digest(const char* name, long* size)
{
    uint64_t h = 0xcbf29ce484222325ULL; // FNV-1a
    *size = 0;
    FILE* f = fopen(name, "rb");
    if (!f)
        return 0;
    int c;
    while ((c = getc(f)) != EOF) {
        h = (h ^ (uint64_t)c) * 0x100000001b3ULL;
        (*size)++;
    }
    fclose(f);
    return h;
}

TEST(book_digest_test, random_games_build_the_known_book)
{
    char dir[] = "/tmp/book_digest_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    char old_dir[4096];
    ASSERT_TRUE(getcwd(old_dir, sizeof old_dir));
    ASSERT_EQ(chdir(dir), 0);

    std::string pgn = random_games(3000, 70, 20261225);
    FILE* f = fmemopen((void*)pgn.data(), pgn.size(), "r");
    ASSERT_TRUE(f);
    ASSERT_EQ(book_open("quillon.bok"), 1);
    ASSERT_EQ(alloc_key_cache(1 << 16), 0); // small: cells are shared, as in big builds
    testing::internal::CaptureStdout();
    build_book_from_pgn(f, 2);
    std::string out = testing::internal::GetCapturedStdout();
    fclose(f);
    book_close();
    long size = 0;
    uint64_t digest = file_digest("quillon.bok", &size);
    printf("book: %ld bytes, digest %016llx\n", size, (unsigned long long)digest);
    EXPECT_EQ(out.find("No move match"), std::string::npos) << out;
    EXPECT_EQ(size, 4 + 24 * 131072L);
    EXPECT_EQ(digest, 0x4adfdc7a1b4ae7e6ULL);

    ASSERT_EQ(chdir(old_dir), 0);
    std::string cmd = std::string("rm -rf ") + dir;
    ASSERT_EQ(system(cmd.c_str()), 0);
}

} // namespace
