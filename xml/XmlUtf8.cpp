// UTF-8 routines of the document's coder: sequence lengths, code points, and
// non-ASCII characters rewritten as numeric references.
#include "XmlDocument.h"

#include <cstring>

int CXmlDocument::CBase64Coder::Utf8LeadLength(uint8_t b)
{
    if (b < 0x80)
        return 1;
    if (b < 0xC0)
        return 0;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    if (b < 0xF8)
        return 4;
    if (b < 0xFC)
        return 5;
    return 6;
}

int CXmlDocument::CBase64Coder::ReadUtf8Char(const unsigned char* p, uint32_t& codePoint) const
{
    codePoint = 0;
    if (p == nullptr)
        return 0;
    const int len = Utf8LeadLength(p[0]);
    if (len == 0)
        return 0;
    if (len == 1)
    {
        codePoint = p[0];
        return 1;
    }
    uint32_t cp = static_cast<uint32_t>(p[0] & (0xFF >> len)) << (6 * (len - 1));
    // Bytes cut off by the terminating NUL count as 0; nothing past it is read.
    for (int i = 1; i < len && p[i] != 0; ++i)
        cp |= static_cast<uint32_t>(p[i] & 0x3F) << (6 * (len - 1 - i));
    codePoint = cp;
    return len;
}

uint32_t CXmlDocument::CBase64Coder::Utf8CodePoint(const unsigned char* p) const
{
    uint32_t cp = 0;
    ReadUtf8Char(p, cp);
    return cp;
}

namespace
{

// A sequence of len bytes that is well-formed UTF-8 (continuation bytes in
// place, no overlong form) for a character that XML allows; others are
// replaced rather than written as references no XML reader accepts.
bool IsXmlCharacterSequence(const unsigned char* p, int len, uint32_t cp)
{
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (len < 2 || len > 4 || cp < kSmallest[len])
        return false;
    for (int i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;  // the terminating NUL also ends here
    return cp <= 0xD7FF || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

const uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

char* CXmlDocument::CBase64Coder::Utf8ToReferences(char* dst, const char* src, const char* prefix,
                                                   const char* suffix) const
{
    if (dst == nullptr || src == nullptr)
        return dst;
    if (prefix == nullptr)
        prefix = "";
    if (suffix == nullptr)
        suffix = "";
    const size_t prefixLength = std::strlen(prefix), suffixLength = std::strlen(suffix);
    char* out = dst + std::strlen(dst);  // appended to, never searched again
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    for (size_t i = 0; s[i] != 0; ++i)
    {
        uint32_t cp = 0;
        const int len = ReadUtf8Char(s + i, cp);
        if (len == 0)
            continue;  // a continuation byte, or a byte that begins nothing
        if (len == 1)
        {
            *out++ = static_cast<char>(s[i]);
            continue;
        }
        if (!IsXmlCharacterSequence(s + i, len, cp))
            cp = kReplacementCharacter;
        std::memcpy(out, prefix, prefixLength);
        out += prefixLength;
        char digits[12];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + cp % 10);
            cp /= 10;
        } while (cp != 0);
        while (n > 0)
            *out++ = digits[--n];
        std::memcpy(out, suffix, suffixLength);
        out += suffixLength;
    }
    *out = '\0';
    return dst;
}
