// Handles, events, semaphores and threads of the platform layer.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"
#include "Eventually.h"

namespace {

using kalvortest::Eventually;

// A closed handle fails every call with WAIT_FAILED or false, and waits set errno to EBADF.
TEST(Handles, ClosedAndUnknownHandlesFailWithoutTouchingAnything)
{
    const HANDLE event = CreateEventA(true, true);
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    errno = 0;
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    // A new object never gets the closed one's number.
    const HANDLE next = CreateEventA(true, true);
    EXPECT_NE(next, event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    CloseHandle(next);
}

TEST(Handles, AHandleOfOneKindIsNoHandleOfAnother)
{
    // Each handle records its kind, so event calls on a semaphore fail, and the reverse fails as
    // well.
    const HANDLE semaphore = CreateSemaphoreA(1, 1);
    EXPECT_FALSE(SetEvent(semaphore));
    EXPECT_EQ(WaitForEventAndReset(semaphore, 0), WAIT_FAILED);
    const HANDLE event = CreateEventA(true, false);
    EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr));
    CloseHandle(event);
    CloseHandle(semaphore);
}

TEST(Events, OnlyManualResetEventsAreMade)
{
    errno = 0;
    // The first argument asks for manual reset; auto-reset events are refused with EINVAL.
    EXPECT_EQ(CreateEventA(false, false), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

// A manual-reset event stays signalled for repeated waits, including an INFINITE one, until
// ResetEvent.
TEST(Events, StaySignalledForEveryWaiterUntilReset)
{
    const HANDLE event = CreateEventA(true, false);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Events, PulseReleasesTheWaitersOfThatMomentOnly)
{
    // Two threads wait plainly and the third resets on release. The pulse waits until all three
    // are counted as waiters, so each one must be released.
    const HANDLE event = CreateEventA(true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&, i] {
            const DWORD result = i == 2 ? WaitForEventAndReset(event, INFINITE) : WaitForSingleObject(event, INFINITE);
            if (result == WAIT_OBJECT_0) ++released;
        });
    ASSERT_TRUE(Eventually([&] { return EventWaiterCount(event) == 3; }));
    ASSERT_TRUE(PulseEvent(event));
    // A thread that starts waiting after the pulse is not released by it, not
    // even while the released ones are still waking.
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(released.load(), 3);
    // Non-signalled afterwards: a later waiter is not released by that pulse.
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    // A pulse with nobody waiting is lost.
    ASSERT_TRUE(PulseEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // After the joins no waiter is left, and a closed handle reports -1.
    EXPECT_EQ(EventWaiterCount(event), 0);
    CloseHandle(event);
    EXPECT_EQ(EventWaiterCount(event), -1);
}

TEST(Semaphores, CountUpToTheirMaximum)
{
    // The arguments are initial count and maximum. An initial count above the maximum, or a
    // maximum of 0, is refused.
    EXPECT_EQ(CreateSemaphoreA(2, 1), nullptr);
    EXPECT_EQ(CreateSemaphoreA(0, 0), nullptr);
    const HANDLE semaphore = CreateSemaphoreA(0, 2);
    long previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);
    errno = 0;
    // The count is 1, and adding 2 would give 3, above the maximum of 2. The release fails with
    // EOVERFLOW and leaves both the count and previous unchanged.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_EQ(previous, 0);  // untouched by the refused release
    // A release count of 0 is refused.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
    // The count is now 2, so two waits succeed at once and the third times out.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 20), WAIT_TIMEOUT);
    CloseHandle(semaphore);
}

// State shared between a test and its thread. go holds the thread until the test lets it continue.
// self and the selfWait fields serve the self-wait test.
struct ThreadRecord {
    std::atomic<DWORD> seenId{0};
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    HANDLE self = nullptr;
    DWORD selfWait = 0;
    int selfWaitError = 0;
};

DWORD RecordIdAndWait(void* parameter)
{
    auto* record = static_cast<ThreadRecord*>(parameter);
    // The id is recorded first, so the test can compare it with what CreateThread reported.
    record->seenId = GetCurrentThreadId();
    while (!record->go) std::this_thread::yield();
    record->done = true;
    return 0;
}

TEST(Threads, IdIsKnownOnReturnAndWaitEndsAfterTheRoutine)
{
    ThreadRecord record;
    DWORD id = 0;
    // The id is written before CreateThread returns, while the thread is still held by go.
    const HANDLE thread = CreateThread(RecordIdAndWait, &record, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);  // still held by go
    record.go = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(record.done);
    EXPECT_EQ(record.seenId.load(), id);
    // A finished thread's handle stays signalled for later waits.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ClosingTheHandleLetsTheThreadRunOn)
{
    ThreadRecord record;
    // A null id pointer is accepted.
    const HANDLE thread = CreateThread(RecordIdAndWait, &record, nullptr);
    ASSERT_TRUE(CloseHandle(thread));
    record.go = true;
    EXPECT_TRUE(Eventually([&] { return record.done.load(); }));
    // The thread may still be finishing; the record lives in this test, which
    // ends only after done, and the thread touches it no more after that.
}

DWORD WaitOnItself(void* parameter)
{
    auto* record = static_cast<ThreadRecord*>(parameter);
    while (!record->go) std::this_thread::yield();
    record->selfWait = WaitForSingleObject(record->self, INFINITE);
    // errno is read straight after the failed wait, before anything else can change it.
    record->selfWaitError = errno;
    return 0;
}

TEST(Threads, AThreadWaitingOnItselfFailsInsteadOfHanging)
{
    ThreadRecord record;
    record.self = CreateThread(WaitOnItself, &record, nullptr);
    ASSERT_NE(record.self, nullptr);
    record.go = true;
    // The thread ends because its wait on itself fails with EDEADLK instead of blocking.
    EXPECT_EQ(WaitForSingleObject(record.self, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(record.selfWait, WAIT_FAILED);
    EXPECT_EQ(record.selfWaitError, EDEADLK);
    CloseHandle(record.self);
}

TEST(Threads, CreationFailsWhileTheTestHookLives)
{
    ThreadRecord record;
    record.go = true;
    {
        // While this object exists, CreateThread fails with EAGAIN and leaves the id output
        // untouched.
        ThreadCreationFailsForTest failing;
        errno = 0;
        DWORD id = 7;
        EXPECT_EQ(CreateThread(RecordIdAndWait, &record, &id), nullptr);
        EXPECT_EQ(errno, EAGAIN);
        EXPECT_EQ(id, 7u);
    }
    // Once the hook has gone out of scope, thread creation works again.
    const HANDLE thread = CreateThread(RecordIdAndWait, &record, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
}

}  // namespace
