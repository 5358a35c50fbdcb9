/*
 * Tests reading Windows-style version data from ELF files. The data is read through
 * GetFileVersionInfoSize, then GetFileVersionInfo, then VerQueryValue with the root query "\\" to
 * reach the fixed VS_FIXEDFILEINFO block. ElfBuilder writes a 32- or 64-bit ELF file of either
 * byte order with a given block placed in a section. The tests cover the running executable, files
 * with no such data, every ELF variant, damaged blocks, and every truncation plus random byte
 * changes, all of which must fail without crashing.
 */
#include "platform/Log.h"
#include "platform/ModuleFileName.h"
#include "platform/VersionResource.h"

#include "ElfBuilder.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <random>
#include <vector>

using kalvortest::ElfBuilder;
using kalvortest::ScratchFolder;

namespace {

// Reads the fixed block of a file through the three platform calls.
bool ReadFixedInfo(const std::string& path, VS_FIXEDFILEINFO& info)
{
    const unsigned size = GetFileVersionInfoSizeA(path.c_str());
    if (size == 0) return false;
    // The size is rounded up to whole 32-bit words, so 52 bytes become 13 words, and the block
    // stays aligned for the structure's fields.
    std::vector<uint32_t> block((size + 3) / 4);
    if (!GetFileVersionInfoA(path.c_str(), size, block.data())) return false;
    const VS_FIXEDFILEINFO* found = nullptr;
    // On success, found points into the block, so the structure is copied out before the vector is
    // freed.
    if (!VerQueryValueA(block.data(), size, "\\", &found)) return false;
    info = *found;
    return true;
}

// Thirteen words, 52 bytes, in VS_FIXEDFILEINFO order: signature, structure version, then file
// version MS/LS (1.2 / 3.4) and product version MS/LS (5.6 / 7.8), flags mask, flags, OS, type,
// subtype and date.
const std::vector<uint32_t> kBlock = {kFixedFileInfoSignature, 0x10000, 0x00010002, 0x00030004, 0x00050006,
                                      0x00070008, 0x3F, 0, 0, 1, 0, 0, 0};

}  // namespace

TEST(VersionResource, OwnExecutableCarriesProjectVersion)
{
    VS_FIXEDFILEINFO info{};
    ASSERT_TRUE(ReadFixedInfo(GetModuleFilePathA(), info));
    EXPECT_EQ(info.dwSignature, kFixedFileInfoSignature);
    // Each MS/LS pair holds four 16-bit parts, so 0x00030000 with 0x0000000F reads as 3.0.0.15.
    EXPECT_EQ(info.dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(info.dwProductVersionLS, 0x0000000Fu);
    EXPECT_EQ(info.dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(info.dwFileVersionLS, 0x0000000Fu);
    const std::string self = GetModuleFilePathA();
    EXPECT_GT(GetFileVersionInfoSizeW(std::wstring(self.begin(), self.end()).c_str()), 0u);
}

TEST(VersionResource, FilesWithoutVersionGiveNothing)
{
    ScratchFolder dir;
    kalvortest::WriteFile(dir / "text", "just text, not an executable");
    kalvortest::WriteFile(dir / "empty", "");
    kalvortest::WriteFile(dir / "magic", "\x7F" "ELF");
    // Opening a FIFO for reading blocks until a writer appears, so the reader must not wait on it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // must not hang the reader
    Dl_info library{};
    // The shared library that holds GetLogInstance is a real ELF file. The test expects it to
    // carry no version data, so it too must give 0.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetLogInstance), &library), 0);
    for (const std::string& path : {dir / "text", dir / "empty", dir / "magic", dir / "fifo", dir / "none", dir.Path(),
                                    std::string(library.dli_fname), std::string()})
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str()), 0u) << path;
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr), 0u);
}

TEST(VersionResource, ReadsEveryElfClassAndByteOrder)
{
    ScratchFolder dir;
    // All four combinations of 32/64-bit class and little/big byte order reuse one path, which is
    // rewritten each time.
    for (bool is64 : {false, true})
        for (bool big : {false, true}) {
            const std::string path = dir / "elf";
            kalvortest::WriteFile(path, ElfBuilder(is64, big).Build(kBlock));
            VS_FIXEDFILEINFO info{};
            ASSERT_TRUE(ReadFixedInfo(path, info)) << is64 << big;
            EXPECT_EQ(info.dwFileVersionMS, 0x00010002u);
            EXPECT_EQ(info.dwProductVersionLS, 0x00070008u);
        }
}

TEST(VersionResource, DamagedBlocksAreRefused)
{
    ScratchFolder dir;
    const std::string path = dir / "elf";
    std::vector<uint32_t> badSignature = kBlock;
    badSignature[0] = 0x12345678;
    // Five words (20 bytes) are shorter than the 52-byte structure.
    const std::vector<uint32_t> shortBlock(kBlock.begin(), kBlock.begin() + 5);
    for (const auto& block : {badSignature, shortBlock}) {
        kalvortest::WriteFile(path, ElfBuilder(true, false).Build(block));
        VS_FIXEDFILEINFO info{};
        EXPECT_FALSE(ReadFixedInfo(path, info));
    }
    // The same block placed in a section with another name is not found.
    kalvortest::WriteFile(path, ElfBuilder(true, false).Build(kBlock, ".other_section"));
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str()), 0u);
    const VS_FIXEDFILEINFO* info = nullptr;
    // Only the root query is answered, and 52 is the full block size.
    EXPECT_FALSE(VerQueryValueA(kBlock.data(), 52, "\\StringFileInfo", &info));
    EXPECT_FALSE(VerQueryValueA(nullptr, 52, "\\", &info));
    EXPECT_TRUE(VerQueryValueW(kBlock.data(), 52, L"\\", &info));
}

TEST(VersionResource, TruncatedAndScrambledFilesNeverCrash)
{
    ScratchFolder dir;
    const std::string good = ElfBuilder(true, false).Build(kBlock);
    const std::string path = dir / "elf";
    // Every proper prefix of a valid file, from empty up to one byte short, must be refused.
    for (size_t length = 0; length < good.size(); ++length) {
        kalvortest::WriteFile(path, good.substr(0, length));
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str()), 0u) << length;
    }
    // A fixed seed makes every run change the same bytes.
    std::mt19937 random(12345);
    for (int round = 0; round < 600; ++round) {
        std::string bad = good;
        // Each round overwrites 1 to 4 random bytes with random values.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) bad[random() % bad.size()] = static_cast<char>(random() & 0xFF);
        kalvortest::WriteFile(path, bad);
        VS_FIXEDFILEINFO info{};
        ReadFixedInfo(path, info);  // any answer, but no fault
    }
}
