/*
 * Builds CTime values from seconds, calendar fields or a SYSTEMTIME by way of FILETIME ticks
 * counted from kFileTimeOf1970, and converts back the same way. Each constructor passes its result
 * through Checked, so an instant outside kFirstTime..kLastTime throws CTimeException instead of
 * being stored.
 */
#include "CTime.h"

namespace {

// FILETIME ticks are 100 ns, ten million to the second.
constexpr int64_t kTicksPerSecond = 10000000;

int64_t SecondsOf(const SYSTEMTIME& time)
{
    FILETIME fileTime;
    if (!SystemTimeToFileTime(&time, &fileTime)) throw CTimeException("calendar fields out of range");
    const uint64_t ticks = FileTimeValue(fileTime);
    if (ticks < kFileTimeOf1970) throw CTimeException("time before 1970");
    // The integer division drops milliseconds: 1.5 s past 1970 is 15,000,000 ticks and gives 1.
    return static_cast<int64_t>((ticks - kFileTimeOf1970) / kTicksPerSecond);
}

int64_t Checked(int64_t seconds)
{
    if (seconds < CTime::kFirstTime || seconds > CTime::kLastTime) throw CTimeException("time out of range");
    return seconds;
}

}  // namespace

CTime::CTime(int64_t seconds) : time_(Checked(seconds)) {}

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
{
    // Checked as ints, before they are narrowed into the 16-bit fields.
    if (year < 1970 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw CTimeException("calendar fields out of range");
    SYSTEMTIME time{};
    time.wYear = static_cast<uint16_t>(year);
    time.wMonth = static_cast<uint16_t>(month);
    time.wDay = static_cast<uint16_t>(day);
    time.wHour = static_cast<uint16_t>(hour);
    time.wMinute = static_cast<uint16_t>(minute);
    time.wSecond = static_cast<uint16_t>(second);
    time_ = Checked(SecondsOf(time));
}

CTime::CTime(const SYSTEMTIME& time) : time_(Checked(SecondsOf(time))) {}

bool CTime::GetAsSystemTime(SYSTEMTIME& time) const noexcept
{
    // time_ is at most kLastTime, about 3.3e17 ticks, which fits in uint64_t.
    const FILETIME fileTime = MakeFileTime(kFileTimeOf1970 + static_cast<uint64_t>(time_) * kTicksPerSecond);
    return FileTimeToSystemTime(&fileTime, &time);
}

struct tm* CTime::GetGmtTm(struct tm* out) const noexcept
{
    if (!out) return nullptr;
    const time_t seconds = static_cast<time_t>(time_);
    // gmtime_r returns null when it cannot convert, and out otherwise.
    return gmtime_r(&seconds, out);
}
