// smp.h - worker processes of the parallel search and the scoreboard they share
// with the master: process identity, the scoreboard layout, spin locks, start and
// stop of workers, and the bracket the master keeps around every search.
#pragma once

#include <stdint.h>

constexpr int MAX_CPUS = 8; // master plus at most seven workers
constexpr int SPLIT_POINTS = 8;
constexpr int SPLIT_MIN_DEPTH = 2; // plies of remaining depth needed to split a node
constexpr int SP_MAX_MOVES = 240;
constexpr int SP_MAX_PLY = 64;
constexpr int SP_GAME_KEYS = 1000;
constexpr int SCOREBOARD_BYTES = 114696;
constexpr int SP_TAKEN = -1000000; // score of a move already handed out

// Settings block: the master's settings as the workers copy them at start.
// Offsets are from the start of the scoreboard (2384 .. 10691).
struct sb_settings_s {
    int32_t extra_tactics; // 2384
    int32_t nullmove_mode;
    int32_t style;
    int32_t limit_extensions;
    int32_t cpu_count; // 2400
    int32_t split_min_depth;
    int32_t forward_pruning;
    int32_t futility_pruning;
    int32_t singular_extensions; // 2416
    int32_t tactical_search;
    int32_t multipv;
    int32_t egtb_cache_bytes;
    char egtb_path[8192]; // 2432, NUL-terminated
    int32_t tt_entries;   // 10624
    int32_t draw_score;
    int32_t king_safety_pct;
    int32_t pawn_structure_pct;
    int32_t passed_pawns_pct; // 10640
    int32_t lazy_eval;
    int32_t piece_placement_pct;
    int32_t selectivity;
    int32_t pawn_pct; // 10656
    int32_t knight_pct;
    int32_t bishop_pct;
    int32_t rook_pct;
    int32_t queen_pct; // 10672
    int32_t bishop_pair_pct;
    int32_t attraction_pct;
    int32_t mobility_pct;
    int32_t anti_human; // 10688
};
static_assert(sizeof(sb_settings_s) == 8308, "settings block is 8308 bytes");

// One split point, 13,000 bytes: the node's window and move list, the results
// of its participants, and a copy of the owner's position at the node.
// Moves are kept as the 6 bytes of a move_s.
struct split_point_s {
    int32_t sp_active;                 // 0
    int32_t sp_stale;                  // 4
    int32_t sp_helper_count;           // 8
    int32_t sp_helpers[MAX_CPUS];      // 12
    int32_t sp_open;                   // 44
    int32_t sp_parent;                 // 48
    uint8_t sp_moves[SP_MAX_MOVES][6]; // 52
    int32_t sp_scores[SP_MAX_MOVES];   // 1492
    int32_t sp_moves_done;             // 2452
    int32_t sp_entry_alpha;            // 2456
    int32_t sp_beta;                   // 2460
    int32_t sp_depth;                  // 2464
    int32_t sp_alpha;                  // 2468
    int32_t sp_best_score[MAX_CPUS];   // 2472
    int32_t sp_best_index[MAX_CPUS];   // 2504
    uint64_t hash_key;                 // 2536
    uint64_t pawn_key;                 // 2544
    uint64_t piece_bb[13];             // 2552
    uint64_t reserved_bb;              // 2656
    uint64_t all_occ;                  // 2664
    uint64_t occ_rot90;                // 2672
    uint64_t occ_rot45a;               // 2680
    uint64_t occ_rot45b;               // 2688
    uint64_t black_occ;                // 2696
    uint64_t white_occ;                // 2704
    uint8_t board_by_bit[64];          // 2712
    uint8_t touch_by_bit[64];          // 2776
    uint8_t list_index_by_bit[64];     // 2840
    int32_t piece_list[33];            // 2904
    int32_t piece_tally[14];           // 3036
    int32_t ep_target;                 // 3092
    int32_t white_to_play;             // 3096
    int32_t engine_side;               // 3100
    int32_t white_king_sq;             // 3104
    int32_t black_king_sq;             // 3108
    int32_t white_castled;             // 3112
    int32_t black_castled;             // 3116
    int32_t phase_pieces;              // 3120
    int32_t fifty_clock;               // 3124
    int32_t piece_total;               // 3128
    int32_t phase_material;            // 3132
    uint64_t game_keys[SP_GAME_KEYS];  // 3136, ring indexed by game index % 1000
    int32_t game_ply;                  // 11136
    int32_t game_phase;                // 11140
    int32_t start_white_to_play;       // 11144
    int32_t material_sum;              // 11148
    uint8_t path_move[SP_MAX_PLY][6];  // 11152, plies 1 .. 64
    int32_t in_check_at[SP_MAX_PLY];   // 11536
    uint8_t killer1[SP_MAX_PLY][6];    // 11792
    uint8_t killer2[SP_MAX_PLY][6];    // 12176
    uint8_t killer3[SP_MAX_PLY][6];    // 12560
    int32_t tt_age;                    // 12944
    int32_t root_alpha;                // 12948
    int32_t root_beta;                 // 12952
    int32_t eval_margin;               // 12956
    int32_t king_safety_margin;        // 12960
    int32_t iteration_depth;           // 12964
    int32_t sp_move_count;             // 12968
    int32_t mate_threat;               // 12972
    int32_t recapture_ext;             // 12976
    int32_t single_reply_ext;          // 12980
    int32_t reserved_a[2];             // 12984
    int32_t search_ply;                // 12992
    int32_t sp_pruned;                 // 12996 (reserved word): a participant pruned a move
};
static_assert(sizeof(split_point_s) == 13000, "a split point is 13,000 bytes");

