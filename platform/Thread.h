// Threads: a routine run on a thread of its own, reached through a handle.
#pragma once

#include "Handle.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

// Starts routine(parameter) on a new thread and returns its handle (null on
// failure, errno set). The thread's id (its kernel thread id) is stored in
// *threadId when that is given, before this returns. Waiting on the handle
// returns once the routine has returned; closing the handle does not stop the
// thread.
HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD* threadId);

// The kernel thread id of the calling thread.
DWORD GetCurrentThreadId();

// For tests: while one of these lives, CreateThread called on the same thread
// fails (EAGAIN) without starting anything.
class ThreadCreationFailsForTest {
public:
    ThreadCreationFailsForTest();
    ~ThreadCreationFailsForTest();
    ThreadCreationFailsForTest(const ThreadCreationFailsForTest&) = delete;
    ThreadCreationFailsForTest& operator=(const ThreadCreationFailsForTest&) = delete;
};
