// book_store_test.cpp - the book file: layout checked byte by byte with a reader of the
// test's own, lookup windows, growth, compaction with its victim rule, refusal of damaged
// files, failed rebuilds and the lock between engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "book/book_store.h"

namespace
{

// ---- An independent reader of the book format ----
struct raw_slot {
    uint32_t key_lo, key_hi;
    int32_t learn;
    uint32_t w3, w4, w5;
};

std::vector<unsigned char> read_file(const char* name)
{
    std::vector<unsigned char> bytes;
    FILE* f = fopen(name, "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = getc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

struct raw_book {
    int32_t slots = 0;
    std::vector<raw_slot> slot;
};

raw_book read_raw_book(const char* name)
{
    raw_book r;
    std::vector<unsigned char> b = read_file(name);
    if (b.size() < 4)
        return r;
    r.slots = (int32_t)le32(b, 0);
    for (size_t at = 4; at + 24 <= b.size(); at += 24) {
        raw_slot s;
        s.key_lo = le32(b, at);
        s.key_hi = le32(b, at + 4);
        s.learn = (int32_t)le32(b, at + 8);
        s.w3 = le32(b, at + 12);
        s.w4 = le32(b, at + 16);
        s.w5 = le32(b, at + 20);
        r.slot.push_back(s);
    }
    return r;
}

void write_bytes(const char* name, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(name, "wb");
    ASSERT_TRUE(f);
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<unsigned char> header_bytes(int32_t slots, size_t total)
{
    std::vector<unsigned char> b(total, 0);
    for (int i = 0; i < 4 && i < (int)total; i++)
        b[i] = (unsigned char)((uint32_t)slots >> (8 * i));
    return b;
}

// A key whose home slot in a table of `slots` is `home`, told apart by its high half.
uint64_t key_at(uint32_t home, uint32_t tag, uint32_t slots = 2048, uint32_t lap = 1)
{
    return ((uint64_t)(tag + 1) << 32) | (home + slots * lap);
}

book_entry entry_with(uint32_t played, int flag = FLAG_NONE)
{
    return new_book_entry(played, flag, 0, 0);
}

class book_store_test : public ::testing::Test
{
  protected:
    char dir[64] = "/tmp/book_store_XXXXXX";
    char old_dir[4096] = "";
    void SetUp() override
    {
        ASSERT_TRUE(mkdtemp(dir));
        ASSERT_TRUE(getcwd(old_dir, sizeof old_dir));
        ASSERT_EQ(chdir(dir), 0);
    }
    void TearDown() override
    {
        book_close();
        ASSERT_EQ(chdir(old_dir), 0);
        std::string cmd = std::string("rm -rf ") + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string open_quiet(const char* name, int access = BOOK_UPDATE, int* result = nullptr)
    {
        testing::internal::CaptureStdout();
        int r = book_open(name, access);
        if (result)
            *result = r;
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(book_store_test, new_book_is_2048_empty_slots)
{
    EXPECT_EQ(book_open("quillon.bok"), 1);
    book_close();
    std::vector<unsigned char> b = read_file("quillon.bok");
    ASSERT_EQ(b.size(), 49156u);
    EXPECT_EQ(le32(b, 0), 2048u);
    for (size_t i = 4; i < b.size(); i++)
        ASSERT_EQ(b[i], 0) << "byte " << i;
    // no private creation file is left behind
    EXPECT_NE(access("quillon.bok.new", F_OK), 0);
}

TEST_F(book_store_test, entry_fields_are_little_endian_bit_fields)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_entry e = {};
    set_played(e, 0xabcdef);
    set_flag(e, FLAG_DRAWISH);
    set_lost(e, 1);
    set_wins(e, 0x123456);
    set_score_pct(e, NO_SCORE_PCT);
    set_losses(e, 0x654321);
    e.learn = -5;
    uint64_t key = 0x1122334400000007ULL; // home slot 7
    ASSERT_EQ(book_store(key, &e), 0);
    book_close();

    raw_book r = read_raw_book("quillon.bok");
    ASSERT_EQ(r.slots, 2048);
    ASSERT_EQ(r.slot.size(), 2048u);
    const raw_slot& s = r.slot[7];
    EXPECT_EQ(s.key_lo, 7u);
    EXPECT_EQ(s.key_hi, 0x11223344u);
    EXPECT_EQ(s.learn, -5);
    EXPECT_EQ(s.w3 & 0xffffff, 0xabcdefu);
    EXPECT_EQ((s.w3 >> 24) & 7, 5u);
    EXPECT_EQ((s.w3 >> 27) & 1, 1u);
    EXPECT_EQ(s.w3 >> 28, 0u);
    EXPECT_EQ(s.w4 & 0xffffff, 0x123456u);
    EXPECT_EQ((s.w4 >> 24) & 127, 101u);
    EXPECT_EQ(s.w4 >> 31, 0u);
    EXPECT_EQ(s.w5, 0x654321u);
}

TEST_F(book_store_test, counts_wrap_at_24_bits_and_keep_the_upper_bits)
{
    book_entry e = entry_with(0xffffff, FLAG_WINNER);
    e.word3 |= 0xf0000000u; // reserved bits
    set_played(e, entry_played(e) + 1);
    EXPECT_EQ(entry_played(e), 0u);
    EXPECT_EQ(entry_flag(e), FLAG_WINNER);
    EXPECT_EQ(e.word3 >> 28, 0xfu);
    EXPECT_EQ(entry_score_pct(new_book_entry(1, 0, 0, 0)), NO_SCORE_PCT);
}

TEST_F(book_store_test, store_twice_updates_in_place)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    uint64_t key = key_at(100, 1);
    book_entry a = entry_with(2);
    ASSERT_EQ(book_store(key, &a), 0);
    book_entry b = entry_with(9, FLAG_GOOD);
    b.learn = 4;
    ASSERT_EQ(book_store(key, &b), 0);
    EXPECT_TRUE(book_contains(key));
    book_entry got;
    book_lookup(key, &got);
    EXPECT_EQ(entry_key(got), key);
    EXPECT_EQ(entry_played(got), 9u);
    EXPECT_EQ(entry_flag(got), FLAG_GOOD);
    EXPECT_EQ(got.learn, 4);
    book_close();
    raw_book r = read_raw_book("quillon.bok");
    int live = 0;
    for (const raw_slot& s : r.slot)
        live += s.key_lo || s.key_hi;
    EXPECT_EQ(live, 1);
}

TEST_F(book_store_test, absent_key_clears_only_the_key_halves)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_entry e = entry_with(5);
    e.key_lo = 1;
    e.key_hi = 2;
    e.learn = 77;
    book_lookup(key_at(3, 3), &e);
    EXPECT_EQ(e.key_lo, 0u);
    EXPECT_EQ(e.key_hi, 0u);
    EXPECT_EQ(e.learn, 77);
    EXPECT_EQ(entry_played(e), 5u);
    EXPECT_FALSE(book_contains(key_at(3, 3)));
}

TEST_F(book_store_test, lookup_scans_past_a_deleted_slot)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    uint64_t k1 = key_at(500, 1), k2 = key_at(500, 2), k3 = key_at(500, 3);
    book_entry e = entry_with(3);
    ASSERT_EQ(book_store(k1, &e), 0);
    ASSERT_EQ(book_store(k2, &e), 0);
    ASSERT_EQ(book_store(k3, &e), 0);
    book_delete(k2);
    EXPECT_FALSE(book_contains(k2));
    EXPECT_TRUE(book_contains(k3));
    // k3 stored again is updated where it stands (slot 502), not copied into the emptied slot
    // 501: deleting it later leaves no stale copy behind
    book_entry newer = entry_with(8);
    ASSERT_EQ(book_store(k3, &newer), 0);
    book_entry got;
    book_lookup(k3, &got);
    EXPECT_EQ(entry_played(got), 8u);
    book_close();
    raw_book r = read_raw_book("quillon.bok");
    EXPECT_EQ(r.slot[501].key_hi, 0u);
    EXPECT_EQ(r.slot[502].key_hi, 4u);
    EXPECT_EQ(r.slot[502].w3 & 0xffffff, 8u);
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_delete(k3);
    EXPECT_FALSE(book_contains(k3));
    // a new key takes the first empty slot of its window
    uint64_t k4 = key_at(500, 9);
    ASSERT_EQ(book_store(k4, &newer), 0);
    book_close();
    r = read_raw_book("quillon.bok");
    EXPECT_EQ(r.slot[501].key_hi, 10u);
}

TEST_F(book_store_test, short_window_at_the_end_grows_the_table)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    // Home 2045: the window is 2045, 2046, 2047 only.
    book_entry e = entry_with(4);
    ASSERT_EQ(book_store(key_at(2045, 1, 2048, 0), &e), 0);
    ASSERT_EQ(book_store(key_at(2046, 2, 2048, 0), &e), 0);
    ASSERT_EQ(book_store(key_at(2047, 3, 2048, 0), &e), 0);
    EXPECT_EQ(book_slot_count(), 2048);
    uint64_t extra = key_at(2045, 4, 2048, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(book_store(extra, &e), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "o");
    EXPECT_EQ(book_slot_count(), 4096);
    for (uint64_t k :
         {key_at(2045, 1, 2048, 0), key_at(2046, 2, 2048, 0), key_at(2047, 3, 2048, 0), extra})
        EXPECT_TRUE(book_contains(k));
    book_close();
    std::vector<unsigned char> b = read_file("quillon.bok");
    EXPECT_EQ(b.size(), 4u + 24u * 4096u);
    EXPECT_EQ(le32(b, 0), 4096u);
    EXPECT_NE(access("quillon.tmp", F_OK), 0);
}

TEST_F(book_store_test, iteration_visits_slots_in_order_and_survives_deletes)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_entry e = entry_with(1);
    std::vector<uint64_t> keys = {key_at(9, 1), key_at(3, 2), key_at(2047, 3), key_at(0, 4)};
    for (uint64_t k : keys)
        ASSERT_EQ(book_store(k, &e), 0);
    std::vector<uint64_t> seen;
    for (uint64_t k = book_first(); k; k = book_next()) {
        seen.push_back(k);
        book_delete(k);
    }
    std::vector<uint64_t> expected = {key_at(0, 4), key_at(3, 2), key_at(9, 1), key_at(2047, 3)};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(book_first(), 0u);
}

TEST_F(book_store_test, compaction_sizes)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(book_compact(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "0 live book entries\nDropped 0 uninteresting entries (0.000%)\n");
    EXPECT_EQ(book_slot_count(), 32); // never below 32 slots

    // 1000 live entries compact to 1200 slots and every one is still found.
    book_entry e = entry_with(3);
    std::vector<uint64_t> keys;
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 1000; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        keys.push_back(x | 1);
    }
    testing::internal::CaptureStdout();
    for (uint64_t k : keys)
        ASSERT_EQ(book_store(k, &e), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    ASSERT_EQ(book_compact(), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "1000 live book entries\nDropped 0 uninteresting entries (0.000%)\n");
    // 1200 slots, or a little more where an entry would not have fitted its window there
    int slots = book_slot_count();
    EXPECT_GE(slots, 1200);
    EXPECT_LT(slots, 1500);
    int found = 0;
    for (uint64_t k : keys)
        found += book_contains(k);
    EXPECT_EQ(found, 1000);
    // written at once, before the book is closed
    EXPECT_EQ(read_file("quillon.bok").size(), 4u + 24u * (unsigned)slots);
    book_close();
    EXPECT_EQ(read_file("quillon.bok").size(), 4u + 24u * (unsigned)slots);
}

// Compaction keeps every live entry, even 40 that share their home slot at 1.2 times the
// live count (48 slots, window 32).
TEST_F(book_store_test, compaction_keeps_crowded_entries)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    std::vector<uint64_t> keys;
    for (int i = 0; i < 40; i++) {
        // key_lo is a multiple of 48 (home 0 at 48 slots), spread over the 2048-slot table
        uint32_t lo = 48u * (uint32_t)(i * 11 + 1);
        keys.push_back(((uint64_t)(i + 1) << 32) | lo);
        book_entry e = entry_with((uint32_t)(i % 13 + 1));
        ASSERT_EQ(book_store(keys.back(), &e), 0);
    }
    testing::internal::CaptureStdout();
    ASSERT_EQ(book_compact(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "40 live book entries\nDropped 0 uninteresting entries (0.000%)\n");
    EXPECT_GT(book_slot_count(), 48);
    for (uint64_t k : keys)
        EXPECT_TRUE(book_contains(k)) << std::hex << k;
    book_close();
    raw_book r = read_raw_book("quillon.bok");
    int live = 0;
    for (const raw_slot& s : r.slot)
        live += s.key_lo || s.key_hi;
    EXPECT_EQ(live, 40);
}

// The victim rule of growth (window 16), checked against a model of the test's own: 20
// entries with home 0 in the 2048- and the 4096-slot table.
TEST_F(book_store_test, growth_victims_are_the_least_played_unprotected)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    struct item {
        uint64_t key;
        uint32_t played;
        int flag;
    };
    std::vector<item> items;
    for (int i = 0; i < 20; i++) {
        uint32_t played = (uint32_t)((i * 7) % 13 + 1);
        int flag = i % 5 == 0 ? FLAG_GOOD : i % 7 == 0 ? FLAG_WINNER : FLAG_NONE;
        items.push_back({((uint64_t)(i + 1) << 32) | (4096u * (uint32_t)(i + 1)), played, flag});
    }
    for (const item& it : items) {
        book_entry e = entry_with(it.played, it.flag);
        ASSERT_EQ(book_store(it.key, &e), 0);
    }
    // The model: entries in old slot order (the order stored), window 16.
    std::vector<item> table(4096, item{0, 0, 0});
    for (const item& it : items) {
        int victim = -1;
        bool placed = false;
        for (int j = 0; j < 16; j++) {
            if (table[j].key == 0) {
                table[j] = it;
                placed = true;
                break;
            }
            if (table[j].played < it.played && table[j].flag != FLAG_GOOD &&
                table[j].flag != FLAG_WINNER &&
                (victim < 0 || table[j].played < table[victim].played))
                victim = j;
        }
        if (!placed && victim >= 0)
            table[victim] = it;
    }
    ASSERT_EQ(book_grow(), 0);
    book_close();
    raw_book r = read_raw_book("quillon.bok");
    ASSERT_EQ(r.slots, 4096);
    for (int j = 0; j < 4096; j++) {
        uint64_t key = ((uint64_t)r.slot[j].key_hi << 32) | r.slot[j].key_lo;
        ASSERT_EQ(key, table[j].key) << "slot " << j;
        if (key) {
            EXPECT_EQ(r.slot[j].w3 & 0xffffff, table[j].played);
        }
    }
}

struct damaged_case {
    const char* what;
    std::vector<unsigned char> bytes;
};

TEST_F(book_store_test, damaged_books_are_refused)
{
    std::vector<unsigned char> garbage(1000);
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = (unsigned char)(i * 37 + 11);
    const damaged_case cases[] = {
        {"empty", {}},
        {"three bytes", {1, 2, 3}},
        {"zero slots", header_bytes(0, 4)},
        {"negative slots", header_bytes(-5, 4 + 24 * 5)},
        {"truncated", header_bytes(2048, 4 + 24 * 100)},
        {"too long", header_bytes(1, 4 + 24 * 2)},
        {"garbage", garbage},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("quillon.bok", c.bytes);
        int result = 9;
        std::string out = open_quiet("quillon.bok", BOOK_UPDATE, &result);
        EXPECT_EQ(result, BOOK_DAMAGED);
        EXPECT_NE(out.find("damaged"), std::string::npos) << out;
        EXPECT_EQ(book_file, nullptr);
        // without an open book every operation is harmless
        book_entry e = entry_with(1);
        EXPECT_FALSE(book_contains(5));
        EXPECT_EQ(book_store(5, &e), -1);
        EXPECT_EQ(book_first(), 0u);
        book_delete(5);
        EXPECT_EQ(book_slot_count(), 0);
        // the damaged file is left for the user to look at
        EXPECT_EQ(read_file("quillon.bok"), c.bytes);
    }
    // a good single-slot table is fine
    write_bytes("quillon.bok", header_bytes(1, 28));
    EXPECT_EQ(book_open("quillon.bok"), 1);
}

// A grown table is written at the flush; when that fails the old file stays, the message
// says so and the open book keeps the grown table.
TEST_F(book_store_test, failed_rewrite_keeps_the_old_book)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_entry e = entry_with(6);
    ASSERT_EQ(book_store(key_at(7, 1), &e), 0);
    ASSERT_EQ(book_grow(), 0);
    EXPECT_EQ(book_slot_count(), 4096);
    EXPECT_EQ(read_file("quillon.bok").size(), 49156u); // nothing written yet

