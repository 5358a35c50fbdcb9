// Side-by-side timing for the XML benchmarks: both sides run in turn in one
// process, warm, and each comparison prints the median of its runs and one
// line "RATIO <name> <ours/alternative> goal<=<limit>".
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace xmlbench
{
// Freed memory stays with the process, so that neither side pays for page
// faults when it builds its tree again (glibc would otherwise hand the pages
// of a freed tree back and fault them in on the next parse).
inline void KeepFreedMemory()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
}

inline long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Side
{
    std::function<void()> run;
    std::vector<double> seconds;
    long faults = 0;
};

// Runs every side `warmups` times, then `runs` times each in turn, timing
// every run on its own.
inline void Interleave(const std::vector<Side*>& sides, int runs, int warmups = 2)
{
    for (int i = 0; i < warmups; ++i)
        for (Side* side : sides)
            side->run();
    for (int i = 0; i < runs; ++i)
        for (Side* side : sides)
        {
            const long faultsBefore = MinorFaults();
            const auto begin = std::chrono::steady_clock::now();
            side->run();
            side->seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            side->faults += MinorFaults() - faultsBefore;
        }
}

inline void Interleave(Side& ours, Side& alternative, int runs, int warmups = 2)
{
    Interleave({&ours, &alternative}, runs, warmups);
}

// The median of the ratios of runs made one after the other, which a change
// of the machine's load during the runs moves least.
inline double PairedRatio(const Side& ours, const Side& alternative)
{
    std::vector<double> pairs;
    for (size_t i = 0; i < ours.seconds.size() && i < alternative.seconds.size(); ++i)
        pairs.push_back(ours.seconds[i] / alternative.seconds[i]);
    return pairs.empty() ? 0 : Median(pairs);
}

// Prints the medians and the ratio line; returns the ratio.
inline double Report(const std::string& name, const Side& ours, const std::string& alternativeName,
                     const Side& alternative, double limit)
{
    const double a = Median(ours.seconds), b = Median(alternative.seconds);
    const double ratio = PairedRatio(ours, alternative);
    std::printf("# %s: ours %.3f ms, %s %.3f ms (medians of %zu interleaved runs, ratio of medians %.3f; page "
                "faults per run %ld / %ld)\n",
                name.c_str(), a * 1e3, alternativeName.c_str(), b * 1e3, ours.seconds.size(), a / b,
                ours.faults / static_cast<long>(ours.seconds.size()),
                alternative.faults / static_cast<long>(alternative.seconds.size()));
    std::printf("RATIO %s %.3f goal<=%.2f\n", name.c_str(), ratio, limit);
    std::fflush(stdout);
    return ratio;
}
}  // namespace xmlbench
