/*
 * Tests for the thread helpers: StartFlaggedThread and StopFlaggedThread share a caller-owned
 * atomic running flag with the thread's routine, JoinThread waits on a handle, and the Os wrappers
 * create, join and close threads. Each routine writes what it saw into an atomic record, and the
 * test thread reads that record after the join. Waits between threads spin with yield on atomics
 * rather than sleeping. A flagged thread is expected to go through start, run until the flag is
 * cleared, then stop, which clears the flag, waits and nulls the handle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "common/OsWrappers.h"
#include "common/Threads.h"

namespace {

// Shared between the test thread and the started thread, so every field the routine writes is
// atomic.
struct Worker {
    // Must point at the same flag that was passed to StartFlaggedThread before the thread starts,
    // because RunWhileFlagged dereferences it without a null check.
    std::atomic<bool>* running = nullptr;
    std::atomic<bool> sawRunningAtStart{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> ended{false};
    std::atomic<DWORD> id{0};
};

// Goes on while the running flag is set.
DWORD RunWhileFlagged(void* parameter)
{
    auto* worker = static_cast<Worker*>(parameter);
    // Read once before the loop, so the test can tell that the flag was already true when the
    // routine began, not only later.
    worker->sawRunningAtStart = worker->running->load();
    while (worker->running->load()) {
        // Lets the test wait until the loop has really run before asking it to stop.
        ++worker->rounds;
        std::this_thread::yield();
    }
    worker->ended = true;
    return 0;
}

DWORD RecordId(void* parameter)
{
    auto* worker = static_cast<Worker*>(parameter);
    // The id as seen inside the thread, which the tests compare with the id that the creating call
    // reported through its out parameter.
    worker->id = GetCurrentThreadId();
    worker->ended = true;
    return 0;
}

TEST(FlaggedThread, RunsWhileFlaggedAndStopsOnRequest)
{
    std::atomic<bool> running{false};
    Worker worker;
    worker.running = &running;
    // Expected to set the flag before the routine runs and to return a non-null handle.
    HANDLE thread = StartFlaggedThread(RunWhileFlagged, &worker, &running);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(running);
    while (worker.rounds.load() < 10) std::this_thread::yield();
    // Clearing the flag is what ends the routine's loop. The stop then waits, reports
    // WAIT_OBJECT_0 and nulls the caller's handle.
    EXPECT_EQ(StopFlaggedThread(&thread, &running), WAIT_OBJECT_0);
    EXPECT_EQ(thread, nullptr);
    EXPECT_FALSE(running);
    EXPECT_TRUE(worker.sawRunningAtStart);  // the flag was set before the thread began
    EXPECT_TRUE(worker.ended);
}

TEST(FlaggedThread, FailedCreationLeavesTheFlagFalse)
{
    std::atomic<bool> running{true};
    Worker worker;
    worker.running = &running;
    // While this object is in scope, thread creation is expected to fail.
    ThreadCreationFailsForTest failing;
    EXPECT_EQ(StartFlaggedThread(RunWhileFlagged, &worker, &running), nullptr);
    // A failed start clears a flag that was true, so the flag never reports a thread that did not
    // start.
    EXPECT_FALSE(running);
    // A null flag pointer is also accepted and still gives no thread.
    EXPECT_EQ(StartFlaggedThread(RunWhileFlagged, &worker, nullptr), nullptr);
}

TEST(FlaggedThread, StopWithoutAThreadLeavesTheFlagAlone)
{
    // Both values are tried to show that a stop with no thread neither sets nor clears the flag.
    for (const bool flag : {true, false}) {
        std::atomic<bool> running{flag};
        HANDLE thread = nullptr;
        EXPECT_EQ(StopFlaggedThread(&thread, &running), WAIT_OBJECT_0);
        EXPECT_EQ(running.load(), flag);
        // A null pointer to the handle is treated like a null handle.
        EXPECT_EQ(StopFlaggedThread(nullptr, &running), WAIT_OBJECT_0);
        EXPECT_EQ(running.load(), flag);
    }
}

TEST(JoinThread, WaitsForTheRoutineThenAStaleHandleFails)
{
    Worker worker;
    DWORD id = 0;
    // Argument order differs from OsCreateThread: id out pointer, parameter, then routine.
    const HANDLE thread = StartThread(&id, &worker, RecordId);
    ASSERT_NE(thread, nullptr);
    // The join also closes the handle. It takes the handle by value, so the caller's copy stays
    // set to the closed value.
    EXPECT_EQ(JoinThread(thread), WAIT_OBJECT_0);
    EXPECT_TRUE(worker.ended);
    EXPECT_EQ(worker.id.load(), id);
    // The caller's copy still holds the closed handle: joining it again must
    // fail, not reach the released thread.
    errno = 0;
    // A stale handle is refused with errno set to EBADF.
    EXPECT_EQ(JoinThread(thread), WAIT_FAILED);
    EXPECT_EQ(errno, EBADF);
    // A null handle counts as already joined.
    EXPECT_EQ(JoinThread(nullptr), WAIT_OBJECT_0);
}

// Results of a thread that tries to join and stop itself. self is atomic because the test stores
// it only after the thread has started.
struct SelfJoin {
    std::atomic<HANDLE> self{nullptr};
    DWORD joined = 0;
    DWORD stopped = 0;
    HANDLE afterStop = nullptr;
    HANDLE afterOsJoin = nullptr;
};

DWORD JoinItself(void* parameter)
{
    auto* record = static_cast<SelfJoin*>(parameter);
    while (!record->self.load()) std::this_thread::yield();
    // Joining one's own thread is expected to give WAIT_FAILED rather than deadlock.
    record->joined = JoinThread(record->self);
    HANDLE copy = record->self;
    // A stop with a null flag on its own handle also fails and must leave the handle copy
    // untouched.
    record->stopped = StopFlaggedThread(&copy, nullptr);
    record->afterStop = copy;
    // The Os join is expected to leave its own handle non-null, so the owner can still join it.
    OsJoinThread(&copy);
    record->afterOsJoin = copy;
    return 0;
}

TEST(JoinThread, AThreadJoiningItselfFailsAndKeepsItsHandle)
{
    SelfJoin record;
    // The id out pointer may be null.
    const HANDLE thread = StartThread(nullptr, &record, JoinItself);
    ASSERT_NE(thread, nullptr);
    // Stored after the start; the routine spins until it sees the handle.
    record.self = thread;
    // The handle is still open for the owner to join.
    EXPECT_EQ(JoinThread(thread), WAIT_OBJECT_0);
    EXPECT_EQ(record.joined, WAIT_FAILED);
    EXPECT_EQ(record.stopped, WAIT_FAILED);
    EXPECT_EQ(record.afterStop, thread);
    EXPECT_EQ(record.afterOsJoin, thread);
}

// Both wrappers accept a null pointer and a pointer to a null handle.
TEST(OsThreads, JoinAndCloseLeaveANullHandle)
{
    HANDLE none = nullptr;
    OsJoinThread(&none);
    OsCloseHandle(&none);
    EXPECT_EQ(none, nullptr);
    OsJoinThread(nullptr);
    OsCloseHandle(nullptr);

    Worker worker;
    DWORD id = 0;
    HANDLE thread = OsCreateThread(RecordId, &worker, &id);
    ASSERT_NE(thread, nullptr);
    const HANDLE copy = thread;
    // The join closes the handle and nulls it, so the copy's CloseHandle below fails.
    OsJoinThread(&thread);
    EXPECT_EQ(thread, nullptr);
    EXPECT_TRUE(worker.ended);
    EXPECT_EQ(worker.id.load(), id);
    EXPECT_FALSE(CloseHandle(copy));  // already closed by the join

    Worker second;
    HANDLE other = OsCreateThread(RecordId, &second);
    // Waiting directly does not close the handle; OsCloseHandle does, and then nulls it.
    ASSERT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
    OsCloseHandle(&other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(OsCurrentThreadId(), GetCurrentThreadId());
}

}  // namespace
