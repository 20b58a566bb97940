// parallel_test.cpp - scoreboard layout, spin locks and split-point bookkeeping.
#include <gtest/gtest.h>
#include <cstring>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "parallel/smp.h"
#include "parallel/split.h"
#include "search/smp_search.h"
#include "board/make_move.h"
#include "board/position.h"
#include "search/search.h"
#include "search/tt.h"
#include "game/game.h"
#include "driver/driver.h"
#include "eval/personality.h"

struct offset_case {
    const char* name;
    size_t offset;
    size_t expected;
};

TEST(parallel_layout, scoreboard_offsets)
{
    const offset_case cases[] = {
        {"proc_busy[1]", offsetof(scoreboard_s, proc_busy[1]), 128},
        {"is_aborted", offsetof(scoreboard_s, is_aborted), 1024},
        {"proc_nodes[0]", offsetof(scoreboard_s, proc_nodes[0].nodes), 1152},
        {"proc_qnodes[0]", offsetof(scoreboard_s, proc_nodes[0].qnodes), 1160},
        {"proc_nodes[3]", offsetof(scoreboard_s, proc_nodes[3].nodes), 1152 + 384},
        {"shutdown_request", offsetof(scoreboard_s, shutdown_request), 2176},
        {"shutdown_ack[0]", offsetof(scoreboard_s, shutdown_ack[0]), 2180},
        {"reset_done[0]", offsetof(scoreboard_s, reset_done[0]), 2212},
        {"master_idle", offsetof(scoreboard_s, master_idle), 2244},
        {"search_strength", offsetof(scoreboard_s, search_strength), 2252},
        {"search_max_depth", offsetof(scoreboard_s, search_max_depth), 2256},
        {"split_offers", offsetof(scoreboard_s, split_offers), 2304},
        {"sb_lock", offsetof(scoreboard_s, sb_lock), 2376},
        {"print_lock", offsetof(scoreboard_s, print_lock), 2380},
        {"settings", offsetof(scoreboard_s, settings), 2384},
        {"split_point[0]", offsetof(scoreboard_s, split_point[0]), 10696},
        {"split_point[7]", offsetof(scoreboard_s, split_point[7]), 10696 + 7 * 13000},
        {"settings.cpu_count", offsetof(scoreboard_s, settings.cpu_count), 2400},
        {"settings.egtb_cache_bytes", offsetof(scoreboard_s, settings.egtb_cache_bytes), 2428},
        {"settings.egtb_path", offsetof(scoreboard_s, settings.egtb_path), 2432},
        {"settings.tt_entries", offsetof(scoreboard_s, settings.tt_entries), 10624},
        {"settings.draw_score", offsetof(scoreboard_s, settings.draw_score), 10628},
        {"settings.lazy_eval", offsetof(scoreboard_s, settings.lazy_eval), 10644},
        {"settings.anti_human", offsetof(scoreboard_s, settings.anti_human), 10688},
    };
    for (const offset_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.offset, c.expected);
    }
    EXPECT_EQ(sizeof(scoreboard_s), 114696u);
}

