// Lowers the process's address-space limit to what it uses now plus some
// room, for as long as the object lives: the next allocation that does not
// fit fails as it would on a machine out of memory. The sanitizers reserve
// their shadow memory up front and cannot run under such a limit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/ChildProcess.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KALVOR_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KALVOR_TEST_SANITIZED 1
#endif
#endif

class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(size_t room)
    {
        getrlimit(RLIMIT_AS, &saved);
        rlimit tight = saved;
        tight.rlim_cur = InUse() + room;
        applied = setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool applied = false;

    // The address space the process uses now, in bytes (0 when unknown).
    static size_t InUse()
    {
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
    }

private:
    rlimit saved {};
};

// Runs check in a child process (a fresh run of the calling test) whose
// threads share one allocator arena: a thread's arena
// of its own grows inside address space reserved before a limit, which the
// limit then does not bind. check returns 0 when all went as it should, else
// the number of the step that did not; cleanUp runs in the child afterwards
// (it ends without the test's own tear-down).
template <typename Check, typename CleanUp>
void ExpectInChildWithOneArena(Check check, CleanUp cleanUp)
{
    setenv("MALLOC_ARENA_MAX", "1", 1);
    const int exitCode = kalvor_test::ExitCodeInFreshRun([&] {
        const int failedStep = check();
        cleanUp();
        std::exit(failedStep);
    });
    EXPECT_EQ(exitCode, 0);
    unsetenv("MALLOC_ARENA_MAX");
}
