// personality_file.cpp - reading and writing ".per" personality files for the editor.
#include "personality_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h> // access, fsync

// TRAITPAD_VERSION comes from the build: the project's version.
const char* const PERSONALITY_HEADER = "# Quillon " TRAITPAD_VERSION " personality";

static const char* const nullmove_words[] = {"conservative", "dynamic", "mixed", "aggressive"};
static const char* const style_words[] = {"defensive", "balanced", "offensive"};
static const char* const tactical_words[] = {"never", "sometimes", "always"};

#define NUMBER(name, field, lo, hi)                                                                \
    {                                                                                              \
        name, key_number, &personality_values::field, lo, hi, nullptr, 0                           \
    }
#define SWITCH(name, field)                                                                        \
    {                                                                                              \
        name, key_switch, &personality_values::field, 0, 1, nullptr, 0                             \
    }
#define CHOICE(name, field, words)                                                                 \
    {                                                                                              \
        name, key_choice, &personality_values::field, 0, 0, words,                                 \
            int(sizeof(words) / sizeof(words[0]))                                                  \
    }

// Writing order. Ranges are those of the track bars.
const personality_key personality_keys[] = {
    NUMBER("pawn", pawn, 0, 200),
    NUMBER("bishop", bishop, 0, 200),
    NUMBER("knight", knight, 0, 200),
    NUMBER("rook", rook, 0, 200),
    NUMBER("queen", queen, 0, 200),
    NUMBER("bishop pair", bishop_pair, 0, 200),
    NUMBER("mobility", mobility, 0, 400),
    NUMBER("attraction", attraction, 0, 400),
    NUMBER("pawnstructure", pawn_structure, 0, 400),
    NUMBER("passed pawns", passed_pawns, 0, 400),
    NUMBER("kingsafety", king_safety, 0, 400),
    NUMBER("piece placement", piece_placement, 0, 400),
    NUMBER("maximum depth", max_depth, 2, 60),
    NUMBER("strength", strength, 0, 100),
    NUMBER("selectivity", selectivity, 0, 4),
    SWITCH("extra tactics", extra_tactics),
    SWITCH("limit extensions", limit_extensions),
    SWITCH("lazy evaluation", lazy_eval),
    SWITCH("futility pruning", futility_pruning),
    SWITCH("forward pruning", forward_pruning),
    SWITCH("singular extensions", singular_extensions),
    CHOICE("nullmove", nullmove, nullmove_words),
    CHOICE("style", style, style_words),
    CHOICE("tactical search", tactical_search, tactical_words),
};
const int personality_key_count = int(sizeof(personality_keys) / sizeof(personality_keys[0]));

#undef NUMBER
#undef SWITCH
#undef CHOICE

static char lower_ascii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

static bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Does text start with word, ignoring the case of ASCII letters?
static bool starts_with_word(const std::string& text, const char* word)
{
    size_t n = strlen(word);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (lower_ascii(text[i]) != lower_ascii(word[i]))
            return false;
    return true;
}

static std::string trim_blanks(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        b++;
    while (e > b && is_blank(s[e - 1]))
        e--;
    return s.substr(b, e - b);
}

const personality_key* find_personality_key(const std::string& key)
{
    const personality_key* best = nullptr;
    for (int i = 0; i < personality_key_count; i++) {
        const personality_key& k = personality_keys[i];
        if (starts_with_word(key, k.name) && (!best || strlen(k.name) > strlen(best->name)))
            best = &k;
    }
    return best;
}

// Splits a line at "=" into pieces: blanks at the start of a piece are skipped, empty pieces
// are dropped, and an "=" between a pair of double quotes does not split.
static std::vector<std::string> split_pieces(const std::string& line)
{
    std::vector<std::string> pieces;
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && is_blank(line[i]))
            i++;
        size_t start = i;
        bool quoted = false;
        while (i < n && (quoted || line[i] != '=')) {
            if (line[i] == '"')
                quoted = !quoted;
            i++;
        }
        if (i > start)
            pieces.push_back(line.substr(start, i - start));
        i++; // past the "="
    }
    return pieces;
}

// A decimal integer with an optional sign and nothing else; false when it is not one or does
// not fit 32 bits.
static bool parse_integer(const std::string& s, int* result)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        i++;
    }
    if (i == s.size())
        return false;
    long long v = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        if (v > (long long)INT_MAX + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *result = int(v);
    return true;
}

enum value_result { value_ok, value_unknown, value_bad_integer };

// Reads the value of one key=value pair into *result: a number as written (the caller holds
// it in range), a switch as 0 or 1, a choice as its item's index. A switch or choice word the
// editor does not know gives value_unknown; a number that is not an integer value_bad_integer,
// with the message to show.
static int read_value(const personality_key& k, const std::string& value, int* result,
                      std::string* message)
{
    switch (k.kind) {
    case key_number:
        if (!parse_integer(value, result)) {
            // Keep the message readable for a runaway value.
            std::string shown = value.size() > 200 ? value.substr(0, 200) + "..." : value;
            *message = "'" + shown + "' is not a valid integer value";
            return value_bad_integer;
        }
        return value_ok;
    case key_switch:
        if (starts_with_word(value, "true") || starts_with_word(value, "false")) {
            *result = starts_with_word(value, "true") ? 1 : 0;
            return value_ok;
        }
        return value_unknown;
    case key_choice:
        for (int w = 0; w < k.word_count; w++)
            if (starts_with_word(value, k.words[w])) {
                *result = w;
                return value_ok;
            }
        return value_unknown;
    }
    return value_unknown;
}

