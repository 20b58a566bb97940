// tt.cpp - probing and storing in the transposition table, with mate-score conversion
// between distance from the storing node and distance from the root.
#include "search/tt.h"

#include <cstring>
#include <thread>
#include <vector>

#include "board/make_move.h"
#include "board/position.h"
#include "game/game.h"
#include "search/search.h"

// Looks up and records search results in a table shared between processes, two entries to a
// bucket. A lookup or store forms a key from the board, reduces it to a bucket, copies that bucket
// to local words and decodes both entries; a store then picks a slot, re-encodes the pair and
// writes the whole bucket back. No locks are taken: the key check words are what reject a mixed
// read. Results depend on white_to_play, hash_key and search_ply, so these must describe the
// position being probed or stored at the time of the call.
tt_entry* tt_table = nullptr;
uint32_t tt_entries = TT_DEFAULT_ENTRIES;
int tt_age = 1;
uint32_t tt_probes, tt_hits, tt_stores, tt_overwrites;

namespace
{

// Decoded form of one entry of a bucket.
struct slot_s {
    // Plain key halves, after the XOR with the data words has been undone.
    uint32_t key_lo, key_hi;
    int depth, type, mate_threat, singular, singular_extended, best_index;
    int32_t score;
};

// Complementing the key for black keeps equal hash_key values with different sides to move from
// matching each other.
inline uint64_t table_key()
{
    return white_to_play ? hash_key : ~hash_key;
}

// The bucket is the key's low word modulo the bucket count, computed with a multiplier
// that gives the exact remainder for every 32-bit value (it is renewed when the count
// changes).
uint64_t mod_multiplier;
uint32_t mod_entries;

inline uint32_t bucket_index(uint64_t key)
{
    // Comparing counts here lets code that resizes the table set tt_entries alone; the next lookup
    // renews the multiplier.
    if (mod_entries != tt_entries) {
        mod_entries = tt_entries;
        mod_multiplier = tt_entries ? UINT64_MAX / tt_entries + 1 : 0;
    }
    if (tt_entries <= 1)
        return 0;
    // The product wraps on purpose: its low 64 bits hold the fraction of key / count, and scaling
    // that by the count gives the remainder. With 3 buckets and key 5 the fraction is about 2/3,
    // so the result is 2.
    uint64_t low = mod_multiplier * static_cast<uint32_t>(key);
    return static_cast<uint32_t>(((unsigned __int128)low * tt_entries) >> 64);
}

inline int flag_age(uint32_t flags)
{
    return (flags >> 10) & 7;
}

void decode(const uint32_t* w, slot_s* a, slot_s* b)
{
    uint32_t flags = w[5];
    a->key_lo = w[0] ^ w[4];
    a->key_hi = w[1] ^ w[5];
    b->key_lo = w[2] ^ w[6];
    b->key_hi = w[3] ^ w[7];
    a->depth = w[4] & 0xffff;
    b->depth = w[4] >> 16;
    a->mate_threat = flags & 1;
    a->type = (flags >> 1) & 3;
    b->mate_threat = (flags >> 3) & 1;
    b->type = (flags >> 4) & 3;
    a->singular = (flags >> 6) & 1;
    b->singular = (flags >> 7) & 1;
    a->singular_extended = (flags >> 8) & 1;
    b->singular_extended = (flags >> 9) & 1;
    a->best_index = (flags >> 13) & 255;
    b->best_index = (flags >> 21) & 255;
    a->score = static_cast<int32_t>(w[6]);
    b->score = static_cast<int32_t>(w[7]);
}

// Both entries must be encoded together. A's check words cover the depths and flags of both, and
// B's cover both scores, so changing one entry or just the age alters the check words of its
// neighbour too.
void encode(uint32_t* w, const slot_s& a, const slot_s& b, int age)
{
    uint32_t flags = (a.mate_threat & 1) | ((a.type & 3) << 1) | ((b.mate_threat & 1) << 3) |
                     ((b.type & 3) << 4) | ((a.singular & 1) << 6) | ((b.singular & 1) << 7) |
                     ((a.singular_extended & 1) << 8) | ((b.singular_extended & 1) << 9) |
                     ((age & 7) << 10) | ((uint32_t)(a.best_index & 255) << 13) |
                     ((uint32_t)(b.best_index & 255) << 21);
    w[4] = (uint32_t)(a.depth & 0xffff) | ((uint32_t)(b.depth & 0xffff) << 16);
    w[5] = flags;
    w[6] = static_cast<uint32_t>(a.score);
    w[7] = static_cast<uint32_t>(b.score);
    w[0] = a.key_lo ^ w[4];
    w[1] = a.key_hi ^ w[5];
    w[2] = b.key_lo ^ w[6];
    w[3] = b.key_hi ^ w[7];
}

// The bucket is read once into locals; entry B's depth and flags are not folded into its
// own check words, so they are read again afterwards and B counts as a miss if a writer
// changed them meanwhile.
inline void read_bucket(const tt_entry* e, uint32_t* w)
{
    const volatile uint32_t* src = e->word;
    for (int i = 0; i < 8; i++)
        w[i] = src[i];
}

inline void write_bucket(tt_entry* e, const uint32_t* w)
{
    volatile uint32_t* dst = e->word;
    for (int i = 0; i < 8; i++)
        dst[i] = w[i];
}

// Undoes the shift tt_store applies to exact mate scores. MATE - 10 stored at search_ply 5 is kept
// as MATE - 6, and read at search_ply 3 it becomes MATE - 8. Bounds cut to exactly MATE_BOUND pass
// unchanged, since the comparisons are strict.
inline int score_from_table(int score)
{
    if (score > MATE_BOUND)
        return score - search_ply + 1;
    if (score < -MATE_BOUND)
        return score + search_ply - 1;
    return score;
}

// Depth has 16 bits in the bucket; a negative value would otherwise wrap to a very large depth.
inline int clamp_depth(int depth)
{
    return depth < 0 ? 0 : (depth > 65535 ? 65535 : depth);
}

int answer(const slot_s& s, int required_depth, int beta, tt_hit* out)
{
    // This test tolerates an entry up to 24 units too shallow: with 100 required, an upper bound
    // at depth 80 below beta clears null_ok although the result is still TT_SHALLOW.
    if (s.type == TT_UPPER && s.depth >= required_depth - 24 && s.score < beta)
        out->null_ok = 0;
    out->best_index = s.best_index;
    out->mate_threat = s.mate_threat;
    out->singular = s.singular;
    out->singular_extended = s.singular_extended;
    if (s.depth >= required_depth && s.type != TT_EMPTY) {
        out->score = score_from_table(s.score);
        return s.type;
    }
    // A shallow score is handed out as stored, without mate conversion, and an upper bound gives
    // SCORE_REMOVED instead.
    out->score = (s.type == TT_LOWER || s.type == TT_EXACT) ? s.score : SCORE_REMOVED;
    return TT_SHALLOW;
}

} // namespace

