// host_book.cpp - the client of the host interface's book manager: creation, the books and
// parameters from the registry, book moves, learning from decided games, closing.
#include "book/host_book.h"

#include <stdint.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "board/position.h"
#include "book/book_manager.h"
#include "book/host_registry.h"
#include "game/game.h"
#include "game/log.h"

int host_book_enabled;
int own_book = 1;
int host_book_default = 0;
char polyglot_book_file[HOST_BOOK_TEXT_SIZE];
int host_book_opened;
int manager_ready;
char host_book_dir[HOST_BOOK_TEXT_SIZE];

namespace
{

book_manager* manager; // kept for the whole run once created

// The registry key of the engine's entry: "Software\Veltrana\Tessaline 5.0\{id}\" + leaf.
void entry_key_path(const char* leaf, char* path, int size)
{
    char id[40];
    host_guid_text(&ID_ENGINE_ENTRY, id);
    snprintf(path, (size_t)size, "Software\\Veltrana\\Tessaline 5.0\\%s\\%s", id, leaf);
}

// 1 and the value when present; a value longer than the buffer counts as missing.
int read_value(const registry_key* key, const char* name, char* value)
{
    if (registry_query_value(key, name, value, HOST_BOOK_TEXT_SIZE) == REGISTRY_OK)
        return 1;
    value[0] = 0;
    return 0;
}

// The directory part of a path, up to and including its last separator.
void set_book_dir(const char* path)
{
    const char* last = nullptr;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            last = p;
    size_t n = last ? (size_t)(last - path + 1) : 0;
    if (n >= sizeof host_book_dir)
        n = 0;
    memcpy(host_book_dir, path, n);
    host_book_dir[n] = 0;
}

void set_learning_file_parameter(const char* base)
{
    char text[2 * HOST_BOOK_TEXT_SIZE + 64];
    snprintf(text, sizeof text, "%sQuillon 1.6 - %s", host_book_dir, base);
    manager->methods->set_parameter(manager, "LearningBookFile", text);
}

} // namespace

int host_book_configured()
{
    char key_path[256];
    registry_key key;
    static const char* const leaves[] = {"Quillon 1.6", "Quillon"};
    for (const char* leaf : leaves) {
        entry_key_path(leaf, key_path, sizeof key_path);
        if (registry_open_key(key_path, &key) == REGISTRY_OK) {
            char primary[HOST_BOOK_TEXT_SIZE];
            int none = read_value(&key, "UserBook1", primary) && !primary[0];
            registry_close_key(&key);
            return none ? -1 : 1;
        }
    }
    return 0;
}

// The Polyglot book the options name when the registry has no entry for the engine: the
// BookFile option, or Debian's GNU Chess book when it is installed; none with OwnBook off.
static const char* option_book()
{
    if (!own_book)
        return nullptr;
    if (polyglot_book_file[0])
        return strcmp(polyglot_book_file, "<empty>") == 0 ? nullptr : polyglot_book_file;
    return access(DEFAULT_BOOK_FILE, R_OK) == 0 ? DEFAULT_BOOK_FILE : nullptr;
}

// The registry entry the options stand for: the book and the usual parameters.
static int option_entry(registry_key* key)
{
    const char* book = option_book();
    if (!book || strlen(book) >= HOST_BOOK_TEXT_SIZE)
        return 0;
    char text[HOST_BOOK_TEXT_SIZE + 64];
    snprintf(text, sizeof text, "UserBook1=%s\nbkDistribution=100\nbkPrioritySelect=0\n", book);
    key->text = strdup(text);
    host_book_default = !polyglot_book_file[0];
    return key->text != nullptr;
}

