// The codec's first, straightforward form, kept to check the fast one against:
// both must give the same results and write the same bytes, for every line
// length and buffer size.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/Base64Blocks.h"
#include "common/Base64Codec.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Valid values are 0 to 63, so any of the top two bits (0xC0) set tells a skip from a value.
const unsigned char kSkip = 0xFF;

// Inverse of the alphabet for 7-bit codes; every other code ("=" included) is skipped.
struct DecodeTable {
    // Indexed by 7-bit codes only; callers check for bytes of 0x80 and above before looking up.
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
    // Length without line breaks, four characters per started group of three: 5 bytes give 4 * 2 =
    // 8.
    const long long plainLength = 4LL * (groups + (rest ? 1 : 0));
    // p advances as characters are written, and the result is p - out. A maxLineLength equal to
    // plainLength takes the line path below, so an unpadded text of exactly one line still ends in
    // CR LF: "foobar" with 8 gives "Zm9vYmFy\r\n".
    char* p = out;

    // Without a line that can fill up, the plain loop suffices.
    if (maxLineLength <= 0 || maxLineLength > plainLength) {
        // s is declared outside the loop so the padding step below continues from the first byte
        // after the last whole group.
        const unsigned char* s = data;
        for (int g = 0; g < groups; ++g, s += 3) {
            // Each group of three bytes (24 bits) is cut into four 6-bit indexes, high bits first.
            p[0] = kAlphabet[s[0] >> 2];
            p[1] = kAlphabet[((s[0] & 3) << 4) | (s[1] >> 4)];
            p[2] = kAlphabet[((s[1] & 15) << 2) | (s[2] >> 6)];
            p[3] = kAlphabet[s[2] & 63];
            p += 4;
        }
        if (rest == 1) {
            p[0] = kAlphabet[s[0] >> 2];
            // With one byte left, the second index holds its low two bits followed by four zero
            // bits.
            p[1] = kAlphabet[(s[0] & 3) << 4];
            p[2] = '=';
            p[3] = '=';
            p += 4;
        } else if (rest == 2) {
            p[0] = kAlphabet[s[0] >> 2];
            p[1] = kAlphabet[((s[0] & 3) << 4) | (s[1] >> 4)];
            // With two bytes left, the third index holds the low four bits of the second byte
            // followed by two zeros.
            p[2] = kAlphabet[(s[1] & 15) << 2];
            p[3] = '=';
            p += 4;
        }
        return p - out;
    }

    // Line rule: CR LF after every maxLineLength characters, except that the final
    // "=" of a padded text is not counted.
    int column = 0;
    // emit counts every character it writes and adds CR LF once column reaches maxLineLength, so a
    // break also follows a last character that ends a line.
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
        // The last "=" is written past emit, so it is never counted and never followed by a break:
        // with a line of 3, "f" gives "Zg=\r\n=".
        emit('=');
        *p++ = '=';
    } else if (rest == 2) {
        emit(kAlphabet[s[0] >> 2]);
        emit(kAlphabet[((s[0] & 3) << 4) | (s[1] >> 4)]);
        // Here too the single "=" bypasses emit: with a line of 2, "fo" gives "Zm\r\n8=".
        emit(kAlphabet[(s[1] & 15) << 2]);
        *p++ = '=';
    }
    return p - out;
}

// Mirrors EncodeInto's count: one CR LF pair per full line of counted characters, where a padded
// text's final "=" is not counted. For one byte and a line of 3: plainLength 4, counted 3, 4 + 2 *
// (3 / 3) = 6, the size of "Zg=\r\n=".
long long PlainEncodedLength(int length, int maxLineLength)
{
    if (length <= 0)
        return 0;
    const long long plainLength = 4LL * ((length + 2LL) / 3);
    if (maxLineLength <= 0)
        return plainLength;
    const long long counted = plainLength - (length % 3 ? 1 : 0);
    // A line longer than counted gives no breaks, matching the plain loop of EncodeInto.
    return plainLength + 2 * (counted / maxLineLength);
}

// Returns the characters written without the NUL. It NUL-terminates whenever outSize is positive
// and cuts the text to outSize - 1 characters when it does not fit.
int PlainEncode(const unsigned char* data, int length, int maxLineLength, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return 0;
    // A null data pointer is encoded as empty, giving just the NUL.
    if (!data)
        length = 0;
    const long long needed = PlainEncodedLength(length, maxLineLength);
    // Strict less-than: the buffer must also hold the terminating NUL.
    if (needed < outSize) {
        const long long written = EncodeInto(data, length, maxLineLength, out);
        out[written] = '\0';
        return static_cast<int>(written);
    }
    // The caller's buffer is too small: encode aside and hand over what fits.
    std::string text(static_cast<size_t>(needed), '\0');
    // text holds the whole encoding, so the copy below can cut it at any point, even inside a CR
    // LF pair.
    EncodeInto(data, length, maxLineLength, &text[0]);
    const size_t fit = static_cast<size_t>(outSize - 1);
    memcpy(out, text.data(), fit);
    out[fit] = '\0';
    return static_cast<int>(fit);
}

