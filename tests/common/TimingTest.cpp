// Elapsed-time meter, tick time-outs and sleeping.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "common/OsWrappers.h"
#include "platform/TickCount.h"
#include "common/TickTime.h"
#include "common/TimeInterval.h"

namespace {

// A new interval has no start, so reads give -1, and ElapsedMsAndRestart starts it even while
// returning -1.
TEST(TimeInterval, BeforeStartGivesMinusOne)
{
    CTimeInterval interval;
    EXPECT_EQ(interval.ElapsedMs(), -1);
    EXPECT_EQ(interval.ElapsedMsAndRestart(), -1);
    EXPECT_GE(interval.ElapsedMs(), 0);  // the restart started it
}

// Two tick counts, the tick frequency in ticks per second, and the whole milliseconds expected
// between them.
struct Span {
    std::int64_t start;
    std::int64_t end;
    double frequency;
    int ms;
};

// MsBetween scales the tick difference to milliseconds, truncates, and clamps to the int range.
// For example, 1,900,000 ticks at 1e9 per second is 1.9 ms, which gives 1, and 999,999 ticks gives
// 0. An end before the start gives a negative result (1,000,000 ticks back is -1), and a zero
// frequency gives 0. INT64_MIN to INT64_MAX overflows a 64-bit difference yet still saturates to
// INT_MAX.
TEST(TimeInterval, MillisecondsTruncateAndSaturate)
{
    const Span spans[] = {
        {1000, 1000 + 1900000, 1e9, 1},  // 1.9 ms
        {1000, 1000 + 999999, 1e9, 0},
        {5, 5 + 3000, 1e3, 3000},
        {0, 2000000000LL * 1000000, 1e9, 2000000000},  // still fits
        {0, INT64_MAX, 1e9, INT_MAX},                  // about 9.2e9 s: past int
        {1, 1 + 3000000000LL * 1000, 1e6, INT_MAX},         // 3e9 ms: past int
        {INT64_MIN, INT64_MAX, 1e9, INT_MAX},               // difference past 64 bits
        {INT64_MAX, INT64_MIN, 1e9, INT_MIN},
        {2000000, 1000000, 1e9, -1},
        {0, 100, 0.0, 0},
    };
    for (const Span& span : spans) {
        SCOPED_TRACE(testing::Message() << span.start << ".." << span.end << " at " << span.frequency);
        // The trace line shows which span failed, since the loop checks all of them in one test.
        EXPECT_EQ(CTimeInterval::MsBetween(span.start, span.end, span.frequency), span.ms);
    }
}

TEST(TimeInterval, MeasuresSleepsAndRestarts)
{
    CTimeInterval interval;
    interval.Start();
    SleepMs(30);
    const int first = interval.ElapsedMs();
    EXPECT_GE(first, 30);
    // Reading does not restart, so a later read counts from the same start and is never smaller.
    EXPECT_GE(interval.ElapsedMs(), first);  // asked again: from the same start
    CTimeInterval outer;
    outer.Start();
    // outer began before this restart, so any later read of interval cannot exceed a later read of
    // outer.
    EXPECT_GE(interval.ElapsedMsAndRestart(), 30);
    SleepMs(5);
    // Restarted after outer began, and read before it: never longer.
    const int sinceRestart = interval.ElapsedMs();
    EXPECT_GE(sinceRestart, 5);
    EXPECT_LE(sinceRestart, outer.ElapsedMs());
}

// A zero request is expected to sleep at least 10 ms rather than return at once.
TEST(SleepMs, ZeroSleepsTenMilliseconds)
{
    CTimeInterval interval;
    interval.Start();
    SleepMs(0);
    EXPECT_GE(interval.ElapsedMs(), 10);
}

TEST(OsSleep, NegativeTimesSleepNothing)
{
    CTimeInterval interval;
    interval.Start();
    // Negative values, including INT_MIN, are treated as no sleep at all.
    OsSleep(-1);
    OsSleep(INT_MIN);
    OsSleep(0);
    // Taken as unsigned, -1 would be about 49 days.
    EXPECT_LT(interval.ElapsedMs(), 5000);
    OsSleep(15);
    EXPECT_GE(interval.ElapsedMs(), 15);
}

// 32-bit tick counts, so the tests can place start and now on either side of the wrap.
struct TickCase {
    unsigned start;
    unsigned timeout;
    unsigned now;
    bool timedOut;
};

// Elapsed time is now minus start in unsigned 32-bit arithmetic, and it times out once that is at
// least timeout. With start 0xFFFFFFF0 and now 0x10, elapsed is 0x20, so a timeout of 0x20 is
// reached and 0x21 is not. With start 5 and now 4, elapsed is 0xFFFFFFFF, which reaches even the
// largest timeout.
TEST(TickTimedOut, MeasuresAcrossTheWrap)
{
    const TickCase cases[] = {
        {0xFFFFFFF0u, 0x20, 0x10, true},   // wrapped: 0x20 passed
        {0xFFFFFFF0u, 0x21, 0x10, false},
        {0xFFFFFFF0u, 0x10, 0x00, true},
        {0xFFFFFFF0u, 0x11, 0x00, false},
        {100, 50, 149, false},
        {100, 50, 150, true},
        {100, 0, 100, true},               // timeout 0: always
        {100, 0, 99, true},
        {0, 0, 0xFFFFFFFFu, true},
        {0, 0xFFFFFFFFu, 0xFFFFFFFEu, false},
        {5, 0xFFFFFFFFu, 4, true},
    };
    for (const TickCase& tick : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << tick.start << " " << tick.timeout << " " << tick.now);
        EXPECT_EQ(TickTimedOut(tick.start, tick.timeout, tick.now), tick.timedOut);
    }
}

TEST(TickTimedOut, NowFormReadsAndStoresTheTickCount)
{
    const unsigned before = GetTickCount();
    unsigned now = 0;
    // Stores the tick count it read into now. The large timeout cannot have passed since before.
    EXPECT_FALSE(TickTimedOutNow(before, 0x7FFFFFFFu, &now));
    EXPECT_LE(now - before, 60000u);
    EXPECT_TRUE(TickTimedOutNow(before, 0, nullptr));
    // A start 1000 ticks back with a 1000-tick timeout gives elapsed of at least 1000, so it has
    // timed out.
    EXPECT_TRUE(TickTimedOutNow(before - 1000, 1000, nullptr));
    // Expected never to return 0.
    EXPECT_NE(TickCountNonZero(), 0u);
    EXPECT_LE(OsTickCount() - before, 60000u);
}

}  // namespace
