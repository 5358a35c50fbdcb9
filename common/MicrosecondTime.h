// Time as an unsigned 64-bit count of microseconds since 1970-01-01 00:00:00
// UTC, and its conversions. Calendar fields are always the UTC ones, whatever
// the process's time zone. Instants the time class cannot hold (before 1970,
// after 3000) and calendar fields out of range throw CTimeException.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/CTime.h"

// The current UTC time; the system time has millisecond resolution, so the
// count is a multiple of 1000.
uint64_t NowUs();

// (fileTime - FILETIME of 1970) / 10, divided as signed numbers.
uint64_t FileTimeToUs(int64_t fileTime);

// The instant of the count, without its microseconds within the second.
CTime UsToCTime(uint64_t us);
uint64_t CTimeToUs(const CTime& time);

// The UTC broken-down time of the count (tm_year from 1900, tm_mon from 0,
// tm_wday and tm_yday of that date, tm_isdst 0).
struct tm UsToTm(uint64_t us);
// The count of the UTC fields tm_year, tm_mon, tm_mday, tm_hour, tm_min and
// tm_sec; tm_isdst does not matter in UTC.
uint64_t TmToUs(struct tm fields);

// 00:00:00, 23:59:59 and the last microsecond of the count's UTC day.
uint64_t DayStartUs(uint64_t us);
uint64_t DayEndUs(uint64_t us);
uint64_t DayLastUs(uint64_t us);
