// Manual-reset events: once set, an event stays signalled, releasing every
// waiter, until it is reset.
#pragma once

#include "Handle.h"

// A new event, signalled when initialState is set. Only manual-reset events
// exist here: manualReset false gives null (EINVAL).
HANDLE CreateEventA(bool manualReset, bool initialState);

bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);
// Releases exactly the threads waiting at this moment (a thread that starts
// waiting afterwards is not released) and leaves the event non-signalled.
bool PulseEvent(HANDLE event);

// WaitForSingleObject that also resets the event when the wait found it
// signalled, in one step: a Set that comes after the time limit passed is
// kept for the next wait.
DWORD WaitForEventAndReset(HANDLE event, DWORD milliseconds);

// How many threads wait on the event right now (for tests and diagnostics);
// -1 (EBADF) for a handle that is no event.
int EventWaiterCount(HANDLE event);
