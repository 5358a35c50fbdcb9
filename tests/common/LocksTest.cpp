/*
 * Checks the recursive locking wrappers. A held section is probed from a second thread, because
 * the owning thread could re-enter it and would report it free. The tests cover matched Enter and
 * Leave counts, and CAutoLock_PUB releasing at scope end and during exception unwinding. They also
 * check that two counters stay exact under four competing threads.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "common/Locks.h"

namespace {

// Whether another thread could enter the section right now.
bool FreeForOthers(CRITICAL_SECTION* section)
{
    // The probe runs on a fresh thread that is joined before returning. It leaves at once if it
    // got in, so the probe never keeps the section held.
    bool entered = false;
    std::thread other([&] {
        entered = TryEnterCriticalSection(section);
        if (entered) LeaveCriticalSection(section);
    });
    other.join();
    return entered;
}

// Treats the lock object's address as its CRITICAL_SECTION, so these tests depend on the section
// lying at the start of CSimpleLock_PUB.
CRITICAL_SECTION* SectionOf(CSimpleLock_PUB& lock) { return reinterpret_cast<CRITICAL_SECTION*>(&lock); }

TEST(Locks, EachEnterNeedsItsLeave)
{
    CSimpleLock_PUB lock;
    lock.Enter();
    lock.Enter();  // the holder may enter again
    lock.Leave();
    // After two Enters and one Leave, the section is still held.
    EXPECT_FALSE(FreeForOthers(SectionOf(lock)));
    lock.Leave();
    EXPECT_TRUE(FreeForOthers(SectionOf(lock)));
}

TEST(Locks, AutoLockOverSimpleLockHoldsItsSection)
{
    CSimpleLock_PUB lock;
    {
        CAutoLock_PUB guard(&lock);
        EXPECT_FALSE(FreeForOthers(SectionOf(lock)));
        lock.Enter();  // same thread: recursive
        lock.Leave();
        EXPECT_FALSE(FreeForOthers(SectionOf(lock)));
    }
    EXPECT_TRUE(FreeForOthers(SectionOf(lock)));
}

TEST(Locks, AutoLockLeavesWhenAnExceptionPasses)
{
    CRITICAL_SECTION section;
    InitializeLock(&section);
    try {
        CAutoLock_PUB guard(&section);
        throw std::runtime_error("leaving the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(FreeForOthers(&section));
    DeleteLock(&section);
}

// Unprotected read-modify-write steps from several threads lose counts
// unless the lock keeps them apart.
TEST(Locks, KeepThreadsApart)
{
    CLock_PUB lock;
    CSimpleLock_PUB simple;
    long viaLock = 0;
    long viaSimple = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each round takes CLock_PUB twice to exercise recursion. The guard then releases simple
        // at the end of the loop body. Both totals must reach 4 * 20000 = 80000.
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.Lock();
                lock.Lock();
                ++viaLock;
                lock.Unlock();
                lock.Unlock();
                CAutoLock_PUB guard(&simple);
                ++viaSimple;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(viaLock, long{kThreads} * kRounds);
    EXPECT_EQ(viaSimple, long{kThreads} * kRounds);
}

}  // namespace
