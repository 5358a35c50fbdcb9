// Tick count, high-resolution counter, sleeping, last error, system facts.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/LastError.h"
#include "platform/PerformanceCounter.h"
#include "platform/Sleep.h"
#include "platform/SystemInfo.h"
#include "platform/TickCount.h"

namespace {

// Reads the counter, giving 0 when the read fails.
std::int64_t Counter()
{
    std::int64_t count = 0;
    QueryPerformanceCounter(&count);
    return count;
}

TEST(Clocks, CounterRunsInNanosecondsAndNeverBack)
{
    std::int64_t frequency = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A frequency of 10^9 means the counter counts nanoseconds.
    EXPECT_EQ(frequency, 1000000000);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
    std::int64_t last = Counter();
    EXPECT_GT(last, 0);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t now = Counter();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Clocks, TickCountFollowsTheCounter)
{
    const std::int64_t before = Counter();
    const DWORD tick = GetTickCount();
    const std::int64_t after = Counter();
    // The tick count is the counter's milliseconds, cut to 32 bits.
    // Taken modulo 2^32, a tick before the counter's would be a huge distance.
    const DWORD sinceBefore = tick - static_cast<DWORD>(before / 1000000);
    // The extra millisecond allows for both readings being cut down to whole milliseconds.
    EXPECT_LE(sinceBefore, static_cast<DWORD>((after - before) / 1000000 + 1));
}

// This is atomic because the handler runs on the sleeper thread while the main thread reads it.
std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }

TEST(Clocks, SleepLastsItsWholeTimeThroughSignals)
{
    struct sigaction count {};
    struct sigaction previous {};
    count.sa_handler = CountSignal;  // without SA_RESTART: the sleep sees EINTR
    sigemptyset(&count.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &count, &previous), 0);
    g_signals = 0;
    std::atomic<bool> asleep{false};
    std::atomic<bool> awake{false};
    std::int64_t slept = 0;
    std::thread sleeper([&] {
        const std::int64_t start = Counter();
        asleep = true;
        Sleep(200);
        slept = Counter() - start;
        awake = true;
    });
    const pthread_t target = sleeper.native_handle();
    while (!asleep) std::this_thread::yield();
    // Keeps interrupting every 5 ms until the sleep returns, so a Sleep that stopped early at
    // EINTR would measure less than 200 ms.
    while (!awake) {
        pthread_kill(target, SIGUSR2);
        usleep(5000);
    }
    sleeper.join();
    // Puts back the handler that was there before the test.
    sigaction(SIGUSR2, &previous, nullptr);
    EXPECT_GT(g_signals.load(), 0);
    // 200 ms is 200,000,000 counter nanoseconds.
    EXPECT_GE(slept, 200 * 1000000LL);
}

TEST(LastError, IsErrno)
{
    SetLastError(ENOENT);
    // Setting and getting both go straight through errno.
    EXPECT_EQ(errno, ENOENT);
    errno = EACCES;
    EXPECT_EQ(GetLastError(), EACCES);
}

TEST(SystemInfo, GivesPageSizeAndProcessors)
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(info.dwAllocationGranularity, info.dwPageSize);
    // A null pointer must return without crashing the test.
    GetSystemInfo(nullptr);
}

}  // namespace
