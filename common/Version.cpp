/*
 * Reads version numbers from a file's or module's version resource, formats packed versions as
 * dotted text, and compares or checks dotted version strings. ReadVersion asks for the resource
 * size, reads the resource into an aligned buffer and queries its fixed block. FromFixedInfo packs
 * the chosen pair of 32-bit words into one 64-bit value, which the 64-bit VersionToString splits
 * into four 16-bit fields. Compare splits texts at dots and compares the parts as numbers.
 */
#include "Version.h"

#include "platform/VersionResource.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

uint64_t FromFixedInfo(const VS_FIXEDFILEINFO& info, bool product)
{
    const uint64_t ms = product ? info.dwProductVersionMS : info.dwFileVersionMS;
    const uint64_t ls = product ? info.dwProductVersionLS : info.dwFileVersionLS;
    return (ms << 32) | ls;
}

// The version data is held in 32-bit words so the fixed block is aligned.
template <typename Char, typename SizeFn, typename InfoFn, typename QueryFn>
uint64_t ReadVersion(const Char* path, bool product, SizeFn sizeOf, InfoFn read, QueryFn query, const Char* root)
{
    const unsigned size = sizeOf(path);
    if (size == 0) return 0;
    // (size + 3) / 4 rounds up to whole words: 10 bytes take 3 words.
    std::vector<uint32_t> block((size + 3) / 4);
    if (!read(path, size, block.data())) return 0;
    const VS_FIXEDFILEINFO* info = nullptr;
    // The root path "\\" selects the fixed block. A failed query or a null result gives 0, the
    // same as no version.
    if (!query(block.data(), size, root, &info) || !info) return 0;
    return FromFixedInfo(*info, product);
}

template <typename Char>
std::vector<std::basic_string<Char>> SplitDots(const std::basic_string<Char>& text)
{
    std::vector<std::basic_string<Char>> parts;
    size_t start = 0;
    // The <= test lets the part after the last dot be read. Empty parts from leading, trailing or
    // doubled dots are dropped, so "1..2." gives {"1", "2"} and an empty text gives none.
    while (start <= text.size()) {
        size_t dot = text.find(Char('.'), start);
        if (dot == std::basic_string<Char>::npos) dot = text.size();
        if (dot > start) parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    return parts;
}

// The leading decimal integer as atoi reads it (blanks, sign, digits), 0 when
// there is none; saturates instead of overflowing.
template <typename Char>
long long LeadingNumber(const std::basic_string<Char>& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == Char(' ') || (text[i] >= Char('\t') && text[i] <= Char('\r')))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) negative = text[i++] == Char('-');
    long long value = 0;
    for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
        // Digits stop being added once value exceeds (LLONG_MAX - 9) / 10, so value * 10 + 9 never
        // overflows.
        if (value <= (LLONG_MAX - 9) / 10) value = value * 10 + (text[i] - Char('0'));
    }
    return negative ? -value : value;
}

template <typename Char>
int Compare(const std::basic_string<Char>& a, const std::basic_string<Char>& b)
{
    // Parts are compared by their leading numbers, so "1.10" is above "1.9" and a part with no
    // number counts as 0. When all shared parts are equal, the text with more parts is greater:
    // "1.2" < "1.2.0".
    const auto pa = SplitDots(a), pb = SplitDots(b);
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        const long long x = LeadingNumber(pa[i]), y = LeadingNumber(pb[i]);
        if (x < y) return -1;
        if (x > y) return 1;
    }
    if (pa.size() < pb.size()) return -1;
    if (pa.size() > pb.size()) return 1;
    return 0;
}

template <typename Char>
bool DottedNumber(const Char* text, int length)
{
    if (!text || length < 1) return false;
    bool dot = false;
    // Stops at length or at a terminator, whichever comes first.
    for (int i = 0; i < length && text[i] != Char(); ++i) {
        const Char c = text[i];
        if (c >= Char('0') && c <= Char('9')) continue;
        // A dot is allowed anywhere but the first position, and at least one is required: "1.2"
        // and "1." pass, "12" and ".1" fail.
        if (c == Char('.') && i > 0) {
            dot = true;
            continue;
        }
        return false;
    }
    return dot;
}

}  // namespace

uint64_t GetFileVersion(const std::string& path, bool product)
{
    if (path.empty()) return 0;
    return ReadVersion(path.c_str(), product, GetFileVersionInfoSizeA, GetFileVersionInfoA, VerQueryValueA, "\\");
}

uint64_t GetFileVersion(const std::wstring& path, bool product)
{
    if (path.empty()) return 0;
    return ReadVersion(path.c_str(), product, GetFileVersionInfoSizeW, GetFileVersionInfoW, VerQueryValueW, L"\\");
}

uint64_t GetModuleVersion(HMODULE module, bool product)
{
    // Reads the version of the file at the narrow path that GetModuleFilePathA gives for module.
    return GetFileVersion(GetModuleFilePathA(module), product);
}

std::string& VersionToString(unsigned long long version, std::string& out)
{
    out.clear();
    if (version == 0) return out;
    char buffer[132] = {};
    // Prints the four 16-bit fields, highest first. The longest result, "65535.65535.65535.65535",
    // is 23 characters.
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", static_cast<unsigned>((version >> 48) & 0xFFFF),
                  static_cast<unsigned>((version >> 32) & 0xFFFF), static_cast<unsigned>((version >> 16) & 0xFFFF),
                  static_cast<unsigned>(version & 0xFFFF));
    out = buffer;
    return out;
}

std::wstring& VersionToString(unsigned long long version, std::wstring& out)
{
    out.clear();
    if (version == 0) return out;
    wchar_t buffer[132] = {};
    std::swprintf(buffer, 132, L"%u.%u.%u.%u", static_cast<unsigned>((version >> 48) & 0xFFFF),
                  static_cast<unsigned>((version >> 32) & 0xFFFF), static_cast<unsigned>((version >> 16) & 0xFFFF),
                  static_cast<unsigned>(version & 0xFFFF));
    out = buffer;
    return out;
}

std::string& VersionToString(unsigned int version, std::string& out)
{
    out.clear();
    if (version == 0) return out;
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", (version >> 24) & 0xFF, (version >> 16) & 0xFF,
                  (version >> 8) & 0xFF, version & 0xFF);
    out = buffer;
    return out;
}

std::wstring& VersionToString(unsigned int version, std::wstring& out)
{
    out.clear();
    if (version == 0) return out;
    wchar_t buffer[64] = {};
    std::swprintf(buffer, 64, L"%u.%u.%u.%u", (version >> 24) & 0xFF, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
    out = buffer;
    return out;
}

// Returns -1, 0 or 1; texts that differ only in non-numeric part suffixes compare equal.
int CompareVersion(const std::string& a, const std::string& b) { return Compare(a, b); }
int CompareVersion(const std::wstring& a, const std::wstring& b) { return Compare(a, b); }

// Reads at most length characters.
bool IsDottedNumber(const char* text, int length) { return DottedNumber(text, length); }
bool IsDottedNumber(const wchar_t* text, int length) { return DottedNumber(text, length); }