    // the disk fills up while quillon.tmp is written
    std::string out;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 60000; // the 4096-slot table needs 98,308 bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    int flushed = book_flush();
    out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(flushed, -1);
    EXPECT_NE(out.find("Error writing quillon.tmp"), std::string::npos) << out;
    EXPECT_NE(access("quillon.tmp", F_OK), 0);
    EXPECT_TRUE(book_contains(key_at(7, 1)));
    EXPECT_EQ(read_file("quillon.bok").size(), 49156u);

    // the new table cannot take the book's name: reported, and the open book still works
    ASSERT_EQ(rename("quillon.bok", "quillon.old"), 0);
    ASSERT_EQ(mkdir("quillon.bok", 0755), 0);
    ASSERT_EQ(mkdir("quillon.bok/inside", 0755), 0);
    testing::internal::CaptureStdout();
    flushed = book_flush();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(flushed, -1);
    EXPECT_NE(out.find("Cannot rename quillon.tmp to quillon.bok"), std::string::npos) << out;
    EXPECT_NE(access("quillon.tmp", F_OK), 0);
    EXPECT_TRUE(book_contains(key_at(7, 1)));
    ASSERT_EQ(system("rm -r quillon.bok && mv quillon.old quillon.bok"), 0);

    // afterwards the write works, and the close that follows has nothing left to write
    EXPECT_EQ(book_flush(), 0);
    EXPECT_EQ(read_file("quillon.bok").size(), 4u + 24u * 4096u);
    EXPECT_EQ(book_close(), 0);
    ASSERT_EQ(book_open("quillon.bok"), 1);
    EXPECT_EQ(book_slot_count(), 4096);
    EXPECT_TRUE(book_contains(key_at(7, 1)));

