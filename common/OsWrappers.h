// Thin wrappers over the operating-system services: GUIDs, threads and
// handles, processors and page size, error codes, the module file name, tick
// count, sleeping, thread id and virtual memory. The network adapters' records
// are in OsAdapters.h.
#pragma once

#include "platform/Guid.h"
#include "platform/Handle.h"
#include "platform/ModuleFileName.h"
#include "platform/Thread.h"

#include <cstddef>
#include <cstdint>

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
