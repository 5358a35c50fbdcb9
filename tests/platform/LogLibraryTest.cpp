#include "platform/Log.h"
#include "platform/LogFileLogger.h"

#include "tests/ThreadCpuTime.h"
#include "ScratchFolder.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

using kalvortest::ReadFile;
using kalvortest::ScratchFolder;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct LoggerDeleter {
    void operator()(kalvor::ILogger* logger) const { DestroyFileLogger(logger); }
};
using LoggerPtr = std::unique_ptr<kalvor::ILogger, LoggerDeleter>;

}  // namespace

TEST(LogLibrary, ThresholdRuleTable)
{
    for (int threshold = 1; threshold <= 3; ++threshold) {
        ScratchFolder dir;
        LoggerPtr logger(CreateFileLogger((dir / "t.log").c_str(), threshold));
        ASSERT_TRUE(logger);
        EXPECT_EQ(logger->GetLevel(), threshold);
        for (int level = 1; level <= 3; ++level) logger->Write("f.cpp", level, level, "M", "level %d", level);
        const auto lines = Lines(ReadFile(dir / "t.log"));
        ASSERT_EQ(lines.size(), static_cast<size_t>(4 - threshold));
        // A line is written exactly when threshold <= level.
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find("level " + std::to_string(threshold + static_cast<int>(i))), std::string::npos);
    }
}

TEST(LogLibrary, LineNamesTimeThreadLevelPlaceAndMethod)
{
    ScratchFolder dir;
    LoggerPtr logger(CreateFileLogger((dir / "t.log").c_str(), 1));
    logger->Write("ZQR_KalvorDlg.cpp", 120, kalvor::LOG_ERROR, "OnInitDialog", "WSAStartup failed %d", 10093);
    const std::string text = ReadFile(dir / "t.log");
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] ERROR )"
                                                  R"(ZQR_KalvorDlg\.cpp:120 OnInitDialog: WSAStartup failed 10093\n)")))
        << text;
    EXPECT_EQ(kalvortest::FileMode(dir / "t.log"), 0600u);
}

TEST(LogLibrary, MessagesCannotForgeLinesOrDriveTheTerminal)
{
    const std::string entry =
        kalvor::FileLogger::FormatEntry("f\n.cpp", 1, 1, "M", "recv data:\r\nHTTP/1.1 200 OK\n\x1b[31mred\n");
    EXPECT_NE(entry.find("f\\x0A.cpp:1 M: recv data:\n\tHTTP/1.1 200 OK\n\t\\x1B[31mred\n"), std::string::npos)
        << entry;
}

