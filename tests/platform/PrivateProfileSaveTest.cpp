// Saving settings files as bad luck meets them: other processes saving at the
// same time, read-only files, saves killed half way, saves by root into a
// user's file, files made by hand with loose permissions, and names with
// blanks around them.
#include "platform/PrivateProfile.h"

#include "platform/LastError.h"
#include "platform/SaveRefusal.h"
#include "Eventually.h"
#include "FileCallRecorder.h"
#include "LinkSwap.h"
#include "ScratchFolder.h"
#include "ThreadSyscall.h"
#include "tests/support/LockHolder.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

using kalvortest::OthersMayPass;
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

constexpr int kKeysPerWriter = 300;

// Two writers' saves as they reported them, against what the file kept.
struct TwoWritersOutcome {
    int saved[2] = {0, 0};     // saves each writer was told succeeded
    int misreported = 0;       // keys missing after a success, or present after a failure
    int otherFailures = 0;     // failures for another reason than a lock held past the wait
};

// Two processes (as the user runAs, when given) save kKeysPerWriter different
// keys each into one file at the same time. A save may fail when the other
// writer keeps the lock past the wait, which a loaded machine can make happen.
TwoWritersOutcome KeysKeptByTwoWriters(const std::string& file, uid_t runAs = static_cast<uid_t>(-1))
{
    TwoWritersOutcome outcome;
    // Per writer, per key: 0 when the save succeeded, else its error.
    std::vector<unsigned char> results[2];
    int pipes[2][2];
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        if (pipe(pipes[p]) != 0) {
            ADD_FAILURE() << "pipe";
            return outcome;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            ADD_FAILURE() << "fork";
            return outcome;
        }
        if (pid == 0) {
            if (runAs != static_cast<uid_t>(-1) && (setgid(runAs) != 0 || setuid(runAs) != 0)) _exit(2);
            unsigned char report[kKeysPerWriter];
            for (int i = 0; i < kKeysPerWriter; ++i) {
                const std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
                const bool ok = WritePrivateProfileStringA("S", key.c_str(), "v", file.c_str());
                const int error = GetLastError();
                report[i] = static_cast<unsigned char>(ok ? 0 : error > 0 && error < 256 ? error : 255);
            }
            _exit(write(pipes[p][1], report, sizeof report) == static_cast<ssize_t>(sizeof report) ? 0 : 3);
        }
        close(pipes[p][1]);
        children.push_back(pid);
    }
    for (int p = 0; p < 2; ++p) {
        int status = 0;
        EXPECT_EQ(waitpid(children[static_cast<size_t>(p)], &status, 0), children[static_cast<size_t>(p)]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << p;
        unsigned char report[kKeysPerWriter];
        const ssize_t n = read(pipes[p][0], report, sizeof report);
        close(pipes[p][0]);
        if (n != static_cast<ssize_t>(sizeof report)) {
            ADD_FAILURE() << "writer " << p << " reported " << n << " saves";
            return outcome;
        }
        results[p].assign(report, report + kKeysPerWriter);
    }
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kKeysPerWriter; ++i) {
            const bool kept = Get("S", ("p" + std::to_string(p) + "_" + std::to_string(i)).c_str(), file) == "v";
            const unsigned char error = results[p][static_cast<size_t>(i)];
            outcome.saved[p] += error == 0;
            outcome.misreported += kept != (error == 0);
            outcome.otherFailures += error != 0 && error != EWOULDBLOCK;
        }
    return outcome;
}

// No key is lost silently: each is in the file or its writer was told that
// the save failed, having waited the whole time for the other writer. Each
// writer has saves that succeed.
void ExpectNoKeyLostSilently(const TwoWritersOutcome& outcome)
{
    EXPECT_EQ(outcome.misreported, 0);
    EXPECT_EQ(outcome.otherFailures, 0);
    EXPECT_GT(outcome.saved[0], 0);
    EXPECT_GT(outcome.saved[1], 0);
}

// Two processes saving different keys into one file at the same time: the
// read-change-replace of one never overwrites the other's keys.
TEST(PrivateProfileSave, TwoProcessesLoseNoKeySilently)
{
    ScratchFolder dir;
    ExpectNoKeyLostSilently(KeysKeptByTwoWriters(dir / "shared.ini"));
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
        EXPECT_EQ(GetLastError(), EACCES) << std::oct << mode;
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

// A settings file may hold a password: a save never writes one into a file
// of another user (root included, who could), whereas the saver's own file
// keeps its group.
TEST(PrivateProfileSave, AnotherUsersFileIsRefusedAndOwnFilesKeepTheirGroup)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can make files of another user";
    ScratchFolder dir;
    const std::string theirs = dir / "theirs.ini", mine = dir / "mine.ini";
    WriteFile(theirs, "[S]\nA=1\n");
    WriteFile(mine, "[S]\nA=1\n");
    ASSERT_EQ(chmod(theirs.c_str(), 0600), 0);
    ASSERT_EQ(chown(theirs.c_str(), 4242, 4343), 0);
    ASSERT_EQ(chown(mine.c_str(), 0, 4343), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "2", theirs.c_str()));
    EXPECT_EQ(GetLastError(), EPERM);
    EXPECT_EQ(ReadFile(theirs), "[S]\nA=1\n");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "A", "2", mine.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(Get("S", "A", mine), "2");
    EXPECT_EQ(Names(dir.Path()).size(), 2u);
}

