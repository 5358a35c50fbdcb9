// Loading and saving documents through real files in a scratch folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <csignal>
#include <future>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "XmlDocument.h"
#include "XmlIndexCheck.h"
#include "support/ScratchHome.h"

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
    ASSERT_TRUE(ReadTextFile("/proc/self/status", text, &result));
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

TEST_F(XmlFile, SaveThroughALinkReplacesWhatItNames)
{
    Write("target.xml", "old");
    ASSERT_EQ(::symlink("target.xml", Path("link.xml").c_str()), 0);
    CXmlDocument doc("<r/>", -1);
    ASSERT_TRUE(doc.SaveToFile(Path("link.xml").c_str()));
    struct stat info;
    ASSERT_EQ(::lstat(Path("link.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Read("target.xml"), "<r/>");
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
    auto reader = std::async(std::launch::async, [&fifo] {
        std::ifstream in(fifo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    CXmlDocument doc("<r>fifo</r>", -1);
    EXPECT_TRUE(doc.SaveToFile(fifo.c_str()));
    EXPECT_EQ(reader.get(), "<r>fifo</r>");
    EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"fifo"});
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

// Temporary files of ours that ended processes left are removed by the next
// save into the folder; those of running processes and other files stay.
TEST_F(XmlFile, StaleTemporaryFilesAreRemoved)
{
    const std::string live = ".kalvor-" + std::to_string(::getppid()) + "-Ab12Cd.tmp";
    const std::set<std::string> kept = {"doc.xml", live, ".kalvor-notes.tmp", ".other.xml.1.0.0.1.tmp", "doc.xml.bak"};
    for (const std::string& name : kept)
        Write(name, "keep");
    // Process ids beyond any the system hands out: those processes have ended.
    for (const char* stale : {".kalvor-2147483646-Ab12Cd.tmp", ".doc.xml.2147483646.3.0.65a1b2c3.tmp",
                              "doc.xml.kalvor-save-Ab12Cd"})
        Write(stale, "stale");
    CXmlDocument doc("<r/>", -1);
    ASSERT_TRUE(doc.SaveToFile(Path("doc.xml").c_str()));
    EXPECT_EQ(Entries(folder), kept);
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
    EXPECT_EQ(doc.GetResultText(), std::strerror(EPERM));
    EXPECT_EQ(Read("theirs.xml"), "<theirs/>");
    ASSERT_EQ(::lstat(Path("link.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}
}  // namespace