int tt_probe(int required_depth, int beta, tt_hit* out)
{
    tt_probes++;
    if (!tt_table)
        return TT_MISS;
    uint64_t key = table_key();
    uint32_t lo = static_cast<uint32_t>(key), hi = static_cast<uint32_t>(key >> 32);
    tt_entry* e = &tt_table[bucket_index(key)];
    uint32_t w[8];
    read_bucket(e, w);
    slot_s a, b;
    decode(w, &a, &b);
    if (a.key_lo == lo && a.key_hi == hi) {
        tt_hits++;
        // A hit in A renews the bucket's age, so that a shallower store in the current search
        // cannot displace it. The age is part of word 5, hence the full encode.
        if (flag_age(w[5]) != tt_age) {
            encode(w, a, b, tt_age);
            write_bucket(e, w);
        }
        return answer(a, required_depth, beta, out);
    }
    if (b.key_lo == lo && b.key_hi == hi) {
        const volatile uint32_t* src = e->word;
        if (src[4] != w[4] || src[5] != w[5])
            return TT_MISS;
        tt_hits++;
        return answer(b, required_depth, beta, out);
    }
    return TT_MISS;
}

void tt_prefetch()
{
    if (tt_table)
        __builtin_prefetch(&tt_table[bucket_index(table_key())]);
}

int tt_best_index()
{
    if (!tt_table)
        return -1;
    uint64_t key = table_key();
    uint32_t lo = static_cast<uint32_t>(key), hi = static_cast<uint32_t>(key >> 32);
    uint32_t w[8];
    read_bucket(&tt_table[bucket_index(key)], w);
    slot_s a, b;
    decode(w, &a, &b);
    int index = -1;
    // A zeroed bucket decodes to key 0 and best index 0, which looks like a real move, so the type
    // must be checked as well.
    if (a.key_lo == lo && a.key_hi == hi && a.type != TT_EMPTY)
        index = a.best_index;
    else if (b.key_lo == lo && b.key_hi == hi && b.type != TT_EMPTY)
        index = b.best_index;
    return index == TT_NO_MOVE ? -1 : index;
}