// A settings file that is a symbolic link is followed only to a file of the
// saving user; a link to someone else's file, or to nothing, fails the save
// and stays as it was.
TEST(PrivateProfileSave, LinksAreFollowedOnlyToTheSaversOwnFiles)
{
    ScratchFolder dir;
    WriteFile(dir / "own", "[S]\nA=1\n");
    ASSERT_EQ(symlink("own", (dir / "own.ini").c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "Password", "secret", (dir / "own.ini").c_str()));
    EXPECT_EQ(Get("CONFIG", "Password", dir / "own"), "secret");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "own.ini"));

    ASSERT_EQ(symlink("nothing", (dir / "dangling.ini").c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("CONFIG", "Password", "secret", (dir / "dangling.ini").c_str()));
    EXPECT_EQ(GetLastError(), ENOENT);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));

    if (geteuid() != 0) GTEST_SKIP() << "only root can make files of another user";
    // A folder another user prepared: their file behind the settings name.
    WriteFile(dir / "loot", "");
    ASSERT_EQ(chmod((dir / "loot").c_str(), 0644), 0);
    ASSERT_EQ(chown((dir / "loot").c_str(), 4242, 4242), 0);
    ASSERT_EQ(symlink("loot", (dir / "kalvor.ini").c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("CONFIG", "Password", "secret", (dir / "kalvor.ini").c_str()));
    EXPECT_EQ(GetLastError(), EPERM);
    EXPECT_EQ(ReadFile(dir / "loot"), "");
    EXPECT_EQ(kalvortest::FileMode(dir / "loot"), 0644u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "kalvor.ini"));
    EXPECT_EQ(Names(dir.Path()).size(), 5u);
}

// Root whose settings folder another user prepared: a settings file that is
// their link to a file of root's is not followed, so nothing is appended to
// that file and its mode stays; the link stays too.
TEST(PrivateProfileSave, ALinkPlantedByAnotherUserIsNotFollowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs a second user id, which only root can use";
    ScratchFolder dir;
    const std::string folder = dir / "prepared";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), kalvortest::kOtherUser, kalvortest::kOtherUser), 0);
    const OthersMayPass passage(folder);
    const std::string rootsFile = dir / "root-owned", settings = folder + "/kalvor.ini";
    WriteFile(rootsFile, "[X]\nY=1\n");
    ASSERT_EQ(chmod(rootsFile.c_str(), 0644), 0);
    ASSERT_EQ(kalvortest::InChildProcess(kalvortest::kOtherUser,
                                         [&] { return symlink(rootsFile.c_str(), settings.c_str()) == 0 ? 0 : 1; }),
              0);
    // Through a link of root's own in front of it, too: every link of a chain counts.
    const std::string chain = dir / "chain.ini";
    ASSERT_EQ(symlink(settings.c_str(), chain.c_str()), 0);
    for (const std::string& file : {settings, chain}) {
        EXPECT_FALSE(WritePrivateProfileStringA("CONFIG", "Password", "secret", file.c_str())) << file;
        EXPECT_EQ(GetLastError(), EPERM) << file;
    }
    EXPECT_EQ(ReadFile(rootsFile), "[X]\nY=1\n");
    EXPECT_EQ(kalvortest::FileMode(rootsFile), 0644u);
    EXPECT_TRUE(std::filesystem::is_symlink(settings));
    EXPECT_EQ(Names(folder), std::vector<std::string>{"kalvor.ini"});
}

// Another user's link to a folder of root's, in a folder everyone may write
// (sticky) or the group may (not sticky), is not followed by root's save:
// it fails, says why, and nothing is written behind the link.
TEST(PrivateProfileSave, AFolderLinkOfAnotherUserInASharedFolderIsNotFollowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs a second user id, which only root can use";
    for (const unsigned mode : {01777u, 0770u}) {
        ScratchFolder dir;
        const std::string shared = dir / "shared", own = dir / "own", link = shared + "/dl";
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chmod(shared.c_str(), mode), 0);
        ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
        WriteFile(own + "/kalvor.ini", "[X]\nY=1\n");
        ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), kalvortest::kOtherUser, kalvortest::kOtherUser), 0);
        EXPECT_FALSE(WritePrivateProfileStringA("CONFIG", "Password", "secret", (link + "/kalvor.ini").c_str()))
            << std::oct << mode;
        EXPECT_EQ(GetLastError(), EPERM) << std::oct << mode;
        EXPECT_EQ(kalvor::SaveRefusalReason(),
                  "the folder link " + link + " belongs to another user, in a folder others may write")
            << std::oct << mode;
        EXPECT_EQ(ReadFile(own + "/kalvor.ini"), "[X]\nY=1\n") << std::oct << mode;
        EXPECT_EQ(Names(own), std::vector<std::string>{"kalvor.ini"}) << std::oct << mode;
    }
}

