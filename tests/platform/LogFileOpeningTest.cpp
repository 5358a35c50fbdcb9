// The log writes, moves and cuts only a regular file of its user, reached
// through no link: whatever else stands at its names (planted by another
// user in a folder they prepared) is left exactly as it was.
#include "platform/LogFileLogger.h"

#include "FileCallRecorder.h"
#include "ScratchFolder.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

using kalvortest::ReadFile;
using kalvortest::ScratchFolder;
using kalvortest::WriteFile;

namespace {

constexpr uid_t kOtherUser = 4242;
constexpr long long kLimit = 4096;
constexpr size_t kBigFile = 5000;   // past the limit: a log of this size is moved aside or cut

// Type, owner, mode, size, identity and content of everything below a folder.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat st {};
        lstat(path.c_str(), &st);
        std::ostringstream s;
        s << std::oct << st.st_mode << std::dec << ' ' << st.st_uid << ' ' << st.st_size << ' ' << st.st_ino;
        if (S_ISREG(st.st_mode)) s << ' ' << std::hash<std::string>()(ReadFile(path));
        if (S_ISLNK(st.st_mode)) s << " -> " << std::filesystem::read_symlink(path).string();
        state[path] = s.str();
    }
    return state;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Three entries through a logger of path; what it said on stderr.
std::string LogThreeEntries(const std::string& path, long long rotateSize)
{
    kalvor_test::CapturedOutput captured(STDERR_FILENO);
    {
        kalvor::FileLogger logger(path, 1, rotateSize);
        for (int i = 0; i < 3; ++i) logger.Write("f.cpp", i, 1, "M", "entry %d", i);
    }
    return captured.Text();
}

gid_t GroupOf(uid_t owner)
{
    return owner == geteuid() ? getegid() : owner;
}

// A file of kBigFile bytes, 0600, of owner.
void PlantBigFile(const std::string& path, uid_t owner)
{
    WriteFile(path, std::string(kBigFile, 'r'));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(chown(path.c_str(), owner, GroupOf(owner)), 0);
}

void PlantLink(const std::string& target, const std::string& path, uid_t owner)
{
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(lchown(path.c_str(), owner, GroupOf(owner)), 0);
}

// A second name for the file at target (its link count is then 2).
void PlantHardLink(const std::string& target, const std::string& path)
{
    ASSERT_EQ(link(target.c_str(), path.c_str()), 0);
}

// A folder with a file in it: no rename can replace it.
void PlantFullFolder(const std::string& path)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    WriteFile(path + "/keep", "in the way");
}

struct PlantedLog {
    const char* what;
    std::function<void(const ScratchFolder&)> plant;   // at dir / "kalvor.log"
    const char* why;                                    // as stderr says it
};

// Whatever is planted at the log's name stays as it was; the entries go to
// stderr after one line that says why.
void ExpectUntouched(const PlantedLog& c)
{
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const std::string log = dir / "kalvor.log";
    c.plant(dir);
    // A reader on a FIFO would get whatever is written into it.
    struct stat st {};
    const bool fifo = lstat(log.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    const int reader = fifo ? open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const auto before = Snapshot(dir.Path());
    const std::string said = LogThreeEntries(log, kLimit);
    EXPECT_EQ(Snapshot(dir.Path()), before);
    if (reader >= 0) {
        char byte;
        EXPECT_LE(read(reader, &byte, 1), 0);
        close(reader);
    }
    const auto lines = Lines(said);
    ASSERT_EQ(lines.size(), 4u) << said;
    EXPECT_EQ(lines[0], "kalvor: the log " + log + " is not used (" + c.why + "); lines go to stderr");
    for (int i = 0; i < 3; ++i) EXPECT_NE(lines[1 + i].find(" M: entry " + std::to_string(i)), std::string::npos);
}

}  // namespace

