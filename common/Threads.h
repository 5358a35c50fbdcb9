// Starting threads and waiting for them to end, plainly or with a running
// flag that the thread reads to know whether to go on.
#pragma once

#include "platform/Thread.h"

#include <atomic>

// Starts routine(parameter); its handle (null on failure). Its id is stored
// in *threadId when that is given.
HANDLE StartThread(DWORD* threadId, void* parameter, LPTHREAD_START_ROUTINE routine);

// Waits for the thread to end, then closes the handle (the caller's copy
// stays as it is, and using it again fails). Null: nothing (WAIT_OBJECT_0).
// WAIT_FAILED for a closed handle, and for a thread joining itself (which
// would wait for ever): its handle then stays open.
DWORD JoinThread(HANDLE thread);

// Sets *running, then starts routine(parameter); when the thread cannot be
// started, *running is false again and the result is null.
HANDLE StartFlaggedThread(LPTHREAD_START_ROUTINE routine, void* parameter, std::atomic<bool>* running);

// When *thread is not null: clears *running, waits for the thread to end,
// closes its handle and sets *thread to null. Returns the wait result
// (WAIT_OBJECT_0 when *thread was null). A thread stopping itself gets
// WAIT_FAILED and keeps *thread.
DWORD StopFlaggedThread(HANDLE* thread, std::atomic<bool>* running);
