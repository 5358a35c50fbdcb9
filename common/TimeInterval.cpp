/*
 * Measures elapsed milliseconds on the performance counter: the constructor reads the frequency
 * once, Start records a start count, and ElapsedMs takes a fresh count and converts the difference
 * through MsBetween.
 */
#include "TimeInterval.h"

#include "platform/PerformanceCounter.h"

#include <climits>

CTimeInterval::CTimeInterval() : frequency(0.0), startCount(0), endCount(0)
{
    std::int64_t counts = 0;
    QueryPerformanceFrequency(&counts);
    frequency = static_cast<double>(counts);
}

CTimeInterval::~CTimeInterval() = default;

void CTimeInterval::Start()
{
    QueryPerformanceCounter(&startCount);
}

int CTimeInterval::ElapsedMs()
{
    QueryPerformanceCounter(&endCount);
    // endCount is updated even when the result is -1.
    if (startCount == 0) return -1;
    return MsBetween(startCount, endCount, frequency);
}

int CTimeInterval::ElapsedMsAndRestart()
{
    const int elapsed = ElapsedMs();
    Start();
    return elapsed;
}

int CTimeInterval::MsBetween(std::int64_t startCount, std::int64_t endCount, double frequency)
{
    // A frequency of zero or less, or NaN, gives 0 instead of dividing by it.
    if (!(frequency > 0.0)) return 0;
    std::int64_t counts = 0;
    // A difference outside the int64 range saturates by its sign. Example: 3,000,000 counts at
    // 10,000,000 per second give 300 ms.
    if (__builtin_sub_overflow(endCount, startCount, &counts)) return endCount > startCount ? INT_MAX : INT_MIN;
    const double ms = static_cast<double>(counts) / frequency * 1000.0;
    // Converting a double outside the int range is undefined: saturate instead.
    if (ms >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (ms <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(ms);
}
