// Saving settings files as bad luck meets them: other processes saving at the
// same time, read-only files, saves killed half way, saves by root into a
// user's file, files made by hand with loose permissions, and names with
// blanks around them.
#include "PrivateProfile.h"

#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using kalvortest::ReadFile;
using kalvortest::ScratchFolder;
using kalvortest::WriteFile;

namespace {

std::string Get(const char* section, const char* key, const std::string& file)
{
    char out[256] = {};
    const unsigned n = GetPrivateProfileStringA(section, key, "", out, sizeof out, file.c_str());
    return std::string(out, n);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// Two processes saving different keys into one file at the same time keep
// every key: the read-change-replace of one never overwrites the other's.
TEST(PrivateProfileSave, TwoProcessesKeepEveryKey)
{
    ScratchFolder dir;
    const std::string file = dir / "shared.ini";
    constexpr int kKeys = 300;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
                ok = WritePrivateProfileStringA("S", key.c_str(), "v", file.c_str()) && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int kept = 0;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kKeys; ++i)
            kept += Get("S", ("p" + std::to_string(p) + "_" + std::to_string(i)).c_str(), file) == "v";
    EXPECT_EQ(kept, 2 * kKeys);
    EXPECT_EQ(Names(dir.Path()).size(), 1u);
}

// A file its owner may not write is refused, whoever saves (root included).
TEST(PrivateProfileSave, ReadOnlyFileIsRefusedAndUnchanged)
{
    for (unsigned mode : {0400u, 0444u, 0040u, 0000u}) {
        ScratchFolder dir;
        const std::string file = dir / "ro.ini";
        WriteFile(file, "[S]\nA=1\n");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "2", file.c_str())) << std::oct << mode;
        EXPECT_EQ(kalvortest::FileMode(file), mode);
        chmod(file.c_str(), 0600);
        EXPECT_EQ(ReadFile(file), "[S]\nA=1\n") << std::oct << mode;
        EXPECT_EQ(Names(dir.Path()).size(), 1u);
    }
}

// The new content never grants group or others anything, nor more than the
// old file granted its owner: the file may hold a password.
TEST(PrivateProfileSave, NewModeIsOwnerOnlyAndNeverMoreThanBefore)
{
    struct Case {
        unsigned before;
        unsigned after;
    } cases[] = {{0644, 0600}, {0666, 0600}, {0640, 0600}, {0604, 0600},
                 {0600, 0600}, {0700, 0600}, {0200, 0200}, {0755, 0600}};
    for (const Case& c : cases) {
        ScratchFolder dir;
        const std::string file = dir / "p.ini";
        WriteFile(file, "[CONFIG]\nUser=admin\n");
        ASSERT_EQ(chmod(file.c_str(), c.before), 0);
        ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "Password", "secret", file.c_str())) << std::oct << c.before;
        EXPECT_EQ(kalvortest::FileMode(file), c.after) << std::oct << c.before;
    }
    ScratchFolder dir;
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "Password", "secret", (dir / "new.ini").c_str()));
    EXPECT_EQ(kalvortest::FileMode(dir / "new.ini"), 0600u);
}

// A save by root into a user's file leaves it the user's.
TEST(PrivateProfileSave, OwnerAndGroupAreKept)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can save into another user's file";
    ScratchFolder dir;
    const std::string file = dir / "u.ini";
    WriteFile(file, "[S]\nA=1\n");
    ASSERT_EQ(chown(file.c_str(), 4242, 4343), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "A", "2", file.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(Get("S", "A", file), "2");
}

// Saves killed at random moments leave no file behind but the settings file,
// which is always whole (the old or the new content).
TEST(PrivateProfileSave, KilledSavesLeaveNothingBehind)
{
    ScratchFolder dir;
    const std::string file = dir / "k.ini";
    WriteFile(file, "[S]\nA=0\n");
    std::mt19937 rng(7);
    for (int kill = 0; kill < 60; ++kill) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            const std::string filler(2000, 'f');
            for (int i = 1;; ++i) {
                WritePrivateProfileStringA("S", "A", (std::to_string(i) + filler).c_str(), file.c_str());
                if (write(ready[1], "s", 1) != 1) _exit(1);
            }
        }
        close(ready[1]);
        // Let it finish a few saves, then kill it somewhere inside the next one.
        char c;
        for (unsigned saves = 1 + rng() % 3; saves > 0; --saves) ASSERT_EQ(read(ready[0], &c, 1), 1);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(ready[0]);
        EXPECT_FALSE(Get("S", "A", file).empty());
        // A kill in the moment between naming the new file and renaming it
        // may leave that name; the next save removes it.
        ASSERT_TRUE(WritePrivateProfileStringA("S", "B", "parent", file.c_str()));
        ASSERT_EQ(Names(dir.Path()), std::vector<std::string>{"k.ini"}) << "after kill " << kill;
    }
}

// Where the new file has to be named before it replaces the old one, a name
// left by a killed save is removed by the next save; files of other names stay.
TEST(PrivateProfileSave, StaleTemporaryFilesOfOurPatternAreRemoved)
{
    ScratchFolder dir;
    const std::string file = dir / "t.ini";
    WriteFile(file, "[S]\nA=1\n");
    WriteFile(dir / "t.ini.kalvor-save-Ab12Cd", "[S]\nPassword=old\n");
    WriteFile(dir / "t.ini.backup", "mine");
    WriteFile(dir / "other.ini.kalvor-save-Ab12Cd", "not ours to judge");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "A", "2", file.c_str()));
    std::vector<std::string> names = Names(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.ini.kalvor-save-Ab12Cd", "t.ini", "t.ini.backup"}));
}

// Blanks around names are ignored on writing as on reading: the existing
// key and section are replaced, never joined by a second one.
TEST(PrivateProfileSave, NamesAreTrimmedOnWriting)
{
    ScratchFolder dir;
    const std::string file = dir / "n.ini";
    WriteFile(file, "[CONFIG]\nUser=admin\n");
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", " User ", "u1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(" CONFIG ", "User", "u2", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("\tCONFIG", "IP\t", "1.2.3.4", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(" CONFIG ", " IP ", "5.6.7.8", file.c_str()));
    EXPECT_EQ(ReadFile(file), "[CONFIG]\nUser=u2\nIP=5.6.7.8\n");
    EXPECT_EQ(Get(" CONFIG ", " User ", file), "u2");
}

}  // namespace
