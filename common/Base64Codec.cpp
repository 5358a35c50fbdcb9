#include "Base64Codec.h"

#include "Base64Blocks.h"

#include <cstdint>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char kSkip = 0xFF;
// Marks a character outside the alphabet in the shifted decoding tables.
const uint32_t kBad = 0x80000000u;

// Inverse of the alphabet for every byte value; every other code ("=" and all
// codes of 0x80 and above included) is skipped. The four shifted copies put a
// character's six bits straight where they belong in a group of three bytes,
// so a whole group is four lookups and three ORs.
struct DecodeTables {
    unsigned char value[256];
    uint32_t shifted[4][256];
    DecodeTables()
    {
        memset(value, kSkip, sizeof(value));
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
        for (int c = 0; c < 256; ++c)
            for (int k = 0; k < 4; ++k)
                shifted[k][c] = value[c] == kSkip ? kBad : static_cast<uint32_t>(value[c]) << (18 - 6 * k);
    }
};
const DecodeTables kDecode;

// The two characters of every 12-bit value: half a group per lookup.
struct PairTable {
    char pair[4096][2];
    PairTable()
    {
        for (int v = 0; v < 4096; ++v) {
            pair[v][0] = kAlphabet[v >> 6];
            pair[v][1] = kAlphabet[v & 63];
        }
    }
};
const PairTable kPairs;

inline void PutGroup(uint32_t bits, char* p)
{
    memcpy(p, kPairs.pair[(bits >> 12) & 0xFFF], 2);
    memcpy(p + 2, kPairs.pair[bits & 0xFFF], 2);
}

// Eight input bytes, the first one in the top byte.
inline uint64_t LoadBigEndian64(const unsigned char* s)
{
    return (static_cast<uint64_t>(s[0]) << 56) | (static_cast<uint64_t>(s[1]) << 48) |
           (static_cast<uint64_t>(s[2]) << 40) | (static_cast<uint64_t>(s[3]) << 32) |
           (static_cast<uint64_t>(s[4]) << 24) | (static_cast<uint64_t>(s[5]) << 16) |
           (static_cast<uint64_t>(s[6]) << 8) | static_cast<uint64_t>(s[7]);
}

// The plain Base64 text of length bytes (no line breaks) into out, which has
// room for it; returns the number of characters written.
size_t EncodePlain(const unsigned char* s, size_t length, char* out)
{
    char* p = out;
    size_t i = 0;
    // Six bytes per step from one wide load (it reads two bytes ahead, so it
    // stops eight bytes before the end).
    for (; i + 8 <= length; i += 6, p += 8) {
        const uint64_t w = LoadBigEndian64(s + i);
        PutGroup(static_cast<uint32_t>(w >> 40), p);
        PutGroup(static_cast<uint32_t>(w >> 16), p + 4);
    }
    for (; i + 3 <= length; i += 3, p += 4)
        PutGroup((static_cast<uint32_t>(s[i]) << 16) | (static_cast<uint32_t>(s[i + 1]) << 8) | s[i + 2], p);
    const size_t rest = length - i;
    if (rest == 1) {
        p[0] = kAlphabet[s[i] >> 2];
        p[1] = kAlphabet[(s[i] & 3) << 4];
        p[2] = '=';
        p[3] = '=';
        p += 4;
    } else if (rest == 2) {
        p[0] = kAlphabet[s[i] >> 2];
        p[1] = kAlphabet[((s[i] & 3) << 4) | (s[i + 1] >> 4)];
        p[2] = kAlphabet[(s[i + 1] & 15) << 2];
        p[3] = '=';
        p += 4;
    }
    return static_cast<size_t>(p - out);
}


// Writes the Base64 text of data to out, which has room for the whole text
// (EncodedLength characters); returns the number of characters written.
long long EncodeInto(const unsigned char* data, int length, int maxLineLength, char* out)
{
    if (length <= 0)
        return 0;
    const size_t plainLength = 4 * ((static_cast<size_t>(length) + 2) / 3);
    // Without a line that can fill up, the plain text is the whole answer.
    if (maxLineLength <= 0 || static_cast<size_t>(maxLineLength) > plainLength)
        return static_cast<long long>(EncodePlain(data, static_cast<size_t>(length), out));

    // Line rule: CR LF after every maxLineLength characters, except that the final
    // "=" of a padded text is not counted. The plain text is made a piece at a
    // time in a small buffer and copied out a line at a time.
    const size_t line = static_cast<size_t>(maxLineLength);
    const size_t counted = plainLength - (length % 3 ? 1 : 0);
    const size_t kPieceBytes = 3 * 1024;
    char piece[4 * 1024];
    char* p = out;
    size_t column = 0;   // characters on the current line
    size_t emitted = 0;  // characters of the plain text copied so far
    for (size_t at = 0; at < static_cast<size_t>(length); at += kPieceBytes) {
        const size_t take = static_cast<size_t>(length) - at < kPieceBytes ? static_cast<size_t>(length) - at : kPieceBytes;
        const size_t made = EncodePlain(data + at, take, piece);
        size_t k = 0;
        while (k < made) {
            size_t run = line - column;
            if (run > made - k)
                run = made - k;
            memcpy(p, piece + k, run);
            p += run;
            k += run;
            column += run;
            emitted += run;
            if (column == line) {
                column = 0;
                if (emitted <= counted) {
                    *p++ = '\r';
                    *p++ = '\n';
                }
            }
        }
    }
    return p - out;
}

}  // namespace

long long CBase64Codec::EncodedLength(int length) const
{
    if (length <= 0)
        return 0;
    const long long plainLength = 4LL * ((length + 2LL) / 3);
    if (maxLineLength <= 0)
        return plainLength;
    const long long counted = plainLength - (length % 3 ? 1 : 0);
    return plainLength + 2 * (counted / maxLineLength);
}

