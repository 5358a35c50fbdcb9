/*
 * Reads a version block from the section of an ELF file named kVersionSectionName and serves it
 * through version-info functions. ReadVersionData opens the file through ElfFile. Its
 * FindVersionSection walks the ELF header, the section headers and the section-name table, then
 * copies that section's bytes. When the file's byte order differs from the host's, the leading
 * VS_FIXEDFILEINFO is swapped word by word. The size and copy functions each read the file again,
 * and VerQueryValue accepts only the root sub-block "\\", returning a pointer into the caller's
 * buffer.
 */
#include "VersionResource.h"

#include "TextEncoding.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Limits that no real file comes near; they keep a damaged file from making
// us read or allocate much.
constexpr uint64_t kMaxSectionHeaders = 1u << 16;
constexpr uint64_t kMaxNamesSize = 16u << 20;
constexpr uint64_t kMaxVersionData = 64u << 10;

class ElfFile {
public:
    // O_NONBLOCK: a FIFO or device at the path must not hang the reader.
    explicit ElfFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat st;
        // Only a regular file gets a size; otherwise size_ stays 0, and ReadAt then refuses every
        // read of nonzero length.
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
    }
    ~ElfFile()
    {
        if (fd_ >= 0) close(fd_);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // Reads exactly length bytes at offset, refusing anything past the end.
    bool ReadAt(uint64_t offset, uint64_t length, void* out) const
    {
        // The test compares length with size_ - offset rather than offset + length with size_, so
        // a huge length cannot wrap around and pass.
        if (fd_ < 0 || offset > size_ || length > size_ - offset) return false;
        auto* dst = static_cast<unsigned char*>(out);
        uint64_t done = 0;
        while (done < length) {
            const ssize_t n = pread(fd_, dst + done, length - done, static_cast<off_t>(offset + done));
            // A short read is continued from where it stopped; 0 (an unexpected end) or an error
            // gives false.
            if (n <= 0) return false;
            done += static_cast<uint64_t>(n);
        }
        return true;
    }

    // The bytes of the version section, or false.
    bool FindVersionSection(std::vector<unsigned char>& data, bool& swapped) const;

private:
    uint64_t Get(const unsigned char* p, unsigned bytes) const
    {
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            // Reads a field of up to 8 bytes in the file's byte order: bytes 12 34 read as 0x1234
            // when big_ is set and as 0x3412 otherwise.
            const unsigned shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
            v |= static_cast<uint64_t>(p[i]) << shift;
        }
        return v;
    }

    int fd_;
    uint64_t size_ = 0;
    // Set by FindVersionSection from the ELF ident; Get depends on it, so it must be set before
    // any header field is decoded.
    bool big_ = false;
};

struct SectionHeader {
    uint64_t name, type, offset, size, link;
};

bool ElfFile::FindVersionSection(std::vector<unsigned char>& data, bool& swapped) const
{
    unsigned char ident[EI_NIDENT];
    // The ident bytes come first because they fix the class and byte order used to decode the rest
    // of the header.
    if (!ReadAt(0, EI_NIDENT, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
    const bool is64 = ident[EI_CLASS] == ELFCLASS64;
    if (!is64 && ident[EI_CLASS] != ELFCLASS32) return false;
    if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) return false;
    const_cast<ElfFile*>(this)->big_ = ident[EI_DATA] == ELFDATA2MSB;

    // The buffer is sized for the larger 64-bit header; a 32-bit file reads only its own header
    // size into it.
    unsigned char header[sizeof(Elf64_Ehdr)];
    const unsigned headerSize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!ReadAt(0, headerSize, header)) return false;
    const uint64_t shoff = is64 ? Get(header + offsetof(Elf64_Ehdr, e_shoff), 8)
                                : Get(header + offsetof(Elf32_Ehdr, e_shoff), 4);
    const uint64_t shentsize = is64 ? Get(header + offsetof(Elf64_Ehdr, e_shentsize), 2)
                                    : Get(header + offsetof(Elf32_Ehdr, e_shentsize), 2);
    uint64_t shnum = is64 ? Get(header + offsetof(Elf64_Ehdr, e_shnum), 2)
                          : Get(header + offsetof(Elf32_Ehdr, e_shnum), 2);
    uint64_t shstrndx = is64 ? Get(header + offsetof(Elf64_Ehdr, e_shstrndx), 2)
                             : Get(header + offsetof(Elf32_Ehdr, e_shstrndx), 2);
    const uint64_t minEntry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    // Entries may be larger than the structure; only the leading minEntry bytes of each are read,
    // at a stride of shentsize.
    if (shoff == 0 || shentsize < minEntry) return false;

    auto readHeader = [&](uint64_t index, SectionHeader& out) {
        unsigned char raw[sizeof(Elf64_Shdr)];
        // Header i sits at shoff + i * shentsize; indices at or past kMaxSectionHeaders are
        // refused before any read.
        if (index >= kMaxSectionHeaders || !ReadAt(shoff + index * shentsize, minEntry, raw)) return false;
        if (is64) {
            out = {Get(raw + offsetof(Elf64_Shdr, sh_name), 4), Get(raw + offsetof(Elf64_Shdr, sh_type), 4),
                   Get(raw + offsetof(Elf64_Shdr, sh_offset), 8), Get(raw + offsetof(Elf64_Shdr, sh_size), 8),
                   Get(raw + offsetof(Elf64_Shdr, sh_link), 4)};
        } else {
            out = {Get(raw + offsetof(Elf32_Shdr, sh_name), 4), Get(raw + offsetof(Elf32_Shdr, sh_type), 4),
                   Get(raw + offsetof(Elf32_Shdr, sh_offset), 4), Get(raw + offsetof(Elf32_Shdr, sh_size), 4),
                   Get(raw + offsetof(Elf32_Shdr, sh_link), 4)};
        }
        return true;
    };

    // Very many sections: the real count and names index live in section 0.
    if (shnum == 0 || shstrndx == SHN_XINDEX) {
        SectionHeader first;
        if (!readHeader(0, first)) return false;
        if (shnum == 0) shnum = first.size;
        if (shstrndx == SHN_XINDEX) shstrndx = first.link;
    }
    // This check runs after the section-0 fallback, so a count that is still 0, or a names index
    // past the table, fails.
    if (shnum == 0 || shnum > kMaxSectionHeaders || shstrndx >= shnum) return false;

    SectionHeader names;
    // An SHT_NOBITS section has no bytes in the file, so it cannot hold the names.
    if (!readHeader(shstrndx, names) || names.type == SHT_NOBITS || names.size == 0 || names.size > kMaxNamesSize)
        return false;
    std::vector<char> nameTable(names.size);
    if (!ReadAt(names.offset, names.size, nameTable.data())) return false;
    const size_t wantedLength = std::strlen(kVersionSectionName);

    for (uint64_t i = 0; i < shnum; ++i) {
        SectionHeader section;
        if (!readHeader(i, section)) return false;
        // The name must fit, with its terminating zero, inside the table: an offset with
        // wantedLength bytes or fewer left cannot match.
        if (section.name >= names.size || names.size - section.name <= wantedLength) continue;
        const char* name = nameTable.data() + section.name;
        // Comparing wantedLength + 1 bytes includes the terminator, so a longer name that only
        // starts with kVersionSectionName does not match.
        if (std::memcmp(name, kVersionSectionName, wantedLength + 1) != 0) continue;
        // The first section with the name decides the result; a bad one fails the search instead
        // of letting it look further.
        if (section.type == SHT_NOBITS || section.size == 0 || section.size > kMaxVersionData) return false;
        data.resize(section.size);
        if (!ReadAt(section.offset, section.size, data.data())) return false;
        const uint16_t probe = 1;
        // The first byte of the value 1 is 0 only on a big-endian host.
        const bool hostBig = *reinterpret_cast<const unsigned char*>(&probe) == 0;
        swapped = hostBig != big_;
        return true;
    }
    return false;
}

