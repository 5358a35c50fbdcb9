// Version resources for ELF files. Our executables carry a fixed-information
// block (file and product version) in a section of its own, named below; the
// build puts it there (cmake/KalvorVersion.cmake). These functions find and
// read that block from any file, checking every offset, since the file may be
// anything at all.
#pragma once

#include <cstdint>
#include <string>

struct VS_FIXEDFILEINFO {
    uint32_t dwSignature;  // kFixedFileInfoSignature
    uint32_t dwStrucVersion;
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    uint32_t dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "the block is thirteen 32-bit words");

constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;
constexpr const char* kVersionSectionName = ".kalvor_version";

// Size of the file's version data (0: none, or not an ELF file, or unreadable).
unsigned GetFileVersionInfoSizeA(const char* path);
unsigned GetFileVersionInfoSizeW(const wchar_t* path);

// Copies up to size bytes of the version data into data; false when there is
// none. The fixed block is given in this machine's byte order.
bool GetFileVersionInfoA(const char* path, unsigned size, void* data);
bool GetFileVersionInfoW(const wchar_t* path, unsigned size, void* data);

// Finds a value in version data of the given size. Only the root block "\"
// (the fixed-information block) exists; false when it is missing or damaged.
bool VerQueryValueA(const void* data, unsigned size, const char* subBlock, const VS_FIXEDFILEINFO** info);
bool VerQueryValueW(const void* data, unsigned size, const wchar_t* subBlock, const VS_FIXEDFILEINFO** info);