int CBase64Codec::Encode(const unsigned char* data, int length, char* out, int outSize) const
{
    if (!out || outSize <= 0)
        return 0;
    if (!data)
        length = 0;
    const long long needed = EncodedLength(length);
    if (needed < outSize) {
        const long long written = EncodeInto(data, length, maxLineLength, out);
        out[written] = '\0';
        return static_cast<int>(written);
    }
    // The caller's buffer is too small: encode aside and hand over what fits.
    std::string text;
    EncodeToString(data, length, text);
    const size_t fit = static_cast<size_t>(outSize - 1);
    memcpy(out, text.data(), fit);
    out[fit] = '\0';
    return static_cast<int>(fit);
}

void CBase64Codec::EncodeToString(const unsigned char* data, int length, std::string& out) const
{
    out.clear();
    if (!data || length <= 0)
        return;
    out.resize(static_cast<size_t>(EncodedLength(length)));
    const long long written = EncodeInto(data, length, maxLineLength, &out[0]);
    out.resize(static_cast<size_t>(written));
}

int CBase64Codec::Decode(const char* text, int length, char* out, int outSize) const
{
    if (!out || outSize <= 0)
        return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (!s)
        length = 0;
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    const int room = outSize - 1;  // the NUL always fits
    const uint32_t* d0 = kDecode.shifted[0];
    const uint32_t* d1 = kDecode.shifted[1];
    const uint32_t* d2 = kDecode.shifted[2];
    const uint32_t* d3 = kDecode.shifted[3];
    int count = 0;
    unsigned int bits = 0;
    int gathered = 0;
    for (int i = 0; i < length; ++i) {
        // Whole groups of four alphabet characters in a row, the common case:
        // sixteen characters per step where the processor allows, two groups,
        // then one; line breaks between groups are stepped over here too.
        while (gathered == 0) {
            {
                const size_t used = DecodeBase64Blocks(s + i, static_cast<size_t>(length - i), o + count,
                                                       static_cast<size_t>(room - count));
                i += static_cast<int>(used);
                count += static_cast<int>(used / 4 * 3);
            }
            while (length - i >= 8 && room - count >= 6) {
                const uint32_t a = d0[s[i]] | d1[s[i + 1]] | d2[s[i + 2]] | d3[s[i + 3]];
                const uint32_t b = d0[s[i + 4]] | d1[s[i + 5]] | d2[s[i + 6]] | d3[s[i + 7]];
                if ((a | b) & kBad)
                    break;  // a skipped character or "=": take the careful path
                o[count] = static_cast<unsigned char>(a >> 16);
                o[count + 1] = static_cast<unsigned char>(a >> 8);
                o[count + 2] = static_cast<unsigned char>(a);
                o[count + 3] = static_cast<unsigned char>(b >> 16);
                o[count + 4] = static_cast<unsigned char>(b >> 8);
                o[count + 5] = static_cast<unsigned char>(b);
                count += 6;
                i += 8;
            }
            while (length - i >= 4 && room - count >= 3) {
                const uint32_t a = d0[s[i]] | d1[s[i + 1]] | d2[s[i + 2]] | d3[s[i + 3]];
                if (a & kBad)
                    break;
                o[count] = static_cast<unsigned char>(a >> 16);
                o[count + 1] = static_cast<unsigned char>(a >> 8);
                o[count + 2] = static_cast<unsigned char>(a);
                count += 3;
                i += 4;
            }
            const int from = i;
            while (i < length && s[i] != '=' && kDecode.value[s[i]] == kSkip)
                ++i;
            if (i == from)
                break;
        }
        if (i >= length)
            break;
        const unsigned char c = s[i];
        if (c == '=')
            break;
        const unsigned char v = kDecode.value[c];
        if (v == kSkip)
            continue;
        bits = (bits << 6) | v;
        if (++gathered < 4)
            continue;
        if (room - count < 3)
            break;
        o[count++] = static_cast<unsigned char>(bits >> 16);
        o[count++] = static_cast<unsigned char>(bits >> 8);
        o[count++] = static_cast<unsigned char>(bits);
        bits = 0;
        gathered = 0;
    }
    // A final group of two characters completes one byte, of three two bytes.
    if (gathered == 2 && room - count >= 1) {
        o[count++] = static_cast<unsigned char>(bits >> 4);
    } else if (gathered == 3 && room - count >= 2) {
        o[count++] = static_cast<unsigned char>(bits >> 10);
        o[count++] = static_cast<unsigned char>(bits >> 2);
    }
    o[count] = '\0';
    return count;
}
void CBase64Codec::DecodeToString(const char* text, int length, std::string& out) const
{
    if (!text || length <= 0) {
        out.clear();
        return;
    }
    // Room for every byte the text can give plus the NUL that Decode writes.
    out.assign(static_cast<size_t>(length) + 1, '\0');
    const int count = Decode(text, length, &out[0], length + 1 > 0 ? length + 1 : length);
    out.resize(static_cast<size_t>(count));
}

int Base64EncodeBuf(const unsigned char* data, int length, char* out, int outSize)
{
    return CBase64Codec().Encode(data, length, out, outSize);
}

void Base64EncodeStr(const unsigned char* data, int length, std::string& out)
{
    CBase64Codec().EncodeToString(data, length, out);
}

int Base64DecodeBuf(const char* text, int length, char* out, int outSize)
{
    return CBase64Codec().Decode(text, length, out, outSize);
}

void Base64DecodeStr(const char* text, int length, std::string& out)
{
    CBase64Codec().DecodeToString(text, length, out);
}
