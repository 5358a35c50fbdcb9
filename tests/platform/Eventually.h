// Waiting in a test for something another thread brings about.
#pragma once

#include <chrono>
#include <thread>

namespace kalvortest {

// Yields until condition() holds; false when it did not within 20 s.
template <typename Condition>
bool Eventually(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace kalvortest
