// Handles of the waitable objects (events, semaphores, threads): closing them
// and waiting on them. A handle is a number that is never given out twice, so
// a handle used after it was closed is found to be unknown (the call fails
// with EBADF) instead of touching a released object.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using HANDLE = void*;

// Wait time meaning "no time limit".
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Results of the waits.
constexpr DWORD WAIT_OBJECT_0 = 0;        // the object was signalled
constexpr DWORD WAIT_TIMEOUT = 258;       // the time limit passed first
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;  // unknown handle, or a wait that could never end (errno set)

// Releases the handle; the object goes when nothing else holds it (a thread
// holds its own until it ends). False (EBADF) for a null or unknown handle.
bool CloseHandle(HANDLE handle);

// Waits until the object is signalled or milliseconds have passed
// (INFINITE: no limit). An event stays as it is, a semaphore's count is lowered
// by one, a thread is signalled once its routine has returned. A thread waiting
// on its own handle fails at once (EDEADLK).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
