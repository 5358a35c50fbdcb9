// The scratch home every test process runs in (tests/support/ScratchHome.h).
#include "tests/support/ScratchHome.h"

#include "tests/support/CapturedOutput.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using kalvor_test::ScratchHomeFolder;
using kalvor_test::ScratchHomePrefix;
using kalvortest::ScratchFolder;

// The scratch home is already set up when the test body runs. HOME points to it, its name starts
// with the prefix for this process id, and the temp directory, TMPDIR, the XDG folders and the
// session bus socket all lie inside it.
TEST(ScratchHome, HomeAndPerUserFoldersPointIntoIt)
{
    const std::string home = ScratchHomeFolder();
    ASSERT_FALSE(home.empty());
    EXPECT_TRUE(std::filesystem::is_directory(home));
    // rfind(prefix, 0) == 0 is a starts-with test, because rfind from position 0 can only match at
    // position 0.
    EXPECT_EQ(std::filesystem::path(home).filename().string().rfind(ScratchHomePrefix(getpid()), 0), 0u) << home;
    ASSERT_NE(getenv("HOME"), nullptr);
    EXPECT_EQ(std::string(getenv("HOME")), home);
    // Owner-only, in the build's test-scratch folder (which others may pass
    // but not list), never in the machine's /tmp.
    EXPECT_EQ(std::filesystem::path(home).parent_path().string(), KALVOR_TEST_SCRATCH_ROOT);
    EXPECT_EQ(kalvortest::FileMode(KALVOR_TEST_SCRATCH_ROOT), 0711u);
    EXPECT_EQ(kalvortest::FileMode(home), 0700u);
    EXPECT_EQ(std::filesystem::temp_directory_path().string(), home + "/tmp");
    const std::string made = kalvor_test::MakeTempFolder("kalvor-made");
    EXPECT_EQ(made.rfind(home + "/tmp/kalvor-made-", 0), 0u) << made;
    EXPECT_TRUE(std::filesystem::is_directory(made));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"}) {
        ASSERT_NE(getenv(name), nullptr) << name;
        EXPECT_EQ(std::string(getenv(name)).rfind(home + "/", 0), 0u) << name;
    }
    ASSERT_NE(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_EQ(std::string(getenv("DBUS_SESSION_BUS_ADDRESS")).rfind("unix:path=" + home + "/", 0), 0u);
}

// Captured output is kept in the scratch home's temporary folder, not in the
// machine's /tmp.
TEST(ScratchHome, CapturedOutputIsKeptInIt)
{
    char target[4096] = {};
    std::string said;
    {
        kalvor_test::CapturedOutput captured(STDERR_FILENO);
        // Standard error's link in /proc/self/fd is read while the capture is active, which shows
        // the file it is redirected to; one byte is kept free so target stays NUL-terminated.
        const ssize_t length = readlink("/proc/self/fd/2", target, sizeof target - 1);
        std::fputs("to the capture\n", stderr);
        said = captured.Text();
        ASSERT_GT(length, 0);
    }
    EXPECT_EQ(said, "to the capture\n");
    EXPECT_EQ(std::string(target).rfind(ScratchHomeFolder() + "/tmp/", 0), 0u) << target;
}

// The id of a process that has ended.
int EndedProcess()
{
    // Forks a child that exits at once and reaps it, so the returned id belongs to a process that
    // has ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// Only folders named with the prefix of an ended process are removed. The running process's
// folder, a folder with another name and a plain file with the stale prefix all stay.
TEST(ScratchHome, FoldersOfEndedProcessesAreRemovedAtStart)
{
    ScratchFolder dir;
    const int ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const std::string stale = dir / (ScratchHomePrefix(ended) + "abc123");
    const std::string running = dir / (ScratchHomePrefix(getpid()) + "abc123");
    const std::string staleFile = dir / (ScratchHomePrefix(ended) + "file");
    const std::string otherName = dir / "kalvor-test-home-abc123";
    for (const std::string& folder : {stale, running, otherName})
        std::filesystem::create_directories(folder + "/XDG_CONFIG_HOME/ZQR");
    kalvortest::WriteFile(stale + "/XDG_CONFIG_HOME/ZQR/kalvor.ini", "[CONFIG]\n");
    kalvortest::WriteFile(staleFile, "x");

    kalvor_test::RemoveStaleScratchHomes(dir.Path());
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::is_directory(running + "/XDG_CONFIG_HOME/ZQR"));
    EXPECT_TRUE(std::filesystem::is_directory(otherName));
    EXPECT_EQ(kalvortest::ReadFile(staleFile), "x");
}

}  // namespace
