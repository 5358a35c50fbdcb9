// Request files of the short connection: what a file's name and content give.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/CatalogueRequestFiles.h"
#include "tests/support/ScratchHome.h"

namespace {

struct NameCase {
    const char* name;
    const char* interfaceName;
    const char* correspondingInterface;
    int appendChannel;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class RequestFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RequestFileNameTest, GivesInterfaceTwinAndChannelFlag) {
    const NameCase& c = GetParam();
    const RequestFileName parts = ParseRequestFileName(c.name);
    EXPECT_EQ(parts.interfaceName, c.interfaceName) << c.name;
    EXPECT_EQ(parts.correspondingInterface, c.correspondingInterface) << c.name;
    EXPECT_EQ(parts.appendChannel, c.appendChannel) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    NameRules, RequestFileNameTest,
    ::testing::Values(NameCase{"GetDeviceInfo", "GetDeviceInfo", "", 0},                        // plain
                      NameCase{"Reboot_x", "Reboot", "", 1},                                   // "_" sets the flag
                      NameCase{"Reboot_a_b", "Reboot", "", 1},                                 // first "_" counts
                      NameCase{"GetImageConfig&SetImageConfig", "GetImageConfig", "SetImageConfig", 0},
                      NameCase{"GetImageConfig&SetImageConfig_1", "GetImageConfig", "SetImageConfig", 1},
                      NameCase{"Get&Set&More", "Get", "Set&More", 0},                          // first "&" counts
                      NameCase{"Get&_1", "Get", "", 1},                                        // "_" right after "&"
                      NameCase{"Get_1&Set", "Get_1", "", 1},                                   // "_" before "&"
                      NameCase{"&Set", "", "", 0},                                             // begins with "&"
                      NameCase{"_1", "", "", 0},                                               // begins with "_"
                      NameCase{"&", "", "", 0},
                      NameCase{"", "", "", 0},                                                 // the file ".xml"
                      NameCase{"Get&", "Get", "", 0},                                          // empty twin
                      NameCase{"Get_", "Get", "", 1}),
    // Readable test names: the index, then the name with "&" and "_" spelled out.
    [](const ::testing::TestParamInfo<NameCase>& info) {
        std::string label = "Case" + std::to_string(info.index) + "_";
        for (const char* c = info.param.name; *c; ++c)
            label += *c == '&' ? std::string("Amp") : *c == '_' ? std::string("Under") : std::string(1, *c);
        return label;
    });

// A temporary folder removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder() {
        path_ = kalvor_test::MakeTempFolder("kalvor-reqfile");
    }
    ~TempFolder() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::string path_;
};

TEST(RequestFileBodyTest, TakesTheBytesAsTheyAre) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // CR LF, a lone LF, tabs and bytes beyond ASCII pass unchanged.
    const std::string bytes = "<?xml version=\"1.0\"?>\r\n<config>\n\t<a>\xC3\xA9\xB0</a></config>\r\n";
    EXPECT_EQ(ReadRequestFileBody(folder.Write("Body.xml", bytes).c_str()).str(), bytes);
}

TEST(RequestFileBodyTest, EndsBeforeTheFirstZeroByte) {
    TempFolder folder;
    const std::string bytes("<config>ab\0cd</config>", 22);
    EXPECT_EQ(ReadRequestFileBody(folder.Write("Zero.xml", bytes).c_str()), "<config>ab");
    EXPECT_EQ(ReadRequestFileBody(folder.Write("Lead.xml", std::string("\0x", 2)).c_str()), "");
}

// The long connection sends the file's bytes as read, zeros included; the
// body of a catalogue entry ends at the first of them.
TEST(RequestFileBodyTest, TheWholeFileIsReadWithAZeroBehindIt) {
    TempFolder folder;
    const std::string bytes("<config>ab\0cd</config>", 22);
    size_t size = 0;
    const std::unique_ptr<char[]> read = ReadRequestFile(folder.Write("Zero.xml", bytes).c_str(), size);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read.get(), size), bytes);
    EXPECT_EQ(read[size], '\0');
    EXPECT_FALSE(ReadRequestFile(folder.Write("Empty.xml", "").c_str(), size));
    EXPECT_EQ(size, 0u);
}

TEST(RequestFileBodyTest, GivesAnEmptyBodyForWhatCannotBeRead) {
    TempFolder folder;
    EXPECT_EQ(ReadRequestFileBody((folder.path() + "/Missing.xml").c_str()), "");
    EXPECT_EQ(ReadRequestFileBody(folder.Write("Empty.xml", "").c_str()), "");
    EXPECT_EQ(ReadRequestFileBody(folder.path().c_str()), "");   // a folder
    // A FIFO would block an ordinary read until someone writes to it.
    const std::string fifo = folder.path() + "/Pipe.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadRequestFileBody(fifo.c_str()), "");
    // Unreadable for its owner (root reads anyway, so only check when it is refused).
    const std::string locked = folder.Write("Locked.xml", "<config/>");
    chmod(locked.c_str(), 0);
    if (access(locked.c_str(), R_OK) != 0) {
        EXPECT_EQ(ReadRequestFileBody(locked.c_str()), "");
    }
}

// A FIFO put in place of the file between any check and the open must not
// block: the file is opened without blocking and the opened file is looked
// at. Another thread keeps swapping a regular file and a FIFO at the path;
// the reads run in a child process that an alarm ends if one of them blocks.
TEST(RequestFileBodyTest, FifoSwappedInNeverBlocks) {
    TempFolder folder;
    const std::string path = folder.path() + "/Swap.xml";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(60);
        std::atomic<bool> done{false};
        std::thread swapper([&] {
            const std::string file = path + ".file", fifo = path + ".fifo";
            for (int i = 0; !done; ++i) {
                if (i % 2 == 0) {
                    std::ofstream(file) << "<config/>";
                    rename(file.c_str(), path.c_str());
                } else if (mkfifo(fifo.c_str(), 0600) == 0) {
                    rename(fifo.c_str(), path.c_str());
                }
            }
        });
        for (int i = 0; i < 20000; ++i) {
            const CString body = ReadRequestFileBody(path.c_str());
            if (!body.IsEmpty() && body != "<config/>") _exit(2);
        }
        done = true;
        swapper.join();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a read blocked or read wrong bytes";
}

// Above the limit nothing is read.
TEST(RequestFileBodyTest, FileAboveTheLimitGivesNoBody) {
    TempFolder folder;
    const std::string path = folder.Write("Huge.xml", "<config>");
    ASSERT_EQ(truncate(path.c_str(), kMaxRequestFileBytes + 1), 0);
    EXPECT_EQ(ReadRequestFileBody(path.c_str()), "");
    ASSERT_EQ(truncate(path.c_str(), kMaxRequestFileBytes), 0);
    EXPECT_EQ(ReadRequestFileBody(path.c_str()), "<config>");   // the zeros behind end it
}

TEST(RequestFileBodyTest, ReadsALargeFileWhole) {
    TempFolder folder;
    std::string bytes(3 * 1024 * 1024 + 7, 'x');
    bytes.front() = '<';
    bytes.back() = '>';
    EXPECT_EQ(ReadRequestFileBody(folder.Write("Large.xml", bytes).c_str()).str(), bytes);
}

}  // namespace
