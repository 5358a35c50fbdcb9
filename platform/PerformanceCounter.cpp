/*
 * Reads CLOCK_MONOTONIC as nanoseconds, so dividing counts by the fixed frequency gives seconds;
 * both calls fail with EINVAL only for a null pointer.
 */
#include "PerformanceCounter.h"

#include <time.h>

#include <cerrno>

bool QueryPerformanceCounter(std::int64_t* count)
{
    if (!count) {
        errno = EINVAL;
        return false;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    *count = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency)
{
    if (!frequency) {
        errno = EINVAL;
        return false;
    }
    *frequency = 1000000000;
    return true;
}