// "# Quillon <version> personality", of this version or any other.
static bool is_header(const std::string& line)
{
    static const std::string head = "# Quillon ", tail = " personality";
    if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string version = line.substr(head.size(), line.size() - head.size() - tail.size());
    return version.find_first_of(" \t") == std::string::npos;
}

bool same_settings(const personality_values& a, const personality_values& b)
{
    for (int i = 0; i < personality_key_count; i++)
        if (a.*personality_keys[i].field != b.*personality_keys[i].field)
            return false;
    return true;
}

int parse_personality(const std::string& text, personality_values* values, std::string* message)
{
    bool have_header = false;
    for (const personality_line& l : values->lines)
        have_header = have_header || l.role == line_header;

    // Lines end with LF, CR LF or a lone CR; each line keeps its own end.
    size_t pos = 0;
    while (pos < text.size()) {
        personality_line l;
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        l.text = text.substr(pos, end - pos);
        size_t next = end == text.size() ? end : end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            next++;
        l.end = text.substr(end, next - end);
        pos = next;
        const std::string& line = l.text;

        // 1. Blank lines and comments are kept; the first header is ours.
        if (trim_blanks(line).empty() || line[0] == '#') {
            if (line[0] == '#' && !have_header && is_header(line)) {
                l.role = line_header;
                have_header = true;
            }
            values->lines.push_back(l);
            continue;
        }

        // 2. Cut the comment, split at "=". A line that names none of our keys is kept; one
        //    that names a key but gives no value we can show is kept too, as malformed.
        std::vector<std::string> pieces = split_pieces(line.substr(0, line.find('#')));
        const personality_key* k =
            pieces.empty() ? nullptr : find_personality_key(trim_blanks(pieces[0]));
        if (k) {
            l.key = int(k - personality_keys);
            l.role = line_malformed;
        }
        if (k && pieces.size() == 2) {
            int v = 0;
            int result = read_value(*k, trim_blanks(pieces[1]), &v, message);
            if (result == value_bad_integer)
                return personality_bad_integer;
            if (result == value_ok) {
                l.role = line_setting;
                l.value = v;
                if (k->kind == key_number)
                    v = v < k->min_value ? k->min_value : v > k->max_value ? k->max_value : v;
                values->*k->field = v;
            }
        }
        values->lines.push_back(l);
    }
    return personality_ok;
}

int read_personality(const std::string& path, personality_values* values, std::string* message)
{
    std::error_code ec;
    std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(st)) {
        const char* why = ec ? "No such file or directory" : "Not a regular file";
        if (ec && ec.value() != ENOENT)
            why = strerror(ec.value());
        *message = "Cannot open file \"" + path + "\". " + why + ".";
        return personality_open_failed;
    }
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        *message = "Cannot open file \"" + path + "\". " + strerror(errno) + ".";
        return personality_open_failed;
    }

    // Read at most one byte past the limit: enough to tell a personality from anything else
    // without pulling a huge file into memory.
    std::string text;
    char buffer[65536];
    bool failed = false;
    while (long(text.size()) <= MAX_PERSONALITY_BYTES) {
        size_t got = fread(buffer, 1, sizeof buffer, f);
        text.append(buffer, got);
        if (got < sizeof buffer) {
            failed = ferror(f) != 0;
            break;
        }
    }
    int read_errno = errno;
    fclose(f);
    if (failed) {
        *message = "Cannot read file \"" + path + "\". " + strerror(read_errno) + ".";
        return personality_open_failed;
    }
    if (long(text.size()) > MAX_PERSONALITY_BYTES) {
        *message = "\"" + path + "\" is not a personality file: it is larger than 1 MB.";
        return personality_too_large;
    }
    if (memchr(text.data(), '\0', text.size())) {
        *message = "\"" + path + "\" is not a personality file: it holds binary data.";
        return personality_not_text;
    }

    *values = personality_values();
    return parse_personality(text, values, message);
}

// The line the editor writes for key k with value v.
static std::string setting_text(const personality_key& k, int v)
{
    std::string out = std::string(k.name) + "=";
    switch (k.kind) {
    case key_number:
        out += std::to_string(v);
        break;
    case key_switch:
        out += v ? "True" : "False";
        break;
    case key_choice:
        // An index out of range would be a bug in the caller; write the default's word.
        if (v < 0 || v >= k.word_count)
            v = personality_values().*k.field;
        out += k.words[v];
        break;
    }
    return out;
}

