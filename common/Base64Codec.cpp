#include "Base64Codec.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char kSkip = 0xFF;

// Inverse of the alphabet for 7-bit codes; every other code ("=" included) is skipped.
struct DecodeTable {
    unsigned char value[128];
    DecodeTable()
    {
        memset(value, kSkip, sizeof(value));
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
};
const DecodeTable kDecodeTable;

// Writes the Base64 text of data to out, which has room for the whole text
// (EncodedLength characters); returns the number of characters written.
long long EncodeInto(const unsigned char* data, int length, int maxLineLength, char* out)
{
    if (length <= 0)
        return 0;
    const int groups = length / 3;
    const int rest = length % 3;
    const long long plainLength = 4LL * (groups + (rest ? 1 : 0));
    char* p = out;

    // Without a line that can fill up, the plain loop suffices.
    if (maxLineLength <= 0 || maxLineLength > plainLength) {
        const unsigned char* s = data;
        for (int g = 0; g < groups; ++g, s += 3) {
            p[0] = kAlphabet[s[0] >> 2];
            p[1] = kAlphabet[((s[0] & 3) << 4) | (s[1] >> 4)];
            p[2] = kAlphabet[((s[1] & 15) << 2) | (s[2] >> 6)];
            p[3] = kAlphabet[s[2] & 63];
            p += 4;
        }
        if (rest == 1) {
            p[0] = kAlphabet[s[0] >> 2];
            p[1] = kAlphabet[(s[0] & 3) << 4];
            p[2] = '=';
            p[3] = '=';
            p += 4;
        } else if (rest == 2) {
            p[0] = kAlphabet[s[0] >> 2];
            p[1] = kAlphabet[((s[0] & 3) << 4) | (s[1] >> 4)];
            p[2] = kAlphabet[(s[1] & 15) << 2];
            p[3] = '=';
            p += 4;
        }
        return p - out;
    }

    // Line rule: CR LF after every maxLineLength characters, except that the final
    // "=" of a padded text is not counted.
    int column = 0;
    auto emit = [&](char c) {
        *p++ = c;
        if (++column == maxLineLength) {
            column = 0;
            *p++ = '\r';
            *p++ = '\n';
        }
    };
    const unsigned char* s = data;
    for (int g = 0; g < groups; ++g, s += 3) {
        emit(kAlphabet[s[0] >> 2]);
        emit(kAlphabet[((s[0] & 3) << 4) | (s[1] >> 4)]);
        emit(kAlphabet[((s[1] & 15) << 2) | (s[2] >> 6)]);
        emit(kAlphabet[s[2] & 63]);
    }
    if (rest == 1) {
        emit(kAlphabet[s[0] >> 2]);
        emit(kAlphabet[(s[0] & 3) << 4]);
        emit('=');
        *p++ = '=';
    } else if (rest == 2) {
        emit(kAlphabet[s[0] >> 2]);
        emit(kAlphabet[((s[0] & 3) << 4) | (s[1] >> 4)]);
        emit(kAlphabet[(s[1] & 15) << 2]);
        *p++ = '=';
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
    int count = 0;
    unsigned int bits = 0;
    int gathered = 0;
    for (int i = 0; i < length; ++i) {
        // Whole groups of four alphabet characters in a row, the common case.
        if (gathered == 0) {
            while (length - i >= 4 && room - count >= 3) {
                const unsigned char c0 = s[i], c1 = s[i + 1], c2 = s[i + 2], c3 = s[i + 3];
                if ((c0 | c1 | c2 | c3) & 0x80)
                    break;
                const unsigned char v0 = kDecodeTable.value[c0], v1 = kDecodeTable.value[c1],
                                    v2 = kDecodeTable.value[c2], v3 = kDecodeTable.value[c3];
                if ((v0 | v1 | v2 | v3) & 0xC0)
                    break;  // a skipped character or "=": take the careful path
                const unsigned int group = (static_cast<unsigned int>(v0) << 18) | (static_cast<unsigned int>(v1) << 12) |
                                           (static_cast<unsigned int>(v2) << 6) | v3;
                o[count++] = static_cast<unsigned char>(group >> 16);
                o[count++] = static_cast<unsigned char>(group >> 8);
                o[count++] = static_cast<unsigned char>(group);
                i += 4;
            }
            if (i >= length)
                break;
        }
        const unsigned char c = s[i];
        if (c >= 0x80)
            continue;
        if (c == '=')
            break;
        const unsigned char v = kDecodeTable.value[c];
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