TEST(LogFileOpening, NothingButARegularFileOfTheUserIsWritten)
{
    const PlantedLog cases[] = {
        {"a link to the user's own file, with a full folder at the old log's name",
         [](const ScratchFolder& dir) {
             PlantBigFile(dir / "own", geteuid());
             PlantLink("own", dir / "kalvor.log", geteuid());
             PlantFullFolder(dir / "kalvor.log.1");
         },
         "a symbolic link stands there"},
        {"a link to nothing",
         [](const ScratchFolder& dir) { PlantLink("nothing", dir / "kalvor.log", geteuid()); },
         "a symbolic link stands there"},
        {"a FIFO", [](const ScratchFolder& dir) { ASSERT_EQ(mkfifo((dir / "kalvor.log").c_str(), 0600), 0); },
         "a FIFO stands there"},
        {"a folder", [](const ScratchFolder& dir) { PlantFullFolder(dir / "kalvor.log"); }, "a folder stands there"},
        // Another user may give any file a second name where the system allows it.
        {"a second name of the user's big file, with a full folder at the old log's name",
         [](const ScratchFolder& dir) {
             PlantBigFile(dir / "own", geteuid());
             PlantHardLink(dir / "own", dir / "kalvor.log");
             PlantFullFolder(dir / "kalvor.log.1");
         },
         "a file with several hard links stands there"},
        {"a second name of the user's small file",
         [](const ScratchFolder& dir) {
             WriteFile(dir / "own", "own");
             PlantHardLink(dir / "own", dir / "kalvor.log");
         },
         "a file with several hard links stands there"},
    };
    for (const PlantedLog& c : cases) ExpectUntouched(c);
}

// A FIFO nobody reads cannot hold the opening: the log goes to stderr at once.
// The child that tries it is ended by an alarm if the opening waits.
TEST(LogFileOpening, AFifoWithNoReaderHoldsNothingUp)
{
    ScratchFolder dir;
    const std::string log = dir / "kalvor.log";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    const auto before = Snapshot(dir.Path());
    const int answer = kalvor_test::ExitCodeInForkedChild([&] {
        alarm(20);   // opening takes about a millisecond
        const auto lines = Lines(LogThreeEntries(log, kLimit));
        _exit(lines.size() == 4 && lines[0] == "kalvor: the log " + log +
                                                   " is not used (a FIFO stands there); lines go to stderr"
                  ? 0
                  : 1);
    });
    EXPECT_EQ(answer, 0) << "1: wrong lines on stderr, -1: the opening waited for a reader";
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// Root may write any file: only the owner check keeps it out of others' files.
TEST(LogFileOpening, NoFileOfAnotherUserIsWrittenOrCut)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can make files and links of another user";
    const PlantedLog cases[] = {
        {"another user's link to their file, with a full folder at the old log's name",
         [](const ScratchFolder& dir) {
             PlantBigFile(dir / "theirs", kOtherUser);
             PlantLink("theirs", dir / "kalvor.log", kOtherUser);
             PlantFullFolder(dir / "kalvor.log.1");
         },
         "a symbolic link stands there"},
        {"another user's link to a file of the user",
         [](const ScratchFolder& dir) {
             PlantBigFile(dir / "own", geteuid());
             PlantLink("own", dir / "kalvor.log", kOtherUser);
         },
         "a symbolic link stands there"},
        {"another user's file, with a full folder at the old log's name",
         [](const ScratchFolder& dir) {
             PlantBigFile(dir / "kalvor.log", kOtherUser);
             PlantFullFolder(dir / "kalvor.log.1");
         },
         "a file of another user stands there"},
    };
    for (const PlantedLog& c : cases) ExpectUntouched(c);
}