TEST(parallel_layout, split_point_offsets)
{
    const offset_case cases[] = {
        {"sp_helpers", offsetof(split_point_s, sp_helpers), 12},
        {"sp_open", offsetof(split_point_s, sp_open), 44},
        {"sp_moves", offsetof(split_point_s, sp_moves), 52},
        {"sp_scores", offsetof(split_point_s, sp_scores), 1492},
        {"sp_moves_done", offsetof(split_point_s, sp_moves_done), 2452},
        {"sp_alpha", offsetof(split_point_s, sp_alpha), 2468},
        {"sp_best_score", offsetof(split_point_s, sp_best_score), 2472},
        {"sp_best_index", offsetof(split_point_s, sp_best_index), 2504},
        {"hash_key", offsetof(split_point_s, hash_key), 2536},
        {"piece_bb", offsetof(split_point_s, piece_bb), 2552},
        {"all_occ", offsetof(split_point_s, all_occ), 2664},
        {"white_occ", offsetof(split_point_s, white_occ), 2704},
        {"board", offsetof(split_point_s, board_by_bit), 2712},
        {"piece_list", offsetof(split_point_s, piece_list), 2904},
        {"piece_tally", offsetof(split_point_s, piece_tally), 3036},
        {"ep_target", offsetof(split_point_s, ep_target), 3092},
        {"phase_material", offsetof(split_point_s, phase_material), 3132},
        {"game_keys", offsetof(split_point_s, game_keys), 3136},
        {"game_ply", offsetof(split_point_s, game_ply), 11136},
        {"material_sum", offsetof(split_point_s, material_sum), 11148},
        {"path_move", offsetof(split_point_s, path_move), 11152},
        {"in_check_at", offsetof(split_point_s, in_check_at), 11536},
        {"killer1", offsetof(split_point_s, killer1), 11792},
        {"killer3", offsetof(split_point_s, killer3), 12560},
        {"tt_age", offsetof(split_point_s, tt_age), 12944},
        {"iteration_depth", offsetof(split_point_s, iteration_depth), 12964},
        {"sp_move_count", offsetof(split_point_s, sp_move_count), 12968},
        {"single_reply_ext", offsetof(split_point_s, single_reply_ext), 12980},
        {"search_ply", offsetof(split_point_s, search_ply), 12992},
    };
    for (const offset_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.offset, c.expected);
    }
}

// The split-point bookkeeping runs on a private scoreboard in ordinary memory.
struct parallel_test : ::testing::Test {
    scoreboard_s* board_memory = nullptr;
    void SetUp() override
    {
        board_memory = static_cast<scoreboard_s*>(calloc(1, sizeof(scoreboard_s)));
        scoreboard = board_memory;
        search_processes = 4;
        proc_id = 0;
    }
    void TearDown() override
    {
        scoreboard = nullptr;
        search_processes = 1;
        proc_id = 0;
        free(board_memory);
    }
    split_point_s* open_split(int s, int ply, int depth, int moves)
    {
        split_point_s* sp = &scoreboard->split_point[s];
        sp->sp_active = 1;
        sp->sp_open = 1;
        sp->sp_parent = -1;
        sp->search_ply = ply;
        sp->sp_depth = depth;
        sp->sp_move_count = moves;
        sp->sp_beta = 100;
        sp->sp_helper_count = 1;
        sp->sp_helpers[0] = 0;
        for (int i = 0; i < MAX_CPUS; i++)
            sp->sp_best_score[i] = SP_TAKEN;
        return sp;
    }
};

TEST_F(parallel_test, lock_is_exclusive_and_released)
{
    int32_t word = 0;
    sb_lock_acquire(&word);
    EXPECT_EQ(word, 1);
    EXPECT_NE(__atomic_exchange_n(&word, 1, __ATOMIC_ACQUIRE), 0);
    sb_lock_release(&word);
    EXPECT_EQ(word, 0);
}

TEST_F(parallel_test, pick_takes_highest_first_of_equals)
{
    split_point_s* sp = open_split(0, 3, 32, 5);
    const int scores[5] = {10, 50, SP_TAKEN, 50, -3};
    memcpy(sp->sp_scores, scores, sizeof scores);
    const int order[] = {1, 3, 0, 4, -1, -1};
    for (int expected : order)
        EXPECT_EQ(split_pick(0), expected);
    // A move another process took is never handed out again.
    memcpy(sp->sp_scores, scores, sizeof scores);
    sp->sp_scores[1] = SP_TAKEN;
    EXPECT_EQ(split_pick(0), 3);
}

TEST_F(parallel_test, best_and_publish)
{
    split_point_s* sp = open_split(0, 3, 32, 8);
    sp->sp_best_score[0] = 5;
    sp->sp_best_index[0] = 2;
    proc_id = 2;
    sb_take();
    split_publish(0, 40, 6);
    split_publish(0, 30, 7); // lower than this process's own: ignored
    EXPECT_EQ(split_best(0), 40);
    EXPECT_EQ(split_best_index(0), 6);
    sb_give();
    // Entries beyond the searching processes are never read.
    sp->sp_best_score[5] = 90;
    EXPECT_EQ(split_best(0), 40);
}

