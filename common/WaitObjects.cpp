/*
 * Wraps a semaphore (count 0, at most 1) and a manual-reset event, each closing its own handle;
 * the event must be made with Create before Set, Pulse or WaitAndReset can use it.
 */
#include "WaitObjects.h"

#include "platform/Event.h"
#include "platform/Semaphore.h"

CSemaphore_PUB::CSemaphore_PUB() : m_semaphore(CreateSemaphoreA(0, 1)) {}
CSemaphore_PUB::~CSemaphore_PUB() { CloseHandle(m_semaphore); }
bool CSemaphore_PUB::Post() { return ReleaseSemaphore(m_semaphore, 1, nullptr); }
DWORD CSemaphore_PUB::Wait() { return WaitForSingleObject(m_semaphore, INFINITE); }

CEvent_PUB::~CEvent_PUB()
{
    if (m_event) Close();
}

HANDLE CEvent_PUB::Create()
{
    // An open event is closed first so that calling Create twice does not leak the earlier handle.
    if (m_event) Close();
    m_event = CreateEventA(true, false);
    return m_event;
}

bool CEvent_PUB::Close()
{
    const bool closed = CloseHandle(m_event);
    // Clearing the handle lets the destructor skip a second close.
    m_event = nullptr;
    return closed;
}

bool CEvent_PUB::Set() { return SetEvent(m_event); }
bool CEvent_PUB::Pulse() { return PulseEvent(m_event); }
DWORD CEvent_PUB::WaitAndReset(unsigned milliseconds) { return WaitForEventAndReset(m_event, milliseconds); }