std::string format_personality(const personality_values& values)
{
    // 1. The file's lines, the header first when the file had none.
    std::vector<personality_line> lines = values.lines;
    std::string line_end = "\r\n";
    for (const personality_line& l : lines)
        if (!l.end.empty()) {
            line_end = l.end;
            break;
        }
    int header = -1;
    for (int i = 0; i < int(lines.size()) && header < 0; i++)
        if (lines[i].role == line_header)
            header = i;
    if (header < 0) {
        personality_line l;
        l.role = line_header;
        lines.insert(lines.begin(), l);
        lines[0].end = line_end;
        header = 0;
    }
    lines[header].text = PERSONALITY_HEADER;

    // 2. For each key its deciding line (the last that sets it) and its last malformed line.
    int n = int(lines.size());
    std::vector<int> setting(personality_key_count, -1), malformed(personality_key_count, -1);
    int first_setting = -1;
    for (int i = 0; i < n; i++) {
        if (lines[i].role == line_setting) {
            setting[lines[i].key] = i;
            if (first_setting < 0)
                first_setting = i;
        }
        if (lines[i].role == line_malformed)
            malformed[lines[i].key] = i;
    }

    // 3. A changed value rewrites its deciding line, keeping the line's comment. A value the
    //    file does not set goes after the line of the key before it, after its own malformed
    //    line, or, for the first keys, before the file's first setting (after the header
    //    when there is none).
    std::vector<std::vector<std::string>> after(n);
    std::vector<std::string> before_first;
    int anchor = -1;
    for (int k = 0; k < personality_key_count; k++) {
        const personality_key& key = personality_keys[k];
        int v = values.*key.field;
        if (setting[k] >= 0) {
            personality_line& l = lines[setting[k]];
            if (l.value != v) {
                size_t hash = l.text.find('#');
                std::string comment;
                if (hash != std::string::npos) {
                    while (hash > 0 && is_blank(l.text[hash - 1]))
                        hash--;
                    comment = l.text.substr(hash);
                }
                l.text = setting_text(key, v) + comment;
            }
            anchor = setting[k];
        } else if (malformed[k] >= 0) {
            after[malformed[k]].push_back(setting_text(key, v));
            anchor = malformed[k];
        } else if (anchor >= 0) {
            after[anchor].push_back(setting_text(key, v));
        } else if (first_setting >= 0) {
            before_first.push_back(setting_text(key, v));
        } else {
            after[header].push_back(setting_text(key, v));
        }
    }

    // 4. Out they go. A last line without a line end gets one when lines follow it.
    std::string out;
    bool open_line = false;
    auto put = [&](const std::string& text, const std::string& end) {
        if (open_line)
            out += line_end;
        out += text;
        out += end;
        open_line = end.empty();
    };
    for (int i = 0; i < n; i++) {
        if (i == first_setting)
            for (const std::string& t : before_first)
                put(t, line_end);
        put(lines[i].text, lines[i].end);
        for (const std::string& t : after[i])
            put(t, line_end);
    }
    return out;
}

int write_personality(const std::string& path, const personality_values& values,
                      std::string* message)
{
    namespace fs = std::filesystem;
    std::error_code ec;

    // Replace the file a link points to, not the link.
    std::string target = path;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path real = fs::canonical(path, ec);
        if (!ec)
            target = real.string();
    }
    if (fs::is_directory(fs::status(target, ec))) {
        *message = "Cannot write file \"" + path + "\". Is a directory.";
        return personality_write_failed;
    }

    // A file we may not write stays as it is, although the rename below could replace it.
    if (fs::exists(fs::symlink_status(target, ec)) && access(target.c_str(), W_OK) != 0) {
        *message = "Cannot write file \"" + path + "\". " + strerror(errno) + ".";
        return personality_write_failed;
    }

    // 1. A fresh temporary file beside the target ("x": never reuse someone else's file).
    std::string temp;
    FILE* f = nullptr;
    for (int n = 0; n < 100 && !f; n++) {
        temp = target + ".tmp" + (n ? std::to_string(n) : std::string());
        f = fopen(temp.c_str(), "wbx");
        if (!f && errno != EEXIST)
            break;
    }
    if (!f) {
        *message = "Cannot write file \"" + path + "\". " + strerror(errno) + ".";
        return personality_write_failed;
    }

    // 2. Write and flush it to disk; only a complete file replaces the old one.
    std::string text = format_personality(values);
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = ok && fflush(f) == 0 && fsync(fileno(f)) == 0;
    int write_errno = errno;
    if (fclose(f) != 0 && ok) {
        ok = false;
        write_errno = errno; // the reason of the failed close, not an earlier one
    }
    if (!ok) {
        remove(temp.c_str());
        *message = "Cannot write file \"" + path + "\". " + strerror(write_errno) + ".";
        return personality_write_failed;
    }

    // 3. An existing file keeps its permissions.
    fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old))
        fs::permissions(temp, old.permissions(), ec);

    if (rename(temp.c_str(), target.c_str()) != 0) {
        int rename_errno = errno;
        remove(temp.c_str());
        *message = "Cannot write file \"" + path + "\". " + strerror(rename_errno) + ".";
        return personality_write_failed;
    }
    return personality_ok;
}
