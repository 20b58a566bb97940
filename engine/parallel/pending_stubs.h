// pending_stubs.h - names of the driver, search and evaluation modules that the
// parallel search uses, declared here until their owners' headers are in place.
#pragma once

#include <stdint.h>

void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
extern int cpu_count;
extern int uci_mode;
extern uint64_t nodes, qnodes;

void worker_clear_time_exit();
