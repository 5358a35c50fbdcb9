// Helpers of the window tests: a sink that records notifications, and
// pumping the toolkit's queued events.
#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/utils.h>

#include "view/DialogView.h"

namespace kalvor {

struct RecordingSink : INotificationSink {
    std::vector<std::pair<int, int>> notifications;
    std::function<void(int, int)> onNotify;
    void OnNotify(int id, int notification) override
    {
        notifications.emplace_back(id, notification);
        if (onNotify) onNotify(id, notification);
    }
};

// Runs queued calls and events until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
    return true;
}

inline void PumpPending()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

}  // namespace kalvor
