#include "Log.h"
#include "ModuleFileName.h"
#include "VersionResource.h"

#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <random>
#include <vector>

using kalvortest::ScratchFolder;

namespace {

// Reads the fixed block of a file through the three platform calls.
bool ReadFixedInfo(const std::string& path, VS_FIXEDFILEINFO& info)
{
    const unsigned size = GetFileVersionInfoSizeA(path.c_str());
    if (size == 0) return false;
    std::vector<uint32_t> block((size + 3) / 4);
    if (!GetFileVersionInfoA(path.c_str(), size, block.data())) return false;
    const VS_FIXEDFILEINFO* found = nullptr;
    if (!VerQueryValueA(block.data(), size, "\\", &found)) return false;
    info = *found;
    return true;
}

// A small ELF file with a section-name table and an optional version section.
class ElfBuilder {
public:
    ElfBuilder(bool is64, bool bigEndian) : is64_(is64), big_(bigEndian) {}

    std::string Build(const std::vector<uint32_t>& versionWords, const std::string& sectionName = kVersionSectionName)
    {
        const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + std::string(1, '\0');
        std::string version;
        for (uint32_t w : versionWords) Put(version, w, 4);
        const size_t ehsize = is64_ ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        const size_t shsize = is64_ ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
        const size_t namesOffset = ehsize, versionOffset = namesOffset + names.size();
        const size_t shoff = versionOffset + version.size();

        std::string out;
        out += std::string(ELFMAG, SELFMAG);
        out += static_cast<char>(is64_ ? ELFCLASS64 : ELFCLASS32);
        out += static_cast<char>(big_ ? ELFDATA2MSB : ELFDATA2LSB);
        out += static_cast<char>(EV_CURRENT);
        out.resize(EI_NIDENT, '\0');
        Put(out, ET_EXEC, 2);
        Put(out, EM_X86_64, 2);
        Put(out, EV_CURRENT, 4);
        const unsigned word = is64_ ? 8 : 4;
        Put(out, 0, word);      // entry
        Put(out, 0, word);      // program headers
        Put(out, shoff, word);  // section headers
        Put(out, 0, 4);         // flags
        Put(out, ehsize, 2);
        Put(out, 0, 2);
        Put(out, 0, 2);
        Put(out, shsize, 2);
        Put(out, 3, 2);  // section count
        Put(out, 1, 2);  // names section index
        out += names;
        out += version;
        out += std::string(shsize, '\0');  // section 0
        Section(out, 1, SHT_STRTAB, namesOffset, names.size());
        Section(out, 11, SHT_PROGBITS, versionOffset, version.size());
        return out;
    }

private:
    void Put(std::string& out, uint64_t value, unsigned bytes)
    {
        for (unsigned i = 0; i < bytes; ++i) {
            const unsigned shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    void Section(std::string& out, uint32_t name, uint32_t type, uint64_t offset, uint64_t size)
    {
        const unsigned word = is64_ ? 8 : 4;
        Put(out, name, 4);
        Put(out, type, 4);
        Put(out, 0, word);  // flags
        Put(out, 0, word);  // address
        Put(out, offset, word);
        Put(out, size, word);
        Put(out, 0, 4);  // link
        Put(out, 0, 4);  // info
        Put(out, 1, word);
        Put(out, 0, word);
    }
    bool is64_, big_;
};

const std::vector<uint32_t> kBlock = {kFixedFileInfoSignature, 0x10000, 0x00010002, 0x00030004, 0x00050006,
                                      0x00070008, 0x3F, 0, 0, 1, 0, 0, 0};

}  // namespace

TEST(VersionResource, OwnExecutableCarriesProjectVersion)
{
    VS_FIXEDFILEINFO info{};
    ASSERT_TRUE(ReadFixedInfo(GetModuleFilePathA(), info));
    EXPECT_EQ(info.dwSignature, kFixedFileInfoSignature);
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
    Dl_info library{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetLogInstance), &library), 0);
    for (const std::string& path : {dir / "text", dir / "empty", dir / "magic", dir / "none", dir.Path(),
                                    std::string(library.dli_fname), std::string()})
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str()), 0u) << path;
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr), 0u);
}

TEST(VersionResource, ReadsEveryElfClassAndByteOrder)
{
    ScratchFolder dir;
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
    const std::vector<uint32_t> shortBlock(kBlock.begin(), kBlock.begin() + 5);
    for (const auto& block : {badSignature, shortBlock}) {
        kalvortest::WriteFile(path, ElfBuilder(true, false).Build(block));
        VS_FIXEDFILEINFO info{};
        EXPECT_FALSE(ReadFixedInfo(path, info));
    }
    kalvortest::WriteFile(path, ElfBuilder(true, false).Build(kBlock, ".other_section"));
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str()), 0u);
    const VS_FIXEDFILEINFO* info = nullptr;
    EXPECT_FALSE(VerQueryValueA(kBlock.data(), 52, "\\StringFileInfo", &info));
    EXPECT_FALSE(VerQueryValueA(nullptr, 52, "\\", &info));
    EXPECT_TRUE(VerQueryValueW(kBlock.data(), 52, L"\\", &info));
}

TEST(VersionResource, TruncatedAndScrambledFilesNeverCrash)
{
    ScratchFolder dir;
    const std::string good = ElfBuilder(true, false).Build(kBlock);
    const std::string path = dir / "elf";
    for (size_t length = 0; length < good.size(); ++length) {
        kalvortest::WriteFile(path, good.substr(0, length));
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str()), 0u) << length;
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string bad = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) bad[random() % bad.size()] = static_cast<char>(random() & 0xFF);
        kalvortest::WriteFile(path, bad);
        VS_FIXEDFILEINFO info{};
        ReadFixedInfo(path, info);  // any answer, but no fault
    }
}
