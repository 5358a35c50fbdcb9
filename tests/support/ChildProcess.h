// Runs part of a test in a process of its own and tells how that process
// ended, without the framework's death tests (whose capture of standard
// error always makes a file in the machine's /tmp). The child's output goes
// where the test's goes.
#pragma once

#include <functional>

namespace kalvor_test {

// The exit code of `body` run in a forked copy of this process (body ends
// the process itself, with _exit or exit); -1 when it died of a signal or
// returned instead.
int ExitCodeInForkedChild(const std::function<void()>& body);

// The exit code of `body` run in a fresh start of this test executable that
// runs only the calling test, up to this call, with the environment as it is
// now (for what is read only at start, such as the allocator's settings);
// -1 when the fresh run died of a signal or never reached the call.
int ExitCodeInFreshRun(const std::function<void()>& body);

}  // namespace kalvor_test