// The saver's settings link in a folder its group may write, swapped by
// another member for one to a 0644 file just between the check of the link
// and its reading: the save goes where the checked link leads, and the other
// file keeps its content and mode.
TEST(PrivateProfileSave, ASettingsLinkSwappedAfterItsCheckIsNotTheOneFollowed)
{
    ScratchFolder dir;
    const std::string mine = dir / "mine.ini", outside = dir / "outside.conf";
    WriteFile(mine, "[CONFIG]\nUser=admin\n");
    WriteFile(outside, "[X]\nY=1\n");
    ASSERT_EQ(chmod(outside.c_str(), 0644), 0);
    const std::string link = kalvortest::LinkInAGroupFolder(dir.Path(), "kalvor.ini", mine);
    ASSERT_FALSE(link.empty());
    bool swapped = false, saved = false;
    {
        kalvortest::FileCallRecorder recorder;
        kalvortest::SwapLinkBeforeItIsRead(recorder, link, outside, swapped);
        saved = WritePrivateProfileStringA("CONFIG", "Password", "secret", link.c_str());
    }
    ASSERT_TRUE(swapped) << "the link was never read through the watched calls";
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(outside), "[X]\nY=1\n");
    EXPECT_EQ(kalvortest::FileMode(outside), 0644u);
    EXPECT_EQ(Get("CONFIG", "Password", mine), "secret");
}

// Any name the system accepts saves, the longest included: the temporary
// file does not borrow the settings file's name.
TEST(PrivateProfileSave, TheLongestNameSaves)
{
    ScratchFolder dir;
    const long longest = pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 20);
    for (long length : {longest - 24, longest}) {
        const std::string file = dir / std::string(static_cast<size_t>(length), 'n');
        WriteFile(file, "[S]\nA=1\n");
        EXPECT_TRUE(WritePrivateProfileStringA("S", "A", "2", file.c_str())) << length;
        EXPECT_EQ(Get("S", "A", file), "2") << length;
        unlink(file.c_str());
        EXPECT_TRUE(WritePrivateProfileStringA("S", "A", "3", file.c_str())) << length;
        EXPECT_EQ(Get("S", "A", file), "3") << length;
        unlink(file.c_str());
    }
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// Another process that keeps the lock (stopped, or hostile) delays a save by
// a few seconds at most; the save then fails, says why and changes nothing.
TEST(PrivateProfileSave, ALockKeptByAnotherProcessFailsTheSaveWithinSeconds)
{
    ScratchFolder dir;
    const std::string file = dir / "held.ini";
    WriteFile(file, "[S]\nA=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    kalvortest::LockHolder holder(file);
    ASSERT_TRUE(holder.Held());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "2", file.c_str()));
    EXPECT_EQ(GetLastError(), EWOULDBLOCK);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(1));
    EXPECT_LE(waited, std::chrono::seconds(30));   // the wait is 3 s; more only catches a hang
    EXPECT_EQ(ReadFile(file), "[S]\nA=1\n");
    holder.Release();
    EXPECT_TRUE(WritePrivateProfileStringA("S", "A", "2", file.c_str()));
    EXPECT_EQ(Get("S", "A", file), "2");
}

// A lock kept for a moment only is waited for.
TEST(PrivateProfileSave, AShortHoldIsWaitedFor)
{
    ScratchFolder dir;
    const std::string file = dir / "busy.ini";
    WriteFile(file, "[S]\nA=1\n");
    kalvortest::LockHolder holder(file);
    ASSERT_TRUE(holder.Held());
    // The lock is given up only once the writer has found it held and
    // sleeps between its tries, so the test always sees a wait.
    std::atomic<long> writerThread{0};
    bool written = false;
    std::thread writer([&] {
        writerThread = syscall(SYS_gettid);
        written = WritePrivateProfileStringA("S", "A", "2", file.c_str());
    });
    const bool waiting = kalvortest::Eventually(
        [&] { return writerThread != 0 && kalvortest::SleepsIn(writerThread, {SYS_nanosleep, SYS_clock_nanosleep}); });
    holder.Release();
    writer.join();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(written);
    EXPECT_EQ(Get("S", "A", file), "2");
}

// In a folder its owner may write but not read, writers still take turns:
// two processes of that owner saving 300 keys each lose none silently.
TEST(PrivateProfileSave, WritersTakeTurnsInAFolderThatCannotBeRead)
{
    ScratchFolder dir;
    // Root reads any folder; the writers are then another user, as the owner.
    const bool asOtherUser = geteuid() == 0;
    const uid_t writer = asOtherUser ? 4242 : geteuid();
    ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
    const OthersMayPass passage(dir.Path());
    const std::string folder = dir / "closed";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    if (asOtherUser) {
        ASSERT_EQ(chown(folder.c_str(), writer, writer), 0);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
    const std::string file = folder + "/shared.ini";
    ExpectNoKeyLostSilently(KeysKeptByTwoWriters(file, asOtherUser ? writer : static_cast<uid_t>(-1)));
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"shared.ini"});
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
