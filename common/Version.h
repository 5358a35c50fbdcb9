// Version information: a file's version from its version block as one 64-bit
// number (four 16-bit parts, major first; 0 means none), its dotted text, and
// comparison of dotted version texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ModuleFileName.h"

// The file or product version of the file at path; 0 when it has none or on
// any failure.
uint64_t GetFileVersion(const std::string& path, bool product);
uint64_t GetFileVersion(const std::wstring& path, bool product);

// The version of a loaded module's file (null: the running executable).
uint64_t GetModuleVersion(HMODULE module, bool product);

// "major.minor.build.revision" into out (emptied first; 0 leaves it empty).
std::string& VersionToString(unsigned long long version, std::string& out);
std::wstring& VersionToString(unsigned long long version, std::wstring& out);
inline std::string& VersionToString(unsigned long version, std::string& out)
{
    return VersionToString(static_cast<unsigned long long>(version), out);
}
inline std::wstring& VersionToString(unsigned long version, std::wstring& out)
{
    return VersionToString(static_cast<unsigned long long>(version), out);
}
// The 32-bit form: four 8-bit parts, most significant first.
std::string& VersionToString(unsigned int version, std::string& out);
std::wstring& VersionToString(unsigned int version, std::wstring& out);

// -1 when a is the lower version, 1 when the higher, 0 when equal. Empty
// components do not count; a component that is no number counts as 0; with
// equal common parts, the text with fewer components is lower.
int CompareVersion(const std::string& a, const std::string& b);
int CompareVersion(const std::wstring& a, const std::wstring& b);

// True for digits and dots with at least one dot, the first character not a
// dot; looks at most length characters and stops at a NUL.
bool IsDottedNumber(const char* text, int length);
bool IsDottedNumber(const wchar_t* text, int length);
