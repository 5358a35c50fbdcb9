/*
 * Tests for the version helpers: formatting packed versions as dotted text, comparing dotted
 * strings, recognising dotted numbers, and reading the version block of the running executable or
 * of a file. Each table is checked through both the narrow and the wide overloads with the same
 * expectations, the wide text made by widening ASCII characters. ElfBuilder writes files with a
 * chosen version block into a ScratchFolder. dladdr and dlopen locate an already loaded shared
 * library that has no such block. The true/false argument of the readers picks the product or the
 * file version.
 */
#include "common/Version.h"

#include "tests/platform/ElfBuilder.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/Log.h"

using kalvortest::ScratchFolder;

// Four 16-bit fields from high to low: 0x000100020000000A gives 1.2.0.10. A zero version gives
// empty text, not 0.0.0.0.
TEST(Version, ToStringSixtyFourBitTable)
{
    struct Case {
        uint64_t version;
        const char* text;
    } cases[] = {{0, ""},
                 {0x000100020000000Aull, "1.2.0.10"},
                 {0x00010002FFFF000Aull, "1.2.65535.10"},
                 {0xFFFFFFFFFFFFFFFFull, "65535.65535.65535.65535"},
                 {0x000300000000000Full, "3.0.0.15"},
                 {1, "0.0.0.1"}};
    for (const Case& c : cases) {
        // Pre-filled so the test shows the output is replaced, not appended to.
        std::string narrow = "old";
        std::wstring wide = L"old";
        EXPECT_EQ(VersionToString(c.version, narrow), c.text);
        const std::string t(c.text);
        EXPECT_EQ(VersionToString(c.version, wide), std::wstring(t.begin(), t.end()));
        EXPECT_EQ(narrow, c.text);  // the out string is replaced, also by the empty text
    }
}

TEST(Version, ToStringThirtyTwoBitTable)
{
    struct Case {
        uint32_t version;
        const char* text;
    } cases[] = {{0, ""}, {0x0102030Au, "1.2.3.10"}, {0xFFFFFFFFu, "255.255.255.255"}, {0x100u, "0.0.1.0"}};
    for (const Case& c : cases) {
        std::string narrow = "old";
        std::wstring wide = L"old";
        EXPECT_EQ(VersionToString(c.version, narrow), c.text);
        const std::string t(c.text);
        EXPECT_EQ(VersionToString(c.version, wide), std::wstring(t.begin(), t.end()));
    }
}

// The table fixes the rules. Fields compare as numbers (1.10 > 1.9, 2 < 10), and an extra field
// makes a string greater (1.2 < 1.2.0). Empty or non-numeric parts act like the shown equal forms
// (1..2 = 1.2, 1.2a = 1.2, a.b = 0.0, .1. = 1). 1.-1 is below 1.0, and a 20-digit field still
// compares greater than 1.
TEST(Version, CompareTable)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"1.2", "1.2.0", -1}, {"1.10", "1.9", 1}, {"1..2", "1.2", 0},  {"1.2a", "1.2", 0},   {"", "1", -1},
        {"", "", 0},          {"3.0.0.15", "3.0.0.15", 0}, {"2", "10", -1}, {".1.", "1", 0}, {"a.b", "0.0", 0},
        {"1.-1", "1.0", -1},  {"99999999999999999999", "1", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersion(std::string(c.a), std::string(c.b)), c.result) << c.a << " vs " << c.b;
        // Every pair is also checked reversed, so the result must flip sign.
        EXPECT_EQ(CompareVersion(std::string(c.b), std::string(c.a)), -c.result) << c.b << " vs " << c.a;
        const std::string a(c.a), b(c.b);
        EXPECT_EQ(CompareVersion(std::wstring(a.begin(), a.end()), std::wstring(b.begin(), b.end())), c.result);
    }
}

// length bounds how far the text is read, yet the terminator also ends it: "1.2" with 100 is true
// and "" with 5 is false. True needs a leading digit followed somewhere by a dot (1. true, 12 and
// .1 false). Any other character, a null text, or a length of zero or below gives false.
TEST(Version, IsDottedNumberTable)
{
    struct Case {
        const char* text;
        int length;
        bool result;
    } cases[] = {{"1.2.3", 5, true}, {"1.", 2, true},  {"1..2", 4, true}, {"12", 2, false}, {".1", 2, false},
                 {"1.a", 3, false},  {"", 0, false},   {"", 5, false},    {"1.2", 1, false}, {"1.2", 0, false},
                 {"1.2", -1, false}, {"1.2", 100, true}, {nullptr, 3, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsDottedNumber(c.text, c.length), c.result) << (c.text ? c.text : "null") << " " << c.length;
        if (c.text) {
            const std::string t(c.text);
            const std::wstring w(t.begin(), t.end());
            EXPECT_EQ(IsDottedNumber(w.c_str(), c.length), c.result);
        }
    }
    EXPECT_FALSE(IsDottedNumber(static_cast<const wchar_t*>(nullptr), 3));
    EXPECT_FALSE(IsDottedNumber(L"1.\u0661", 3));  // no character above 255 is a digit
}

TEST(Version, RunningExecutableIsVersion3_0_0_15)
{
    std::string text;
    // A null module means the running executable, whose product and file versions are both
    // expected to be 3.0.0.15.
    EXPECT_EQ(VersionToString(GetModuleVersion(nullptr, true), text), "3.0.0.15");
    EXPECT_EQ(VersionToString(GetModuleVersion(nullptr, false), text), "3.0.0.15");
    const std::string self = GetModuleFilePathA();
    EXPECT_EQ(GetFileVersion(self, true), 0x000300000000000Full);
    EXPECT_EQ(GetFileVersion(std::wstring(self.begin(), self.end()), true), 0x000300000000000Full);
}

TEST(Version, ProductFlagChoosesProductVersion)
{
    ScratchFolder dir;
    const std::string path = dir / "tool";
    // file version 1.2.3.4, product version 5.6.7.8
    kalvortest::WriteFile(path, kalvortest::ElfBuilder(true, false)
                                    .Build({kFixedFileInfoSignature, 0x10000, 0x00010002, 0x00030004, 0x00050006,
                                            0x00070008, 0x3F, 0, 0, 1, 0, 0, 0}));
    std::string text;
    // false picks the file version, true the product version.
    EXPECT_EQ(VersionToString(GetFileVersion(path, false), text), "1.2.3.4");
    EXPECT_EQ(VersionToString(GetFileVersion(path, true), text), "5.6.7.8");
    EXPECT_EQ(GetFileVersion(std::wstring(path.begin(), path.end()), true), 0x0005000600070008ull);
}

TEST(Version, FilesWithoutVersionGiveZero)
{
    ScratchFolder dir;
    kalvortest::WriteFile(dir / "plain.txt", "no version here\n");
    Dl_info library{};
    // The path of the loaded library that holds GetLogInstance, used as a real shared object
    // without a version block.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetLogInstance), &library), 0);
    // A plain text file, a missing path, a directory, that library and the empty path must all
    // give 0 rather than fail.
    for (const std::string& path : {dir / "plain.txt", dir / "missing", dir.Path(), std::string(library.dli_fname),
                                    std::string()}) {
        EXPECT_EQ(GetFileVersion(path, true), 0u) << path;
        EXPECT_EQ(GetFileVersion(std::wstring(path.begin(), path.end()), false), 0u) << path;
    }
    // RTLD_NOLOAD only returns a handle for a library already loaded, so this reuses that module
    // without loading it again.
    void* handle = dlopen(library.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetModuleVersion(handle, true), 0u);  // a loaded module without a version block
    dlclose(handle);
}