int host_book_open()
{
    // 0. Neither an entry for the engine nor a book the options name: no book is kept,
    //    and that is no error.
    int configured = host_book_configured();
    if (configured < 0 || (configured == 0 && !option_book()))
        return HOST_BOOK_NONE;

    host_book_default = 0;

    // 1. The component library; any manager left from an earlier attempt goes.
    host_component_library_init();
    log_remark("Loading Book Manager...");
    if (manager) {
        manager->methods->release(manager);
        manager = nullptr;
    }
    manager_ready = 0;

    // 2. Create the manager and ask it for its book-manager interface.
    host_unknown* unknown = nullptr;
    host_status status = host_create_instance(
        &CLSID_BOOK_MANAGER, HOST_INPROC_SERVER | HOST_INPROC_HANDLER | HOST_LOCAL_SERVER,
        &IID_HOST_UNKNOWN, (void**)&unknown);
    if (!host_failed(status))
        status = host_run_object(unknown);
    if (!host_failed(status))
        status = unknown->methods->query_interface(unknown, &IID_BOOK_MANAGER, (void**)&manager);
    if (unknown)
        unknown->methods->release(unknown);
    if (host_failed(status) || !manager) {
        if (manager)
            manager->methods->release(manager);
        manager = nullptr;
        log_printf("Book Error: %x\n", (unsigned)status);
        return -1;
    }

    // 3. The engine's entry in the registry, for this version or for any.
    char key_path[256];
    registry_key key;
    entry_key_path("Quillon 1.6", key_path, sizeof key_path);
    if (registry_open_key(key_path, &key) != REGISTRY_OK) {
        entry_key_path("Quillon", key_path, sizeof key_path);
        if (registry_open_key(key_path, &key) != REGISTRY_OK && !option_entry(&key)) {
            log_printf("No Book To Open Found!\n");
            return -1;
        }
    }

    char value[HOST_BOOK_TEXT_SIZE];
    char primary[HOST_BOOK_TEXT_SIZE];
    int32_t result = 0;

    // 4. The primary book.
    read_value(&key, "UserBook1", primary);
    status = manager->methods->open_book(manager, primary, &result);
    if (host_failed(status))
        goto failed;
    if (result != 0 || !primary[0]) {
        registry_close_key(&key);
        log_printf("No Book To Open Found!\n");
        return -1;
    }

    // 5.
    log_printf("Book Open OK\n");
    log_remark("Primary Book: %s\n", primary);
    set_book_dir(primary);

    // 6. The other books, where named.
    static const char* const more_books[] = {"UserBook2", "UserBook3", "UserBook4"};
    for (const char* name : more_books) {
        if (!read_value(&key, name, value) || !value[0])
            continue;
        status = manager->methods->open_book(manager, value, &result);
        if (host_failed(status))
            goto failed;
    }

    // 7-8. The parameters the user set.
    if (!read_value(&key, "bkDistribution", value)) {
        registry_close_key(&key);
        log_printf("Error loading book parameters!\n");
        return -1;
    }
    status = manager->methods->set_parameter(manager, "Distribution", value);
    if (host_failed(status))
        goto failed;
    if (!read_value(&key, "bkPrioritySelect", value)) {
        registry_close_key(&key);
        log_printf("Error loading book parameters!\n");
        return -1;
    }
    status = manager->methods->set_parameter(manager, "PrioritySelect", value);
    if (host_failed(status))
        goto failed;

    // 9. The engine's own settings.
    status = manager->methods->set_parameter(manager, "Variation", "10");
    if (!host_failed(status))
        status = manager->methods->set_parameter(manager, "LearningStrength", "100");
    if (host_failed(status))
        goto failed;
    set_learning_file_parameter("Default");

    // 10.
    manager_ready = 1;
    registry_close_key(&key);
    return 0;

failed:
    // 11. A method refused: its message, and no manager.
    registry_close_key(&key);
    log_printf("Book Error: %s\n", host_status_text(status));
    return -1;
}

void host_book_move(char* buffer)
{
    if (!manager_ready || !manager)
        return;
    char fen[FEN_BUFFER_SIZE];
    write_fen(fen);
    char text[512];
    text[0] = 0;
    host_status status = manager->methods->get_move(manager, fen, text, sizeof text);
    if (host_failed(status))
        text[0] = 0;
    size_t n = strcspn(text, "\r\n");
    if (n >= (size_t)HOST_BOOK_MOVE_SIZE)
        n = 0; // no move text is this long
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

void host_book_learn(int result)
{
    // 1. Draws teach the manager nothing.
    if (result != 0 && result != 1)
        return;
    if (!manager_ready || !manager)
        return;

    // 2. The game in PGN.
    int size = (int)strlen(game_text) + 256;
    char* pgn = (char*)malloc((size_t)size);
    if (!pgn)
        return;
    host_book_pgn(result, pgn, size);

    // 3.
    manager->methods->learn_game(manager, pgn, engine_side == 1 ? 1 : 2);
    free(pgn);
}

int host_book_pgn(int result, char* text, int size)
{
    const int engine_white = engine_side == 1;
    const int white_won = (result == 1) == engine_white;
    const char* outcome = white_won ? "1-0" : "0-1";
    int n = snprintf(text, (size_t)size, "%s%s[Result \"%s\"]\n\n%s%s",
                     engine_white ? "[White \"Quillon 1.0\"]\n" : "[Black \"Quillon 1.0\"]\n",
                     engine_white ? "[Black \"Anonymous\"]\n" : "[White \"Anonymous\"]\n", outcome,
                     game_text, outcome);
    return n < 0 ? 0 : n >= size ? size - 1 : n;
}

book_manager* host_book_component()
{
    return manager;
}

void host_book_set_learning_file(const char* personality)
{
    // The base name: after the last separator, up to the first dot.
    const char* base = personality ? personality : "";
    for (const char* p = base; *p; p++)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    char name[HOST_BOOK_TEXT_SIZE];
    size_t n = strcspn(base, ".");
    if (n >= sizeof name)
        n = sizeof name - 1;
    memcpy(name, base, n);
    name[n] = 0;
    if (manager_ready && manager)
        set_learning_file_parameter(name);
}

void host_book_close()
{
    if (!manager_ready || !manager)
        return;
    // Close book 0 while there is one; a manager that will not close them is left be.
    for (int guard = 0; guard < 64; guard++) {
        int32_t count = 0, id = 0;
        if (host_failed(manager->methods->book_count(manager, &count)) || count < 1)
            break;
        if (host_failed(manager->methods->book_id(manager, 0, &id)) ||
            host_failed(manager->methods->close_book(manager, id)))
            break;
    }
    manager_ready = 0;
}

void host_book_reset()
{
    host_book_close();
    if (manager)
        manager->methods->release(manager);
    manager = nullptr;
    manager_ready = 0;
    host_book_enabled = 1;
    host_book_opened = 0;
    host_book_dir[0] = 0;
}