// Decodes up to length characters, skipping bytes outside the alphabet and stopping at the first
// "=". It writes only results that fit in outSize - 1 bytes, NUL-terminates and returns the byte
// count.
int PlainDecode(const char* text, int length, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (!s)
        length = 0;
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    const int room = outSize - 1;  // the NUL always fits
    int count = 0;
    // bits gathers up to four 6-bit values (24 bits); gathered counts them and is reset after each
    // full group.
    unsigned int bits = 0;
    int gathered = 0;
    for (int i = 0; i < length; ++i) {
        // Whole groups of four alphabet characters in a row, the common case.
        if (gathered == 0) {
            // Runs only at a group boundary, with four characters left and room for three bytes;
            // anything else goes through the careful path one character at a time.
            while (length - i >= 4 && room - count >= 3) {
                const unsigned char c0 = s[i], c1 = s[i + 1], c2 = s[i + 2], c3 = s[i + 3];
                // The table covers only 7-bit codes, so a high byte must take the careful path.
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
                // The for loop's own ++i does not run here, so i stays on the next unread
                // character.
                i += 4;
            }
            // Leaving when the fast loop used up the text keeps s[i] below from reading past the
            // end.
            if (i >= length)
                break;
        }
        const unsigned char c = s[i];
        if (c >= 0x80)
            continue;
        // Any "=" ends decoding, even mid-group; the characters already gathered are finished by
        // the tail step.
        if (c == '=')
            break;
        const unsigned char v = kDecodeTable.value[c];
        if (v == kSkip)
            continue;
        bits = (bits << 6) | v;
        if (++gathered < 4)
            continue;
        // A full group without room for its three bytes ends decoding. gathered stays 4, so the
        // tail step writes nothing either: with outSize 3, "Zm9v" decodes to 0 bytes.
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
        // Two characters carry 12 bits, of which the top 8 make the byte; three carry 18, of which
        // the top 16 make two bytes. The low bits are dropped, and a single leftover character
        // gives nothing.
        o[count++] = static_cast<unsigned char>(bits >> 4);
    } else if (gathered == 3 && room - count >= 2) {
        o[count++] = static_cast<unsigned char>(bits >> 10);
        o[count++] = static_cast<unsigned char>(bits >> 2);
    }
    // count never exceeds room, so the NUL lands inside outSize.
    o[count] = '\0';
    return count;
}


