// Loading and saving documents through real files in a scratch folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

#include "XmlDocument.h"
#include "XmlIndexCheck.h"

namespace
{
class XmlFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kalvor-xmlfile-XXXXXX";
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        folder = pattern;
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
}  // namespace
