// Builds small ELF files (either class, either byte order) with a section-name
// table and one more section, for the version-block reader's tests.
#pragma once

#include "platform/VersionResource.h"

#include <elf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kalvortest {

// Lays out an ELF header, the section-name table, the version words as one section's contents, and
// then three section headers. Every multi-byte field goes through Put in the chosen byte order.
class ElfBuilder {
public:
    ElfBuilder(bool is64, bool bigEndian) : is64_(is64), big_(bigEndian) {}

    std::string Build(const std::vector<uint32_t>& versionWords, const std::string& sectionName = kVersionSectionName)
    {
        // Name offsets: 0 is the empty name, and ".shstrtab" starts at 1 and takes 10 bytes with
        // its NUL, so sectionName starts at 11. Section uses these two offsets.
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
        // Pads e_ident with zeros to its full EI_NIDENT bytes.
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
        // Program header entry size and count are zero because the file has none.
        Put(out, 0, 2);
        Put(out, 0, 2);
        Put(out, shsize, 2);
        Put(out, 3, 2);  // section count
        Put(out, 1, 2);  // names section index
        out += names;
        out += version;
        // Section 0 is the all-zero null section the format reserves.
        out += std::string(shsize, '\0');  // section 0
        Section(out, 1, SHT_STRTAB, namesOffset, names.size());
        Section(out, 11, SHT_PROGBITS, versionOffset, version.size());
        return out;
    }

private:
    void Put(std::string& out, uint64_t value, unsigned bytes)
    {
        for (unsigned i = 0; i < bytes; ++i) {
            // Big-endian puts the highest byte first: 0x0102 in two bytes gives 01 02, and
            // little-endian gives 02 01.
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
        // Alignment 1 and no fixed entry size.
        Put(out, 1, word);
        Put(out, 0, word);
    }
    bool is64_, big_;
};

}  // namespace kalvortest
