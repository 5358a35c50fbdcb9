/*
 * Converts between calendar fields and FILETIME tick counts, all in UTC. GetSystemTime reads the
 * real-time clock, builds a FILETIME from it and passes that to FileTimeToSystemTime, so both
 * directions share the same day arithmetic. Dates pass through a day count since 1970
 * (DaysFromCivil and CivilFromDays), which kDaysTo1970 moves to the 1601 origin; ticks are
 * 100-nanosecond units.
 */
#include "SystemTime.h"

#include <time.h>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;

bool IsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int64_t year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must be 1 to 12 because kDays is indexed by month - 1; SystemTimeToFileTime checks the
    // month before it calls this.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years).
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // Years are counted from March so that the leap day falls at the end of a year: January and
    // February belong to the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Day within the March-based year: March 1 gives (153 * 0 + 2) / 5 + 0 = 0, and January 1
    // (shifted month 10) gives (1530 + 2) / 5 = 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Each full 400-year era holds 146097 days (400 * 365 + 97 leap days); the subtraction moves
    // the origin from 0000-03-01 to 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // The corrections at 1460, 36524 and 146096 days discount leap days, so dividing by 365 gives
    // the year within the era.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

}  // namespace

void GetSystemTime(SYSTEMTIME* time)
{
    if (!time) return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t ticks = kFileTimeOf1970 + static_cast<uint64_t>(now.tv_sec) * kTicksPerSecond +
                           static_cast<uint64_t>(now.tv_nsec / 1000000) * 10000;
    const FILETIME fileTime = MakeFileTime(ticks);
    FileTimeToSystemTime(&fileTime, time);
}

bool SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* fileTime)
{
    if (!time || !fileTime) return false;
    const SYSTEMTIME& t = *time;
    // Short-circuit order matters here: the month is range-checked before DaysInMonth indexes its
    // table with it.
    if (t.wYear < 1601 || t.wYear > 30828 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return false;
    // Unsigned: the last days of year 30828 pass 2^63 ticks (refused below), not 2^64.
    const uint64_t days = static_cast<uint64_t>(DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kDaysTo1970);
    const uint64_t seconds = t.wHour * 3600u + t.wMinute * 60u + t.wSecond;
    const uint64_t ticks = days * kTicksPerDay + seconds * kTicksPerSecond + t.wMilliseconds * uint64_t{10000};
    if (ticks >= (uint64_t{1} << 63)) return false;
    *fileTime = MakeFileTime(ticks);
    return true;
}

bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* time)
{
    if (!fileTime || !time) return false;
    const uint64_t value = FileTimeValue(*fileTime);
    if (value >= (uint64_t{1} << 63)) return false;
    const int64_t ticks = static_cast<int64_t>(value);
    // Values below 2^63 make ticks non-negative, so plain division and remainder give the day and
    // the ticks within it.
    const int64_t days = ticks / kTicksPerDay;
    const int64_t inDay = ticks % kTicksPerDay;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    // days counts from 1601-01-01; subtracting kDaysTo1970 gives the 1970-based count that
    // CivilFromDays expects.
    CivilFromDays(days - kDaysTo1970, year, month, day);
    time->wYear = static_cast<uint16_t>(year);
    time->wMonth = static_cast<uint16_t>(month);
    // 1601-01-01 was a Monday.
    time->wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);
    time->wDay = static_cast<uint16_t>(day);
    // inDay is below one day's ticks, so the hour stays 0 to 23; the modulo on the other fields
    // keeps each within its range.
    time->wHour = static_cast<uint16_t>(inDay / (kTicksPerSecond * 3600));
    time->wMinute = static_cast<uint16_t>(inDay / (kTicksPerSecond * 60) % 60);
    time->wSecond = static_cast<uint16_t>(inDay / kTicksPerSecond % 60);
    // Ticks below a millisecond are dropped: 12345678 ticks into the day give 1234 ms, which
    // leaves 234 after the modulo.
    time->wMilliseconds = static_cast<uint16_t>(inDay / 10000 % 1000);
    return true;
}
