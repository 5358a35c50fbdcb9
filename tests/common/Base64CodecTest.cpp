/*
 * Checks the Base64 codec's public forms (CBase64Codec's methods and Base64EncodeBuf,
 * Base64EncodeStr, Base64DecodeBuf and Base64DecodeStr) against fixed vectors, the line rule and a
 * plain reference decoder. EncodeBuffer and DecodeBuffer wrap the buffer forms, so each test also
 * checks the returned count, the NUL and, for encoding, that nothing lands past the buffer.
 * Decoding is expected to skip bytes outside the alphabet, stop at the first "=" and finish a
 * trailing group of two or three characters. The random tests compare decoding with
 * ReferenceDecode and run texts with line breaks back through the decoder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/Base64Codec.h"

namespace {

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
int Size(const std::string& s) { return static_cast<int>(s.size()); }

// Encodes into a buffer sized by the documented rule, checking the count and the NUL.
std::string EncodeBuffer(const CBase64Codec& codec, const std::string& data)
{
    // EncodedLength excludes the NUL, hence the + 1; the vector holds 8 more 'X' bytes past that
    // size to catch stray writes.
    const long long size = codec.EncodedLength(Size(data)) + 1;
    std::vector<char> out(static_cast<size_t>(size) + 8, 'X');
    const int n = codec.Encode(Bytes(data), Size(data), out.data(), static_cast<int>(size));
    EXPECT_EQ(n, size - 1);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(out[static_cast<size_t>(size)], 'X');  // nothing beyond the buffer
    return std::string(out.data(), static_cast<size_t>(n));
}

std::string DecodeBuffer(const std::string& text)
{
    // text.size() + 1 always suffices, since every four characters give at most three bytes.
    std::vector<char> out(text.size() + 1, 'X');
    const int n = Base64DecodeBuf(text.data(), Size(text), out.data(), Size(text) + 1);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return std::string(out.data(), static_cast<size_t>(n));
}

TEST(Base64Codec, StandardTestVectors)
{
    // Inputs of every length from 0 to 6, so each remainder appears both alone and after a whole
    // group.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    CBase64Codec codec;
    for (const auto& v : vectors) {
        EXPECT_EQ(EncodeBuffer(codec, v.first), v.second);
        // A non-empty string shows that the string forms replace the content rather than append to
        // it.
        std::string s = "stale";
        codec.EncodeToString(Bytes(v.first), Size(v.first), s);
        EXPECT_EQ(s, v.second);
        Base64EncodeStr(Bytes(v.first), Size(v.first), s);
        EXPECT_EQ(s, v.second);
        EXPECT_EQ(DecodeBuffer(v.second), v.first);
        Base64DecodeStr(v.second.data(), Size(v.second), s);
        EXPECT_EQ(s, v.first);
    }
}

TEST(Base64Codec, EmptyInputGivesOnlyTheNul)
{
    char out[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(Base64EncodeBuf(Bytes(""), 0, out, 4), 0);
    EXPECT_EQ(out[0], '\0');
    // A negative length counts as empty.
    EXPECT_EQ(Base64EncodeBuf(Bytes("abc"), -3, out, 4), 0);
    EXPECT_EQ(out[0], '\0');
}

TEST(Base64Codec, LineRule)
{
    struct Case {
        int maxLine;
        std::string data;
        std::string text;
    };
    // Traces: with a line of 2, "f" gives "Zg", a break, the counted "=" and then the uncounted
    // one. With 1, each of "Zm8" is followed by a break and the final "=" stands alone. A line of
    // 8, equal to the text, still ends in a break, but 9 does not.
    const Case cases[] = {
        {4, "foobar", "Zm9v\r\nYmFy\r\n"},
        {4, "fooba", "Zm9v\r\nYmE="},
        {3, "f", "Zg=\r\n="},
        {2, "fo", "Zm\r\n8="},
        {2, "f", "Zg\r\n=="},
        {8, "foobar", "Zm9vYmFy\r\n"},
        {9, "foobar", "Zm9vYmFy"},
        {0, "foobar", "Zm9vYmFy"},
        {-1, "foobar", "Zm9vYmFy"},
        {INT_MAX, "foobar", "Zm9vYmFy"},
        {1, "fo", "Z\r\nm\r\n8\r\n="},
    };
    for (const Case& c : cases) {
        CBase64Codec codec;
        codec.SetMaxLineLength(c.maxLine);
        EXPECT_EQ(EncodeBuffer(codec, c.data), c.text) << c.maxLine << " " << c.data;
        std::string s;
        codec.EncodeToString(Bytes(c.data), Size(c.data), s);
        EXPECT_EQ(s, c.text) << c.maxLine << " " << c.data;
    }
}

TEST(Base64Codec, LongLinesMatchAPlainEncodingWithBreaks)
{
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + 7);
    std::string plain;
    Base64EncodeStr(Bytes(data), Size(data), plain);
    CBase64Codec codec;
    codec.SetMaxLineLength(76);
    std::string lines;
    codec.EncodeToString(Bytes(data), Size(data), lines);
    std::string expected;
    // Cuts the plain text into 76-character lines and adds CR LF after each full line, unless that
    // line ends the text on a "=". The 1000 bytes give 1336 characters: 17 full lines and 44 left
    // over.
    for (size_t at = 0; at < plain.size(); at += 76) {
        expected += plain.substr(at, 76);
        if (at + 76 <= plain.size() && !(at + 76 == plain.size() && plain.back() == '='))
            expected += "\r\n";
    }
    EXPECT_EQ(lines, expected);
    std::string back;
    // The decoder skips the CR LF pairs, so the bytes come back whole.
    codec.DecodeToString(lines.data(), Size(lines), back);
    EXPECT_EQ(back, data);
}

TEST(Base64Codec, DecodingSkipsEveryByteOutsideTheAlphabet)
{
    // CR, LF, blank, tab and the bytes 0x80, 0xFF and 0x01 are all skipped.
    const std::string text = "Zm9v\r\nY m\tF\x80y\xff\x01";
    EXPECT_EQ(DecodeBuffer(text), "foobar");
    // A length of 5 keeps the NUL inside the text, where it is skipped like any other byte.
    const std::string withNul("Zm\0""9v", 5);
    EXPECT_EQ(DecodeBuffer(withNul), "foo");
}

TEST(Base64Codec, DecodingStopsAtTheFirstPad)
{
    EXPECT_EQ(DecodeBuffer("Zg==Zm9v"), "f");
    EXPECT_EQ(DecodeBuffer("Zm8=Zm9vYmFy"), "fo");
    EXPECT_EQ(DecodeBuffer("Zm9vYmFy=Zg=="), "foobar");  // a stray pad ends it too
    // A pad in first place gives no bytes.
    EXPECT_EQ(DecodeBuffer("=Zm9v"), "");
}

TEST(Base64Codec, DecodingPartialGroups)
{
    EXPECT_EQ(DecodeBuffer("Zg"), "f");        // two characters: one byte
    EXPECT_EQ(DecodeBuffer("Zm8"), "fo");      // three: two bytes
    EXPECT_EQ(DecodeBuffer("Zm9vY"), "foo");   // 4k + 1: the whole groups only
    // One character alone holds only 6 bits, not a whole byte.
    EXPECT_EQ(DecodeBuffer("Z"), "");
    char out[8];
    memset(out, 'X', sizeof(out));
    // The pad ends decoding after "Zg", which finishes one byte, so only out[0] and the NUL at
    // out[1] are written.
    EXPECT_EQ(Base64DecodeBuf("Zg==", 4, out, sizeof(out)), 1);
    EXPECT_EQ(out[0], 'f');
    EXPECT_EQ(out[1], '\0');
    EXPECT_EQ(out[2], 'X');
}

TEST(Base64Codec, DecodeToStringLengths)
{
    std::string s = "stale";
    // Lengths 0 and -4 both give an empty string, replacing the old content.
    Base64DecodeStr("Zm9v", 0, s);
    EXPECT_TRUE(s.empty());
    s = "stale";
    Base64DecodeStr("Zm9v", -4, s);
    EXPECT_TRUE(s.empty());
    Base64DecodeStr("Zm9vYmFy", 4, s);  // only the first four characters
    EXPECT_EQ(s, "foo");
    const std::string binary("\0\xff\x10", 3);
    std::string text;
    Base64EncodeStr(Bytes(binary), 3, text);
    Base64DecodeStr(text.data(), Size(text), s);
    EXPECT_EQ(s, binary);  // embedded NULs survive
}

TEST(Base64Codec, SmallBuffersAreNeverOverrun)
{
    const std::string data = "foobar";
    for (int size = 0; size <= 9; ++size) {
        std::vector<char> out(16, 'X');
        const int n = Base64EncodeBuf(Bytes(data), Size(data), out.data(), size);
        // Encoding keeps the first size - 1 characters of "Zm9vYmFy", and never more than its 8.
        EXPECT_EQ(n, size > 0 ? std::min(size - 1, 8) : 0);
        if (size > 0) {
            EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), std::string("Zm9vYmFy").substr(0, static_cast<size_t>(n)));
            EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
        }
        // From index size onward every byte must still be 'X'.
        for (size_t i = static_cast<size_t>(std::max(size, 0)); i < out.size(); ++i)
            ASSERT_EQ(out[i], 'X') << "size " << size << " wrote " << i;
    }
    for (int size = 0; size <= 7; ++size) {
        std::vector<char> out(16, 'X');
        const int n = Base64DecodeBuf("Zm9vYmFy", 8, out.data(), size);
        // Decoding writes only whole groups that fit, so only an upper bound on the count is
        // checked.
        EXPECT_LE(n, std::max(size - 1, 0));
        for (size_t i = static_cast<size_t>(std::max(size, 0)); i < out.size(); ++i)
            ASSERT_EQ(out[i], 'X') << "size " << size << " wrote " << i;
    }
}

// The decoding rules written out plainly, to check the decoder against.
std::string ReferenceDecode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned int bits = 0;
    int gathered = 0;
    // Stops at "=", skips every other non-alphabet character, and gives three bytes per four
    // characters, plus one or two bytes for a tail of two or three.
    for (unsigned char c : text) {
        if (c == '=')
            break;
        const size_t v = c < 0x80 ? alphabet.find(static_cast<char>(c)) : std::string::npos;
        if (v == std::string::npos)
            continue;
        bits = (bits << 6) | static_cast<unsigned int>(v);
        if (++gathered == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            gathered = 0;
        }
    }
    if (gathered == 2)
        out += static_cast<char>(bits >> 4);
    if (gathered == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return out;
}

TEST(Base64Codec, RandomTextsDecodeByTheRules)
{
    std::mt19937 rng(99);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int round = 0; round < 500; ++round) {
        std::string text(rng() % 120, '\0');
        for (char& c : text) {
            const unsigned int pick = rng() % 100;
            // 90% alphabet, 9% random byte, 1% "=".
            c = pick < 90 ? alphabet[rng() % 64] : pick < 99 ? static_cast<char>(rng()) : '=';
        }
        ASSERT_EQ(DecodeBuffer(text), ReferenceDecode(text)) << "round " << round;
    }
}

TEST(Base64Codec, RandomRoundTrips)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::string data(rng() % 200, '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        CBase64Codec codec;
        // Line lengths from -2 to 17, so breaks come often or not at all.
        codec.SetMaxLineLength(static_cast<int>(rng() % 20) - 2);
        const std::string text = EncodeBuffer(codec, data);
        std::string back;
        codec.DecodeToString(text.data(), Size(text), back);
        ASSERT_EQ(back, data) << "round " << round;
    }
}

}  // namespace
