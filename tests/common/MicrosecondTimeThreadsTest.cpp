#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/MicrosecondTime.h"

namespace {

// Conversions from several threads, some refused, give every thread its own
// right fields and never leave the shared lock held.
TEST(MicrosecondTime, ConversionsFromSeveralThreads)
{
    constexpr uint64_t kUs = 1000000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const uint64_t day = static_cast<uint64_t>(t * 2000 + i);
                const uint64_t us = day * 86400 * kUs + 3723 * kUs;  // 01:02:03 of that day
                const struct tm fields = UsToTm(us);
                if (fields.tm_hour != 1 || fields.tm_min != 2 || fields.tm_sec != 3 || TmToUs(fields) != us) ++wrong;
                if (i % 100 == 0) {
                    try {
                        UsToTm(UINT64_MAX);
                        ++wrong;
                    } catch (const CTimeException&) {
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