// Control characters, characters beyond C0 that readers take as line ends or
// as a change of direction, and bytes that are not UTF-8 are escaped byte by
// byte; other text stays as it is.
TEST(LogLibrary, EscapingTable)
{
    struct Case {
        const char* message;
        const char* logged;
    } cases[] = {
        // Only LF and CRLF break a line; a lone CR is a control character like the others.
        {"a\rb", "a\\x0Db"},
        {"a\r", "a\\x0D"},
        {"a\r\nb\r\n", "a\n\tb"},
        {"a\x7F" "b", "a\\x7Fb"},                                 // DEL
        {"a\x01\x1F\tb", "a\\x01\\x1F\tb"},
        {"a\xC2\x85" "b", "a\\xC2\\x85b"},                       // NEL
        {"a\xC2\x80\xC2\x9F" "b", "a\\xC2\\x80\\xC2\\x9Fb"},     // C1 range ends
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9"},
        {"h\xE9t", "h\\xE9t"},                                   // not UTF-8
        {"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},   // overlong, surrogate
        {"\xE2\x80", "\\xE2\\x80"},                               // cut short
        {"\xF0\x9F\x98", "\\xF0\\x9F\\x98"},
        // Every bidirectional control would reorder what a reader sees.
        {"a\xD8\x9C" "b", "a\\xD8\\x9Cb"},                       // U+061C
        {"a\xE2\x80\x8E" "b", "a\\xE2\\x80\\x8Eb"},              // U+200E
        {"a\xE2\x80\x8F" "b", "a\\xE2\\x80\\x8Fb"},              // U+200F
        {"a\xE2\x80\xAA" "b", "a\\xE2\\x80\\xAAb"},              // U+202A
        {"a\xE2\x80\xAB" "b", "a\\xE2\\x80\\xABb"},              // U+202B
        {"a\xE2\x80\xAC" "b", "a\\xE2\\x80\\xACb"},              // U+202C
        {"a\xE2\x80\xAD" "b", "a\\xE2\\x80\\xADb"},              // U+202D
        {"a\xE2\x80\xAE" "b", "a\\xE2\\x80\\xAEb"},              // U+202E
        {"a\xE2\x81\xA6" "b", "a\\xE2\\x81\\xA6b"},              // U+2066
        {"a\xE2\x81\xA7" "b", "a\\xE2\\x81\\xA7b"},              // U+2067
        {"a\xE2\x81\xA8" "b", "a\\xE2\\x81\\xA8b"},              // U+2068
        {"a\xE2\x81\xA9" "b", "a\\xE2\\x81\\xA9b"},              // U+2069
        // Their neighbours are ordinary text.
        {"\xD8\x9B\xD8\x9D\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         "\xD8\x9B\xD8\x9D\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0"},
    };
    for (const Case& c : cases) {
        const std::string entry = kalvor::FileLogger::FormatEntry("f.cpp", 1, 1, "M", c.message);
        EXPECT_EQ(entry.substr(entry.find(" M: ")), std::string(" M: ") + c.logged + "\n") << c.message;
    }
}

// The limit holds during a run, not only when the log is opened.
TEST(LogLibrary, LogIsRotatedWheneverItPassesTheLimit)
{
    ScratchFolder dir;
    const std::string path = dir / "t.log";
    {
        kalvor::FileLogger logger(path, 1, 4096);
        const std::string payload(200, 'x');
        for (int i = 0; i < 200; ++i) logger.Write("f.cpp", i, 2, "W", "%d %s", i, payload.c_str());
    }
    const std::string current = ReadFile(path), previous = ReadFile(path + ".1");
    EXPECT_LE(current.size(), 4096u + 512u);
    EXPECT_GT(previous.size(), 4096u);
    EXPECT_LE(previous.size(), 4096u + 512u);
    // The last entry is in the current file.
    EXPECT_NE(current.find(": 199 x"), std::string::npos);
}

// When the log cannot be moved aside (a folder with files in it holds the
// ".1" name), it starts afresh: the limit holds all the same, and stderr
// says so once each time.
TEST(LogLibrary, TheLimitHoldsWhenTheLogCannotBeMovedAside)
{
    ScratchFolder dir;
    const std::string path = dir / "t.log";
    ASSERT_EQ(mkdir((path + ".1").c_str(), 0700), 0);
    kalvortest::WriteFile(path + ".1/keep", "in the way");
    kalvor_test::CapturedOutput captured(STDERR_FILENO);
    {
        kalvor::FileLogger logger(path, 1, 4096);
        const std::string payload(200, 'x');
        for (int i = 0; i < 200; ++i) logger.Write("f.cpp", i, 2, "W", "%d %s", i, payload.c_str());
    }
    const std::string said = captured.Text();
    const std::string current = ReadFile(path);
    EXPECT_LE(current.size(), 4096u + 512u);
    EXPECT_NE(current.find(": 199 x"), std::string::npos);
    EXPECT_EQ(ReadFile(path + ".1/keep"), "in the way");
    const auto lines = Lines(said);
    EXPECT_GE(lines.size(), 5u);
    for (const std::string& line : lines) EXPECT_NE(line.find("t.log.1"), std::string::npos) << line;
}

// An entry holds a message's first 64 KiB, then how many bytes it leaves out.
TEST(LogLibrary, EntriesHoldTheFirst64KiBOfAMessage)
{
    constexpr size_t kLimit = 64 * 1024;
    const std::string head(kLimit - 4, 'x');
    struct Case {
        const char* tail;
        const char* logged;
    } cases[] = {
        {"|end", "|end\n"},
        {"|end!", "|end\n\t[... 1 bytes not logged]\n"},
        {"|en\nd\n", "|en\n\t[... 2 bytes not logged]\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        LoggerPtr logger(CreateFileLogger((dir / "t.log").c_str(), 1));
        logger->Write("f.cpp", 1, 3, "M", "%s%s", head.c_str(), c.tail);
        const std::string text = ReadFile(dir / "t.log");
        EXPECT_EQ(text.substr(text.find(" M: ")), " M: " + head + c.logged) << c.tail;
    }
}

// A 64 MiB event costs the receiver one bounded entry: the bytes beyond the
// first 64 KiB are only counted, never copied, escaped or written, and the
// log stays near its size limit.
TEST(LogLibrary, AHugeMessageCostsOneBoundedEntry)
{
    ScratchFolder dir;
    const std::string path = dir / "t.log";
    // Every byte would take a four-byte escape.
    const std::string huge(64u << 20, '\x01');
    kalvor::FileLogger logger(path, 1, 4096);
    const double spent = kalvor_test::ThreadCpuSecondsOf([&] {
        for (int i = 0; i < 3; ++i) logger.Write("f.cpp", i, 1, "recvProc", "recv data:\n%s", huge.c_str());
    });
    // Three entries cost about 15 ms of the thread's time; escaping the whole messages, seconds.
    EXPECT_LT(spent, 0.15 * kalvor_test::kSanitizedSlowdown);
    const std::string kept = ReadFile(path), previous = ReadFile(path + ".1");
    const size_t notLogged = huge.size() + 11 - 64 * 1024;
    const std::string end = "\\x01\\x01\n\t[... " + std::to_string(notLogged) + " bytes not logged]\n";
    ASSERT_GE(kept.size(), end.size());
    EXPECT_EQ(kept.substr(kept.size() - end.size()), end);
    EXPECT_EQ(Lines(kept).size(), 3u);
    const size_t entryLimit = 4 * 64 * 1024 + 256;
    EXPECT_LE(kept.size(), entryLimit);
    EXPECT_LE(previous.size(), 4096 + entryLimit);
}

TEST(LogLibrary, TwoThreadsNeverInterleaveWithinALine)
{
    ScratchFolder dir;
    LoggerPtr logger(CreateFileLogger((dir / "t.log").c_str(), 1));
    constexpr int kPerThread = 500;
    auto writer = [&](char mark) {
        const std::string payload(300, mark);
        for (int i = 0; i < kPerThread; ++i) logger->Write("f.cpp", i, 2, "W", "%s", payload.c_str());
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    const auto lines = Lines(ReadFile(dir / "t.log"));
    ASSERT_EQ(lines.size(), 2u * kPerThread);
    for (const auto& line : lines) {
        const size_t colon = line.rfind(": ");
        ASSERT_NE(colon, std::string::npos);
        const std::string payload = line.substr(colon + 2);
        EXPECT_TRUE(payload == std::string(300, 'a') || payload == std::string(300, 'b')) << line;
    }
}

TEST(LogLibrary, ThresholdSettingParsing)
{
    struct Case {
        const char* text;
        int threshold;
    } cases[] = {{"1", 1}, {" 3 ", 3}, {"2", 2}, {"", 2}, {"0", 2}, {"4", 2}, {"x", 2}, {"11", 2}};
    for (const Case& c : cases) EXPECT_EQ(kalvor::ParseLogThreshold(c.text), c.threshold) << c.text;
}

// The process logger is made once: each case runs in a child process of its own.
TEST(LogLibrary, ProcessLoggerTakesThresholdFromSettingsAndWritesBesideThem)
{
    ScratchFolder dir;
    const std::string folder = dir / "cfg/ZQR";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    kalvortest::WriteFile(folder + "/platform_tests.ini", "[LOG]\nLogLevel=1\n");
    const int exitCode = kalvor_test::ExitCodeInForkedChild([&] {
        setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
        KALVOR_LOG(kalvor::LOG_TRACE, "trace %s", "shown");
        _exit(GetLogInstance()->GetLevel() == 1 && GetLogInstance() == GetLogInstance() ? 0 : 1);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(ReadFile(folder + "/platform_tests.log").find("TRACE LogLibraryTest.cpp:"), std::string::npos);
}

// The local override wins for the level as for every other setting.
TEST(LogLibrary, ProcessLoggerTakesThresholdFromTheLocalOverrideFirst)
{
    ScratchFolder dir;
    const std::string folder = dir / "cfg/ZQR";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    kalvortest::WriteFile(folder + "/platform_tests.ini", "[LOG]\nLogLevel=3\n");
    kalvortest::WriteFile(folder + "/platform_tests.local.ini", "[LOG]\nLogLevel=1\n");
    const int exitCode = kalvor_test::ExitCodeInForkedChild([&] {
        setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
        _exit(GetLogInstance()->GetLevel() == 1 ? 0 : 1);
    });
    EXPECT_EQ(exitCode, 0);
}

TEST(LogLibrary, ProcessLoggerDefaultsToWarnings)
{
    ScratchFolder dir;
    const int exitCode = kalvor_test::ExitCodeInForkedChild([&] {
        setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
        bool evaluated = false;
        auto touch = [&] {
            evaluated = true;
            return 1;
        };
        KALVOR_LOG(kalvor::LOG_TRACE, "trace %d", touch());  // below the threshold: arguments untouched
        KALVOR_LOG(kalvor::LOG_WARNING, "warning %d", 2);
        _exit(!evaluated && GetLogInstance()->GetLevel() == 2 ? 0 : 1);
    });
    EXPECT_EQ(exitCode, 0);
    const auto lines = Lines(ReadFile(dir / "cfg/ZQR/platform_tests.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("WARN  LogLibraryTest.cpp:"), std::string::npos);
    EXPECT_NE(lines[0].find(": warning 2"), std::string::npos);
}
