/*
 * Tests how recorder file paths are built from a disk number and a file number. With no base the
 * path sits at a drive letter; with a base it sits in a two-digit disk folder; the In form uses a
 * folder given outright. Every call writes into a buffer marked with guard bytes. The marks show
 * that the buffer is zero-filled up to the given size, that nothing beyond that size is written,
 * and that a refusal leaves no partial path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/RecorderPaths.h"

namespace {

constexpr int kBuffer = 64;

struct PathCase {
    int disk;
    const char* base;  // null: the drive letter
    bool dataFile;
    int fileNumber;
    const char* path;  // null: refused
};

TEST(RecorderFilePath, PathsPerDiskAndFile)
{
    // Data files are named by the file number in eight digits, with wider numbers written in full,
    // and the log is reclog.bin. Disk 0 is drive A and 25 is Z. With a base, the disk number
    // becomes a two-digit folder, and an empty base still leaves the leading slash.
    const PathCase cases[] = {
        {0, nullptr, true, 12, "A:/00000012.dat"},
        {2, nullptr, false, 0, "C:/reclog.bin"},
        {25, nullptr, true, 99999999, "Z:/99999999.dat"},
        {3, "/data/rec", true, 1, "/data/rec/03/00000001.dat"},
        {3, "/data/rec", false, 1, "/data/rec/03/reclog.bin"},
        {42, "rec", true, 123456789, "rec/42/123456789.dat"},
        {7, "", false, 0, "/07/reclog.bin"},
        // No drive letter beyond Z or below A.
        {26, nullptr, false, 0, nullptr},
        {-1, nullptr, true, 1, nullptr},
    };
    for (const PathCase& c : cases) {
        // One byte more than the size passed, so a guard byte sits just past it and must survive.
        char buffer[kBuffer + 1];
        std::memset(buffer, '#', sizeof buffer);
        const bool ok = RecorderFilePath(buffer, kBuffer, c.disk, c.base, c.dataFile, c.fileNumber);
        EXPECT_EQ(ok, c.path != nullptr) << c.disk;
        // A refused call leaves an empty string.
        EXPECT_STREQ(buffer, ok ? c.path : "") << c.disk;
        // Zeroed to the given size, nothing behind it touched.
        for (int i = static_cast<int>(std::strlen(buffer)); i < kBuffer; ++i) EXPECT_EQ(buffer[i], '\0') << i;
        EXPECT_EQ(buffer[kBuffer], '#');
    }
}

TEST(RecorderFilePath, InAFolderOfTheCallersChoice)
{
    char buffer[kBuffer];
    // The In form ignores the disk number, even a negative one, and puts the file straight into
    // the folder given.
    EXPECT_TRUE(RecorderFilePathIn(buffer, kBuffer, 9, true, 7, "/x/y"));
    EXPECT_STREQ(buffer, "/x/y/00000007.dat");
    EXPECT_TRUE(RecorderFilePathIn(buffer, kBuffer, -5, false, 7, "/x/y"));
    EXPECT_STREQ(buffer, "/x/y/reclog.bin");
}

// Every write is bounded by the given size: a path and its NUL must fit whole.
TEST(RecorderFilePath, RefusesWhatDoesNotFit)
{
    const std::string path = "/data/rec/03/00000001.dat";
    const std::string pathIn = "/data/rec/03/reclog.bin";
    // The path is 25 characters, so only a size of exactly 26 succeeds; 25, 1, 0 and -1 are
    // refused.
    const int exact = static_cast<int>(path.size()) + 1;
    const int exactIn = static_cast<int>(pathIn.size()) + 1;
    for (int size : {exact, exact - 1, 1, 0, -1}) {
        char buffer[kBuffer];
        std::memset(buffer, '#', sizeof buffer);
        const bool ok = RecorderFilePath(buffer, size, 3, "/data/rec", true, 1);
        EXPECT_EQ(ok, size == exact) << size;
        if (ok) {
            EXPECT_EQ(std::string(buffer), path);
        }
        // A refusal with a positive size still zeroes all of the given size.
        for (int i = ok ? exact : 0; i < size; ++i) EXPECT_EQ(buffer[i], '\0') << size;
        for (int i = size > 0 ? size : 0; i < kBuffer; ++i) ASSERT_EQ(buffer[i], '#') << size;
    }
    for (int size : {exactIn, exactIn - 1, 0, -1}) {
        char buffer[kBuffer];
        std::memset(buffer, '#', sizeof buffer);
        const bool ok = RecorderFilePathIn(buffer, size, 0, false, 0, "/data/rec/03");
        EXPECT_EQ(ok, size == exactIn) << size;
        if (ok) {
            EXPECT_EQ(std::string(buffer), pathIn);
        }
        for (int i = size > 0 ? size : 0; i < kBuffer; ++i) ASSERT_EQ(buffer[i], '#') << size;
    }
    const std::string longBase(200, 'b');
    char buffer[kBuffer];
    // A 200-character base cannot fit in 64 bytes and is refused, as are null buffers and a null
    // folder; the last refusal leaves the buffer as an empty string.
    EXPECT_FALSE(RecorderFilePath(buffer, kBuffer, 0, longBase.c_str(), true, 0));
    EXPECT_FALSE(RecorderFilePath(nullptr, kBuffer, 0, "/d", true, 0));
    EXPECT_FALSE(RecorderFilePathIn(nullptr, kBuffer, 0, true, 0, "/d"));
    EXPECT_FALSE(RecorderFilePathIn(buffer, kBuffer, 0, true, 0, nullptr));
    EXPECT_STREQ(buffer, "");
}

}  // namespace
