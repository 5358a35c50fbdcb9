#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <thread>
#include <vector>

#include "common/Random.h"

namespace {

TEST(Random, SpreadsOverZeroTo32767FromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kDraws = 20000;
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i) drawn[t].push_back(Random());
        });
    for (auto& thread : threads) thread.join();

    int buckets[8] = {};
    int low = INT_MAX;
    int high = INT_MIN;
    std::set<int> distinct;
    for (const auto& values : drawn)
        for (const int value : values) {
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 32767);
            ++buckets[value / 4096];
            low = std::min(low, value);
            high = std::max(high, value);
            distinct.insert(value);
        }
    // 80000 draws: each eighth of the range gets about 10000.
    for (const int count : buckets) {
        EXPECT_GT(count, 9000);
        EXPECT_LT(count, 11000);
    }
    EXPECT_LT(low, 100);
    EXPECT_GT(high, 32667);
    // One sequence shared by all threads: 80000 draws from 32768 values give
    // about 29900 distinct ones; threads repeating each other's values (one
    // state read twice, or a sequence per thread) give far fewer.
    EXPECT_GT(distinct.size(), 29000u);
}

struct Range {
    int low;
    int high;
};

TEST(RandomInRange, StaysInsideAndReachesBothEnds)
{
    const Range ranges[] = {{5, 5}, {-3, 3}, {10, 1}, {0, 1}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 2}};
    for (const Range& range : ranges) {
        SCOPED_TRACE(testing::Message() << range.low << ".." << range.high);
        const int lowest = std::min(range.low, range.high);
        const int highest = std::max(range.low, range.high);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int value = RandomInRange(range.low, range.high);
            ASSERT_GE(value, lowest);
            ASSERT_LE(value, highest);
            seen.insert(value);
        }
        EXPECT_EQ(static_cast<long>(seen.size()), static_cast<long>(highest) - lowest + 1);
    }
    // The whole int range: both halves are reached.
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 200; ++i) {
        const int value = RandomInRange(INT_MIN, INT_MAX);
        negative = negative || value < 0;
        positive = positive || value > 0;
    }
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
}

}  // namespace