TEST_F(parallel_test, join_prefers_deepest_and_deeper_plies)
{
    open_split(0, 2, 24, 10);
    open_split(3, 5, 40, 10);
    open_split(5, 6, 40, 10);
    proc_id = 1;
    EXPECT_EQ(join_split(1), 3);
    EXPECT_EQ(scoreboard->split_point[3].sp_helper_count, 2);
    EXPECT_EQ(scoreboard->split_point[3].sp_helpers[1], 1);
    EXPECT_EQ(join_split(5), 5); // only nodes deeper than ply 5
    EXPECT_EQ(join_split(6), -1);
    scoreboard->split_point[3].sp_open = 0;
    scoreboard->split_point[5].sp_open = 0;
    EXPECT_EQ(join_split(1), 0);
}

TEST_F(parallel_test, leave_frees_with_last_helper)
{
    split_point_s* sp = open_split(1, 4, 32, 10);
    proc_id = 2;
    ASSERT_EQ(join_split(1), 1);
    leave_split(1);
    EXPECT_EQ(sp->sp_helper_count, 1);
    EXPECT_EQ(sp->sp_open, 0);
    EXPECT_EQ(sp->sp_active, 1);
    leave_split(1); // not attached any more: nothing changes
    EXPECT_EQ(sp->sp_helper_count, 1);
    proc_id = 0;
    leave_split(1);
    EXPECT_EQ(sp->sp_helper_count, 0);
    EXPECT_EQ(sp->sp_active, 0);
}

TEST_F(parallel_test, must_stop_rules)
{
    // Results are published as the processes do it: each into its own slot.
    auto publish = [this](int s, int process, int score) {
        proc_id = process;
        split_publish(s, score, 1);
        proc_id = 0;
    };
    open_split(0, 2, 40, 10);
    split_point_s* child = open_split(1, 4, 24, 10);
    child->sp_parent = 0;
    scoreboard->proc_busy[0].busy = 1;
    EXPECT_FALSE(must_stop(-1));
    EXPECT_FALSE(must_stop(1));
    publish(0, 2, 99); // below the parent's beta
    publish(1, 3, 99);
    EXPECT_FALSE(must_stop(1));
    EXPECT_FALSE(must_stop(1));
    publish(0, 2, 100); // a cutoff at the parent
    EXPECT_TRUE(must_stop(1));
    EXPECT_TRUE(must_stop(1));

    // A cutoff at the node itself, after the node was found clear.
    open_split(2, 2, 40, 10);
    split_point_s* node = open_split(3, 4, 24, 10);
    node->sp_parent = 2;
    EXPECT_FALSE(must_stop(3));
    publish(3, 1, 150);
    EXPECT_TRUE(must_stop(3));

    // A record found clear and then reused for another node is read afresh
    // by a process that attaches to it.
    open_split(4, 3, 48, 10);
    EXPECT_FALSE(must_stop(4));
    open_split(4, 3, 48, 10)->sp_best_score[2] = 100; // opened with a slot at beta
    proc_id = 5;
    scoreboard->proc_busy[5].busy = 1;
    ASSERT_EQ(join_split(1), 4);
    EXPECT_TRUE(must_stop(4));
    proc_id = 0;

    scoreboard->proc_busy[0].busy = 0; // stopped by stop_all_workers
    EXPECT_TRUE(must_stop(-1));
    search_processes = 1; // alone: never
    EXPECT_FALSE(must_stop(1));
}

// A split point carries the whole position: saving it, setting up another
// position and loading it back gives the same position, keys and history.
struct copy_case {
    const char* fen;
    int ply;
};

