// The table behind the handles, for the files that create waitable objects.
#pragma once

#include "Handle.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kalvor {

class WaitableObject {
public:
    virtual ~WaitableObject() = default;
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

// Gives the object a new handle; null (ENOMEM) when the table cannot grow.
HANDLE RegisterHandle(std::shared_ptr<WaitableObject> object);
// The object behind a handle, null when the handle is null, closed or unknown.
std::shared_ptr<WaitableObject> FindHandle(HANDLE handle);
// Removes the handle; false when it is not in the table.
bool RemoveHandle(HANDLE handle);

template <typename Object>
std::shared_ptr<Object> FindHandleOf(HANDLE handle)
{
    return std::dynamic_pointer_cast<Object>(FindHandle(handle));
}

// Waits on condition with lock held until ready() or milliseconds have
// passed (INFINITE: no limit); returns ready().
template <typename Ready>
bool WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, DWORD milliseconds,
               Ready ready)
{
    if (milliseconds == INFINITE) {
        condition.wait(lock, ready);
        return true;
    }
    return condition.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

}  // namespace kalvor
