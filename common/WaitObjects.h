// A semaphore that counts to 1 and a manual-reset event, each owning its
// handle (neither can be copied into a second owner).
#pragma once

#include "platform/Handle.h"

class CSemaphore_PUB {
public:
    CSemaphore_PUB();  // count 0
    ~CSemaphore_PUB();
    CSemaphore_PUB(const CSemaphore_PUB&) = delete;
    CSemaphore_PUB& operator=(const CSemaphore_PUB&) = delete;

    // Raises the count to 1; false when it already is 1.
    bool Post();
    // Blocks until the count is 1, then lowers it to 0; the wait result.
    DWORD Wait();

private:
    HANDLE m_semaphore;
};

class CEvent_PUB {
public:
    CEvent_PUB() = default;
    ~CEvent_PUB();  // closes an event still open
    CEvent_PUB(const CEvent_PUB&) = delete;
    CEvent_PUB& operator=(const CEvent_PUB&) = delete;

    // A new non-signalled event (an open one is closed first); its handle,
    // null on failure.
    HANDLE Create();
    // Closes the event; false when none was open.
    bool Close();
    bool Set();
    // Releases the threads waiting now and leaves the event non-signalled.
    bool Pulse();
    // Waits up to milliseconds; when the event was signalled it is reset in
    // the same step, so a Set that comes after a time-out stays for the next
    // wait. WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED before Create.
    DWORD WaitAndReset(unsigned milliseconds);

private:
    HANDLE m_event = nullptr;
};
