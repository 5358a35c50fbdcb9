/*
 * Checks the MD5 helpers against known digests and against each other. The one-call Md5Hex must
 * agree with a context driven through Md5Init, Md5Update and Md5FinalHex, for every length and
 * every way of splitting the input. Other tests pin the output to exactly 32 hex characters plus a
 * terminator and a negative length to the empty digest. They also require the context to be zeroed
 * after finalisation and the word conversions to be little-endian.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Md5.h"

namespace {

std::string Hex(const std::string& data, bool upper)
{
    // Room for the 32 hex digits plus the terminator that Md5Hex writes.
    char out[33];
    Md5Hex(data.data(), static_cast<int>(data.size()), out, upper);
    return std::string(out);
}

// The digest of data fed to a context in one update.
std::string StreamedHex(const std::string& data, bool upper)
{
    // Init, one Update, then FinalHex: the order every context in these tests follows.
    Md5Context context;
    Md5Init(context);
    Md5Update(context, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned int>(data.size()));
    char out[33];
    Md5FinalHex(out, context, upper);
    return std::string(out);
}

std::string Upper(std::string s)
{
    // Only a to f are raised, since a digest holds nothing but hex digits.
    for (char& c : s)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Bytes (i * 7 + 3) mod 256: the inputs of the block-boundary table below.
std::string PatternBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + 3) & 0xff);
    return s;
}

struct Vector {
    std::string input;
    const char* digest;
};

TEST(Md5Hex, ReferenceDigestsInBothCases)
{
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(Hex(v.input, false), v.digest) << v.input;
        // Passing upper = true must give the same digest in capitals; Upper derives the expected
        // text from the lower-case table.
        EXPECT_EQ(Hex(v.input, true), Upper(v.digest)) << v.input;
    }
}

TEST(Md5Hex, InputsAroundTheBlockBoundary)
{
    // Computed independently for PatternBytes(n).
    const std::pair<size_t, const char*> vectors[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {63, "a62f6d59e837867693f042f5b8f5a236"},  {64, "7160b8fb5e9e4023d549c3971fbaeead"},
        {65, "70bd662e7aefbda85a0f7244167b7897"},  {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
        {192, "4cf6bd4bc52d3ca824bfbc469b75fa97"}, {1000, "10046f077f2082ac19676b8079f1cb1a"},
    };
    // The one-call digest transforms whole blocks itself; the context's
    // update does so on its own path.
    for (const auto& v : vectors) {
        // 55 bytes leave room for the 0x80 padding byte and the 8-byte length in one 64-byte
        // block, while 56 forces a second block. 63, 64 and 65 straddle a full block.
        EXPECT_EQ(Hex(PatternBytes(v.first), false), v.second) << v.first << " bytes";
        EXPECT_EQ(StreamedHex(PatternBytes(v.first), false), v.second) << v.first << " bytes through the context";
    }
}

// The one-call digest builds its last blocks itself; it must agree with the
// context fed the same bytes, at every place the padding can fall.
TEST(Md5Hex, AgreesWithTheContextForEveryShortLength)
{
    // Lengths 0 to 300 cover every length modulo 64 at least four times. Each padding position is
    // thus reached with zero and with several full blocks before it.
    for (size_t n = 0; n <= 300; ++n)
    {
        const std::string data = PatternBytes(n);
        EXPECT_EQ(Hex(data, true), StreamedHex(data, true)) << n << " bytes";
    }
}

TEST(Md5Hex, WritesExactlyThirtyThreeBytes)
{
    char out[40];
    // Filling with 'X' exposes any write beyond out[32].
    memset(out, 'X', sizeof(out));
    Md5Hex("abc", 3, out, true);
    EXPECT_EQ(std::string(out), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(out[32], '\0');
    for (size_t i = 33; i < sizeof(out); ++i)
        EXPECT_EQ(out[i], 'X') << i;
}

TEST(Md5Hex, NegativeLengthCountsAsEmpty)
{
    char out[33];
    // A length of -1 digests no bytes, giving the empty-input digest.
    Md5Hex("abc", -1, out, false);
    EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5Context, PiecesGiveTheSameDigestAsOneUpdate)
{
    const std::string data = PatternBytes(1000);
    const std::string whole = Hex(data, false);
    // Piece sizes around 64 make updates end just before, at and just after block edges. 999
    // leaves a last piece of 1 byte.
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 999u}) {
        Md5Context context;
        Md5Init(context);
        for (size_t at = 0; at < data.size(); at += piece) {
            const size_t n = std::min(piece, data.size() - at);
            Md5Update(context, reinterpret_cast<const unsigned char*>(data.data() + at), static_cast<unsigned>(n));
        }
        char out[33];
        Md5FinalHex(out, context, false);
        EXPECT_EQ(std::string(out), whole) << "pieces of " << piece;
    }
}

TEST(Md5Context, FinalisationWipesTheContext)
{
    Md5Context context;
    Md5Init(context);
    Md5Update(context, reinterpret_cast<const unsigned char*>("secret"), 6);
    char out[33];
    Md5FinalHex(out, context, false);
    // Every byte of the context, not only the state words, must read zero after Md5FinalHex.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&context);
    for (size_t i = 0; i < sizeof(context); ++i)
        ASSERT_EQ(raw[i], 0) << "byte " << i;
}

TEST(Md5Context, WordConversionsAreLittleEndian)
{
    const uint32_t words[2] = {0x04030201, 0xddccbbaa};
    unsigned char bytes[8];
    // The count 8 is in bytes and covers both words.
    Md5EncodeWords(bytes, words, 8);
    const unsigned char expected[8] = {1, 2, 3, 4, 0xaa, 0xbb, 0xcc, 0xdd};
    EXPECT_EQ(memcmp(bytes, expected, 8), 0);
    uint32_t back[2];
    Md5DecodeWords(back, bytes, 8);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
}

}  // namespace
