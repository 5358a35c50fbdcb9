/*
 * Checks conversions between microseconds since 1970 UTC and struct tm, CTime and day bounds. Each
 * instant runs under every zone in kTestZones, so no result may depend on the process time zone.
 * Field conversions drop the sub-second part, and day bounds come from whole UTC days. NowUs is
 * bracketed by time() readings, and FILETIME ticks divide as signed numbers. Instants or fields
 * outside 1970 to the end of 3000 must throw CTimeException rather than normalise or wrap.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>

#include "common/MicrosecondTime.h"
#include "tests/platform/ScopedTimeZone.h"

namespace {

constexpr uint64_t kUs = 1000000;

// Expected UTC fields of one instant. wday counts from Sunday as 0, so 1970-01-01, a Thursday, is
// 4; yday counts from 0.
struct Instant {
    uint64_t us;
    int year, month, day, hour, minute, second;  // UTC, month 1 to 12
    int wday, yday;
};

// Instants whose UTC fields a time zone used to move or refuse: the first hour
// of 1970 (before the epoch east of Greenwich), the hour that summer time skips
// in Berlin and New York, the hour Berlin repeats, and the ends of the range.
const Instant kInstants[] = {
    {0, 1970, 1, 1, 0, 0, 0, 4, 0},
    {3599 * kUs + 500000, 1970, 1, 1, 0, 59, 59, 4, 0},
    {1711852200 * kUs + 123456, 2024, 3, 31, 2, 30, 0, 0, 90},
    {1710037800 * kUs, 2024, 3, 10, 2, 30, 0, 0, 69},
    {1729996200 * kUs + 999999, 2024, 10, 27, 2, 30, 0, 0, 300},
    {951825600 * kUs, 2000, 2, 29, 12, 0, 0, 2, 59},
    {2147483648 * kUs, 2038, 1, 19, 3, 14, 8, 2, 18},
    {4107542400 * kUs, 2100, 3, 1, 0, 0, 0, 1, 59},
    {32535215999 * kUs + 999999, 3000, 12, 31, 23, 59, 59, 3, 364},
};

TEST(MicrosecondTime, FieldsAreUtcAndRoundTripInEveryZone)
{
    for (const kalvortest::NamedZone& z : kalvortest::kTestZones) {
        kalvortest::ScopedTimeZone zone(z.rule);
        for (const Instant& i : kInstants) {
            SCOPED_TRACE(std::string(z.name) + " " + std::to_string(i.us));
            const struct tm t = UsToTm(i.us);
            EXPECT_EQ(t.tm_year, i.year - 1900);
            EXPECT_EQ(t.tm_mon, i.month - 1);
            EXPECT_EQ(t.tm_mday, i.day);
            EXPECT_EQ(t.tm_hour, i.hour);
            EXPECT_EQ(t.tm_min, i.minute);
            EXPECT_EQ(t.tm_sec, i.second);
            EXPECT_EQ(t.tm_wday, i.wday);
            EXPECT_EQ(t.tm_yday, i.yday);
            // TmToUs sees no microseconds, so the round trip gives the instant floored to whole
            // seconds: 3599500000 becomes 3599000000.
            EXPECT_EQ(TmToUs(t), i.us - i.us % kUs);

            const CTime time = UsToCTime(i.us);
            EXPECT_EQ(static_cast<uint64_t>(time.GetTime()), i.us / kUs);
            EXPECT_EQ(CTimeToUs(time), i.us - i.us % kUs);
        }
    }
}

TEST(MicrosecondTime, SummerTimeFlagOfTheFieldsChangesNothing)
{
    kalvortest::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct tm t = UsToTm(1711852200 * kUs);
    // The caller's tm_isdst is ignored: the same UTC fields give the same instant for -1, 0 and 1,
    // even under a zone with summer time.
    for (int isdst : {-1, 0, 1}) {
        t.tm_isdst = isdst;
        EXPECT_EQ(TmToUs(t), 1711852200 * kUs) << isdst;
    }
}

TEST(MicrosecondTime, DayBoundsMeetAtMidnightInEveryZone)
{
    for (const kalvortest::NamedZone& z : kalvortest::kTestZones) {
        kalvortest::ScopedTimeZone zone(z.rule);
        for (const Instant& i : kInstants) {
            SCOPED_TRACE(std::string(z.name) + " " + std::to_string(i.us));
            const uint64_t start = DayStartUs(i.us);
            // Day start is the instant floored to a multiple of 86400 seconds whatever the zone;
            // for example, 3599500000 gives 0.
            EXPECT_EQ(start, i.us - i.us % (86400 * kUs));
            EXPECT_EQ(DayEndUs(i.us), start + 86399 * kUs);
            // DayEndUs is the start of the day's last second, and DayLastUs is its last
            // microsecond.
            EXPECT_EQ(DayLastUs(i.us), DayEndUs(i.us) + 999999);
            EXPECT_EQ(DayStartUs(DayLastUs(i.us)), start);
            // The day after 3000-12-31 lies outside the accepted range, so the next-day check is
            // skipped for that instant.
            if (i.year < 3000) {
                EXPECT_EQ(DayLastUs(i.us) + 1, DayStartUs(start + 86400 * kUs));
            }
        }
    }
}

TEST(MicrosecondTime, NowIsUtcWithMillisecondResolution)
{
    kalvortest::ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    for (int i = 0; i < 50; ++i) {
        const uint64_t before = static_cast<uint64_t>(time(nullptr));
        const uint64_t now = NowUs();
        const uint64_t after = static_cast<uint64_t>(time(nullptr));
        // A remainder of 0 modulo 1000 shows the value holds whole milliseconds. before and after
        // bracket the reading to the second.
        EXPECT_EQ(now % 1000, 0u);
        EXPECT_GE(now / kUs, before);
        EXPECT_LE(now / kUs, after);
    }
}

TEST(MicrosecondTime, FileTimeDividesAsSignedNumbers)
{
    // e is the 1970 epoch in 100-nanosecond ticks. e + 19 therefore gives 19 / 10 = 1 microsecond
    // after truncation.
    const int64_t e = 116444736000000000;
    EXPECT_EQ(FileTimeToUs(e), 0u);
    EXPECT_EQ(FileTimeToUs(e + 19), 1u);
    EXPECT_EQ(FileTimeToUs(e + 1711852200LL * 10000000), 1711852200 * kUs);
    // Below 1970 the signed quotient truncates toward zero.
    EXPECT_EQ(FileTimeToUs(e - 9), 0u);
    // e - 10 gives a quotient of -1, which as an unsigned result reads as UINT64_MAX.
    EXPECT_EQ(FileTimeToUs(e - 10), UINT64_MAX);
    // The lowest value wraps instead of overflowing (the sanitizer build checks).
    EXPECT_EQ(FileTimeToUs(INT64_MIN), ((uint64_t{1} << 63) - e) / 10);
}

TEST(MicrosecondTime, InstantsOutOfRangeAreRefusedWithoutOverflow)
{
    kalvortest::ScopedTimeZone zone("CST-8");
    // 32535216000 seconds is the first second after 3000-12-31 23:59:59. The last two values are
    // the smallest for which us * 10 and us * 10 + 116444736000000000 exceed 64 bits.
    const uint64_t outside[] = {32536000000 * kUs, 32535216000 * kUs, UINT64_MAX, UINT64_MAX / 10 + 1,
                                (UINT64_MAX - 116444736000000000ULL) / 10 + 1};
    for (uint64_t us : outside) {
        EXPECT_THROW(UsToTm(us), CTimeException) << us;
        EXPECT_THROW(UsToCTime(us), CTimeException) << us;
        EXPECT_THROW(DayStartUs(us), CTimeException) << us;
    }

    struct FieldsCase {
        int year, mon, mday, hour, min, sec;  // as struct tm holds them
    };
    // Year 69 is 1969 and 1101 is 3001. Month 12, February 29 in 2023, day 0 or 32, hour 24,
    // minute or second 60 and second -1 must each be refused, not carried into the next field as
    // mktime would.
    const FieldsCase bad[] = {
        {69, 11, 31, 23, 59, 59},  {1101, 0, 1, 0, 0, 0}, {INT_MAX, 0, 1, 0, 0, 0}, {INT_MIN, 0, 1, 0, 0, 0},
        {124, INT_MAX, 1, 0, 0, 0}, {124, -1, 1, 0, 0, 0}, {124, 12, 1, 0, 0, 0},    {123, 1, 29, 0, 0, 0},
        {124, 0, 0, 0, 0, 0},       {124, 0, 32, 0, 0, 0}, {124, 0, 1, 24, 0, 0},    {124, 0, 1, 0, 60, 0},
        {124, 0, 1, 0, 0, 60},      {124, 0, 1, 0, 0, -1},
    };
    for (const FieldsCase& f : bad) {
        struct tm t{};
        t.tm_year = f.year;
        t.tm_mon = f.mon;
        t.tm_mday = f.mday;
        t.tm_hour = f.hour;
        t.tm_min = f.min;
        t.tm_sec = f.sec;
        EXPECT_THROW(TmToUs(t), CTimeException) << f.year << " " << f.mon << " " << f.mday;
    }
}

}  // namespace
