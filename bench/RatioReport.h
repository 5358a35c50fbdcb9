// Side-by-side timing for the benchmarks that compare our code with an
// alternative: every side runs in turn (the order alternating from round to
// round, so both meet the same load of the machine), after a warm-up run, and
// the medians are compared. Work done on the calling thread alone is timed in
// that thread's CPU time (system time included), so that the time a shared,
// loaded machine gives to other processes counts for neither side. Prints the shared line
//   RATIO <name> <ours/alternative> goal<=<limit>
// that tools/bench-ratios.sh collects, and a comment line with the medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// CPU seconds the calling thread has used (user and system).
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Side {
    std::string name;
    std::function<void()> run;   // one call of the measured work
};

struct Comparison {
    double ours = 0;                  // median CPU seconds per call
    std::vector<double> alternatives; // median CPU seconds per call, in the order given
    double best = 0;                  // the fastest alternative
    double ratio = 0;                 // ours / best
};

// Each round times `calls` calls of every side; `rounds` rounds (at least 5).
inline Comparison CompareInterleaved(const Side& ours, const std::vector<Side>& alternatives, int rounds, int calls)
{
    std::vector<const Side*> sides{&ours};
    for (const Side& a : alternatives) sides.push_back(&a);
    for (const Side* s : sides) s->run();   // warm: caches, pages, lazy tables
    std::vector<std::vector<double>> times(sides.size());
    for (int r = 0; r < std::max(rounds, 5); ++r) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t i = r % 2 ? sides.size() - 1 - k : k;
            const double t0 = ThreadCpuSeconds();
            for (int c = 0; c < calls; ++c) sides[i]->run();
            times[i].push_back((ThreadCpuSeconds() - t0) / calls);
        }
    }
    Comparison result;
    result.ours = Median(times[0]);
    for (size_t i = 1; i < sides.size(); ++i) result.alternatives.push_back(Median(times[i]));
    result.best = *std::min_element(result.alternatives.begin(), result.alternatives.end());
    result.ratio = result.best > 0 ? result.ours / result.best : 0;
    return result;
}

// goal is "<=" (lower is better) or ">=".
inline void PrintRatio(const std::string& name, double value, const char* goal, double limit)
{
    std::printf("RATIO %s %.3f goal%s%g\n", name.c_str(), value, goal, limit);
    std::fflush(stdout);
}

inline void PrintComparison(const std::string& name, const Side& ours, const std::vector<Side>& alternatives,
                            const Comparison& c, double limit)
{
    std::printf("# %s: %s %.2f us", name.c_str(), ours.name.c_str(), c.ours * 1e6);
    for (size_t i = 0; i < alternatives.size(); ++i)
        std::printf(", %s %.2f us", alternatives[i].name.c_str(), c.alternatives[i] * 1e6);
    std::printf(" (medians of thread CPU time)\n");
    PrintRatio(name, c.ratio, "<=", limit);
}

}  // namespace bench
