// The high-resolution counter: the monotonic clock in nanoseconds.
#pragma once

#include <cstdint>

// Both store their value and return true (false only for a null pointer).
bool QueryPerformanceCounter(std::int64_t* count);
// Counts per second: 1000000000.
bool QueryPerformanceFrequency(std::int64_t* frequency);
