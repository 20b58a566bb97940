// settings.cpp - the settings block the workers copy at start, and the worker's
// attachment to the table, its tablebases and its per-search reset.
#include <stdio.h>
#include <string.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdint.h>

#include "parallel/smp.h"
#include "parallel/split.h"
#include "search/smp_search.h"
#include "game/game.h"
#include "eval/eval.h"
#include "eval/personality.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"

void copy_settings_to_block()
{
    sb_settings_s* b = &scoreboard->settings;
    const personality_s& p = personality;
    b->extra_tactics = p.extra_tactics;
    b->nullmove_mode = p.nullmove_mode;
    b->style = p.style;
    b->limit_extensions = p.limit_extensions;
    b->cpu_count = cpu_count;
    b->split_min_depth = SPLIT_MIN_DEPTH;
    b->forward_pruning = p.forward_pruning;
    b->futility_pruning = p.futility_pruning;
    b->singular_extensions = p.singular_extensions;
    b->tactical_search = p.tactical_search;
    b->multipv = multipv;
    b->egtb_cache_bytes = egtb_cache_bytes;
    memset(b->egtb_path, 0, sizeof b->egtb_path);
    tb_write_settings(b->egtb_path, (int)sizeof b->egtb_path);
    b->tt_entries = (int32_t)tt_entries;
    b->draw_score = p.draw_score;
    b->king_safety_pct = p.king_safety_pct;
    b->pawn_structure_pct = p.pawn_structure_pct;
    b->passed_pawns_pct = p.passed_pawns_pct;
    b->lazy_eval = p.lazy_eval;
    b->piece_placement_pct = p.piece_placement_pct;
    b->selectivity = p.selectivity;
    b->pawn_pct = p.pawn_pct;
    b->knight_pct = p.knight_pct;
    b->bishop_pct = p.bishop_pct;
    b->rook_pct = p.rook_pct;
    b->queen_pct = p.queen_pct;
    b->bishop_pair_pct = p.bishop_pair_pct;
    b->attraction_pct = p.attraction_pct;
    b->mobility_pct = p.mobility_pct;
    b->anti_human = p.anti_human;
    copy_search_limits_to_block();
}

// The limits that change from one search to the next ("go depth", a personality's
// strength) travel with every search, not only with the start of the workers.
void copy_search_limits_to_block()
{
    sb_write(&scoreboard->search_strength, personality.strength);
    sb_write(&scoreboard->search_max_depth, personality.max_depth);
}

void copy_search_limits_from_block()
{
    personality.strength = sb_read(&scoreboard->search_strength);
    personality.max_depth = sb_read(&scoreboard->search_max_depth);
}

void copy_settings_from_block()
{
    const sb_settings_s* b = &scoreboard->settings;
    personality_s& p = personality;
    p.extra_tactics = b->extra_tactics;
    p.nullmove_mode = b->nullmove_mode;
    p.style = b->style;
    p.limit_extensions = b->limit_extensions;
    cpu_count = b->cpu_count;
    p.forward_pruning = b->forward_pruning;
    p.futility_pruning = b->futility_pruning;
    p.singular_extensions = b->singular_extensions;
    p.tactical_search = b->tactical_search;
    multipv = b->multipv;
    egtb_cache_bytes = b->egtb_cache_bytes;
    tb_read_settings(b->egtb_path, (int)sizeof b->egtb_path);
    tt_entries = (uint32_t)b->tt_entries;
    p.draw_score = b->draw_score;
    p.king_safety_pct = b->king_safety_pct;
    p.pawn_structure_pct = b->pawn_structure_pct;
    p.passed_pawns_pct = b->passed_pawns_pct;
    p.lazy_eval = b->lazy_eval;
    p.piece_placement_pct = b->piece_placement_pct;
    p.selectivity = b->selectivity;
    p.pawn_pct = b->pawn_pct;
    p.knight_pct = b->knight_pct;
    p.bishop_pct = b->bishop_pct;
    p.rook_pct = b->rook_pct;
    p.queen_pct = b->queen_pct;
    p.bishop_pair_pct = b->bishop_pair_pct;
    p.attraction_pct = b->attraction_pct;
    p.mobility_pct = b->mobility_pct;
    p.anti_human = b->anti_human;
    copy_search_limits_from_block();
    clamp_personality();
    if (cpu_count < 2 || cpu_count > MAX_CPUS || proc_id >= cpu_count) {
        dprintf(2, "Worker %d: the scoreboard asks for %d processes.\n", proc_id, cpu_count);
        _exit(1);
    }
    search_processes = cpu_count;
}

// The table at exactly the master's size, which the settings block gives.
// The object is checked here first so that a mismatch is told on standard
// error (a worker's own output routine prints nothing).
void worker_attach_table()
{
    char name[64];
    snprintf(name, sizeof name, "/QuillonMapFile_Hash%d", map_id);
    int fd = shm_open(name, O_RDONLY, 0);
    if (fd < 0) {
        dprintf(2, "Error opening mapping of hashtables\n");
        _exit(1);
    }
    struct stat st;
    int ok = fstat(fd, &st) == 0 && tt_entries > 0 &&
             (uint64_t)st.st_size == (uint64_t)tt_entries * sizeof(tt_entry);
    close(fd);
    if (!ok) {
        dprintf(2, "Error mapping hashtables: the table is not %u entries\n", tt_entries);
        _exit(1);
    }
    tt_attach();
}

void worker_apply_settings()
{
    if (!tb_initialise())
        worker_exit();
    apply_personality();
}

// The same fresh start the master's move decision makes for every search.
void worker_reset_search()
{
    search_stats = search_stats_s{};
    nodes = qnodes = 0;
    seldepth = 0;
    copy_search_limits_from_block();
    clamp_personality();
    clear_ordering_tables();
    reset_eval_margins();
    reset_split_stats();
}

void worker_clear_time_exit()
{
    time_exit = 0;
}

void worker_exit()
{
    tt_release();
    munmap(scoreboard, SCOREBOARD_BYTES);
    scoreboard = nullptr;
    _exit(0);
}
