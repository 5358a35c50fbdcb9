/*
 * Reads the monotonic clock in milliseconds and truncates the count to 32 bits, so it wraps.
 */
#include "TickCount.h"

#include <time.h>

#include <cstdint>

DWORD GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);  // keeps the low 32 bits: the wrap
}
