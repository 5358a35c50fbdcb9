// Facts about the machine.
#pragma once

#include "Handle.h"

struct SYSTEM_INFO {
    DWORD dwPageSize;
    DWORD dwNumberOfProcessors;  // processors online
    DWORD dwAllocationGranularity;  // the page size: reservations start at page boundaries
};

void GetSystemInfo(SYSTEM_INFO* info);
