// The requests the simulator received, kept for assertions in tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "DeviceSimulator.h"

namespace devsim {

// Thread-safe record of received requests; All and OfSide return copies, so later Adds never
// change what a test already holds.
class RequestLog {
public:
    void Add(ReceivedRequest request);
    std::vector<ReceivedRequest> All() const;
    std::vector<ReceivedRequest> OfSide(Side side) const;
    void Clear();
    bool WaitFor(Side side, std::size_t count, std::chrono::milliseconds timeout) const;

private:
    std::size_t CountLocked(Side side) const;

    mutable std::mutex mutex;
    // Signalled by Add; WaitFor sleeps on it.
    mutable std::condition_variable added;
    std::vector<ReceivedRequest> requests;
};

}  // namespace devsim
