// System time in the manner of the platform the time code was written against:
// calendar fields (SYSTEMTIME) and the 64-bit count of 100-nanosecond intervals
// since 1601-01-01 00:00:00 UTC (FILETIME). All fields here are UTC.
#pragma once

#include <cstdint>

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;      // 1 to 12
    uint16_t wDayOfWeek;  // 0 (Sunday) to 6; ignored on input
    uint16_t wDay;        // 1 to the month's last day
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// FILETIME of 1970-01-01 00:00:00 UTC.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;

inline uint64_t FileTimeValue(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME MakeFileTime(uint64_t value)
{
    return FILETIME{static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
}

// The current UTC time to the millisecond.
void GetSystemTime(SYSTEMTIME* time);

// False for a null argument, fields out of range or an instant whose value
// would reach 2^63 (after 30828-09-14 02:48:05.477).
bool SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* fileTime);

// False for a null argument or a value of 2^63 or more; fills wDayOfWeek.
bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* time);
