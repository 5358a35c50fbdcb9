/*
 * Counting semaphores as waitable objects in the handle table: CreateSemaphoreA checks the counts
 * and registers a Semaphore, ReleaseSemaphore finds it by type and raises its count, and Wait
 * lowers it. One mutex guards the count, and a condition variable wakes the waiters.
 */
#include "Semaphore.h"

#include "HandleTable.h"

#include <cerrno>

namespace {

class Semaphore : public kalvor::WaitableObject {
public:
    Semaphore(long count, long maximum) : m_count(count), m_maximum(maximum) {}

    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!kalvor::WaitUntil(m_raised, lock, milliseconds, [&] { return m_count > 0; })) return WAIT_TIMEOUT;
        --m_count;
        return WAIT_OBJECT_0;
    }

    bool Release(long count, long* previous)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // Comparing against m_maximum - m_count never forms the sum, so it cannot overflow; with
        // maximum 3 and count 1, releasing 2 succeeds while 3 fails with EOVERFLOW.
        if (count <= 0 || count > m_maximum - m_count) {
            errno = count <= 0 ? EINVAL : EOVERFLOW;
            return false;
        }
        if (previous) *previous = m_count;
        m_count += count;
        m_raised.notify_all();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_raised;
    long m_count;
    const long m_maximum;
};

}  // namespace

HANDLE CreateSemaphoreA(long initialCount, long maximumCount)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        errno = EINVAL;
        return nullptr;
    }
    return kalvor::RegisterHandle(std::make_shared<Semaphore>(initialCount, maximumCount));
}

bool ReleaseSemaphore(HANDLE handle, long releaseCount, long* previousCount)
{
    const auto semaphore = kalvor::FindHandleOf<Semaphore>(handle);
    if (!semaphore) {
        errno = EBADF;
        return false;
    }
    return semaphore->Release(releaseCount, previousCount);
}
