// Elapsed time in milliseconds, measured on the high-resolution counter.
#pragma once

#include <cstdint>

class CTimeInterval {
public:
    CTimeInterval();
    virtual ~CTimeInterval();

    void Start();
    // Milliseconds since Start (as many times as asked), -1 before any Start;
    // INT_MAX when they no longer fit.
    int ElapsedMs();
    // ElapsedMs, then Start.
    int ElapsedMsAndRestart();

    // Whole milliseconds (toward zero) between two counter values at the
    // given frequency, held within the int range.
    static int MsBetween(std::int64_t startCount, std::int64_t endCount, double frequency);

private:
    double frequency;         // counts per second
    std::int64_t startCount;  // 0: never started
    std::int64_t endCount;    // taken by the last ElapsedMs
};
