// spin_lock.cpp - the scoreboard's spin locks and the output lock of log_printf.
#include <limits.h>
#include <stdint.h>
#include <syscall.h>

#include "parallel/smp.h"
#include "game/game.h"
#include <linux/futex.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

// Taking a lock exchanges the taker's process number + 1 into the word (so that the lock
// of a worker killed while holding it can be freed); while another process holds it we
// spin on plain loads with the pause hint, so the cache line is not bounced.
// On a machine with more runnable processes than processors the holder may
// have lost its processor; after a while the spinner yields its own.
void sb_lock_acquire(int32_t* word)
{
    unsigned spins = 0;
    while (__atomic_exchange_n(word, proc_id + 1, __ATOMIC_ACQUIRE) != 0) {
        while (__atomic_load_n(word, __ATOMIC_RELAXED) != 0) {
            cpu_pause();
            if (++spins > 2048)
                sched_yield();
        }
    }
}

void sb_lock_release(int32_t* word)
{
    __atomic_store_n(word, 0, __ATOMIC_RELEASE);
}

// log_printf holds the output lock only while workers run: a lone master has
// nobody to be exclusive against, and a worker prints nothing.
static int print_lock_held = 0;

void print_lock_acquire()
{
    if (is_master && smp_active() && !print_lock_held) {
        sb_lock_acquire(&scoreboard->print_lock);
        print_lock_held = 1;
    }
}

void print_lock_release()
{
    if (print_lock_held) {
        print_lock_held = 0;
        if (scoreboard)
            sb_lock_release(&scoreboard->print_lock);
    }
}

void output_lock(int take)
{
    if (take)
        print_lock_acquire();
    else
        print_lock_release();
}

void sleep_one_ms()
{
    timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
}

// An idle worker sleeps a millisecond at a time between searches; the master
// wakes the sleepers when a search starts, so that they help from its first
// split on.  The word is in shared memory, so the wait is not process-private.
void sleep_while_master_idle()
{
    timespec ts = {0, 1000000};
    syscall(SYS_futex, &scoreboard->master_idle, FUTEX_WAIT, 1, &ts, nullptr, 0);
}

void wake_idle_workers()
{
    syscall(SYS_futex, &scoreboard->master_idle, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void sleep_one_us()
{
    timespec ts = {0, 1000};
    nanosleep(&ts, nullptr);
}
