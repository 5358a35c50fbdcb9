#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/Event.h"
#include "common/TimeInterval.h"
#include "common/WaitObjects.h"
#include "tests/platform/Eventually.h"

namespace {

static_assert(!std::is_copy_constructible<CEvent_PUB>::value && !std::is_copy_assignable<CEvent_PUB>::value,
              "an event has one owner");
static_assert(!std::is_copy_constructible<CSemaphore_PUB>::value, "a semaphore has one owner");

using kalvortest::Eventually;

// Threads that each wait on the event with WaitAndReset and count in
// released when their wait is released.
std::vector<std::thread> StartResettingWaiters(CEvent_PUB& event, int count, DWORD limit, std::atomic<int>& released)
{
    std::vector<std::thread> waiters;
    for (int i = 0; i < count; ++i)
        waiters.emplace_back([&event, limit, &released] {
            if (event.WaitAndReset(limit) == WAIT_OBJECT_0) ++released;
        });
    return waiters;
}

TEST(Semaphore, CountsToOneOnly)
{
    CSemaphore_PUB semaphore;
    EXPECT_TRUE(semaphore.Post());
    EXPECT_FALSE(semaphore.Post());  // refused: the count stays 1
    EXPECT_EQ(semaphore.Wait(), WAIT_OBJECT_0);
    // The count is 0 now (the second Post was not kept), so a Post is taken again.
    EXPECT_TRUE(semaphore.Post());
    EXPECT_EQ(semaphore.Wait(), WAIT_OBJECT_0);
}

TEST(Semaphore, WaitBlocksUntilAPost)
{
    CSemaphore_PUB semaphore;
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        semaphore.Wait();
        passed = true;
    });
    EXPECT_FALSE(passed);
    semaphore.Post();
    waiter.join();
    EXPECT_TRUE(passed);
}

TEST(Event, NothingWorksBeforeCreateOrAfterClose)
{
    CEvent_PUB event;
    EXPECT_FALSE(event.Set());
    EXPECT_FALSE(event.Pulse());
    EXPECT_EQ(event.WaitAndReset(0), WAIT_FAILED);
    EXPECT_FALSE(event.Close());
    ASSERT_NE(event.Create(), nullptr);
    EXPECT_TRUE(event.Close());
    EXPECT_FALSE(event.Set());
    EXPECT_EQ(event.WaitAndReset(0), WAIT_FAILED);
}

TEST(Event, WaitAndResetTakesASignalOnce)
{
    CEvent_PUB event;
    const HANDLE handle = event.Create();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);  // created non-signalled
    ASSERT_TRUE(event.Set());
    EXPECT_TRUE(event.Set());
    CTimeInterval interval;
    interval.Start();
    EXPECT_EQ(event.WaitAndReset(10000), WAIT_OBJECT_0);
    EXPECT_LT(interval.ElapsedMs(), 5000);  // at once, not after the limit
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
    interval.Start();
    EXPECT_EQ(event.WaitAndReset(50), WAIT_TIMEOUT);
    EXPECT_GE(interval.ElapsedMs(), 50);
}

TEST(Event, WaitAndResetReturnsWhenSetMeanwhile)
{
    CEvent_PUB event;
    const HANDLE handle = event.Create();
    std::thread setter([&] {
        EXPECT_TRUE(Eventually([&] { return EventWaiterCount(handle) == 1; }));
        event.Set();
    });
    EXPECT_EQ(event.WaitAndReset(INFINITE), WAIT_OBJECT_0);
    setter.join();
}

// A Set that lands just as a short wait times out is never lost: either that
// wait took it, or it is still there for the next one. The Sets are spread
// over the time around the wait's limit.
TEST(Event, ASetRacingATimeOutIsNeverLost)
{
    for (int round = 0; round < 1000; ++round) {
        CEvent_PUB event;
        event.Create();
        DWORD result = WAIT_FAILED;
        std::thread waiter([&] { result = event.WaitAndReset(1); });
        const auto setAt = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 37 % 1500);
        while (std::chrono::steady_clock::now() < setAt) {
        }
        event.Set();
        waiter.join();
        ASSERT_NE(result, WAIT_FAILED);
        const DWORD next = event.WaitAndReset(0);
        if (result == WAIT_TIMEOUT)
            ASSERT_EQ(next, WAIT_OBJECT_0) << "round " << round << ": the Set was lost";
        else
            ASSERT_EQ(next, WAIT_TIMEOUT) << "round " << round << ": one Set taken twice";
    }
}

// One Set releases every thread waiting at that moment, whether it resets the
// event afterwards or only waits; the first to wake resetting the event must
// not keep the others waiting.
TEST(Event, ASetReleasesEveryWaiterOfBothKinds)
{
    for (int round = 0; round < 20; ++round) {
        CEvent_PUB event;
        const HANDLE handle = event.Create();
        std::vector<DWORD> results(4, WAIT_FAILED);
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i)
            waiters.emplace_back([&, i] {
                results[i] = i % 2 ? WaitForSingleObject(handle, 5000) : event.WaitAndReset(5000);
            });
        ASSERT_TRUE(Eventually([&] { return EventWaiterCount(handle) == 4; }));
        ASSERT_TRUE(event.Set());
        for (auto& waiter : waiters) waiter.join();
        for (int i = 0; i < 4; ++i) ASSERT_EQ(results[i], WAIT_OBJECT_0) << "round " << round << ", waiter " << i;
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);  // reset by the waits that reset
    }
}

// A wait resets the signal that released it, never a Set that came after:
// once the first of two released waiters is back, a second Set stays,
// however late the other waiter wakes.
TEST(Event, AWaitNeverResetsALaterSet)
{
    for (int round = 0; round < 200; ++round) {
        CEvent_PUB event;
        const HANDLE handle = event.Create();
        std::atomic<int> back{0};
        std::vector<std::thread> waiters = StartResettingWaiters(event, 2, 5000, back);
        ASSERT_TRUE(Eventually([&] { return EventWaiterCount(handle) == 2; }));
        ASSERT_TRUE(event.Set());
        ASSERT_TRUE(Eventually([&] { return back.load() >= 1; }));
        ASSERT_TRUE(event.Set());
        for (auto& waiter : waiters) waiter.join();
        ASSERT_EQ(back.load(), 2) << "round " << round;
        ASSERT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0) << "round " << round << ": the second Set was reset";
    }
}

TEST(Event, PulseReleasesOnlyTheThreadsWaitingThen)
{
    CEvent_PUB event;
    const HANDLE handle = event.Create();
    std::atomic<int> released{0};
    std::vector<std::thread> waiters = StartResettingWaiters(event, 2, INFINITE, released);
    ASSERT_TRUE(Eventually([&] { return EventWaiterCount(handle) == 2; }));
    ASSERT_TRUE(event.Pulse());
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(event.WaitAndReset(20), WAIT_TIMEOUT);  // left non-signalled
}

TEST(Event, CreateAgainAndDestructionCloseTheOpenEvent)
{
    HANDLE first = nullptr;
    HANDLE second = nullptr;
    {
        CEvent_PUB event;
        first = event.Create();
        second = event.Create();
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        EXPECT_FALSE(SetEvent(first));  // closed by the second Create
        EXPECT_TRUE(SetEvent(second));
    }
    EXPECT_FALSE(SetEvent(second));  // closed when the object ended
}

}  // namespace
