// config.cpp - reading "quillon.rc".
#include "driver/config.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "game/files.h"
#include "game/game.h"
#include "game/log.h"
#include "book/host_book.h"
#include "eval/personality.h"
#include "search/tablebase.h"
#include "search/tt.h"

// The next line that does not start with "#", without its line end; 0 at end of file.
static int next_value_line(FILE* file, char* line, int size)
{
    while (fgets(line, size, file)) {
        size_t n = strlen(line);
        // A line longer than the buffer: drop its remainder.
        if (n > 0 && line[n - 1] != '\n' && !feof(file)) {
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n') {
            }
        }
        line[strcspn(line, "\r\n")] = 0;
        if (line[0] == '#')
            continue;
        return 1;
    }
    return 0;
}

// The tablebase cache in megabytes; kept within 0..2047 so that its byte count fits.
void set_egtb_cache_mb(long long megabytes)
{
    if (megabytes < 0)
        megabytes = 0;
    if (megabytes > 2047)
        megabytes = 2047;
    egtb_cache_bytes = (int)(megabytes * 1048576);
}

int config_missing_untold = 0;

void tell_missing_config()
{
    if (!config_missing_untold)
        return;
    config_missing_untold = 0;
    log_remark("No configuration file!\n");
}

int read_config()
{
    FILE* file = fopen_regular_file("quillon.rc", "r", FILE_REPORT);
    if (!file) {
        // At a terminal the user reads it at once; a program that talks to the engine
        // through a pipe hears it once its first line says which protocol it speaks.
        if (isatty(0))
            log_printf("No configuration file!\n");
        else
            config_missing_untold = 1;
        return 0;
    }

    char line[4096];
    long long number = 0;
    char word[4096];

    // 1. Transposition table in megabytes.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%lld", &number) != 1)
        goto done;
    tt_set_size_mb(number);

    // 2. Tablebase cache in megabytes.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%lld", &number) != 1)
        goto done;
    set_egtb_cache_mb(number);

    // 3. Tablebase path: the rest of the line, spaces allowed.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%4095[^\n\r]", word) != 1)
        goto done;
    snprintf(egtb_path, sizeof egtb_path, "%s", word);

    // 4. Log on or off.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%lld", &number) != 1)
        goto done;
    log_enabled = number != 0;

    // 5. Log file name, one word.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%4095s", word) != 1)
        goto done;
    snprintf(log_file_name, sizeof log_file_name, "%s", word);

    // 6. Book learning.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%lld", &number) != 1)
        goto done;
    book_learning = number != 0;

    // 7. Processes that search; the parallel search refuses more than it can run.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%lld", &number) != 1)
        goto done;
    cpu_count = number < 1 ? 1 : number > 1000 ? 1000 : (int)number;

    // 8. Personality file, loaded at once.
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%4095s", word) != 1)
        goto done;
    if (load_personality(word))
        host_book_set_learning_file(personality_name);

    // 9. Syzygy tablebase directories, separated by ':' (a line older files do not have).
    if (!next_value_line(file, line, sizeof line) || sscanf(line, "%4095[^\n\r]", word) != 1)
        goto done;
    if (strlen(word) < sizeof syzygy_path)
        snprintf(syzygy_path, sizeof syzygy_path, "%s", word);

done:
    fclose(file);
    return 1;
}
