// book_manager.cpp - the book-manager component over Polyglot books. A move is drawn from
// the book moves of the position by their weights: "Variation" leaves out the moves lighter
// than that percentage of the heaviest, "Distribution" sets how closely the draw follows
// the weights (0 the heaviest always, 100 in proportion, more flattens the odds), and
// "PrioritySelect" lets the first book that knows the position decide alone.
#include "book/book_manager.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "book/polyglot_book.h"

namespace
{

// Suggests a move for a FEN position from a list of open Polyglot books, as a reference-counted
// object behind a method table. book_manager_create makes the object, open_book appends books,
// set_parameter adjusts the draw, and get_move merges the matching entries and picks one at random
// by weight. Settings, books and random state all live in one manager_s without a lock, so calls
// on the same object must not overlap. Dropping the last reference closes the books and frees
// everything.
constexpr int MAX_PARAMETERS = 32;
constexpr int PARAMETER_NAME_SIZE = 64;
constexpr int PARAMETER_VALUE_SIZE = 4096;
constexpr int MAX_BOOK_ENTRIES = 256; // entries of one position read from one book

// The id stays with a book for as long as it is open, while its array index shifts when an earlier
// book is closed.
struct open_book_s {
    int32_t id;
    pg_book_s file;
};

struct parameter_s {
    char name[PARAMETER_NAME_SIZE];
    char value[PARAMETER_VALUE_SIZE];
};

struct manager_s {
    book_manager base; // first: the method table pointer
    uint32_t refs;
    open_book_s books[BOOK_MANAGER_MAX_BOOKS];
    int book_count;
    int32_t next_id;
    parameter_s parameters[MAX_PARAMETERS];
    int parameter_count;
    int distribution;    // 0..1000, default 100
    int variation;       // 0..100, default 0
    int priority_select; // 0 or 1
    uint64_t random_state;
    int games_taken;
    char* last_game;
    int last_side;
};

inline manager_s* self_of(book_manager* self)
{
    // The cast holds only because base is the first member; a field placed before it would break
    // each method.
    return (manager_s*)self;
}

// The state alone decides the sequence, so setting the same RandomSeed repeats the same draws.
uint64_t next_random(manager_s* m)
{
    // splitmix64
    uint64_t z = (m->random_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A whole number within low..high, the only form the numeric parameters take.
int read_number(const char* text, long low, long high, int* value)
{
    char* end = nullptr;
    while (*text == ' ')
        text++;
    long v = strtol(text, &end, 10);
    if (end == text)
        return 0;
    while (*end == ' ')
        end++;
    // Trailing spaces are accepted but other text is not: " 50 " gives 50, "50%" is refused. A
    // number too large for long is clamped by strtol and then fails the range check.
    if (*end || v < low || v > high)
        return 0;
    *value = (int)v;
    return 1;
}

// Fills the table slots of operations this manager does not implement, so that a caller gets a
// status instead of jumping through a null pointer.
host_status not_offered(book_manager*)
{
    return HS_NOT_IMPLEMENTED;
}

// The output is cleared before the id is looked at, so a refused request leaves null. Success adds
// a reference which the caller must release.
host_status query_interface(book_manager* self, const host_guid* iid, void** out)
{
    if (!out)
        return HS_POINTER;
    *out = nullptr;
    if (!iid)
        return HS_INVALID_ARG;
    if (host_guid_equal(iid, &IID_HOST_UNKNOWN) || host_guid_equal(iid, &IID_BOOK_MANAGER) ||
        host_guid_equal(iid, &IID_HOST_DISPATCH)) {
        self_of(self)->refs++;
        *out = self;
        return HS_OK;
    }
    return HS_NO_INTERFACE;
}

uint32_t add_ref(book_manager* self)
{
    return ++self_of(self)->refs;
}

uint32_t release(book_manager* self)
{
    manager_s* m = self_of(self);
    // While references remain, only the count changes. At zero the object is freed and the
    // caller's pointer is dead.
    if (--m->refs)
        return m->refs;
    for (int i = 0; i < m->book_count; i++)
        pg_book_close(&m->books[i].file);
    free(m->last_game);
    free(m);
    return 0;
}

// Reports on two levels: the return value covers bad pointers, and *result tells how the opening
// went. A missing file thus returns HS_OK with HS_FILE_NOT_FOUND in *result.
host_status open_book(book_manager* self, const char* path, int32_t* result)
{
    manager_s* m = self_of(self);
    if (!path || !result)
        return HS_POINTER;
    if (!path[0]) {
        *result = HS_FILE_NOT_FOUND;
        return HS_OK;
    }
    if (m->book_count >= BOOK_MANAGER_MAX_BOOKS) {
        *result = HS_TOO_MANY_OPEN_FILES;
        return HS_OK;
    }
    // The book is opened directly in the first free slot, which counts as used only once
    // book_count is raised. A failed open therefore leaves the list as it was.
    open_book_s& book = m->books[m->book_count];
    int status = pg_book_open(path, &book.file);
    if (status != PG_OPEN_OK) {
        *result = status == PG_OPEN_NOT_FOUND ? HS_FILE_NOT_FOUND
                  : status == PG_OPEN_DENIED  ? HS_ACCESS_DENIED
                                              : HS_INVALID_DATA;
        return HS_OK;
    }
    book.id = m->next_id++;
    m->book_count++;
    *result = 0;
    return HS_OK;
}

host_status close_book(book_manager* self, int32_t book_id)
{
    manager_s* m = self_of(self);
    for (int i = 0; i < m->book_count; i++) {
        if (m->books[i].id != book_id)
            continue;
        pg_book_close(&m->books[i].file);
        // Moving the later books down keeps their opening order, on which PrioritySelect depends.
        // The leftover copy in the last slot lies beyond book_count and is not closed again.
        for (int j = i + 1; j < m->book_count; j++)
            m->books[j - 1] = m->books[j];
        m->book_count--;
        return HS_OK;
    }
    return HS_INVALID_ARG;
}

// Games are taken and the last one kept; the books are left as they are.
host_status learn_game(book_manager* self, const char* pgn, int32_t side)
{
    manager_s* m = self_of(self);
    if (!pgn)
        return HS_POINTER;
    if (side != 1 && side != 2)
        return HS_INVALID_ARG;
    // Copying before freeing keeps the previous game when memory runs out, and also allows pgn to
    // be the very pointer that book_manager_games_taken handed out.
    char* copy = strdup(pgn);
    if (!copy)
        return HS_OUT_OF_MEMORY;
    free(m->last_game);
    m->last_game = copy;
    m->last_side = side;
    m->games_taken++;
    return HS_OK;
}

host_status book_id(book_manager* self, int32_t index, int32_t* id)
{
    manager_s* m = self_of(self);
    if (!id)
        return HS_POINTER;
    if (index < 0 || index >= m->book_count)
        return HS_INVALID_ARG;
    *id = m->books[index].id;
    return HS_OK;
}

host_status book_count(book_manager* self, int32_t* count)
{
    if (!count)
        return HS_POINTER;
    *count = self_of(self)->book_count;
    return HS_OK;
}

// Names are compared without regard to case. Known ones are checked and applied first; unknown
// ones are just stored for book_manager_parameter to return.
host_status set_parameter(book_manager* self, const char* name, const char* value)
{
    manager_s* m = self_of(self);
    if (!name || !value)
        return HS_POINTER;
    // These limits leave room for the terminating zero, so the strcpy calls below fit: at most 63
    // characters of name and 4095 of value.
    if (!name[0] || strlen(name) >= PARAMETER_NAME_SIZE || strlen(value) >= PARAMETER_VALUE_SIZE)
        return HS_INVALID_ARG;
    int number = 0;
    if (strcasecmp(name, "Distribution") == 0) {
        if (!read_number(value, 0, 1000, &number))
            return HS_INVALID_ARG;
        m->distribution = number;
    } else if (strcasecmp(name, "Variation") == 0) {
        if (!read_number(value, 0, 100, &number))
            return HS_INVALID_ARG;
        m->variation = number;
    } else if (strcasecmp(name, "PrioritySelect") == 0) {
        if (!read_number(value, 0, 1000000, &number))
            return HS_INVALID_ARG;
        m->priority_select = number != 0;
    } else if (strcasecmp(name, "LearningStrength") == 0) {
        if (!read_number(value, 0, 100, &number))
            return HS_INVALID_ARG;
    } else if (strcasecmp(name, "RandomSeed") == 0) {
        // Parsed apart from read_number because a seed may need 64 bits, more than an int holds.
        // Trailing spaces are refused here.
        char* end = nullptr;
        unsigned long long seed = strtoull(value, &end, 10);
        if (end == value || *end)
            return HS_INVALID_ARG;
        m->random_state = seed;
    }
    int i = 0;
    while (i < m->parameter_count && strcasecmp(m->parameters[i].name, name) != 0)
        i++;
    if (i == m->parameter_count) {
        if (m->parameter_count >= MAX_PARAMETERS)
            return HS_OUT_OF_MEMORY;
        m->parameter_count++;
        strcpy(m->parameters[i].name, name);
    }
    strcpy(m->parameters[i].value, value);
    return HS_OK;
}

struct candidate_s {
    pg_move_s move;
    double weight;
};

// HS_OK with an empty text means that no book has a usable move. The buffer must hold at least
// PG_SAN_SIZE characters.
host_status get_move(book_manager* self, const char* fen, char* text, int32_t size)
{
    manager_s* m = self_of(self);
    if (!fen || !text)
        return HS_POINTER;
    if (size < PG_SAN_SIZE)
        return HS_INVALID_ARG;
    text[0] = 0;
    pg_position_s pos;
    if (!pg_read_fen(fen, &pos))
        return HS_INVALID_ARG;
    const uint64_t key = pg_key(&pos);

    // 1. The legal book moves with a weight, from every book or from the first that has any.
    candidate_s candidates[PG_MAX_MOVES];
    int n = 0;
    for (int b = 0; b < m->book_count; b++) {
        // The test looks at moves collected, so a book with only zero weights or unplayable moves
        // for this position does not stop the search.
        if (m->priority_select && n)
            break;
        pg_entry_s entries[MAX_BOOK_ENTRIES];
        int count = pg_book_find(&m->books[b].file, key, entries, MAX_BOOK_ENTRIES);
        for (int i = 0; i < count; i++) {
            pg_move_s move;
            if (!entries[i].weight || !pg_book_move(&pos, entries[i].move, &move))
                continue;
            int j = 0;
            while (j < n && memcmp(&candidates[j].move, &move, sizeof move) != 0)
                j++;
            if (j == n) {
                if (n == PG_MAX_MOVES)
                    continue;
                candidates[n].move = move;
                candidates[n].weight = 0;
                n++;
            }
            // The same move from several entries or books is one candidate with the summed weight:
            // 30 in one book and 20 in another make 50.
            candidates[j].weight += entries[i].weight;
        }
    }
    if (!n)
        return HS_OK;

    // 2. Leave out the moves below the variation floor, then draw.
    double heaviest = 0;
    int best = 0;
    for (int i = 0; i < n; i++) {
        // The strict comparison keeps the earlier candidate on equal weights.
        if (candidates[i].weight > heaviest) {
            heaviest = candidates[i].weight;
            best = i;
        }
    }
    int chosen = best;
    // A distribution of 0 keeps the heaviest move, uses up no random number and avoids the
    // division by zero below.
    if (m->distribution > 0) {
        double odds[PG_MAX_MOVES], total = 0;
        // For weights 80 and 20, distribution 100 gives power 1 and odds 1 and 0.25, a split of 80
        // to 20 percent. At 200 the power is 0.5 and the split about 67 to 33; at 50 it is 2 and
        // about 94 to 6.
        double power = 100.0 / m->distribution;
        for (int i = 0; i < n; i++) {
            odds[i] = 0;
            // With variation 30 and a heaviest weight of 80 the floor is 24: a weight of 24 stays,
            // 20 drops out. Variation never exceeds 100, so the heaviest move passes and total is
            // at least 1.
            if (candidates[i].weight * 100.0 >= heaviest * m->variation)
                odds[i] = pow(candidates[i].weight / heaviest, power);
            total += odds[i];
        }
        // The top 53 bits, as many as a double holds exactly, are scaled to 0 up to but not
        // including 1, then stretched to total.
        double r = (double)(next_random(m) >> 11) * (1.0 / 9007199254740992.0) * total;
        for (int i = 0; i < n; i++) {
            if (odds[i] <= 0)
                continue;
            // Set before the test, so that if rounding leaves r too large for the last odds, the
            // last eligible move is still taken. With odds 1 and 0.25 and r 1.1, the first step
            // leaves 0.1 and the second move is chosen.
            chosen = i;
            if (r < odds[i])
                break;
            r -= odds[i];
        }
    }
    pg_san(&pos, candidates[chosen].move, text);
    return HS_OK;
}

// The initialisers are matched by position, so their order must follow the declaration of
// book_manager_methods exactly.
const book_manager_methods manager_methods = {
    query_interface, add_ref,     release,     not_offered,   not_offered, not_offered,
    not_offered,     not_offered, not_offered, not_offered,   open_book,   close_book,
    not_offered,     not_offered, not_offered, learn_game,    not_offered, not_offered,
    book_id,         book_count,  not_offered, set_parameter, get_move,
};

} // namespace

host_status book_manager_create(const host_guid* iid, void** out)
{
    if (!out)
        return HS_POINTER;
    *out = nullptr;
    manager_s* m = (manager_s*)calloc(1, sizeof(manager_s));
    if (!m)
        return HS_OUT_OF_MEMORY;
    m->base.methods = &manager_methods;
    m->refs = 1;
    m->next_id = 1;
    m->distribution = 100;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Mixing the process id with the clock lets engines started at the same moment draw
    // differently.
    m->random_state = (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 20) ^ (uint64_t)getpid();
    // The query adds a second reference and the release drops the first, leaving the caller with
    // one. If the query fails, the same release frees the object and *out stays null.
    host_status status = query_interface(&m->base, iid, out);
    release(&m->base);
    return status;
}

// Returns null for a parameter that was never set, even where a default such as distribution 100
// is in force. The text belongs to the manager and changes with the next set_parameter of that
// name.
const char* book_manager_parameter(book_manager* self, const char* name)
{
    manager_s* m = self_of(self);
    for (int i = 0; i < m->parameter_count; i++)
        if (strcasecmp(m->parameters[i].name, name) == 0)
            return m->parameters[i].value;
    return nullptr;
}

// The game text stays owned by the manager and is valid until the next accepted learn_game or the
// last release; it is null before the first game.
int book_manager_games_taken(book_manager* self, const char** last_game, int* last_side)
{
    manager_s* m = self_of(self);
    if (last_game)
        *last_game = m->last_game;
    if (last_side)
        *last_side = m->last_side;
    return m->games_taken;
}