TEST_F(parallel_test, split_copy_round_trip)
{
    const copy_case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7},
        {"rnbqkbnr/pp1ppppp/8/2pP4/8/8/PPP1PPPP/RNBQKBNR b KQkq - 0 3", 1},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 37 80", 12},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(set_board_fen(c.fen), 0);
        search_ply = c.ply;
        game_ply = 40;
        for (int i = 0; i < 60; i++)
            game_keys[i] = 0x1234567800000000ull + i;
        killer1[c.ply] = move_s{12, 34, 13, 0, 0, 0};
        in_check_at[c.ply] = 1;
        path_move[c.ply] = move_s{50, 62, 13, 0, 0, 0};
        char before[FEN_BUFFER_SIZE];
        write_fen(before);
        const uint64_t key = hash_key, pawns = pawn_key;
        save_to_split(2);

        ASSERT_EQ(set_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
        search_ply = 0;
        game_ply = 0;
        killer1[c.ply] = move_s{};
        in_check_at[c.ply] = 0;
        path_move[c.ply] = move_s{};
        for (int i = 0; i < 60; i++)
            game_keys[i] = 0;

        load_from_split(2);
        char after[FEN_BUFFER_SIZE];
        write_fen(after);
        // The move number belongs to the game record, which a helper does not need.
        *strrchr(before, ' ') = 0;
        *strrchr(after, ' ') = 0;
        EXPECT_STREQ(after, before);
        EXPECT_EQ(hash_key, key);
        EXPECT_EQ(pawn_key, pawns);
        EXPECT_EQ(search_ply, c.ply);
        EXPECT_EQ(game_ply, 40);
        EXPECT_TRUE(position_is_ok());
        EXPECT_TRUE(same_move(killer1[c.ply], move_s{12, 34, 13, 0, 0, 0}));
        EXPECT_TRUE(same_move(path_move[c.ply], move_s{50, 62, 13, 0, 0, 0}));
        EXPECT_EQ(in_check_at[c.ply], 1);
        // The repetition window behind the node: fifty_clock + 1 keys back.
        int last = game_ply + search_ply, first = last - fifty_clock - 1;
        for (int i = first < 0 ? 0 : first; i <= last && i < 60; i++)
            EXPECT_EQ(game_keys[i], 0x1234567800000000ull + i) << i;
    }
    search_ply = 0;
    game_ply = 0;
}

// Workers take the master's settings from the block: every field arrives.
TEST_F(parallel_test, settings_block_round_trip)
{
    const personality_s saved = personality;
    const int saved_cpus = cpu_count, saved_multipv = multipv;
    const uint32_t saved_entries = tt_entries;
    personality_s p = personality;
    int* fields = reinterpret_cast<int*>(&p);
    const int values[26] = {90, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 33,
                            70, 3,   1,   1,   0,   0,   1,   0,   4,   2,   1,   25,  1};
    for (int i = 0; i < 26; i++)
        fields[i] = values[i];
    personality = p;
    cpu_count = 4;
    multipv = 3;
    tt_entries = 123456;
    copy_settings_to_block();
    EXPECT_EQ(scoreboard->settings.cpu_count, 4);
    EXPECT_EQ(scoreboard->settings.split_min_depth, 2);
    EXPECT_EQ(scoreboard->settings.tt_entries, 123456);

    set_default_personality();
    multipv = 1;
    tt_entries = 1;
    cpu_count = 1;
    proc_id = 2;
    copy_settings_from_block();
    EXPECT_EQ(cpu_count, 4);
    EXPECT_EQ(search_processes, 4);
    EXPECT_EQ(multipv, 3);
    EXPECT_EQ(tt_entries, 123456u);
    const int* got = reinterpret_cast<const int*>(&personality);
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(got[i], values[i]) << "field " << i;

    // A weaker personality or a depth limit set after the workers started reaches them
    // with the next search.
    personality.strength = 40;
    personality.max_depth = 7;
    proc_id = 0;
    copy_search_limits_to_block();
    personality.strength = 100;
    personality.max_depth = 60;
    proc_id = 2;
    worker_reset_search();
    EXPECT_EQ(personality.strength, 40);
    EXPECT_EQ(personality.max_depth, 7);
    proc_id = 0;
    personality = saved;
    cpu_count = saved_cpus;
    multipv = saved_multipv;
    tt_entries = saved_entries;
    apply_personality();
}

// More processes than the scoreboard has lines: the master searches alone,
// and cpu_count says so (a split would otherwise wait for helpers that do not
// exist).  Counts below 1 count as 1.
TEST_F(parallel_test, cpu_count_out_of_range_means_alone)
{
    const int saved = cpu_count;
    const int counts[] = {9, 12, 1000, 0, -3};
    for (int n : counts) {
        SCOPED_TRACE(n);
        cpu_count = n;
        EXPECT_EQ(spawn_workers(), 0);
        EXPECT_EQ(cpu_count, 1);
        EXPECT_EQ(workers_running, 0);
    }
    cpu_count = saved;
}

