/*
 * Sleeps against the monotonic clock, so changes to the wall clock neither shorten nor lengthen
 * the wait.
 */
#include "Sleep.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) {
            timespec day{86400, 0};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &day, nullptr);
        }
    }
    // An absolute end on the monotonic clock: a signal only restarts the wait.
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    // For 2500 ms this adds 2 s and 500000000 ns; a nanosecond sum of one second or more carries
    // into tv_sec, because TIMER_ABSTIME needs a normalized timespec.
    end.tv_sec += milliseconds / 1000;
    end.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (end.tv_nsec >= 1000000000L) {
        end.tv_nsec -= 1000000000L;
        ++end.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
    }
}
