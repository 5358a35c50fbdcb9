#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kalvor_test {

namespace {

// In a fresh run: "<test name> <call number> <descriptor>", the call whose
// body it runs and where it says it got there.
const char kFreshRunVariable[] = "KALVOR_TEST_FRESH_RUN";
// What a child whose body returned ends with.
const int kBodyReturned = 125;

int ExitCodeOf(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != kBodyReturned ? WEXITSTATUS(status) : -1;
}

std::string CurrentTestName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
}

}  // namespace

int ExitCodeInForkedChild(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        body();
        _exit(kBodyReturned);
    }
    return ExitCodeOf(child);
}

int ExitCodeInFreshRun(const std::function<void()>& body)
{
    // Calls are numbered within their test, as the fresh run that runs only
    // that test numbers them.
    static std::string lastTest;
    static int calls = 0;
    const std::string test = CurrentTestName();
    if (test != lastTest) {
        lastTest = test;
        calls = 0;
    }
    const int call = ++calls;

    if (const char* fresh = std::getenv(kFreshRunVariable)) {
        // This is the fresh run: only the call it was started for runs its body.
        char name[1024] = {};
        int wanted = 0;
        int reached = -1;
        if (std::sscanf(fresh, "%1023s %d %d", name, &wanted, &reached) != 3 || test != name || call != wanted)
            return -1;
        unsetenv(kFreshRunVariable);
        if (write(reached, "!", 1) != 1) _exit(kBodyReturned);
        close(reached);
        body();
        _exit(kBodyReturned);
    }

    int reached[2];
    if (pipe2(reached, O_CLOEXEC) != 0) return -1;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return -1;
    self[length] = '\0';
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The write end stays open across exec; the read end does not.
        const int writeEnd = fcntl(reached[1], F_DUPFD, 3);
        const std::string fresh = test + " " + std::to_string(call) + " " + std::to_string(writeEnd);
        const std::string filter = "--gtest_filter=" + test;
        setenv(kFreshRunVariable, fresh.c_str(), 1);
        execl(self, self, filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(reached[1]);
    char mark = 0;
    ssize_t got;
    while ((got = read(reached[0], &mark, 1)) < 0 && errno == EINTR) {
    }
    close(reached[0]);
    const int code = ExitCodeOf(child);
    return got == 1 ? code : -1;
}

}  // namespace kalvor_test
