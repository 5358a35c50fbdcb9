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
        // A pulse releases the waiters that were there before it: they see the
        // generation move on even when the event is already non-signalled again.
        const std::uint64_t generation = m_generation;
        ++m_waiters;
        const bool released = kalvor::WaitUntil(m_changed, lock, milliseconds,
                                                [&] { return m_signalled || m_generation != generation; });
        --m_waiters;
        if (!released) return WAIT_TIMEOUT;
        if (reset) m_signalled = false;
        return WAIT_OBJECT_0;
    }

    void Set()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_signalled = true;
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
        ++m_generation;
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
    std::uint64_t m_generation = 0;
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