// A 128-byte line of its own per process, so that busy flags and node counters
// of different processes never share a cache line.
struct sb_busy_line_s {
    int32_t busy;
    int32_t working;   // a worker is away from its polling loop (helping at a split point)
    int32_t heartbeat; // counted up by a live worker while it searches, waits or polls
    int32_t unused[29];
};
struct sb_nodes_line_s {
    uint64_t nodes;
    uint64_t qnodes;
    uint64_t unused[14]; // 0..2: the process's split counts, for the master's statistics
};

// The scoreboard, 114,696 bytes of shared memory.
struct scoreboard_s {
    sb_busy_line_s proc_busy[MAX_CPUS]; // 0
    int32_t is_aborted;                 // 1024
    uint32_t stop_events;               // 1028: scores at or above a split point's beta published
    int32_t unused_abort[30];
    sb_nodes_line_s proc_nodes[MAX_CPUS]; // 1152
    int32_t shutdown_request;             // 2176
    int32_t shutdown_ack[MAX_CPUS];       // 2180
    int32_t reset_done[MAX_CPUS];         // 2212
    int32_t master_idle;                  // 2244
    int32_t master_pid;                   // 2248 (reserved line: the master's process id)
    int32_t search_strength;              // 2252 (reserved word): strength of this search
    int32_t search_max_depth;             // 2256 (reserved word): max_depth of this search
    int32_t reserved[11];
    int32_t split_offers; // 2304: split points opened, watched by idle pollers
    int32_t reserved_line[17];
    int32_t sb_lock;                         // 2376
    int32_t print_lock;                      // 2380
    sb_settings_s settings;                  // 2384
    int32_t reserved2;                       // 10692
    split_point_s split_point[SPLIT_POINTS]; // 10696
};
static_assert(sizeof(scoreboard_s) == SCOREBOARD_BYTES, "the scoreboard is 114,696 bytes");

// Process identity: the master is process 0; workers are 1 .. cpu_count - 1.
extern int proc_id;
extern int map_id;               // instance number naming both shared objects
extern scoreboard_s* scoreboard; // null until created or attached
extern int workers_running;      // the master has started its workers
extern int search_processes;     // processes that search together: 1 when alone

// Spin locks on a 32-bit word of the scoreboard.
void sb_lock_acquire(int32_t* word);
void sb_lock_release(int32_t* word);
inline void sb_take()
{
    sb_lock_acquire(&scoreboard->sb_lock);
}
inline void sb_give()
{
    sb_lock_release(&scoreboard->sb_lock);
}

// Output lock of log_printf: taken only while workers run, else nothing.
void print_lock_acquire();
void print_lock_release();
void output_lock(int take); // 1 acquires, 0 releases: the output routine's lock hook

// Words read without the lock in polling loops.
inline int32_t sb_read(const int32_t* word)
{
    return __atomic_load_n(word, __ATOMIC_RELAXED);
}
inline void sb_write(int32_t* word, int32_t v)
{
    __atomic_store_n(word, v, __ATOMIC_RELAXED);
}
inline void cpu_pause()
{
    __builtin_ia32_pause();
}
void sleep_one_ms();
void sleep_while_master_idle(); // at most a millisecond, less when the master wakes the workers
void wake_idle_workers();
void sleep_one_us();

// More than one process searches right now.
inline int smp_active()
{
    return search_processes > 1;
}

// Shared memory of the scoreboard.
// Instance numbers tried before the engine gives up on shared memory.
constexpr int MAP_ID_TRIES = 100;
int draw_map_id();        // a random instance number from a large space
void scoreboard_create(); // master: exits with status 1 on failure
// master, before workers start: moves the scoreboard to a fresh instance number whose
// scoreboard name is free (the table's name under map_id was taken). 0 on success, -1
// (with a remark) when no number could be had; map_id is then unchanged.
int scoreboard_renumber();
// master: whether this process created the table object under map_id, whose name the
// master's exit and cleanup signals remove only then.
void scoreboard_table_owned(int owned);
void scoreboard_attach();       // worker: exits with status 1 on failure
void scoreboard_release();      // unmap (and in the master unlink)
void shm_names_unlink();        // unlink both shared objects of map_id
void install_cleanup_signals(); // master: unlink both objects on SIGTERM/SIGHUP/SIGINT

// Workers (master side).
int spawn_workers(); // returns the number of workers asked for
void stop_workers();
void restart_workers();    // after a change of settings the workers copy
void set_cpu_count(int n); // the CPUs option: restart with n processes
void stop_all_workers();
void reap_dead_workers();    // report and forget workers that have exited
void restart_lost_workers(); // start again the workers that ended by themselves
void master_ready();         // just before the command loop

// A worker is alive but not running (stopped, swapped out, stuck) when its heartbeat has
// not moved for limit_ms during a search (a live one beats all the time, idle or not).
// The master polls this while it searches and wherever it waits for helpers: such a
// worker is said once, killed, no longer waited for (its split points are marked as
// pruned) and started again at the next search. A negative limit starts the watch afresh,
// as every search does when it wakes the workers.
void check_stalled_workers(int limit_ms);
inline void worker_heartbeat()
{
    int32_t* beat = &scoreboard->proc_busy[proc_id].heartbeat;
    uint32_t next = (uint32_t)__atomic_load_n(beat, __ATOMIC_RELAXED) + 1u;
    __atomic_store_n(beat, (int32_t)(next ? next : 1u), __ATOMIC_RELAXED); // 0: not started
}

// Fills the scoreboard's settings block just before workers start (the search installs
// its copy of the settings here); spawn_workers calls it.
extern void (*settings_block_writer)();

// Worker side of start-up.
int is_worker_command_line(int argc, char** argv);
void parse_worker_command_line(int argc, char** argv); // exits with status 1 on bad arguments
// A worker process's signals, its death with the master, and the master's scoreboard;
// ends the process when the master is already gone.
void worker_process_setup();
