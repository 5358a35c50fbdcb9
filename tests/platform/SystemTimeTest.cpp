/*
 * Tests the conversions between broken-down calendar fields (SYSTEMTIME), 64-bit tick counts
 * (FILETIME) and CTime's seconds since 1970, plus GetSystemTime. Each test checks both directions,
 * the exact limits of each range and the inputs that must be refused. Time-zone sensitive cases
 * run under ScopedTimeZone, which sets a POSIX TZ rule for the test's duration, to show that
 * fields are read as UTC whatever the local zone is. The last test proves that the zone rule
 * really takes effect, so the zone-independent results are meaningful.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "platform/CTime.h"
#include "platform/SystemTime.h"
#include "ScopedTimeZone.h"

namespace {

// Builds the fields with wDayOfWeek left at 0, so conversions from fields must not depend on it.
// Arguments are narrowed to 16 bits, and every value used here fits.
SYSTEMTIME Fields(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

// One round-trip case: the fields, the weekday expected back (0 is Sunday), and the tick count in
// 100-nanosecond units since 1601.
struct FileTimeCase {
    SYSTEMTIME fields;
    int dayOfWeek;
    uint64_t fileTime;
};

TEST(SystemTime, FieldsAndFileTimeConvertBothWays)
{
    // Ticks are 10,000,000 per second and 10,000 per millisecond. For example, 1970-01-01
    // 00:00:01.001 is kFileTimeOf1970 + 10,000,000 + 10,000 = kFileTimeOf1970 + 10010000. The last
    // row is 2^63 (9223372036854775808) rounded down to a whole millisecond. One more millisecond
    // gives ...780000, which is past 2^63.
    const FileTimeCase cases[] = {
        {Fields(1601, 1, 1, 0, 0, 0), 1, 0},
        {Fields(1970, 1, 1, 0, 0, 0), 4, kFileTimeOf1970},
        {Fields(1970, 1, 1, 0, 0, 1, 1), 4, kFileTimeOf1970 + 10010000},
        {Fields(2000, 2, 29, 12, 0, 0), 2, kFileTimeOf1970 + 951825600ULL * 10000000},
        {Fields(2024, 3, 31, 2, 30, 0, 999), 0, kFileTimeOf1970 + 1711852200ULL * 10000000 + 9990000},
        {Fields(2100, 3, 1, 0, 0, 0), 1, kFileTimeOf1970 + 4107542400ULL * 10000000},
        {Fields(3000, 12, 31, 23, 59, 59), 3, kFileTimeOf1970 + 32535215999ULL * 10000000},
        // The last millisecond below 2^63.
        {Fields(30828, 9, 14, 2, 48, 5, 477), 4, 9223372036854770000ULL},
    };
    for (const FileTimeCase& c : cases) {
        FILETIME fileTime{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.fields, &fileTime)) << c.fields.wYear;
        EXPECT_EQ(FileTimeValue(fileTime), c.fileTime) << c.fields.wYear;

        SYSTEMTIME back{};
        // The reverse direction starts from the expected count rather than from the result above,
        // so a fault in one direction cannot hide a fault in the other.
        const FILETIME given = MakeFileTime(c.fileTime);
        ASSERT_TRUE(FileTimeToSystemTime(&given, &back)) << c.fields.wYear;
        EXPECT_EQ(back.wYear, c.fields.wYear);
        EXPECT_EQ(back.wMonth, c.fields.wMonth);
        EXPECT_EQ(back.wDay, c.fields.wDay);
        EXPECT_EQ(back.wHour, c.fields.wHour);
        EXPECT_EQ(back.wMinute, c.fields.wMinute);
        EXPECT_EQ(back.wSecond, c.fields.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.fields.wMilliseconds);
        // Only the reverse conversion fills the weekday. For example, 1601-01-01 gives 1 (Monday)
        // and 1970-01-01 gives 4 (Thursday).
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.fields.wYear;
    }
}

TEST(SystemTime, RefusesFieldsOutOfRangeAndTooLargeFileTimes)
{
    // Each row breaks exactly one limit. The first is one second before 1601, the second is one
    // millisecond past 2^63 ticks, and the next two are later in the year 30828 and beyond. 2023
    // is not a leap year, and 2100 is divisible by 100 but not by 400, so it is not one either.
    // April has 30 days. The remaining rows step each field just outside its range.
    const SYSTEMTIME bad[] = {
        Fields(1600, 12, 31, 23, 59, 59), Fields(30828, 9, 14, 2, 48, 5, 478), Fields(30828, 12, 31, 23, 59, 59, 999),
        Fields(30829, 1, 1, 0, 0, 0), Fields(2023, 2, 29, 0, 0, 0), Fields(2100, 2, 29, 0, 0, 0),
        Fields(2024, 4, 31, 0, 0, 0),     Fields(2024, 0, 1, 0, 0, 0),    Fields(2024, 13, 1, 0, 0, 0),
        Fields(2024, 1, 0, 0, 0, 0),      Fields(2024, 1, 1, 24, 0, 0),   Fields(2024, 1, 1, 0, 60, 0),
        Fields(2024, 1, 1, 0, 0, 60),     Fields(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& t : bad) {
        // The output is preset to 42 so the test can show that a refused conversion leaves it
        // untouched.
        FILETIME fileTime = MakeFileTime(42);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &fileTime)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(FileTimeValue(fileTime), 42u);
    }
    // Any count with the top bit set is refused, as are null pointers.
    const FILETIME tooLarge = MakeFileTime(uint64_t{1} << 63);
    SYSTEMTIME out{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &out));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &out));
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, nullptr));
}

TEST(SystemTime, CurrentTimeIsUtcToTheMillisecond)
{
    // CST-8 is eight hours ahead of UTC. A result that followed local time would fall outside the
    // before and after bracket.
    kalvortest::ScopedTimeZone zone("CST-8");
    const time_t before = time(nullptr);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const time_t after = time(nullptr);
    FILETIME fileTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&now, &fileTime));
    const uint64_t ticks = FileTimeValue(fileTime);
    // GetSystemTime works to the millisecond, so the ticks must be a multiple of 10,000.
    EXPECT_EQ(ticks % 10000, 0u);
    const int64_t seconds = static_cast<int64_t>((ticks - kFileTimeOf1970) / 10000000);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST(CTime, HoldsUtcInstantsFrom1970To3000InEveryZone)
{
    for (const kalvortest::NamedZone& z : kalvortest::kTestZones) {
        SCOPED_TRACE(z.name);
        kalvortest::ScopedTimeZone zone(z.rule);
        // Under every zone, the fields are taken as UTC, so the epoch is 0 and 00:59:59 is 3599
        // seconds.
        EXPECT_EQ(CTime(1970, 1, 1, 0, 0, 0).GetTime(), 0);
        EXPECT_EQ(CTime(1970, 1, 1, 0, 59, 59).GetTime(), 3599);
        // The hour that summer time skips in Berlin and the one it repeats.
        EXPECT_EQ(CTime(2024, 3, 31, 2, 30, 0).GetTime(), 1711852200);
        EXPECT_EQ(CTime(2024, 10, 27, 2, 30, 0).GetTime(), 1729996200);
        // A third date whose local clock hour is skipped in zones that change on that day; as UTC
        // it must still convert directly.
        EXPECT_EQ(CTime(2024, 3, 10, 2, 30, 0).GetTime(), 1710037800);
        // kLastTime is the value of 3000-12-31 23:59:59, the top of CTime's range.
        EXPECT_EQ(CTime(3000, 12, 31, 23, 59, 59).GetTime(), CTime::kLastTime);
        // The 999 milliseconds are dropped, not rounded up.
        EXPECT_EQ(CTime(Fields(2024, 3, 31, 2, 30, 0, 999)).GetTime(), 1711852200);

        SYSTEMTIME back{};
        ASSERT_TRUE(CTime(int64_t{1711852200}).GetAsSystemTime(back));
        EXPECT_EQ(back.wYear, 2024);
        EXPECT_EQ(back.wMonth, 3);
        EXPECT_EQ(back.wDay, 31);
        EXPECT_EQ(back.wHour, 2);
        EXPECT_EQ(back.wMinute, 30);
        EXPECT_EQ(back.wMilliseconds, 0);

        struct tm fields{};
        ASSERT_NE(CTime(int64_t{0}).GetGmtTm(&fields), nullptr);
        EXPECT_EQ(fields.tm_year, 70);
        EXPECT_EQ(fields.tm_mon, 0);
        EXPECT_EQ(fields.tm_mday, 1);
        EXPECT_EQ(fields.tm_hour, 0);
        EXPECT_EQ(fields.tm_wday, 4);
        // The GMT breakdown never reports summer time, whatever zone is set.
        EXPECT_EQ(fields.tm_isdst, 0);
    }
}

TEST(CTime, RefusesWhatItCannotHold)
{
    // A zone with summer time is set, so any local-time shortcut in range checks would show up.
    kalvortest::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The range is 0 through kLastTime seconds, and the fields must form a real date and time of
    // day.
    EXPECT_THROW(CTime(int64_t{-1}), CTimeException);
    EXPECT_THROW(CTime(CTime::kLastTime + 1), CTimeException);
    EXPECT_THROW(CTime(1969, 12, 31, 23, 59, 59), CTimeException);
    EXPECT_THROW(CTime(3001, 1, 1, 0, 0, 0), CTimeException);
    EXPECT_THROW(CTime(2023, 2, 29, 0, 0, 0), CTimeException);
    EXPECT_THROW(CTime(2024, 13, 1, 0, 0, 0), CTimeException);
    EXPECT_THROW(CTime(2024, 1, 1, -1, 0, 0), CTimeException);
    EXPECT_THROW(CTime(2024, 1, 1, 0, 0, 60), CTimeException);
    // 67506 would pass as 1970 if it were narrowed to 16 bits before the check.
    EXPECT_THROW(CTime(67506, 1, 1, 0, 0, 0), CTimeException);
    // 1601 is a valid SYSTEMTIME, but it lies before CTime's 1970 start.
    EXPECT_THROW(CTime(Fields(1601, 1, 1, 0, 0, 0)), CTimeException);
    EXPECT_THROW(CTime(Fields(3001, 1, 1, 0, 0, 0)), CTimeException);
}

TEST(CTime, TestZonesAreInEffect)
{
    // Without this the zone tables above could pass under UTC alone.
    struct tm local{};
    // 1711848600 is 3600 seconds before 1711852200. CET would make it 02:30 local, but that hour
    // is skipped, so the clock reads 03:30 in CEST, with tm_isdst 1.
    const time_t springForward = 1711848600;  // 2024-03-31 01:30 UTC
    kalvortest::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_NE(localtime_r(&springForward, &local), nullptr);
    EXPECT_EQ(local.tm_hour, 3);
    EXPECT_EQ(local.tm_isdst, 1);
}

}  // namespace
