// Thin wrappers over the operating-system services: GUIDs, threads and
// handles, processors and page size, error codes, the module file name,
// network adapters, tick count, sleeping, thread id and virtual memory.
#pragma once

#include "Guid.h"
#include "Handle.h"
#include "ModuleFileName.h"
#include "NetworkAdapters.h"
#include "Thread.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

// One network adapter.
struct AdapterRecord {
    std::int32_t valid;       // 1 in every record the list functions fill
    char name[48];            // interface name, cut to 47 characters, NUL-terminated
    std::uint32_t ip;         // first IPv4 address, network byte order (inet_addr)
    std::uint32_t mask;       // its mask
    std::uint32_t gateway;    // default gateway
    std::uint8_t mac[6];      // first six bytes of the hardware address
    std::uint8_t flags[2];    // 0 when filled; a record with flags[1] set is not valid
};

bool OsCreateGuid(GUID* guid);
HANDLE OsCreateThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD* threadId = nullptr);
// Waits for the thread, closes its handle and sets *handle to null; nothing
// when it is null already. A thread joining itself would wait for ever: the
// call returns at once and *handle stays open for the thread's owner.
void OsJoinThread(HANDLE* handle);
// Closes the handle and sets *handle to null; nothing when it is null already.
void OsCloseHandle(HANDLE* handle);
int OsProcessorCount();
// Asked of the system once, then answered from a cache.
int OsPageSize();
// Error codes are errno values.
int OsGetLastError();
void OsSetLastError(int code);
// As GetModuleFileNameA; a negative size gives 0.
int OsModuleFileName(HMODULE module, char* buffer, int size);
// Replace list with the network adapters (loopback left out); the number of
// records, 0 when the system's list cannot be read.
int OsListAdapters(std::list<AdapterRecord>& list);
// The same, keeping only records with valid 1 and flags[1] 0.
int OsListValidAdapters(std::list<AdapterRecord>& list);
DWORD OsCurrentThreadId();
DWORD OsTickCount();
// A negative time sleeps nothing.
void OsSleep(int milliseconds);
void* OsVirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protection);
bool OsVirtualFree(void* address, std::size_t size, DWORD freeType);

// Start-up and clean-up of the services a Windows build has to start before
// use and stop afterwards: the process-wide ones (component runtime) and the
// socket library. Linux needs none, so they do nothing: the start-ups and
// clean-ups always succeed, and OsSocketsNeedStartUp says there is none to do.
void OsStartUp();
bool OsSocketsStartUp();
bool OsSocketsCleanUp();
void OsCleanUp();
bool OsSocketsNeedStartUp();

// The pieces of OsListAdapters, apart so they can be tried without the system.
using AdapterQuery = bool (*)(std::vector<ADAPTER_INFO>& adapters);
// Clears list, asks query for the adapters and appends their records; 0 when
// the query fails.
int OsListAdaptersFrom(AdapterQuery query, std::list<AdapterRecord>& list);
// The record of one adapter.
AdapterRecord AdapterRecordOf(const ADAPTER_INFO& adapter);
