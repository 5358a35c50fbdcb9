/*
 * Forwards each operating-system service to its platform call, some of them with null checks or
 * range guards added. The page size goes through a PageSizeCache fed by SystemPageSize, and the
 * start-up and clean-up functions do nothing and report success.
 */
#include "OsWrappers.h"

#include "platform/LastError.h"
#include "PageSizeCache.h"
#include "platform/Sleep.h"
#include "platform/SystemInfo.h"
#include "Threads.h"
#include "platform/TickCount.h"
#include "platform/VirtualMemory.h"

namespace {

int SystemPageSize()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwPageSize);
}

}  // namespace

bool OsCreateGuid(GUID* guid) { return CoCreateGuid(guid) == S_OK; }

HANDLE OsCreateThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD* threadId)
{
    return CreateThread(routine, parameter, threadId);
}

void OsJoinThread(HANDLE* handle)
{
    // A thread joining itself keeps its handle, so its owner can still wait.
    if (handle) StopFlaggedThread(handle, nullptr);
}

void OsCloseHandle(HANDLE* handle)
{
    // Setting the handle to null afterwards makes a second call do nothing, instead of closing the
    // handle again.
    if (!handle || !*handle) return;
    CloseHandle(*handle);
    *handle = nullptr;
}

int OsProcessorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

int OsPageSize()
{
    // Built on the first call; the cache asks SystemPageSize again for as long as it has given no
    // value above 0.
    static PageSizeCache cache(&SystemPageSize);
    return cache.Get();
}

int OsGetLastError() { return GetLastError(); }
void OsSetLastError(int code) { SetLastError(code); }

int OsModuleFileName(HMODULE module, char* buffer, int size)
{
    // Refused before the cast, where a negative size would turn into a very large unsigned one.
    if (size < 0) return 0;
    return static_cast<int>(GetModuleFileNameA(module, buffer, static_cast<unsigned>(size)));
}

DWORD OsCurrentThreadId() { return GetCurrentThreadId(); }
DWORD OsTickCount() { return GetTickCount(); }

void OsSleep(int milliseconds)
{
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

void* OsVirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protection)
{
    return VirtualAlloc(address, size, allocationType, protection);
}

bool OsVirtualFree(void* address, std::size_t size, DWORD freeType)
{
    return VirtualFree(address, size, freeType);
}

void OsStartUp() {}
bool OsSocketsStartUp() { return true; }
bool OsSocketsCleanUp() { return true; }
void OsCleanUp() {}
bool OsSocketsNeedStartUp() { return false; }