bool ReadVersionData(const std::string& path, std::vector<unsigned char>& data)
{
    if (path.empty()) return false;
    bool swapped = false;
    if (!ElfFile(path).FindVersionSection(data, swapped)) return false;
    // Give the fixed block in this machine's byte order.
    if (swapped && data.size() >= sizeof(VS_FIXEDFILEINFO)) {
        // Each 4-byte word of the fixed block is reversed in place, so 01 02 03 04 becomes 04 03
        // 02 01; bytes after the block stay as read.
        for (size_t i = 0; i + 4 <= sizeof(VS_FIXEDFILEINFO); i += 4) {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
    return true;
}

bool QueryRoot(const void* data, unsigned size, bool isRoot, const VS_FIXEDFILEINFO** info)
{
    if (!info) return false;
    *info = nullptr;
    // The callers work out isRoot from the sub-block string; any sub-block other than "\\" fails
    // with *info left null.
    if (!data || !isRoot || size < sizeof(VS_FIXEDFILEINFO)) return false;
    uint32_t signature;
    // memcpy reads the signature without assuming alignment; alignment is checked only after the
    // signature matches.
    std::memcpy(&signature, data, sizeof signature);
    if (signature != kFixedFileInfoSignature) return false;
    // Version data is held in buffers from operator new, aligned for the block.
    if (reinterpret_cast<uintptr_t>(data) % alignof(VS_FIXEDFILEINFO) != 0) return false;
    *info = static_cast<const VS_FIXEDFILEINFO*>(data);
    return true;
}

}  // namespace

unsigned GetFileVersionInfoSizeA(const char* path)
{
    std::vector<unsigned char> data;
    // The size is that of the whole version section, read from the file again on each call.
    return (path && ReadVersionData(path, data)) ? static_cast<unsigned>(data.size()) : 0;
}

unsigned GetFileVersionInfoSizeW(const wchar_t* path)
{
    // Wide paths become ANSI bytes through WideToAnsiText, so characters the code page lacks turn
    // into '?'.
    return path ? GetFileVersionInfoSizeA(kalvor::WideToAnsiText(path).c_str()) : 0;
}

bool GetFileVersionInfoA(const char* path, unsigned size, void* out)
{
    std::vector<unsigned char> data;
    if (!path || !out || size == 0 || !ReadVersionData(path, data)) return false;
    // At most size bytes are copied; a buffer shorter than the section gets a truncated copy and
    // the call still returns true.
    std::memcpy(out, data.data(), data.size() < size ? data.size() : size);
    return true;
}

bool GetFileVersionInfoW(const wchar_t* path, unsigned size, void* out)
{
    return path && GetFileVersionInfoA(kalvor::WideToAnsiText(path).c_str(), size, out);
}

bool VerQueryValueA(const void* data, unsigned size, const char* subBlock, const VS_FIXEDFILEINFO** info)
{
    return QueryRoot(data, size, subBlock && std::strcmp(subBlock, "\\") == 0, info);
}

bool VerQueryValueW(const void* data, unsigned size, const wchar_t* subBlock, const VS_FIXEDFILEINFO** info)
{
    return QueryRoot(data, size, subBlock && std::wcscmp(subBlock, L"\\") == 0, info);
}
