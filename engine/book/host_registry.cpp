// host_registry.cpp - status texts, identifiers, the component factory and the registry
// of the current user as Name=Value files under $XDG_CONFIG_HOME.
#include "book/host_registry.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book_manager.h"
#include "game/files.h"

// Gives the book-manager client its host services: status texts, identifier comparison and
// printing, creation of the one known component, and settings read from text files. A registry key
// path is first turned into a file path, then the whole file is loaded into memory, and values are
// found by scanning that text anew on each query. The open key owns the text, so each successful
// open needs a close. Keys are only read here, not written.
const host_guid IID_HOST_UNKNOWN = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const host_guid IID_HOST_DISPATCH = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {B3D4A1E2-7C58-4F96-9E0A-21C6D8F4B703}
const host_guid CLSID_BOOK_MANAGER = {
    0xB3D4A1E2, 0x7C58, 0x4F96, {0x9E, 0x0A, 0x21, 0xC6, 0xD8, 0xF4, 0xB7, 0x03}};
// {4E8A2C91-D6F3-4B07-8A5E-C19F3B60D2E8}
const host_guid IID_BOOK_MANAGER = {
    0x4E8A2C91, 0xD6F3, 0x4B07, {0x8A, 0x5E, 0xC1, 0x9F, 0x3B, 0x60, 0xD2, 0xE8}};
// {6F1C2E4A-93B5-4D7E-A8C1-5B2F0D9E3A47}: the directory of the engine's settings.
const host_guid ID_ENGINE_ENTRY = {
    0x6F1C2E4A, 0x93B5, 0x4D7E, {0xA8, 0xC1, 0x5B, 0x2F, 0x0D, 0x9E, 0x3A, 0x47}};

namespace
{

struct status_text {
    host_status status;
    const char* text;
};
const status_text status_texts[] = {
    {HS_OK, "The operation completed successfully."},
    {HS_FALSE, "Incorrect function."},
    {HS_NOT_IMPLEMENTED, "Not implemented"},
    {HS_NO_INTERFACE, "No such interface supported"},
    {HS_POINTER, "Invalid pointer"},
    {HS_FAIL, "Unspecified error"},
    {HS_CLASS_NOT_REGISTERED, "Class not registered"},
    {HS_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {HS_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {HS_ACCESS_DENIED, "Access is denied."},
    {HS_INVALID_DATA, "The data is invalid."},
    {HS_OUT_OF_MEMORY, "Not enough memory resources are available to complete this operation."},
    {HS_INVALID_ARG, "The parameter is incorrect."},
};

int library_ready;

} // namespace

const char* host_status_text(host_status status)
{
    for (const status_text& s : status_texts)
        if (s.status == status)
            return s.text;
    // Shared by all calls: the text for one unlisted status is overwritten by the next, so use or
    // copy it first. Status 0x80004004 gives "Unknown error 0x80004004".
    static char unknown[48];
    snprintf(unknown, sizeof unknown, "Unknown error 0x%08X", (unsigned)status);
    return unknown;
}

int host_guid_equal(const host_guid* a, const host_guid* b)
{
    return a->data1 == b->data1 && a->data2 == b->data2 && a->data3 == b->data3 &&
           memcmp(a->data4, b->data4, sizeof a->data4) == 0;
}

void host_guid_text(const host_guid* id, char* text)
{
    // The text is 38 characters plus the zero, and no size is passed in, so the caller must supply
    // at least 39 bytes.
    snprintf(text, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned)id->data1,
             id->data2, id->data3, id->data4[0], id->data4[1], id->data4[2], id->data4[3],
             id->data4[4], id->data4[5], id->data4[6], id->data4[7]);
}

host_status host_component_library_init()
{
    if (library_ready)
        return HS_FALSE;
    library_ready = 1;
    return HS_OK;
}

// The classes this machine knows, with their creators.
host_status host_create_instance(const host_guid* clsid, uint32_t context, const host_guid* iid,
                                 void** out)
{
    if (!out)
        return HS_POINTER;
    *out = nullptr;
    // The result is already null by now, so a caller can test it after a failure in any check
    // below.
    if (!clsid || !iid)
        return HS_INVALID_ARG;
    // One of the three bits is enough; other bits in the mask are ignored.
    if (!(context & (HOST_INPROC_SERVER | HOST_INPROC_HANDLER | HOST_LOCAL_SERVER)))
        return HS_CLASS_NOT_REGISTERED;
    if (host_guid_equal(clsid, &CLSID_BOOK_MANAGER))
        return book_manager_create(iid, out);
    return HS_CLASS_NOT_REGISTERED;
}

host_status host_run_object(host_unknown* object)
{
    return object ? HS_OK : HS_POINTER;
}

int registry_key_file(const char* key_path, char* file, int size)
{
    const char* base = getenv("XDG_CONFIG_HOME");
    char home_config[4096];
    // A relative XDG_CONFIG_HOME is ignored as if unset, so the result does not depend on the
    // working directory.
    if (!base || base[0] != '/') {
        const char* home = getenv("HOME");
        if (!home || !home[0])
            return 0;
        // snprintf returns the length it needed, so a result of at least the buffer size means the
        // path was cut short.
        if (snprintf(home_config, sizeof home_config, "%s/.config", home) >=
            (int)sizeof home_config)
            return 0;
        base = home_config;
    }
    const char* rest = key_path;
    // The prefix is dropped in any letter case: "Software\Veltrana\X" becomes "<base>/Veltrana/X".
    if (strncasecmp(rest, "Software\\", 9) == 0)
        rest += 9;
    int n = snprintf(file, (size_t)size, "%s/", base);
    if (n < 0 || n >= size)
        return 0;
    for (; *rest; rest++) {
        // Keeps one byte free for the terminating zero.
        if (n + 1 >= size)
            return 0;
        file[n++] = *rest == '\\' ? '/' : *rest;
    }
    file[n] = 0;
    return 1;
}

int registry_open_key(const char* key_path, registry_key* key)
{
    // Cleared first, so that a key whose open failed can still be queried or closed.
    key->text = nullptr;
    char file[8192];
    if (!registry_key_file(key_path, file, sizeof file))
        return REGISTRY_NOT_FOUND;
    // A key that is no regular file is refused, and said once however often it is looked up.
    static char refused[8192];
    // strcmp gives 0 when this path is the one last refused, which selects the quiet mode.
    int fd = open_regular_file(file, O_RDONLY, strcmp(refused, file) ? FILE_REPORT : FILE_QUIET);
    if (fd < 0) {
        if (errno == EINVAL)
            snprintf(refused, sizeof refused, "%s", file);
        return REGISTRY_NOT_FOUND;
    }
    struct stat st;
    // The size limit also bounds the allocation below: 65535 bytes are accepted, 65536 are not.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= REGISTRY_TEXT_SIZE) {
        close(fd);
        return REGISTRY_NOT_FOUND;
    }
    char* text = (char*)malloc((size_t)st.st_size + 1);
    if (!text) {
        close(fd);
        return REGISTRY_NOT_FOUND;
    }
    ssize_t got = 0, total = 0;
    // read may deliver less than asked, so it repeats until the size is reached, the file ends or
    // an error occurs; whatever arrived becomes the text.
    while (total < st.st_size && (got = read(fd, text + total, (size_t)(st.st_size - total))) > 0)
        total += got;
    close(fd);
    text[total] = 0;
    key->text = text;
    return REGISTRY_OK;
}

