/*
 * Stores received requests under one mutex and lets tests wait until enough requests from one side
 * have arrived. WaitFor recounts under the lock on every wakeup, so spurious wakeups do no harm.
 */
#include "RequestLog.h"

namespace devsim {

void RequestLog::Add(ReceivedRequest request) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(std::move(request));
    }
    // Notifying after the lock is released spares woken waiters from blocking on a mutex Add still
    // holds.
    added.notify_all();
}

std::vector<ReceivedRequest> RequestLog::All() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

std::vector<ReceivedRequest> RequestLog::OfSide(Side side) const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<ReceivedRequest> out;
    for (const ReceivedRequest& request : requests) {
        if (request.side == side) out.push_back(request);
    }
    return out;
}

void RequestLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    requests.clear();
}

// The caller must already hold mutex; WaitFor's predicate runs with it locked.
std::size_t RequestLog::CountLocked(Side side) const {
    std::size_t count = 0;
    for (const ReceivedRequest& request : requests) count += request.side == side ? 1 : 0;
    return count;
}

bool RequestLog::WaitFor(Side side, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    // False when the timeout passes with fewer than count requests of that side; Clear sends no
    // notification.
    return added.wait_for(lock, timeout, [&] { return CountLocked(side) >= count; });
}

}  // namespace devsim
