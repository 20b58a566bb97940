// search_tt_test.cpp - the transposition table: slot placement, ages, mate-score conversion,
// bounds, shallow probes, learned entries and the brain.dat image.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/make_move.h"
#include "board/position.h"
#include "search/search.h"
#include "search/tt.h"

namespace
{

// A small table in ordinary memory; every key lands in bucket 0 when there is one bucket.
struct tt_fixture : ::testing::Test {
    // Owns the memory that tt_table points into during a test, so it has to outlive every tt_ call
    // the test makes.
    std::vector<tt_entry> buckets;
    tt_entry* saved_table = nullptr;
    uint32_t saved_entries = 0;
    int saved_ply = 0, saved_side = 1, saved_age = 1;
    uint64_t saved_key = 0;

    // Replaces the table with n zeroed buckets. assign may move the storage, so the pointer and
    // the count are set again after it; a resize that skipped this would leave tt_table pointing
    // at freed memory.
    void use_buckets(uint32_t n)
    {
        buckets.assign(n, tt_entry{});
        tt_table = buckets.data();
        tt_entries = n;
    }
    void SetUp() override
    {
        // The globals are saved before use_buckets overwrites them. In the other order TearDown
        // would put back a pointer into this fixture's own vector, which is gone once the test
        // ends.
        saved_table = tt_table;
        saved_entries = tt_entries;
        saved_ply = search_ply;
        saved_side = white_to_play;
        saved_age = tt_age;
        saved_key = hash_key;
        use_buckets(1);
        // Any age from 1 to 7 would do: a zeroed bucket holds age 0, so it counts as old and the
        // first store goes to A.
        tt_age = 3;
        // Ply 1 makes the mate-score correction zero (ply - 1), so raw scores can be compared
        // directly unless a test moves search_ply.
        search_ply = 1;
        white_to_play = 1;
    }
    void TearDown() override
    {
        tt_table = saved_table;
        tt_entries = saved_entries;
        search_ply = saved_ply;
        white_to_play = saved_side;
        tt_age = saved_age;
        hash_key = saved_key;
    }
    // Resets the hit before each probe, because tt_probe leaves some fields alone: a miss keeps
    // best_index, and null_ok is only ever seen cleared. Without the reset a test that probes
    // several times with one tt_hit would read leftovers.
    static int probe(int depth, int beta, tt_hit* h)
    {
        *h = tt_hit{0, TT_NO_MOVE, 0, 0, 0, 1};
        return tt_probe(depth, beta, h);
    }
    // Depth of entry A and B as stored in the bucket (word 4).
    int depth_a() const { return buckets[0].word[4] & 0xffff; }
    int depth_b() const { return buckets[0].word[4] >> 16; }
    // The age is three bits shared by both entries of the bucket, so refreshing it for one entry
    // refreshes it for the other.
    int age() const { return (buckets[0].word[5] >> 10) & 7; }
    int32_t raw_score_a() const { return (int32_t)buckets[0].word[6]; }
};

// Pins the bit layout of the bucket. The key is never stored plainly: words 0 and 1 hold it XORed
// with data words 4 and 5, so a data word changed without its check word no longer matches the key
// and the probe misses. Score 10 lies strictly between -100 and 100, hence the exact bound.
TEST_F(tt_fixture, bucket_is_32_bytes_and_check_words_fold_the_data)
{
    EXPECT_EQ(sizeof(tt_entry), 32u);
    hash_key = 0x1122334455667788ull;
    tt_store(10, -100, 100, 7, 1, 0, 24, 1);
    const uint32_t* w = buckets[0].word;
    EXPECT_EQ(w[0] ^ w[4], 0x55667788u);
    EXPECT_EQ(w[1] ^ w[5], 0x11223344u);
    EXPECT_EQ(depth_a(), 24);
    EXPECT_EQ((w[5] >> 1) & 3, (uint32_t)TT_EXACT);
    EXPECT_EQ(w[5] & 1, 1u);           // mate threat A
    EXPECT_EQ((w[5] >> 8) & 1, 1u);    // singular extended A
    EXPECT_EQ((w[5] >> 13) & 255, 7u); // best index A
    EXPECT_EQ((w[5] >> 21) & 255, 0u); // B never written
    EXPECT_EQ(age(), 3);
    EXPECT_EQ(w[5] >> 29, 0u);
}

// The side to move is not assumed to be part of hash_key; the table folds it in by complementing
// the key for Black. The same hash_key probed for White therefore looks for another key and
// misses.
TEST_F(tt_fixture, black_to_move_uses_the_complemented_key)
{
    hash_key = 0x0102030405060708ull;
    white_to_play = 0;
    tt_store(5, -100, 100, 3, 0, 0, 8, 0);
    const uint32_t* w = buckets[0].word;
    EXPECT_EQ(w[0] ^ w[4], ~0x05060708u);
    tt_hit h;
    EXPECT_EQ(probe(8, 100, &h), TT_EXACT);
    white_to_play = 1;
    EXPECT_EQ(probe(8, 100, &h), TT_MISS);
}

// Both keys share the only bucket. A holds depth 16 at the current age, so the depth 8 store may
// not displace it and takes B; both must then still answer with their own score and move.
TEST_F(tt_fixture, shallower_store_of_current_age_goes_to_b)
{
    hash_key = 111;
    tt_store(50, -100, 100, 1, 0, 0, 16, 0);
    hash_key = 222;
    tt_store(60, -100, 100, 2, 0, 0, 8, 0);
    EXPECT_EQ(depth_a(), 16);
    EXPECT_EQ(depth_b(), 8);
    tt_hit h;
    hash_key = 111;
    EXPECT_EQ(probe(16, 100, &h), TT_EXACT);
    EXPECT_EQ(h.score, 50);
    EXPECT_EQ(h.best_index, 1);
    hash_key = 222;
    EXPECT_EQ(probe(8, 100, &h), TT_EXACT);
    EXPECT_EQ(h.score, 60);
    EXPECT_EQ(h.best_index, 2);
}

// The new depth 24 beats A's 16 within the same age, so A is copied down to B before being
// overwritten, and key 111 still answers from there.
TEST_F(tt_fixture, deeper_store_of_current_age_moves_a_into_b)
{
    hash_key = 111;
    tt_store(50, -100, 100, 1, 0, 0, 16, 0);
    hash_key = 222;
    tt_store(60, -100, 100, 2, 0, 0, 24, 0);
    EXPECT_EQ(depth_a(), 24);
    EXPECT_EQ(depth_b(), 16);
    tt_hit h;
    hash_key = 111;
    EXPECT_EQ(probe(16, 100, &h), TT_EXACT);
}

// Depth protects an entry only within its own age. Here depth 8 replaces depth 40 because the
// bucket's age is 3 and the current one 4, and the old A is dropped, not moved to B.
TEST_F(tt_fixture, store_into_old_bucket_goes_to_a_without_keeping_the_old_a)
{
    hash_key = 111;
    tt_store(50, -100, 100, 1, 0, 0, 40, 0);
    tt_next_age();
    hash_key = 222;
    tt_store(60, -100, 100, 2, 0, 0, 8, 0);
    EXPECT_EQ(depth_a(), 8);
    EXPECT_EQ(depth_b(), 0);
    EXPECT_EQ(age(), 4);
    tt_hit h;
    hash_key = 111;
    // Depth 0 is asked for so that a miss can only mean the entry is gone, not that it is too
    // shallow.
    EXPECT_EQ(probe(0, 100, &h), TT_MISS);
}

TEST_F(tt_fixture, probe_hit_refreshes_the_age)
{
    hash_key = 111;
    tt_store(50, -100, 100, 1, 0, 0, 40, 0);
    tt_next_age();
    tt_hit h;
    EXPECT_EQ(probe(40, 100, &h), TT_EXACT);
    // The age sits in word 5, which is folded into check word 1. A refresh that rewrote only word
    // 5 would break the match with the key, which is what the second probe would show as a miss.
    EXPECT_EQ(age(), 4);
    // The rewritten bucket still answers.
    EXPECT_EQ(probe(40, 100, &h), TT_EXACT);
    EXPECT_EQ(h.score, 50);
}

// Age 0 is skipped on the wrap, since it is what a cleared bucket holds; a current age of 0 would
// make empty buckets look freshly written.
TEST_F(tt_fixture, ages_wrap_from_seven_to_one)
{
    tt_age = 7;
    tt_next_age();
    EXPECT_EQ(tt_age, 1);
    tt_next_age();
    EXPECT_EQ(tt_age, 2);
}

// Storing adds ply - 1 to a winning mate score and probing subtracts it at the probing node's ply:
// 32760 at ply 5 is kept as 32760 + 4 = 32764, and read at ply 3 gives 32764 - 2 = 32762. Losing
// scores use the opposite signs.
TEST_F(tt_fixture, mate_score_is_kept_as_distance_from_the_storing_node)
{
    hash_key = 77;
    search_ply = 5;
    tt_store(32760, -1000, 32767, 0, 0, 0, 16, 0);
    EXPECT_EQ(raw_score_a(), 32764);
    tt_hit h;
    EXPECT_EQ(probe(16, 32767, &h), TT_EXACT);
    EXPECT_EQ(h.score, 32760);
    search_ply = 3;
    EXPECT_EQ(probe(16, 32767, &h), TT_EXACT);
    EXPECT_EQ(h.score, 32762);
    // The mated side likewise.
    hash_key = 78;
    // Ageing the table sends the next store to A, where raw_score_a looks, although A already
    // holds an entry of the same depth.
    tt_next_age();
    search_ply = 5;
    tt_store(-32760, -32767, 1000, 0, 0, 0, 16, 0);
    EXPECT_EQ(raw_score_a(), -32764);
    EXPECT_EQ(probe(16, 1000, &h), TT_EXACT);
    EXPECT_EQ(h.score, -32760);
}

// 32500 reaches beta 32400, so it is a lower bound, and it is cut to 32268; -32600 is below alpha
// -32500 and is cut to -32268 as an upper bound. Ply 1 adds no mate correction, so the raw words
// show the cap itself.
TEST_F(tt_fixture, bounds_are_capped_at_the_mate_bound)
{
    hash_key = 90;
    tt_store(32500, -100, 32400, 0, 0, 0, 16, 0); // a lower bound
    EXPECT_EQ(raw_score_a(), 32268);
    EXPECT_EQ((buckets[0].word[5] >> 1) & 3, (uint32_t)TT_LOWER);
    tt_next_age();
    tt_store(-32600, -32500, 100, 0, 0, 0, 16, 0); // an upper bound
    EXPECT_EQ(raw_score_a(), -32268);
    EXPECT_EQ((buckets[0].word[5] >> 1) & 3, (uint32_t)TT_UPPER);
}

// The entry has depth 16 and 24 is wanted, so it cannot settle the node, yet its move and singular
// flag are still handed back. SCORE_REMOVED in h.score marks that no usable score came with them.
TEST_F(tt_fixture, shallow_probe_returns_zero_and_a_lower_bounds_score)
{
    hash_key = 55;
    tt_store(300, -100, 200, 9, 0, 1, 16, 0); // 300 >= beta: lower bound
    tt_hit h;
    EXPECT_EQ(probe(24, 200, &h), TT_SHALLOW);
    EXPECT_EQ(h.score, 300);
    EXPECT_EQ(h.best_index, 9);
    EXPECT_EQ(h.singular, 1);
    // An upper bound gives no score when too shallow.
    hash_key = 56;
    tt_next_age();
    tt_store(-50, 0, 100, TT_NO_MOVE, 0, 0, 16, 0);
    EXPECT_EQ(probe(24, 100, &h), TT_SHALLOW);
    EXPECT_EQ(h.score, SCORE_REMOVED);
    EXPECT_EQ(h.best_index, TT_NO_MOVE);
}

// The stored entry is too shallow to cut off in all three probes, but may still veto the null move
// when its depth is within 24 of the one wanted. For 48 that needs 48 - 24 = 24, more than the
// stored 16.
TEST_F(tt_fixture, upper_bound_below_beta_forbids_the_null_move)
{
    hash_key = 57;
    tt_store(-50, 0, 100, TT_NO_MOVE, 0, 0, 16, 0);
    tt_hit h;
    probe(32, 100, &h); // 16 >= 32 - 24
    EXPECT_EQ(h.null_ok, 0);
    probe(48, 100, &h); // too shallow for the rule
    EXPECT_EQ(h.null_ok, 1);
    probe(32, -60, &h); // the bound is not below beta
    EXPECT_EQ(h.null_ok, 1);
}

TEST_F(tt_fixture, miss_leaves_the_best_index)
{
    hash_key = 58;
    tt_hit h{0, 42, 0, 0, 0, 1};
    // Calls tt_probe directly, because the probe helper would overwrite the 42 this test looks
    // for.
    EXPECT_EQ(tt_probe(0, 0, &h), TT_MISS);
    EXPECT_EQ(h.best_index, 42);
}

// A learned entry goes to B even though its depth, 20 * ONE_PLY, exceeds A's 16; the usual
// deeper-goes-to-A rule is not applied. Its depth argument is in whole plies and scaled on
// storing. The second argument 1 goes with Black to move at the probe.
TEST_F(tt_fixture, learned_positions_go_to_b_in_eighths_of_a_ply)
{
    hash_key = 111;
    tt_store(50, -100, 100, 1, 0, 0, 16, 0);
    tt_store_learned(999, 1, 5, 123, 20);
    EXPECT_EQ(depth_a(), 16);
    EXPECT_EQ(depth_b(), 20 * ONE_PLY);
    tt_hit h;
    hash_key = 999;
    white_to_play = 0;
    EXPECT_EQ(probe(20 * ONE_PLY, 1000, &h), TT_EXACT);
    EXPECT_EQ(h.score, 123);
    EXPECT_EQ(h.best_index, 5);
}

// ---- brain.dat ----

struct brain_fixture : tt_fixture {
    char dir[64];
    char old_dir[4096];
    // tt_save and tt_load use names relative to the working directory, so each test runs in a
    // fresh temporary one and cannot touch a real brain.dat. mkdtemp writes the final name into
    // dir, which chdir and rmdir then use.
    void SetUp() override
    {
        tt_fixture::SetUp();
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        snprintf(dir, sizeof dir, "/tmp/quillon_brain_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        use_buckets(1000);
        // Gives every word of the table a different value, so a bucket restored to the wrong place
        // or in the wrong word order shows up in the comparison.
        for (uint32_t i = 0; i < 1000; i++)
            for (int j = 0; j < 8; j++)
                buckets[i].word[j] = i * 8 + j + 0x01020304u;
    }
    void TearDown() override
    {
        unlink("brain.dat");
        unlink("brain.tmp");
        // Leaves the directory before removing it; rmdir also needs it empty, hence the unlinks
        // first.
        if (chdir(old_dir) != 0)
            perror("chdir");
        rmdir(dir);
        tt_fixture::TearDown();
    }
    static long file_size(const char* name)
    {
        FILE* f = fopen(name, "rb");
        if (!f)
            return -1;
        fseek(f, 0, SEEK_END);
        long n = ftell(f);
        fclose(f);
        return n;
    }
};

// The image is a 4-byte little-endian bucket count followed by the raw buckets, 4 + 32 * 1000 =
// 32004 bytes. The table is cleared between save and load so that the match can only come from the
// file.
TEST_F(brain_fixture, round_trip_restores_every_bucket)
{
    std::vector<tt_entry> copy = buckets;
    ASSERT_EQ(tt_save(), 1);
    EXPECT_EQ(file_size("brain.dat"), 4 + 32 * 1000);
    EXPECT_EQ(access("brain.tmp", F_OK), -1);
    FILE* f = fopen("brain.dat", "rb");
    unsigned char head[8];
    ASSERT_EQ(fread(head, 1, 8, f), 8u);
    fclose(f);
    EXPECT_EQ(head[0] | head[1] << 8 | head[2] << 16 | head[3] << 24, 1000);
    EXPECT_EQ(head[4], 0x04); // little-endian first word of bucket 0
    EXPECT_EQ(head[7], 0x01);
    tt_clear();
    EXPECT_EQ(buckets[5].word[3], 0u);
    ASSERT_EQ(tt_load(), 1);
    EXPECT_EQ(memcmp(copy.data(), buckets.data(), 1000 * sizeof(tt_entry)), 0);
}

TEST_F(brain_fixture, image_of_another_size_is_refused_and_the_table_kept)
{
    ASSERT_EQ(tt_save(), 1);
    std::vector<tt_entry> other(999, tt_entry{});
    tt_table = other.data();
    tt_entries = 999;
    // A marker in the live table: a load that copied anything before checking the count would
    // overwrite it.
    other[3].word[2] = 0xabcdef;
    testing::internal::CaptureStdout();
    EXPECT_EQ(tt_load(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Transposition table size mismatch.\n");
    EXPECT_EQ(other[3].word[2], 0xabcdefu);
    tt_table = buckets.data();
    tt_entries = 1000;
}

TEST_F(brain_fixture, truncated_short_and_garbage_images_are_refused)
{
    ASSERT_EQ(tt_save(), 1);
    std::vector<tt_entry> copy = buckets;
    buckets[0].word[0] = 12345;
    copy[0].word[0] = 12345;
    // Cuts the image inside the count (0 and 3 bytes), right after it, one bucket short, and one
    // byte too long. Each round saves anew because the round before spoiled the file.
    const long sizes[] = {0, 3, 4, 4 + 32 * 999, 4 + 32 * 1000 + 1};
    for (long size : sizes) {
        SCOPED_TRACE(size);
        ASSERT_EQ(tt_save(), 1);
        ASSERT_EQ(truncate("brain.dat", 4 + 32 * 1000), 0);
        if (size <= 4 + 32 * 1000) {
            ASSERT_EQ(truncate("brain.dat", size), 0);
        } else {
            FILE* f = fopen("brain.dat", "ab");
            fputc(0, f);
            fclose(f);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(tt_load(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Transposition table size mismatch.\n");
        EXPECT_EQ(memcmp(copy.data(), buckets.data(), 1000 * sizeof(tt_entry)), 0);
    }
    // Garbage in the count.
    FILE* f = fopen("brain.dat", "wb");
    // Read as a little-endian count the first four bytes, "garb", are 0x62726167, far from the
    // 1000 buckets in use.
    fputs("garbage garbage garbage", f);
    fclose(f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tt_load(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Transposition table size mismatch.\n");
}

TEST_F(brain_fixture, missing_image_says_so)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(tt_load(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening brain.dat\n");
}

TEST_F(brain_fixture, failed_save_keeps_the_old_image)
{
    ASSERT_EQ(tt_save(), 1);
    long before = file_size("brain.dat");
    // The disk fills up while the new image is written.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which would end the process by default. When
    // it is ignored the write fails with an error instead, and tt_save has to handle that.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 4096 bytes is well short of the 32004-byte image, so the write breaks off part way. Only the
    // soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    int written = tt_save();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(written, 0);
    EXPECT_NE(out.find("Error writing brain.dat"), std::string::npos) << out;
    EXPECT_EQ(file_size("brain.dat"), before);
    EXPECT_NE(access("brain.tmp", F_OK), 0);

    // A name taken under brain.tmp (a stale file, a directory, a planted link) is left
    // alone: the image goes through a private name of its own.
    ASSERT_EQ(mkdir("brain.tmp", 0700), 0);
    EXPECT_EQ(tt_save(), 1);
    struct stat st;
    EXPECT_EQ(stat("brain.tmp", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir("brain.tmp");
    EXPECT_EQ(file_size("brain.dat"), before);
}

// A bucket is 32 bytes, so 64 MB gives 64 * 1048576 / 32 = 2097152 buckets. The odd starting count
// of 300000 shows that a refused size leaves tt_entries as it was.
TEST(tt_sizing, megabytes_are_computed_in_64_bits_and_refused_out_of_range)
{
    uint32_t saved = tt_entries;
    tt_entries = 300000;
    EXPECT_EQ(tt_set_size_mb(0), 0);
    EXPECT_EQ(tt_entries, 300000u);
    EXPECT_EQ(tt_set_size_mb(-5), 0);
    EXPECT_EQ(tt_set_size_mb(1LL << 40), 0); // a terabyte: above physical memory
    EXPECT_EQ(tt_entries, 300000u);
    EXPECT_EQ(tt_set_size_mb(64), 1);
    EXPECT_EQ(tt_entries, 2097152u);
    EXPECT_EQ(tt_set_size_mb(1), 1);
    EXPECT_EQ(tt_entries, 32768u);
    tt_entries = saved;
}

// Between half the memory and all of it, a size is cut to the half, and says so.
TEST(tt_sizing, sizes_above_half_the_memory_are_cut_with_a_message)
{
    const long long phys_mb =
        (long long)sysconf(_SC_PHYS_PAGES) * (long long)sysconf(_SC_PAGE_SIZE) / 1048576;
    const long long max = tt_max_mb();
    EXPECT_LE(max, phys_mb / 2);
    EXPECT_GE(max, 1);
    uint32_t saved = tt_entries;
    testing::internal::CaptureStdout();
    EXPECT_EQ(tt_set_size_mb(max + 1), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The product needs 64 bits: 4 GB is 2^27 buckets, and 2^27 * 32 would wrap to 0 in 32.
    EXPECT_EQ((uint64_t)tt_entries * 32, (uint64_t)max << 20);
    EXPECT_EQ(out, "Hash size of " + std::to_string(max + 1) + " MB cut to " + std::to_string(max) +
                       " MB, half of the memory available.\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(tt_set_size_mb(max), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    tt_entries = saved;
}

} // namespace

namespace
{

// Only the low 32 bits of the key choose the bucket. For the all-ones key and 1000 buckets that is
// 4294967295 % 1000 = 295, where the full 64-bit key would give 615.
TEST_F(tt_fixture, bucket_is_the_low_word_modulo_the_count)
{
    const uint32_t counts[] = {1000, 300000, 7, 65536, 999983};
    const uint64_t keys[] = {0x0123456789abcdefull, 0xffffffffffffffffull, 0x00000000ffffffffull,
                             0xdeadbeef00000000ull, 0x12345678ull,         0x80000001ull};
    for (uint32_t n : counts) {
        use_buckets(n);
        for (uint64_t k : keys) {
            SCOPED_TRACE(k);
            hash_key = k;
            // Clears what the previous key stored, which could otherwise satisfy the check for
            // this one.
            tt_clear();
            tt_store(5, -100, 100, 1, 0, 0, 8, 0);
            uint32_t expected = (uint32_t)k % n;
            EXPECT_NE(buckets[expected].word[4], 0u);
        }
    }
}

} // namespace
