/*
 * Fills SYSTEM_INFO from sysconf, falling back to a 4096-byte page and one processor when a query
 * gives no positive value.
 */
#include "SystemInfo.h"

#include <unistd.h>

void GetSystemInfo(SYSTEM_INFO* info)
{
    if (!info) return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096u;
    info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1u;
    info->dwAllocationGranularity = info->dwPageSize;
}
