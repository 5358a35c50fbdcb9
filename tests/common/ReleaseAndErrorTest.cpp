/*
 * Tests a variadic helper that closes an optional file, frees a given number of buffer pointers
 * and nulls each one, and a function that writes a message, a number and the current errno text to
 * standard error. Standard error is captured so the exact lines can be compared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ReleaseAndError.h"
#include "tests/support/CapturedOutput.h"

namespace {

int g_destroyed = 0;

// Counts destructor runs, so the test can see that each element of an object array is destroyed.
struct Counted {
    ~Counted() { ++g_destroyed; }
};

TEST(CloseAndRelease, NothingToDoChangesNothing)
{
    char* first = nullptr;
    char* second = nullptr;
    // A null file pointer and null buffers are left exactly as they were.
    CloseAndRelease(nullptr, 2, &first, &second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    FILE* none = nullptr;
    CloseAndRelease(&none, 1, nullptr);
    EXPECT_EQ(none, nullptr);
}

// Buffers of different types are each freed as they were allocated (the
// sanitizer build reports any mismatch), and only the first count of them.
TEST(CloseAndRelease, ClosesTheFileAndReleasesTheFirstCountBuffers)
{
    char text[] = "in memory";
    FILE* file = fmemopen(text, sizeof text, "r");
    ASSERT_NE(file, nullptr);
    char* bytes = new char[16];
    int* numbers = new int[4];
    Counted* objects = new Counted[3];
    char* kept = new char[8];
    g_destroyed = 0;
    // Count 3 covers bytes, numbers and objects; kept is a fourth pointer beyond the count and
    // must survive the call.
    CloseAndRelease(&file, 3, &bytes, &numbers, &objects, &kept);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(numbers, nullptr);
    EXPECT_EQ(objects, nullptr);
    EXPECT_EQ(g_destroyed, 3);
    ASSERT_NE(kept, nullptr);
    CloseAndRelease(nullptr, 1, &kept);
    EXPECT_EQ(kept, nullptr);
}

TEST(PrintError, OneLineWithTheCurrentErrorBounded)
{
    kalvor_test::CapturedOutput captured(STDERR_FILENO);
    errno = ENOENT;
    PrintError("open failed", 42);
    errno = EACCES;
    PrintError(std::string(500, 'x').c_str(), 7);
    errno = EINVAL;
    // A null message prints nothing before the number.
    PrintError(nullptr, -1);
    const std::string out = captured.Text();

    const std::string first = "open failed 42 : ";
    ASSERT_EQ(out.compare(0, first.size(), first), 0) << out;
    const size_t end1 = out.find('\n');
    EXPECT_EQ(out.substr(first.size(), end1 - first.size()), std::strerror(ENOENT));
    // The long text is cut to 199 characters before ": ".
    const size_t end2 = out.find('\n', end1 + 1);
    const std::string second = out.substr(end1 + 1, end2 - end1 - 1);
    // The number 7 does not appear on this line, and ": " follows the text without the leading
    // space seen on the first line.
    EXPECT_EQ(second, std::string(199, 'x') + ": " + std::strerror(EACCES));
    EXPECT_EQ(out.substr(end2 + 1), std::string(" -1 : ") + std::strerror(EINVAL) + "\n");
}

}  // namespace