void tt_store(int score, int alpha, int beta, int best_index, int mate_threat, int singular,
              int depth, int singular_extended)
{
    tt_stores++;
    if (!tt_table)
        return;
    int type;
    // A mate score outside the window is only a bound, so it is weakened to MATE_BOUND, which
    // still holds at any ply. Only exact mates are made relative to this node.
    if (score <= alpha) {
        type = TT_UPPER;
        if (score < -MATE_BOUND)
            score = -MATE_BOUND;
    } else if (score < beta) {
        type = TT_EXACT;
        if (score > MATE_BOUND)
            score = score + search_ply - 1;
        else if (score < -MATE_BOUND)
            score = score - search_ply + 1;
    } else {
        type = TT_LOWER;
        if (score > MATE_BOUND)
            score = MATE_BOUND;
    }
    uint64_t key = table_key();
    tt_entry* e = &tt_table[bucket_index(key)];
    uint32_t w[8];
    read_bucket(e, w);
    slot_s a, b;
    decode(w, &a, &b);
    int age = flag_age(w[5]);

    slot_s n;
    n.key_lo = static_cast<uint32_t>(key);
    n.key_hi = static_cast<uint32_t>(key >> 32);
    n.depth = clamp_depth(depth);
    n.type = type;
    n.mate_threat = mate_threat ? 1 : 0;
    n.singular = singular ? 1 : 0;
    n.singular_extended = singular_extended ? 1 : 0;
    n.best_index = (best_index < 0 || best_index > 255) ? TT_NO_MOVE : best_index;
    n.score = score;

    // A deeper A of the current age stays and the new result goes to B. If A has depth 120, a
    // store at 80 lands in B, while one at 120 or 130 takes A.
    if (a.depth > n.depth && age == tt_age) {
        b = n;
        tt_overwrites++;
    } else {
        bool other = a.key_lo != n.key_lo || a.key_hi != n.key_hi;
        if (uci_mode && age == tt_age && a.depth <= n.depth && other)
            tt_overwrites++;
        // The displaced A moves to B only if it is current, nonzero in depth and of another
        // position; otherwise B keeps what it had.
        if (age == tt_age && other && a.depth != 0)
            b = a;
        a = n;
        age = tt_age;
    }
    encode(w, a, b, age);
    write_bucket(e, w);
}

// Replaces B whatever it holds and leaves A and the bucket's age alone. The key is given
// uncomplemented, and the score is stored without mate conversion.
void tt_store_learned(uint64_t key, int black_to_move, int best_index, int score, int depth)
{
    if (!tt_table)
        return;
    if (black_to_move)
        key = ~key;
    tt_entry* e = &tt_table[bucket_index(key)];
    uint32_t w[8];
    read_bucket(e, w);
    slot_s a, b;
    decode(w, &a, &b);
    b.key_lo = static_cast<uint32_t>(key);
    b.key_hi = static_cast<uint32_t>(key >> 32);
    b.depth = clamp_depth(depth * ONE_PLY);
    b.type = TT_EXACT;
    b.mate_threat = 0;
    b.singular = 0;
    b.singular_extended = 0;
    b.best_index = (best_index < 0 || best_index > 255) ? TT_NO_MOVE : best_index;
    b.score = score;
    encode(w, a, b, flag_age(w[5]));
    write_bucket(e, w);
}

void tt_clear()
{
    if (!tt_table)
        return;
    // A large table is cleared by several threads, one stretch each.
    const size_t bytes = (size_t)tt_entries * sizeof(tt_entry);
    unsigned parts = std::thread::hardware_concurrency();
    const size_t per_part = (size_t)64 << 20;
    // One thread per full 64 MB: the default 9.6 MB gives 0 and is cleared directly, while 1 GB
    // gives 16, cut to 8 at most. An unknown processor count of 0 also takes the direct path.
    if (parts > bytes / per_part)
        parts = (unsigned)(bytes / per_part);
    if (parts > 8)
        parts = 8;
    char* base = reinterpret_cast<char*>(tt_table);
    if (parts < 2) {
        memset(base, 0, bytes);
        return;
    }
    // Rounding up to 4096 bytes keeps two threads off one page-sized block; the last stretch is
    // shorter to make up for it.
    const size_t stretch = (bytes / parts + 4095) & ~(size_t)4095;
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < parts; k++) {
        size_t from = stretch * k;
        if (from >= bytes)
            break;
        size_t len = bytes - from < stretch ? bytes - from : stretch;
        helpers.emplace_back([base, from, len] { memset(base + from, 0, len); });
    }
    memset(base, 0, stretch < bytes ? stretch : bytes);
    for (std::thread& t : helpers)
        t.join();
}

// Age 0 is skipped because cleared buckets carry it, so they never pass for current. After seven
// advances an untouched bucket looks current again.
void tt_next_age()
{
    tt_age = tt_age >= 7 ? 1 : tt_age + 1;
}