int registry_query_value(const registry_key* key, const char* name, char* buffer, int size)
{
    if (!key->text)
        return REGISTRY_NOT_FOUND;
    const char* line = key->text;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first name. A short
    // text is not overrun, as its zero stops the comparison.
    if ((unsigned char)line[0] == 0xEF && (unsigned char)line[1] == 0xBB &&
        (unsigned char)line[2] == 0xBF)
        line += 3;
    const size_t name_length = strlen(name);
    while (*line) {
        const char* end = line + strcspn(line, "\r\n");
        const char* p = line;
        while (p < end && (*p == ' ' || *p == '\t'))
            p++;
        // The first '=' splits the line, so a value may itself contain '='.
        const char* equals = (const char*)memchr(p, '=', (size_t)(end - p));
        if (equals && *p != '#' && *p != ';') {
            const char* name_end = equals;
            while (name_end > p && (name_end[-1] == ' ' || name_end[-1] == '\t'))
                name_end--;
            // Comparing lengths first keeps "UserBook1" from matching a line named "UserBook10".
            if ((size_t)(name_end - p) == name_length && strncasecmp(p, name, name_length) == 0) {
                const char* v = equals + 1;
                const char* v_end = end;
                while (v < v_end && (*v == ' ' || *v == '\t'))
                    v++;
                while (v_end > v && (v_end[-1] == ' ' || v_end[-1] == '\t'))
                    v_end--;
                // One pair of quotes is removed after trimming, so quoting preserves blanks at the
                // ends. The length test stops a lone quote from counting as both.
                if (v_end - v >= 2 && *v == '"' && v_end[-1] == '"') {
                    v++;
                    v_end--;
                }
                size_t length = (size_t)(v_end - v);
                // With a size of 257, a value of 256 bytes fits and one of 257 does not; the
                // buffer is then left untouched. The first matching line decides, so later
                // duplicates are not consulted.
                if (length + 1 > (size_t)size)
                    return REGISTRY_MORE_DATA;
                memcpy(buffer, v, length);
                buffer[length] = 0;
                return REGISTRY_OK;
            }
        }
        line = end;
        // Takes a whole run of line ends, which covers CRLF and empty lines alike.
        while (*line == '\r' || *line == '\n')
            line++;
    }
    return REGISTRY_NOT_FOUND;
}

void registry_close_key(registry_key* key)
{
    free(key->text);
    // A second close then frees null, which does nothing, and a later query reports not found.
    key->text = nullptr;
}
