// libFuzzer target: any message a device can make the program log becomes one
// entry of one line plus TAB-indented continuation lines, with no control
// character, Unicode line separator, bidirectional control or byte that is
// not UTF-8 left in it, and at most the first 64 KiB of the message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "platform/LogFileLogger.h"

using kalvor_fuzz::Check;

namespace
{
// The code point of the well-formed UTF-8 sequence at s[i], advancing i; -1
// when the bytes there are not one.
long Decode(const std::string& s, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return -1;
    long cp = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (d & 0x3F);
    }
    static const long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += length;
    return cp;
}

bool Unsafe(long cp)
{
    return (cp < 0x20 && cp != '\t' && cp != '\n') || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::string entry = kalvor::FileLogger::FormatEntry("f.cpp", 1, 1, "M", message);
    Check(!entry.empty() && entry.back() == '\n');
    for (size_t i = 0; i < entry.size();) {
        // Every line after the first is a continuation.
        if (entry[i] == '\n' && i + 1 < entry.size()) Check(entry[i + 1] == '\t');
        const long cp = Decode(entry, i);
        Check(cp >= 0 && !Unsafe(cp));
    }
    // Each message byte takes at most four of the entry (an escape).
    Check(entry.size() <= 4 * (64 * 1024) + 256);
    return 0;
}
