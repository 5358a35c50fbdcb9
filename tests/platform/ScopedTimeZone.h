// Runs a scope under another time zone (TZ and tzset), then restores the old
// one. The zones are POSIX rule strings, which need no zone files.
#pragma once

#include <ctime>

#include "ScratchFolder.h"

namespace kalvortest {

struct NamedZone {
    const char* name;
    const char* rule;
};

// Zones with and without summer time, east and west of Greenwich.
inline const NamedZone kTestZones[] = {
    {"UTC", "UTC0"},
    {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"},
    {"Asia/Shanghai", "CST-8"},
    {"America/New_York", "EST5EDT,M3.2.0,M11.1.0"},
};

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* rule) : env_("TZ", rule) { tzset(); }

private:
    // Members end in reverse order: TZ is put back first, then read again.
    struct TzsetOnExit {
        ~TzsetOnExit() { tzset(); }
    } tzsetOnExit_;
    ScopedEnv env_;
};

}  // namespace kalvortest