// A log past the limit is moved aside only over an older log of the user (or
// nothing); anything else at the old log's name stays, and the log starts afresh.
TEST(LogFileOpening, OnlyAnOldLogOfTheUserIsReplacedWhenTheLogIsMovedAside)
{
    struct Case {
        const char* what;
        std::function<void(const ScratchFolder&)> plant;   // at dir / "t.log.1"
        const char* why;                                    // empty: moved aside
        bool needsRoot;
    } cases[] = {
        {"nothing", [](const ScratchFolder&) {}, "", false},
        {"an old log", [](const ScratchFolder& dir) { WriteFile(dir / "t.log.1", "old"); }, "", false},
        {"a full folder", [](const ScratchFolder& dir) { PlantFullFolder(dir / "t.log.1"); }, "a folder stands there",
         false},
        {"a link to the user's own file",
         [](const ScratchFolder& dir) {
             WriteFile(dir / "own", "own");
             PlantLink("own", dir / "t.log.1", geteuid());
         },
         "a symbolic link stands there", false},
        {"a second name of the user's file",
         [](const ScratchFolder& dir) {
             WriteFile(dir / "own", "own");
             PlantHardLink(dir / "own", dir / "t.log.1");
         },
         "a file with several hard links stands there", false},
        {"a file of another user", [](const ScratchFolder& dir) { PlantBigFile(dir / "t.log.1", kOtherUser); },
         "a file of another user stands there", true},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) {
            skipped = true;
            continue;
        }
        ScratchFolder dir;
        const std::string log = dir / "t.log", previous = std::string(kBigFile, 'Q');
        WriteFile(log, previous);
        c.plant(dir);
        auto before = Snapshot(dir.Path());
        before.erase(log);
        const std::string said = LogThreeEntries(log, kLimit);
        const std::string current = ReadFile(log);
        EXPECT_EQ(current.find("QQ"), std::string::npos);
        EXPECT_NE(current.find(" M: entry 2\n"), std::string::npos);
        if (*c.why == '\0') {
            EXPECT_EQ(ReadFile(log + ".1"), previous);
            EXPECT_EQ(said, "");
            continue;
        }
        auto after = Snapshot(dir.Path());
        after.erase(log);
        EXPECT_EQ(after, before);
        EXPECT_EQ(said, "kalvor: the log " + log + " cannot be moved aside to " + log + ".1 (" + c.why +
                            "); it starts afresh\n");
    }
    if (skipped) GTEST_SKIP() << "only root can make a file of another user; that case did not run";
}

// A log of exactly the limit is kept at start-up; one byte more is moved aside.
TEST(LogFileOpening, OnlyALogPastTheLimitIsMovedAsideAtStart)
{
    struct Case {
        long long size;
        bool movedAside;
    } cases[] = {{kLimit - 1, false}, {kLimit, false}, {kLimit + 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ScratchFolder dir;
        const std::string log = dir / "t.log", previous(static_cast<size_t>(c.size), 'Q');
        WriteFile(log, previous);
        {
            kalvor::FileLogger logger(log, 1, kLimit);
            logger.Write("f.cpp", 1, 1, "M", "entry");
        }
        const std::string current = ReadFile(log);
        EXPECT_EQ(current.find(previous) == 0, !c.movedAside);
        EXPECT_NE(current.find(" M: entry\n"), std::string::npos);
        EXPECT_EQ(access((log + ".1").c_str(), F_OK) == 0, c.movedAside);
    }
}

// A file put in the log's place after the log was opened and checked is not
// moved aside in its stead: the log that was checked is the one that starts afresh.
TEST(LogFileOpening, AFileSwappedInAfterTheOpeningIsNotMovedAside)
{
    ScratchFolder dir;
    const std::string log = dir / "t.log";
    WriteFile(log, std::string(kBigFile, 'Q'));
    WriteFile(dir / "other", "other");
    kalvortest::FileCallRecorder recorder;
    recorder.BeforeLookingAt("t.log", [&] { ASSERT_EQ(rename((dir / "other").c_str(), log.c_str()), 0); });
    const std::string said = LogThreeEntries(log, kLimit);
    EXPECT_EQ(ReadFile(log), "other");
    EXPECT_EQ(access((log + ".1").c_str(), F_OK), -1);
    EXPECT_EQ(said, "kalvor: the log " + log + " cannot be moved aside to " + log +
                        ".1 (the log was replaced meanwhile); it starts afresh\n");
}
