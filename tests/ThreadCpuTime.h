// The calling thread's own CPU time. A cost measured in it stays the same
// however busy the machine is, where a wall-clock time would count every
// other program that ran meanwhile.
#pragma once

#include <time.h>

namespace kalvor_test {

// The sanitizers check every memory access and intercept the C library's
// string calls, so a bound that holds the plain build to ten times its quiet
// figure gives a sanitized build this much more room; it still catches a
// cost that grows with the whole input.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr double kSanitizedSlowdown = 20;
#else
inline constexpr double kSanitizedSlowdown = 1;
#endif

inline double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU seconds this thread spends in work().
template <class Work>
double ThreadCpuSecondsOf(Work&& work)
{
    const double begin = ThreadCpuSeconds();
    work();
    return ThreadCpuSeconds() - begin;
}

}  // namespace kalvor_test