    // a failed close reports it and leaves the old file
    ASSERT_EQ(book_grow(), 0);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    signal(SIGXFSZ, SIG_IGN);
    testing::internal::CaptureStdout();
    EXPECT_EQ(book_close(), -1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(book_file, nullptr);
    EXPECT_EQ(read_file("quillon.bok").size(), 4u + 24u * 4096u);

    // a name taken under quillon.tmp (a stale file, a directory, a planted link) is left
    // alone: the new table goes through a private name of its own
    ASSERT_EQ(book_open("quillon.bok"), 1);
    ASSERT_EQ(book_grow(), 0);
    ASSERT_EQ(mkdir("quillon.tmp", 0755), 0);
    EXPECT_EQ(book_close(), 0);
    EXPECT_EQ(read_file("quillon.bok").size(), 4u + 24u * 8192u);
    struct stat st;
    EXPECT_EQ(stat("quillon.tmp", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(rmdir("quillon.tmp"), 0);
}

TEST_F(book_store_test, unwritable_directory_plays_without_a_book)
{
    int result = 9;
    std::string out = open_quiet("no/such/dir/quillon.bok", BOOK_READ, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(out.find("playing without a book"), std::string::npos) << out;
    EXPECT_EQ(book_file, nullptr);
}

// Another engine holds the book: learning gives up after a short wait, the menu waits.
TEST_F(book_store_test, lock_held_by_another_process)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_close();
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("quillon.bok", O_RDWR);
        flock(fd, LOCK_EX);
        char c = 'l';
        if (write(to_parent[1], &c, 1) != 1)
            _exit(1);
        if (read(to_child[0], &c, 1) != 1)
            _exit(1);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    int result = 9;
    std::string out = open_quiet("quillon.bok", BOOK_LEARN, &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("in use by another engine"), std::string::npos) << out;
    out = open_quiet("quillon.bok", BOOK_READ, &result);
    EXPECT_EQ(result, -1);
    c = 'g';
    ASSERT_EQ(write(to_child[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(book_open("quillon.bok", BOOK_LEARN), 1);
    book_close();
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
        close(fd);
}

// The menu waits for a book that another engine holds and rewrites several times meanwhile:
// one line says so, then it waits quietly, and it gets the latest book.
TEST_F(book_store_test, waiting_for_the_book_is_told_once)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_close();
    int to_parent[2];
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        testing::internal::CaptureStdout();
        if (book_open("quillon.bok", BOOK_UPDATE) != 1)
            _exit(1);
        char c = 'l';
        if (write(to_parent[1], &c, 1) != 1)
            _exit(1);
        for (int i = 0; i < 4; i++) {
            timespec pause = {0, 150 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            if (book_grow() != 0 || book_flush() != 0)
                _exit(2);
        }
        book_close();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    int result = 9;
    std::string out = open_quiet("quillon.bok", BOOK_UPDATE, &result);
    EXPECT_EQ(result, 1);
    size_t first = out.find("in use by another engine, waiting");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("in use", first + 1), std::string::npos) << out;
    EXPECT_EQ(book_slot_count(), 2048 << 4);
    book_close();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(to_parent[0]);
    close(to_parent[1]);
}

// Two processes that store into the same book at once, one of them growing it, lose nothing.
TEST_F(book_store_test, concurrent_updates_lose_nothing)
{
    ASSERT_EQ(book_open("quillon.bok"), 1);
    book_close();
    const int per_process = 600;
    pid_t pid = fork();
    int tag = pid == 0 ? 1 : 2;
    testing::internal::CaptureStdout();
    for (int i = 0; i < per_process; i++) {
        if (book_open("quillon.bok", BOOK_UPDATE) != 1)
            _exit(3);
        book_entry e = entry_with(1 + i);
        uint64_t key = ((uint64_t)(tag * 100000 + i) << 32) | (uint32_t)(i * 2654435761u | 1);
        book_store(key, &e);
        book_close();
    }
    testing::internal::GetCapturedStdout();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(book_open("quillon.bok"), 1);
    int found = 0;
    for (int t = 1; t <= 2; t++) {
        for (int i = 0; i < per_process; i++) {
            uint64_t key = ((uint64_t)(t * 100000 + i) << 32) | (uint32_t)(i * 2654435761u | 1);
            found += book_contains(key);
        }
    }
    EXPECT_EQ(found, 2 * per_process);
}

} // namespace
