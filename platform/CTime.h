// The time class the time utilities were written against: one instant in whole
// seconds since 1970-01-01 00:00:00 UTC. Unlike the class it replaces, it reads
// and writes calendar fields in UTC only, so no time zone or summer time can
// move or refuse an instant. Instants it cannot hold are refused with
// CTimeException.
#pragma once

#include <cstdint>
#include <ctime>
#include <stdexcept>

#include "SystemTime.h"

class CTimeException : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class CTime {
public:
    // 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC.
    static constexpr int64_t kFirstTime = 0;
    static constexpr int64_t kLastTime = 32535215999;

    CTime() noexcept = default;
    explicit CTime(int64_t seconds);
    // UTC fields, month 1 to 12.
    CTime(int year, int month, int day, int hour, int minute, int second);
    // UTC fields; the milliseconds are dropped.
    explicit CTime(const SYSTEMTIME& time);

    int64_t GetTime() const noexcept { return time_; }
    // The UTC fields (milliseconds 0).
    bool GetAsSystemTime(SYSTEMTIME& time) const noexcept;
    // The UTC broken-down time into *out, which is returned (tm_isdst 0).
    struct tm* GetGmtTm(struct tm* out) const noexcept;

private:
    int64_t time_ = 0;
};
