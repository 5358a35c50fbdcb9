#include "Event.h"

#include "HandleTable.h"

#include <cerrno>
#include <cstdint>

namespace {

class Event : public kalvor::WaitableObject {
public:
    explicit Event(bool signalled) : m_signalled(signalled) {}

    DWORD Wait(DWORD milliseconds) override { return WaitAndMaybeReset(milliseconds, false); }

    DWORD WaitAndMaybeReset(DWORD milliseconds, bool reset)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_signalled) {
            // Released by the first Set or pulse after the wait began, even
            // when another waiter has reset the event before this one looks.
            const std::uint64_t begun = m_releases;
            ++m_waiters;
            const bool released =
                kalvor::WaitUntil(m_changed, lock, milliseconds, [&] { return m_releases != begun; });
            --m_waiters;
            if (!released) return WAIT_TIMEOUT;
            // Reset only the signal that released this wait: a later Set stays.
            if (m_signalSince != begun + 1) return WAIT_OBJECT_0;
        }
        if (reset) m_signalled = false;
        return WAIT_OBJECT_0;
    }

    void Set()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_signalled) return;  // already signalled: one signal, as before
        m_signalled = true;
        m_signalSince = ++m_releases;
        m_changed.notify_all();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_signalled = false;
    }

    void Pulse()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        ++m_releases;
        m_signalled = false;
        m_changed.notify_all();
    }

    int Waiters()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_waiters;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
    int m_waiters = 0;
    // Each Set that signals the event and each pulse releases the threads
    // waiting then; m_signalSince names the release that began the signal.
    std::uint64_t m_releases = 0;
    std::uint64_t m_signalSince = 0;
};

std::shared_ptr<Event> FindEvent(HANDLE handle)
{
    std::shared_ptr<Event> event = kalvor::FindHandleOf<Event>(handle);
    if (!event) errno = EBADF;
    return event;
}

}  // namespace

HANDLE CreateEventA(bool manualReset, bool initialState)
{
    if (!manualReset) {
        errno = EINVAL;
        return nullptr;
    }
    return kalvor::RegisterHandle(std::make_shared<Event>(initialState));
}

bool SetEvent(HANDLE handle)
{
    const auto event = FindEvent(handle);
    if (event) event->Set();
    return event != nullptr;
}

bool ResetEvent(HANDLE handle)
{
    const auto event = FindEvent(handle);
    if (event) event->Reset();
    return event != nullptr;
}

bool PulseEvent(HANDLE handle)
{
    const auto event = FindEvent(handle);
    if (event) event->Pulse();
    return event != nullptr;
}

DWORD WaitForEventAndReset(HANDLE handle, DWORD milliseconds)
{
    const auto event = FindEvent(handle);
    return event ? event->WaitAndMaybeReset(milliseconds, true) : WAIT_FAILED;
}

int EventWaiterCount(HANDLE handle)
{
    const auto event = FindEvent(handle);
    return event ? event->Waiters() : -1;
}