// Shared-memory names taken by others (another engine, one killed outright, or a user
// who created them on purpose) are never shared nor removed: the master draws another
// instance number, the table moves with its scoreboard, and when every number drawn is
// taken the engine gives up with status 1. QUILLON_INSTANCE_SPACE narrows the numbers to
// the highest few, so that the names can be made to collide; each case runs in a child.
struct instance_case {
    const char* what;
    int space;
    int taken_scoreboards; // scoreboard names of the first n numbers taken
    int taken_tables;      // table names of the first n numbers taken
    int status;            // exit status of the start-up
    int instance;          // the number both objects end under (status 0)
};

// The name of the id-th number of a narrowed space of the given size.
static int narrowed_space = 1;
static int instance_of(int id)
{
    return 0x7fffffff - narrowed_space + id;
}
static void name_of(char* out, size_t size, const char* kind, int id)
{
    snprintf(out, size, "/Quillon%sMapFile_Hash%d", kind, instance_of(id));
}

// Starts like the master (scoreboard, then table) and checks that both objects share one
// number; exits with 0 when they do.
static void start_up_in_child(int expected_instance)
{
    dup2(2, 1); // the engine's messages, where the death test reads them
    is_master = 1;
    tt_entries = 1024;
    scoreboard_create();
    tt_create();
    char sb[64], tt[64];
    snprintf(sb, sizeof sb, "/QuillonSBMapFile_Hash%d", map_id);
    snprintf(tt, sizeof tt, "/QuillonMapFile_Hash%d", map_id);
    int fd_sb = shm_open(sb, O_RDONLY, 0), fd_tt = shm_open(tt, O_RDONLY, 0);
    int ok = map_id == instance_of(expected_instance) && fd_sb >= 0 && fd_tt >= 0 &&
             scoreboard->master_pid == (int32_t)getpid();
    tt_release();
    scoreboard_release();
    _exit(ok ? 0 : 3);
}

TEST(parallel_shm, taken_names_draw_another_instance_or_give_up)
{
    const instance_case cases[] = {
        {"free space", 1, 0, 0, 0, 0},
        {"scoreboard names taken", 3, 2, 0, 0, 2},
        {"table names taken: the scoreboard moves along", 4, 0, 3, 0, 3},
        {"both kinds taken", 4, 2, 3, 0, 3},
        {"every scoreboard name taken", 3, 3, 0, 1, 0},
        {"every table name taken", 3, 0, 3, 1, 0},
    };
    for (const instance_case& c : cases) {
        SCOPED_TRACE(c.what);
        char number[16];
        snprintf(number, sizeof number, "%d", c.space);
        setenv("QUILLON_INSTANCE_SPACE", number, 1);
        narrowed_space = c.space;
        for (int kind = 0; kind < 2; kind++)
            for (int id = 0; id < (kind ? c.taken_tables : c.taken_scoreboards); id++) {
                char name[64];
                name_of(name, sizeof name, kind ? "" : "SB", id);
                int fd = shm_open(name, O_RDWR | O_CREAT, 0600);
                ASSERT_GE(fd, 0);
                close(fd);
            }
        if (c.status == 0)
            EXPECT_EXIT(start_up_in_child(c.instance), ::testing::ExitedWithCode(0), "");
        else
            EXPECT_EXIT(start_up_in_child(-1), ::testing::ExitedWithCode(c.status),
                        "were all taken|every instance number drawn was taken");
        // The names taken by others are still there; nothing of the child's is left.
        for (int kind = 0; kind < 2; kind++)
            for (int id = 0; id < c.space; id++) {
                char name[64];
                name_of(name, sizeof name, kind ? "" : "SB", id);
                int taken = id < (kind ? c.taken_tables : c.taken_scoreboards);
                int fd = shm_open(name, O_RDONLY, 0);
                EXPECT_EQ(fd >= 0, taken) << name;
                if (fd >= 0)
                    close(fd);
                shm_unlink(name);
            }
    }
    unsetenv("QUILLON_INSTANCE_SPACE");
}
