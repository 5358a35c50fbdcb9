// Loading and saving documents through real files in a scratch folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <csignal>
#include <set>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"
#include "XmlIndexCheck.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScratchHome.h"

namespace
{
class XmlFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = kalvor_test::MakeTempFolder("kalvor-xmlfile");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        RemoveTree(folder);
    }

    static void RemoveTree(const std::string& path)
    {
        ::chmod(path.c_str(), 0700);  // a folder a test closed
        if (DIR* dir = ::opendir(path.c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                const std::string child = path + "/" + name;
                struct stat info;
                if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                    RemoveTree(child);
                else
                    ::unlink(child.c_str());
            }
            ::closedir(dir);
        }
        ::rmdir(path.c_str());
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::set<std::string> Entries(const std::string& path) const
    {
        std::set<std::string> names;
        if (DIR* dir = ::opendir(path.c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.insert(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

    static mode_t Mode(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode : 0;
    }

    // A file holding content in a folder that the saving user may not write
    // but the file it may: the saver is another user when the suite runs as
    // root, who may write any folder.
    std::string FileInAClosedFolder(const std::string& content) const
    {
        const std::string closed = Path("closed");
        ::mkdir(closed.c_str(), 0755);
        ::chmod(closed.c_str(), 0755);
        const std::string file = closed + "/doc.xml";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        if (::geteuid() == 0)
        {
            EXPECT_EQ(::chown(file.c_str(), kalvortest::kOtherUser, kalvortest::kOtherUser), 0);
        }
        EXPECT_EQ(::chmod(closed.c_str(), 0555), 0);
        return file;
    }

    struct SaveOutcome
    {
        bool saved;
        std::string result;
    };

    // Saves text to path in a child process that may not write its folder
    // (see FileInAClosedFolder), under the given file size limit.
    SaveOutcome SaveFromOutsideTheFolder(const std::string& path, const std::string& text, rlim_t sizeLimit) const
    {
        const kalvortest::OthersMayPass passage(path);
        int result[2];
        if (::pipe(result) != 0)
            return {false, "no pipe"};
        const uid_t saver = ::geteuid() == 0 ? kalvortest::kOtherUser : ::geteuid();
        const int answer = kalvortest::InChildProcess(saver, [&] {
            ::close(result[0]);
            const struct rlimit limit = {sizeLimit, sizeLimit};
            if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
            const bool saved = doc.SaveToFile(path.c_str());
            const std::string& said = doc.GetResultText();
            return ::write(result[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) && saved ? 0 : 1;
        });
        ::close(result[1]);
        char said[256];
        const ssize_t n = ::read(result[0], said, sizeof said);
        ::close(result[0]);
        return {answer == 0, n > 0 ? std::string(said, static_cast<size_t>(n)) : "child failed"};
    }

    std::string folder;
};

// A document with a cursor that a failed load must leave where it was.
CXmlDocument Positioned()
{
    CXmlDocument doc("<old><x/></old>", -1);
    doc.FindElement(nullptr);
    doc.EnterElement();
    doc.FindElement("x");
    return doc;
}

void ExpectUnchanged(const CXmlDocument& doc)
{
    EXPECT_EQ(doc.GetDocumentText(), "<old><x/></old>");
    EXPECT_EQ(doc.GetParentPos(), 1);
    EXPECT_EQ(doc.GetMainPos(), 2);
    ExpectIndexMatchesFreshParse(doc);
}

TEST_F(XmlFile, LoadReportsTheSize)
{
    std::string text = "<r><a/>";
    text.append(1234 - text.size() - 4, ' ');
    text += "</r>";
    Write("good.xml", text);
    CXmlDocument doc;
    EXPECT_TRUE(doc.LoadFromFile(Path("good.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), "1234 bytes");
    EXPECT_EQ(doc.GetDocumentText(), text);
    ExpectIndexMatchesFreshParse(doc);
}

TEST_F(XmlFile, LoadAnEmptyFile)
{
    Write("empty.xml", "");
    CXmlDocument doc = Positioned();
    EXPECT_FALSE(doc.LoadFromFile(Path("empty.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), "0 bytes, Empty document");
    EXPECT_EQ(doc.GetDocumentText(), "");
}

TEST_F(XmlFile, LoadKeepsTheBytesAsTheyAre)
{
    const std::string bytes("<r>\r\n\xC3\xA9\0x</r>", 12);
    Write("raw.xml", bytes);
    CXmlDocument doc;
    doc.LoadFromFile(Path("raw.xml").c_str());
    EXPECT_EQ(doc.GetDocumentText(), bytes);
    ASSERT_TRUE(doc.SaveToFile(Path("copy.xml").c_str()));
    EXPECT_EQ(Read("copy.xml"), bytes);
}

TEST_F(XmlFile, FailedLoadsLeaveTheDocumentAsItWas)
{
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // Larger than a document can be, without taking any room on disk.
    const int fd = ::open(Path("huge").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
    ::close(fd);
    struct Case
    {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {Path("missing.xml"), ENOENT},
        {Path("folder"), EISDIR},
        {Path("fifo"), EINVAL},  // nothing writes to it: the load must not wait
        {Path("huge"), EFBIG},
        {Path("missing/x.xml"), ENOENT},
    };
    for (const Case& c : cases)
    {
        CXmlDocument doc = Positioned();
        EXPECT_FALSE(doc.LoadFromFile(c.path.c_str())) << c.path;
        EXPECT_EQ(doc.GetResultText(), std::strerror(c.error)) << c.path;
        ExpectUnchanged(doc);
    }
    CXmlDocument doc = Positioned();
    EXPECT_FALSE(doc.LoadFromFile(nullptr));
    EXPECT_FALSE(doc.GetResultText().empty());
    ExpectUnchanged(doc);
}

TEST_F(XmlFile, ReadsFilesThatReportNoSize)
{
    // Kernel files report size 0 and are read to their end all the same.
    std::string text, result;
    ASSERT_TRUE(xml_detail::ReadTextFile("/proc/self/status", text, &result));
    EXPECT_NE(text.find("Name:"), std::string::npos);
    EXPECT_EQ(result, std::to_string(text.size()) + " bytes");
}

TEST_F(XmlFile, SaveAnEmptyDocument)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.SaveToFile(Path("empty.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), "0 bytes");
    EXPECT_EQ(Read("empty.xml"), "");
    EXPECT_EQ(Entries(folder), std::set<std::string>{"empty.xml"});
}

TEST_F(XmlFile, SaveReplacesAFileKeepingItsMode)
{
    Write("doc.xml", "old contents that are longer than the new ones");
    ASSERT_EQ(::chmod(Path("doc.xml").c_str(), 0640), 0);
    CXmlDocument doc("<r/>", -1);
    ASSERT_TRUE(doc.SaveToFile(Path("doc.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), "4 bytes");
    EXPECT_EQ(Read("doc.xml"), "<r/>");
    EXPECT_EQ(Mode(Path("doc.xml")) & 07777, 0640u);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"doc.xml"});
}

TEST_F(XmlFile, NewFilesGetTheUsualMode)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    CXmlDocument doc("<r/>", -1);
    ASSERT_TRUE(doc.SaveToFile(Path("new.xml").c_str()));
    EXPECT_EQ(Mode(Path("new.xml")) & 07777, 0666u & ~mask);
}

// Through a link, or a chain of them (each relative to its own folder), the
// file at the end is replaced and the links stay.
TEST_F(XmlFile, SaveThroughALinkReplacesWhatItNames)
{
    Write("target.xml", "old");
    ASSERT_EQ(::symlink("target.xml", Path("link.xml").c_str()), 0);
    ASSERT_EQ(::mkdir(Path("sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("../link.xml", Path("sub/inner.xml").c_str()), 0);
    ASSERT_EQ(::symlink("sub/inner.xml", Path("chain.xml").c_str()), 0);
    for (const char* name : {"link.xml", "chain.xml"})
    {
        const std::string text = std::string("<r>") + name + "</r>";
        CXmlDocument doc(text.c_str(), -1);
        ASSERT_TRUE(doc.SaveToFile(Path(name).c_str())) << name << ": " << doc.GetResultText();
        EXPECT_EQ(Read("target.xml"), text);
    }
    for (const char* name : {"link.xml", "chain.xml", "sub/inner.xml"})
    {
        struct stat info;
        ASSERT_EQ(::lstat(Path(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
}

TEST_F(XmlFile, FailedSavesAreReported)
{
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    CXmlDocument doc("<r/>", -1);
    EXPECT_FALSE(doc.SaveToFile(Path("folder").c_str()));
    EXPECT_EQ(doc.GetResultText(), std::strerror(EISDIR));
    EXPECT_FALSE(doc.SaveToFile(Path("missing/doc.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), std::strerror(ENOENT));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"folder"});
    EXPECT_TRUE(Entries(Path("folder")).empty());
    EXPECT_FALSE(doc.SaveToFile(nullptr));
    EXPECT_FALSE(doc.GetResultText().empty());
    EXPECT_EQ(doc.GetDocumentText(), "<r/>");
}

TEST_F(XmlFile, AFullDeviceIsAFailure)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    CXmlDocument doc("<r/>", -1);
    EXPECT_FALSE(doc.SaveToFile("/dev/full"));
    EXPECT_EQ(doc.GetResultText(), std::strerror(ENOSPC));
    EXPECT_TRUE(S_ISCHR(Mode("/dev/full")));
}

TEST_F(XmlFile, AFifoIsWrittenInPlace)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CXmlDocument doc("<r>fifo</r>", -1);
    EXPECT_TRUE(doc.SaveToFile(fifo.c_str()));
    char got[64];
    const ssize_t n = ::read(reader, got, sizeof got);
    ::close(reader);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "<r>fifo</r>");
    EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"fifo"});
}

// A FIFO that nobody reads fails the save at once instead of holding it
// (a child process, killed by its alarm should the save wait, tells).
TEST_F(XmlFile, AFifoWithoutReaderFailsTheSaveAtOnce)
{
    const std::string fifo = Path("fifo.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const int answer = kalvortest::InChildProcess(::geteuid(), [&] {
        ::close(said[0]);
        ::alarm(60);   // only a hang detector: the save takes milliseconds
        CXmlDocument doc("<r/>", -1);
        const bool saved = doc.SaveToFile(fifo.c_str());
        const std::string& text = doc.GetResultText();
        return ::write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) && !saved ? 0 : 1;
    });
    ::close(said[1]);
    char text[256];
    const ssize_t n = ::read(said[0], text, sizeof text);
    ::close(said[0]);
    EXPECT_EQ(answer, 0) << "-1: the save waited for a reader";
    EXPECT_EQ(std::string(text, n > 0 ? static_cast<size_t>(n) : 0),
              std::string(std::strerror(ENXIO)) + " (no program reads the FIFO " + fifo + ")");
    EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
}

// A FIFO or device of another user is not written, even while someone reads
// it: the document would go to them.
TEST_F(XmlFile, AFifoOfAnotherUserIsNotWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a FIFO of another user needs a second user id, which only root can use";
    const std::string fifo = Path("fifo.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), kalvortest::kOtherUser, kalvortest::kOtherUser), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CXmlDocument doc("<secret/>", -1);
    EXPECT_FALSE(doc.SaveToFile(fifo.c_str()));
    EXPECT_EQ(doc.GetResultText(),
              std::string(std::strerror(EPERM)) + " (the FIFO " + fifo + " belongs to another user)");
    char got[64];
    EXPECT_EQ(::read(reader, got, sizeof got), 0);   // no writer ever came
    ::close(reader);
}

// A file its owner may not write is refused, whoever saves (root included),
// even in a folder where it could be replaced.
TEST_F(XmlFile, AReadOnlyFileIsRefusedAndUnchanged)
{
    for (mode_t mode : {0444, 0400, 0040, 0000})
    {
        Write("ro.xml", "<old/>");
        ASSERT_EQ(::chmod(Path("ro.xml").c_str(), mode), 0);
        CXmlDocument doc("<new/>", -1);
        EXPECT_FALSE(doc.SaveToFile(Path("ro.xml").c_str())) << std::oct << mode;
        EXPECT_EQ(doc.GetResultText(), std::strerror(EACCES)) << std::oct << mode;
        EXPECT_EQ(Mode(Path("ro.xml")) & 07777, mode);
        ::chmod(Path("ro.xml").c_str(), 0600);
        EXPECT_EQ(Read("ro.xml"), "<old/>") << std::oct << mode;
        EXPECT_EQ(Entries(folder), std::set<std::string>{"ro.xml"});
    }
}

// Root saving a user's file leaves it the user's: owner, group and mode stay.
TEST_F(XmlFile, SavingAnotherUsersFileKeepsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files of another user";
    Write("user.xml", "<old/>");
    ASSERT_EQ(::chmod(Path("user.xml").c_str(), 0640), 0);
    ASSERT_EQ(::chown(Path("user.xml").c_str(), 4242, 4343), 0);
    CXmlDocument doc("<new/>", -1);
    ASSERT_TRUE(doc.SaveToFile(Path("user.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), "6 bytes");
    struct stat info;
    ASSERT_EQ(::stat(Path("user.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4242u);
    EXPECT_EQ(info.st_gid, 4343u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Read("user.xml"), "<new/>");
    EXPECT_EQ(Entries(folder), std::set<std::string>{"user.xml"});
}

// Any name the system accepts saves, the longest included, new or replaced.
TEST_F(XmlFile, TheLongestNamesSave)
{
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 24);
    for (long length = longest - 24; length <= longest; ++length)
    {
        const std::string name(static_cast<size_t>(length), 'n');
        CXmlDocument doc("<r/>", -1);
        EXPECT_TRUE(doc.SaveToFile(Path(name).c_str())) << length << ": " << doc.GetResultText();
        EXPECT_TRUE(doc.SaveToFile(Path(name).c_str())) << length << ": " << doc.GetResultText();
        EXPECT_EQ(Read(name), "<r/>");
        EXPECT_EQ(Entries(folder), std::set<std::string>{name});
        ::unlink(Path(name).c_str());
    }
}

// Saves killed at random moments leave the file whole, and whatever a kill
// left beside it is gone after the next save.
TEST_F(XmlFile, KilledSavesLeaveNothingBehind)
{
    const std::string file = Path("k.xml");
    const std::string big(64 * 1024, 'x');
    for (int kill = 0; kill < 40; ++kill)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            ::close(ready[0]);
            CXmlDocument doc(("<r>" + big + "</r>").c_str(), -1);
            for (;;)
            {
                doc.SaveToFile(file.c_str());
                if (::write(ready[1], "s", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        char c;
        for (int saves = 1 + kill % 3; saves > 0; --saves)
            ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(ready[0]);
        EXPECT_EQ(Read("k.xml"), "<r>" + big + "</r>");
    }
    CXmlDocument doc("<r/>", -1);
    ASSERT_TRUE(doc.SaveToFile(file.c_str()));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"k.xml"});
}

// A save removes only what saves of ended processes left: names of exactly
// the form saves make; a file of any other name stays, however like ours.
TEST_F(XmlFile, OnlyLeftoversOfEndedSavesAreRemoved)
{
    // A process that has ended (reaped here, so its id is not taken again soon).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    std::ifstream pidMaxFile("/proc/sys/kernel/pid_max");
    long long pidMax = 0;
    ASSERT_TRUE(pidMaxFile >> pidMax) << "the system's largest process id is needed";
    struct Case
    {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".kalvor-" + ended + "-Ab12Cd.tmp", true},
        {".kalvor-" + ended + "-zz0099.tmp", true},
        {".kalvor-" + std::to_string(::getppid()) + "-Ab12Cd.tmp", false},  // its process runs
        {".kalvor-" + std::to_string(pidMax) + "-Ab12Cd.tmp", false},  // no process has that id
        {".kalvor-99999999-Ab12Cd.tmp", false},
        {".report.xml.99999.tmp", false},
        {".report.xml." + ended + ".3.0.65a1b2c3.tmp", false},
        {"report.xml.kalvor-save-abcdef", false},
        {".kalvor-notes.tmp", false},
        {".kalvor--Ab12Cd.tmp", false},
        {".kalvor-0" + ended + "-Ab12Cd.tmp", false},
        {".kalvor-" + ended + "xAb12Cd.tmp", false},
        {".kalvor-" + ended + "0Ab12Cd.tmp", false},
        {".kalvor-2147483646xAb12Cd.tmp", false},
        {".kalvor-21474836460Ab12Cd.tmp", false},
        {".kalvor-04999999-Ab12Cd.tmp", false},
        {".kalvor-2147483648-Ab12Cd.tmp", false},
        {".kalvor-" + ended + "-Ab12C.tmp", false},
        {".kalvor-" + ended + "-Ab12Cde.tmp", false},
        {".kalvor-" + ended + "-Ab.2Cd.tmp", false},
        {".kalvor-" + ended + "-Ab12Cd.tmp~", false},
        {"report.xml.bak", false},
    };
    std::set<std::string> kept = {"report.xml"};
    for (const Case& c : cases)
    {
        Write(c.name, "mine");
        if (!c.removed)
            kept.insert(c.name);
    }
    // Of exactly the form, but no regular file of the saver's.
    const std::string fifo = ".kalvor-" + ended + "-Fifo00.tmp", link = ".kalvor-" + ended + "-Link00.tmp";
    ASSERT_EQ(::mkfifo(Path(fifo).c_str(), 0600), 0);
    ASSERT_EQ(::symlink("report.xml.bak", Path(link).c_str()), 0);
    kept.insert({fifo, link});
    if (::geteuid() == 0)
    {
        const std::string theirs = ".kalvor-" + ended + "-Other0.tmp";
        Write(theirs, "theirs");
        ASSERT_EQ(::chown(Path(theirs).c_str(), kalvortest::kOtherUser, kalvortest::kOtherUser), 0);
        kept.insert(theirs);
    }
    CXmlDocument doc("<r/>", -1);
    ASSERT_TRUE(doc.SaveToFile(Path("report.xml").c_str()));
    EXPECT_EQ(Entries(folder), kept);
    if (::geteuid() != 0)
        GTEST_SKIP() << "a leftover of another user needs a second user id, which only root can use";
}

// A link is followed only to a file of the saving user; a link to nothing or
// to someone else's file fails the save and stays a link.
TEST_F(XmlFile, LinksAreFollowedOnlyToTheSaversOwnFiles)
{
    ASSERT_EQ(::symlink("missing.xml", Path("dangling.xml").c_str()), 0);
    CXmlDocument doc("<r/>", -1);
    EXPECT_FALSE(doc.SaveToFile(Path("dangling.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), std::strerror(ENOENT));
    struct stat info;
    ASSERT_EQ(::lstat(Path("dangling.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"dangling.xml"});

    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files of another user";
    Write("theirs.xml", "<theirs/>");
    ASSERT_EQ(::chown(Path("theirs.xml").c_str(), 4242, 4242), 0);
    ASSERT_EQ(::symlink("theirs.xml", Path("link.xml").c_str()), 0);
    EXPECT_FALSE(doc.SaveToFile(Path("link.xml").c_str()));
    EXPECT_EQ(doc.GetResultText(), std::string(std::strerror(EPERM)) + " (the file " + Path("theirs.xml") +
                                       ", where a link leads, belongs to another user)");
    EXPECT_EQ(Read("theirs.xml"), "<theirs/>");
    ASSERT_EQ(::lstat(Path("link.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}
// In a folder everyone may write (sticky, as /tmp), a link another user made
// is not followed, even to a file of the saver's own; nor is it through a
// link of the saver's in front of it. The links stay as they are.
TEST_F(XmlFile, ALinkOfAnotherUserIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs a second user id, which only root can use";
    const std::string shared = Path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const kalvortest::OthersMayPass passage(shared);
    Write("mine.xml", "<mine/>");
    const std::string planted = shared + "/doc.xml";
    ASSERT_EQ(kalvortest::InChildProcess(kalvortest::kOtherUser,
                                         [&] { return ::symlink(Path("mine.xml").c_str(), planted.c_str()) == 0 ? 0 : 1; }),
              0);
    ASSERT_EQ(::symlink(planted.c_str(), Path("chain.xml").c_str()), 0);
    for (const std::string& path : {planted, Path("chain.xml")})
    {
        CXmlDocument doc("<planted/>", -1);
        EXPECT_FALSE(doc.SaveToFile(path.c_str())) << path;
        EXPECT_EQ(doc.GetResultText(),
                  std::string(std::strerror(EPERM)) + " (the link " + planted + " belongs to another user)")
            << path;
    }
    EXPECT_EQ(Read("mine.xml"), "<mine/>");
    struct stat info;
    ASSERT_EQ(::lstat(planted.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(info.st_uid, kalvortest::kOtherUser);
    EXPECT_EQ(Entries(shared), std::set<std::string>{"doc.xml"});
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"chain.xml", "mine.xml", "shared"}));
}

// A link in the folder part of the path, in a folder that others than its
// owner may write (sticky or not), is followed only when it is the saver's
// or the folder owner's; refused, it changes nothing and the save says why.
TEST_F(XmlFile, FolderLinksInSharedFoldersAreFollowedOnlyFromTheirOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need a second user id, which only root can use";
    const uid_t other = kalvortest::kOtherUser;
    struct Case
    {
        const char* what;
        mode_t mode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"sticky folder, another user's link", 01777, 0, other, false},
        {"group-writable folder, another user's link", 0770, 0, other, false},
        {"sticky folder, the saver's link", 01777, other, 0, true},
        {"group-writable folder, its owner's link", 0770, other, other, true},
        {"folder only its owner may write, its owner's link", 0755, other, other, true},
    };
    const std::string own = Path("own");
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string shared = Path("shared" + std::to_string(n++)), link = shared + "/dl";
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        Write("own/doc.xml", "<old/>");
        CXmlDocument doc("<new/>", -1);
        EXPECT_EQ(doc.SaveToFile((link + "/doc.xml").c_str()), c.followed) << c.what;
        EXPECT_EQ(Read("own/doc.xml"), c.followed ? "<new/>" : "<old/>") << c.what;
        if (!c.followed)
        {
            EXPECT_EQ(doc.GetResultText(), std::string(std::strerror(EPERM)) + " (the folder link " + link +
                                               " belongs to another user, in a folder others may write)")
                << c.what;
        }
        EXPECT_EQ(Entries(shared), std::set<std::string>{"dl"}) << c.what;
        EXPECT_EQ(Entries(own), std::set<std::string>{"doc.xml"}) << c.what;
    }
}

// The in-place write touches only a file with no other name: through a hard
// link, another file of the saver's would change.
TEST_F(XmlFile, AFileInAClosedFolderWithAnotherHardLinkIsNotWritten)
{
    const std::string file = FileInAClosedFolder("<old/>");
    ASSERT_EQ(::link(file.c_str(), Path("other-name.xml").c_str()), 0);
    const SaveOutcome outcome = SaveFromOutsideTheFolder(file, "<new/>", RLIM_INFINITY);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.result, std::string(std::strerror(EPERM)) + " (the file " + file + " has other hard links)");
    EXPECT_EQ(Read("other-name.xml"), "<old/>");
    EXPECT_EQ(Entries(Path("closed")), std::set<std::string>{"doc.xml"});
}

// A file that may be written in a folder that may not is written where it
// is: afterwards it holds exactly the new content, shorter or longer. The
// new size is reserved first, so a save beyond the size limit fails and
// leaves the old content whole.
TEST_F(XmlFile, AFileInAClosedFolderIsOverwrittenWholeOrNotAtAll)
{
    const std::string old = "<r>" + std::string(60000, 'o') + "</r>";  // 60007 bytes
    const std::string longer = "<r>" + std::string(70000, 'n') + "</r>";
    struct Case
    {
        std::string text;
        rlim_t sizeLimit;
        bool saved;
    };
    const Case cases[] = {
        {"<r/>", RLIM_INFINITY, true},
        {longer, RLIM_INFINITY, true},
        {"<r/>", 40960, true},
        {longer, 40960, false},
        {"<r>" + std::string(40953, 'n') + "</r>", 40960, true},  // exactly the limit
    };
    for (const Case& c : cases)
    {
        const std::string file = FileInAClosedFolder(old);
        const mode_t mode = Mode(file);
        const SaveOutcome outcome = SaveFromOutsideTheFolder(file, c.text, c.sizeLimit);
        const std::string what = std::to_string(c.text.size()) + " bytes, limit " +
                                 (c.sizeLimit == RLIM_INFINITY ? "none" : std::to_string(c.sizeLimit));
        EXPECT_EQ(outcome.saved, c.saved) << what;
        EXPECT_EQ(outcome.result, c.saved ? std::to_string(c.text.size()) + " bytes" : std::strerror(EFBIG)) << what;
        const std::string held = Read("closed/doc.xml");
        EXPECT_TRUE(held == (c.saved ? c.text : old)) << what << ": the file holds " << held.size() << " bytes";
        EXPECT_EQ(Mode(file), mode) << what;
        EXPECT_EQ(Entries(Path("closed")), std::set<std::string>{"doc.xml"}) << what;
    }
}

// On a full disk too (a small file system of the test's own, seen only in a
// mount namespace of its own) the in-place write fails with the old content
// whole: the room is reserved before the first byte is overwritten.
TEST_F(XmlFile, AFileInAClosedFolderOnAFullDiskKeepsItsOldContent)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system, and saving as a second user id, need root";
    const std::string disk = Path("disk"), file = disk + "/doc.xml";
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    const kalvortest::OthersMayPass passage(file);
    const std::string old = "<r>" + std::string(60000, 'o') + "</r>";
    const std::string larger = "<r>" + std::string(200000, 'n') + "</r>";
    enum Outcome { Kept, NoNamespace, Saved, OtherFailure, OldContentLost, FilesLeft, NotSetUp };
    const int outcome = kalvortest::InChildProcess(::geteuid(), [&]() -> int {
        if (::unshare(CLONE_NEWNS) != 0)
            return errno == EPERM ? NoNamespace : NotSetUp;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("kalvor-test", disk.c_str(), "tmpfs", 0, "size=128k,mode=0755") != 0)
            return NotSetUp;
        std::ofstream(file, std::ios::binary) << old;
        if (::chown(file.c_str(), kalvortest::kOtherUser, kalvortest::kOtherUser) != 0 ||
            ::chmod(disk.c_str(), 0555) != 0)
            return NotSetUp;
        const int saved = kalvortest::InChildProcess(kalvortest::kOtherUser, [&]() -> int {
            CXmlDocument doc(larger.c_str(), static_cast<int>(larger.size()));
            if (doc.SaveToFile(file.c_str()))
                return Saved;
            return doc.GetResultText() == std::strerror(ENOSPC) ? Kept : OtherFailure;
        });
        if (saved != Kept)
            return saved;
        std::ifstream in(file, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) != old)
            return OldContentLost;
        return Entries(disk) == std::set<std::string>{"doc.xml"} ? Kept : FilesLeft;
    });
    if (outcome == NoNamespace)
        GTEST_SKIP() << "this system lets no test have a mount namespace of its own";
    EXPECT_EQ(outcome, Kept) << "2: saved, 3: failed for another reason than a full disk, 4: old content lost, "
                                "5: other files left, 6: the small file system could not be set up";
}
}  // namespace
