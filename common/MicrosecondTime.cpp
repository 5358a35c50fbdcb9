#include "MicrosecondTime.h"

#include "Locks.h"
#include "platform/SystemTime.h"

namespace {

constexpr uint64_t kUsPerSecond = 1000000;

}  // namespace

uint64_t NowUs()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME fileTime;
    SystemTimeToFileTime(&now, &fileTime);
    return FileTimeToUs(static_cast<int64_t>(FileTimeValue(fileTime)));
}

uint64_t FileTimeToUs(int64_t fileTime)
{
    // Subtracted as unsigned numbers so that no value can overflow.
    const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(fileTime) - kFileTimeOf1970);
    return static_cast<uint64_t>(ticks / 10);
}

CTime UsToCTime(uint64_t us)
{
    // Refused before count * 10 could overflow.
    if (us / kUsPerSecond > static_cast<uint64_t>(CTime::kLastTime)) throw CTimeException("time out of range");
    const FILETIME fileTime = MakeFileTime(us * 10 + kFileTimeOf1970);
    SYSTEMTIME time;
    FileTimeToSystemTime(&fileTime, &time);
    return CTime(time);
}

uint64_t CTimeToUs(const CTime& time)
{
    SYSTEMTIME fields;
    FILETIME fileTime;
    if (!time.GetAsSystemTime(fields) || !SystemTimeToFileTime(&fields, &fileTime))
        throw CTimeException("time out of range");
    return FileTimeToUs(static_cast<int64_t>(FileTimeValue(fileTime)));
}

struct tm UsToTm(uint64_t us)
{
    // One conversion at a time in the process (the guard also leaves on a refused instant).
    static CSimpleLock_PUB lock;
    CAutoLock_PUB guard(&lock);
    struct tm fields{};
    UsToCTime(us).GetGmtTm(&fields);
    return fields;
}

uint64_t TmToUs(struct tm fields)
{
    // Year and month are checked before 1900 and 1 are added to them.
    if (fields.tm_year < 70 || fields.tm_year > 1100 || fields.tm_mon < 0 || fields.tm_mon > 11)
        throw CTimeException("calendar fields out of range");
    return CTimeToUs(CTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                           fields.tm_min, fields.tm_sec));
}

namespace {

uint64_t AtTimeOfDay(uint64_t us, int hour, int minute, int second)
{
    struct tm fields = UsToTm(us);
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return TmToUs(fields);
}

}  // namespace

uint64_t DayStartUs(uint64_t us)
{
    return AtTimeOfDay(us, 0, 0, 0);
}

uint64_t DayEndUs(uint64_t us)
{
    return AtTimeOfDay(us, 23, 59, 59);
}

uint64_t DayLastUs(uint64_t us)
{
    return DayEndUs(us) + 999999;
}