std::string RandomBytes(std::mt19937& rng, size_t n)
{
    std::string s(n, '\0');
    // Each char keeps the low 8 bits of a 32-bit draw.
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// One draw in eight gives a long input.
int PickLength(std::mt19937& rng)
{
    // Mostly short inputs (all remainders and line positions), some long ones
    // (several internal pieces of the fast encoder).
    return rng() % 8 == 0 ? static_cast<int>(rng() % 20000) : static_cast<int>(rng() % 300);
}

TEST(Base64CodecAgainstPlainForm, EncodingIsTheSameForEveryLineLengthAndBufferSize)
{
    // A fixed seed draws the same inputs on every run, so a failing round can be repeated from its
    // number.
    std::mt19937 rng(2024);
    // Covers zero and negative values, small lines that break after almost every character, 64, 76
    // and 77, and INT_MAX, which no input here reaches.
    const int lineLengths[] = {INT_MAX, 0, -1, 1, 2, 3, 4, 5, 7, 64, 76, 77, 1000};
    for (int round = 0; round < 3000; ++round) {
        const std::string data = RandomBytes(rng, static_cast<size_t>(PickLength(rng)));
        // Every fourth round draws a line from -2 to 197 instead, reaching lengths near
        // plainLength.
        const int line = round % 4 == 0 ? static_cast<int>(rng() % 200) - 2 : lineLengths[rng() % 13];
        CBase64Codec codec;
        codec.SetMaxLineLength(line);
        const int length = static_cast<int>(data.size());
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
        const long long needed = PlainEncodedLength(length, line);
        ASSERT_EQ(codec.EncodedLength(length), needed);
        // Exact, roomy and short buffers; the bytes past outSize must stay untouched.
        const int sizes[] = {static_cast<int>(needed) + 1, static_cast<int>(needed) + 5,
                             static_cast<int>(rng() % (needed + 2)), 0};
        // The third size may fall below, at or above needed + 1, and size 0 must write nothing.
        // Both vectors start as the same '#' filler with 8 spare bytes, so comparing them whole
        // catches any difference in what either writes.
        for (int outSize : sizes) {
            std::vector<char> mine(static_cast<size_t>(needed) + 8, '#'), plain(mine);
            const int a = codec.Encode(bytes, length, mine.data(), outSize);
            const int b = PlainEncode(bytes, length, line, plain.data(), outSize);
            ASSERT_EQ(a, b) << "round " << round << " line " << line << " size " << outSize;
            ASSERT_EQ(mine, plain) << "round " << round << " line " << line << " size " << outSize;
        }
        std::string text;
        codec.EncodeToString(bytes, length, text);
        std::vector<char> plain(static_cast<size_t>(needed) + 1);
        PlainEncode(bytes, length, line, plain.data(), static_cast<int>(plain.size()));
        // EncodeToString gives the text without a NUL, so only needed characters are compared.
        ASSERT_EQ(text, std::string(plain.data(), static_cast<size_t>(needed))) << "round " << round;
    }
}

// Both decoding paths: sixteen characters a step (where the processor has it)
// and the plain one.
class Base64DecodingAgainstPlainForm : public ::testing::TestWithParam<bool> {
protected:
    // The parameter chooses the decoding path for every Decode in the test.
    void SetUp() override { SetBase64VectorDecodingForTesting(GetParam()); }
    // Switching the vector path back on keeps this choice from reaching later tests.
    void TearDown() override { SetBase64VectorDecodingForTesting(true); }
};

TEST_P(Base64DecodingAgainstPlainForm, EveryByteAtEveryPlaceOfABlock)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base(48, 'A');
    // A multiplier of 7, coprime with 64, gives 48 distinct alphabet characters, so the unchanged
    // text decodes with no skips or pads.
    for (size_t k = 0; k < base.size(); ++k) base[k] = alphabet[(k * 7) % 64];
    // Places 0 to 31 cover the first two sixteen-character blocks. Each of the 256 values lands at
    // each place, NUL, "=", blanks and high bytes included.
    for (int place = 0; place < 32; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = base;
            text[static_cast<size_t>(place)] = static_cast<char>(byte);
            const int length = static_cast<int>(text.size());
            std::vector<char> mine(text.size() + 8, '#'), plain(mine);
            CBase64Codec codec;
            // length + 1 is always enough: 48 characters decode to at most 36 bytes.
            ASSERT_EQ(codec.Decode(text.data(), length, mine.data(), length + 1),
                      PlainDecode(text.data(), length, plain.data(), length + 1))
                << "byte " << byte << " at " << place;
            ASSERT_EQ(mine, plain) << "byte " << byte << " at " << place;
        }
    }
}

TEST_P(Base64DecodingAgainstPlainForm, DecodingIsTheSameForEveryTextAndBufferSize)
{
    std::mt19937 rng(77);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int kind = round % 3;
        if (kind == 0) {
            // Encoder output with line breaks, as received.
            CBase64Codec codec;
            // Lines from -2 to 97, so some texts have no breaks at all.
            codec.SetMaxLineLength(static_cast<int>(rng() % 100) - 2);
            const std::string data = RandomBytes(rng, static_cast<size_t>(PickLength(rng)));
            codec.EncodeToString(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                                 text);
        } else {
            // Mostly alphabet with anything else sprinkled in: blanks, bytes of
            // 0x80 and above, pad characters.
            text.resize(static_cast<size_t>(PickLength(rng)));
            // Noise per thousand characters: 3 for kind 1, 30 for kind 2.
            const unsigned noise = kind == 1 ? 3 : 30;
            for (char& c : text) {
                const unsigned pick = rng() % 1000;
                // pick 0 gives "=", picks from 1 up to noise - 1 a random byte, and the rest an
                // alphabet character.
                c = pick >= noise ? alphabet[rng() % 64] : pick == 0 ? '=' : static_cast<char>(rng());
            }
        }
        const int length = static_cast<int>(text.size());
        // Full room, a random size up to about the decoded length, room for the NUL only, and
        // none.
        const int sizes[] = {length + 1, static_cast<int>(rng() % (length / 4 * 3 + 4)), 1, 0};
        for (int outSize : sizes) {
            std::vector<char> mine(static_cast<size_t>(length) + 8, '#'), plain(mine);
            CBase64Codec codec;
            const int a = codec.Decode(text.data(), length, mine.data(), outSize);
            const int b = PlainDecode(text.data(), length, plain.data(), outSize);
            ASSERT_EQ(a, b) << "round " << round << " size " << outSize;
            ASSERT_EQ(mine, plain) << "round " << round << " size " << outSize;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Base64DecodingAgainstPlainForm, ::testing::Values(true, false));

}  // namespace
