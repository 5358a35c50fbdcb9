#include "Threads.h"

#include <cerrno>

namespace {

// Waits for the thread and closes its handle, except when the caller is that
// thread: it gets WAIT_FAILED and the handle stays for whoever joins it later.
DWORD WaitAndClose(HANDLE thread, bool& closed)
{
    const DWORD result = WaitForSingleObject(thread, INFINITE);
    closed = !(result == WAIT_FAILED && errno == EDEADLK);
    if (closed) CloseHandle(thread);
    return result;
}

}  // namespace

HANDLE StartThread(DWORD* threadId, void* parameter, LPTHREAD_START_ROUTINE routine)
{
    return CreateThread(routine, parameter, threadId);
}

DWORD JoinThread(HANDLE thread)
{
    if (!thread) return WAIT_OBJECT_0;
    bool closed = false;
    return WaitAndClose(thread, closed);
}

HANDLE StartFlaggedThread(LPTHREAD_START_ROUTINE routine, void* parameter, std::atomic<bool>* running)
{
    // Set before the thread exists, so it never starts with a false flag.
    if (running) running->store(true);
    const HANDLE thread = CreateThread(routine, parameter, nullptr);
    if (!thread && running) running->store(false);
    return thread;
}

DWORD StopFlaggedThread(HANDLE* thread, std::atomic<bool>* running)
{
    if (!thread || !*thread) return WAIT_OBJECT_0;
    if (running) running->store(false);
    bool closed = false;
    const DWORD result = WaitAndClose(*thread, closed);
    if (closed) *thread = nullptr;
    return result;
}
