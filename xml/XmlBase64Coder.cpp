// The document's own Base64 coder and its decimal writer, and the document
// operations that keep Base64 in element data and attributes.
#include "XmlDocument.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Marks bytes outside the alphabet; Decode passes over them, so spaces and line breaks inside a
// value are ignored.
const int kSkip = 255;

struct DecodeTable
{
    int value[128];
    DecodeTable()
    {
        for (int& v : value)
            v = kSkip;
        // Built from DigitChar, so the decoder and the encoder share one alphabet; '=' stays
        // kSkip, but Decode stops at it before the lookup.
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(CXmlDocument::CBase64Coder::DigitChar(static_cast<uint8_t>(i)))] = i;
    }
};
const DecodeTable kDecode;

std::string ToBase64(const CXmlDocument::CBase64Coder& coder, const char* text)
{
    const size_t n = std::strlen(text);
    // EncodeInPlace needs 4*ceil(n/3)+1 bytes, which n/3*4+8 covers: n = 5 gives 12 bytes for 8
    // digits and the NUL. The zero fill ends the copied text, and only bytes before the first NUL
    // of text are encoded.
    std::string buffer(n / 3 * 4 + 8, '\0');
    std::memcpy(&buffer[0], text, n);
    coder.EncodeInPlace(&buffer[0]);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// Every decoded byte, NUL bytes included: a binary value comes back whole.
std::string FromBase64(const CXmlDocument::CBase64Coder& coder, const std::string& value)
{
    if (value.empty())
        return std::string();
    // Decode writes at most one byte per input character, plus the NUL.
    std::vector<char> out(value.size() + 1);
    const int n = coder.Decode(value.c_str(), out.data());
    return std::string(out.data(), static_cast<size_t>(n));
}
}  // namespace

char CXmlDocument::CBase64Coder::DigitChar(uint8_t v)
{
    if (v < 26)
        return static_cast<char>('A' + v);
    if (v < 52)
        return static_cast<char>('a' + (v - 26));
    if (v < 62)
        return static_cast<char>('0' + (v - 52));
    return v == 62 ? '+' : '/';
}

void CXmlDocument::CBase64Coder::EncodeInPlace(char* buf) const
{
    if (buf == nullptr)
        return;
    const size_t n = std::strlen(buf);
    // The output is longer than the input, so it is built apart and copied back only after every
    // input byte has been read.
    std::string work;
    work.reserve((n + 2) / 3 * 4);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(buf);
    for (size_t i = 0; i < n; i += 3)
    {
        const unsigned b0 = in[i];
        const unsigned b1 = i + 1 < n ? in[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? in[i + 2] : 0;
        work += DigitChar(static_cast<uint8_t>(b0 >> 2));
        work += DigitChar(static_cast<uint8_t>(((b0 << 4) & 63) | (b1 >> 4)));
        // Missing bytes read as 0 and their digits become '=': "Ma" gives T(19), W(22), E(4) and
        // one '=', that is "TWE=".
        work += i + 1 < n ? DigitChar(static_cast<uint8_t>(((b1 << 2) & 63) | (b2 >> 6))) : '=';
        work += i + 2 < n ? DigitChar(static_cast<uint8_t>(b2 & 63)) : '=';
    }
    std::memset(buf, 0, n);
    std::memcpy(buf, work.c_str(), work.size() + 1);
}

int CXmlDocument::CBase64Coder::Decode(const char* text, char* out) const
{
    if (out == nullptr)
        return 0;
    int count = 0;
    unsigned bits = 0;
    int held = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""); *p; ++p)
    {
        // The table has 128 entries, so bytes from 0x80 up are skipped before the lookup.
        if (*p >= 0x80)
            continue;
        if (*p == '=')
            break;
        const int v = kDecode.value[*p];
        if (v == kSkip)
            continue;
        // Six bits come in per digit, and whenever eight are held the top eight go out: T and W
        // give 12 bits and the byte 77 ('M'), leaving 4. Leftover bits fewer than eight are
        // dropped.
        bits = (bits << 6) | static_cast<unsigned>(v);
        held += 6;
        if (held >= 8)
        {
            held -= 8;
            out[count++] = static_cast<char>((bits >> held) & 0xFF);
        }
    }
    out[count] = '\0';
    return count;
}

void CXmlDocument::CBase64Coder::AppendDigits(int value, char* buf, int& count, int& scratch) const
{
    if (value < 0)
        value = 0;
    scratch = value / 10;
    // The recursion writes the leading digits first, so 305 writes '3', then '0', then '5'; a
    // negative value writes 0.
    if (scratch != 0)
        AppendDigits(scratch, buf, count, scratch);  // at most ten levels
    buf[count++] = static_cast<char>('0' + value % 10);
}

int CXmlDocument::CBase64Coder::NumberToDecimal(double value, char* buf) const
{
    // Truncated toward zero and held to what an int can show; NaN gives 0.
    int n = 0;
    // NaN and values at or below 0 fail both tests and keep n = 0; 3.9 writes "3".
    if (value >= static_cast<double>(INT_MAX))
        n = INT_MAX;
    else if (value > 0)
        n = static_cast<int>(value);
    int count = 0, scratch = 0;
    AppendDigits(n, buf, count, scratch);
    buf[count] = '\0';
    return count;
}

char* CXmlDocument::CBase64Coder::NumberToText(double value, char* buf) const
{
    NumberToDecimal(value, buf);
    return buf;
}

bool CXmlDocument::AddBase64Element(const char* name, const char* data, int /*unused*/)
{
    if (data == nullptr)
        return false;
    // The third argument is ignored, and the element is always added with flags 0.
    return AddElement(name, ToBase64(base64Coder, data).c_str(), 0);
}

bool CXmlDocument::SetBase64Data(const char* data, int flags)
{
    if (data == nullptr)
        return false;
    return SetDataAt(mainPos, ToBase64(base64Coder, data).c_str(), flags);
}

bool CXmlDocument::SetBase64Attribute(const char* name, const char* value)
{
    if (value == nullptr)
        return false;
    return SetAttributeAt(mainPos, name, ToBase64(base64Coder, value).c_str());
}

std::string CXmlDocument::GetBase64Data() const
{
    // Decodes the data of the element at the cursor; empty data gives an empty string.
    return FromBase64(base64Coder, GetElementData(mainPos));
}

std::string CXmlDocument::GetBase64Attribute(const std::string& name) const
{
    return FromBase64(base64Coder, GetAttribute(mainPos, name.c_str()));
}
