/*
 * Tests hex and Base64 encoding, hex decoding and the stepping of a dotted address. Each string
 * form, pointer form and buffer form is checked against the same expected text. The buffer forms
 * are fed null pointers, zero or negative sizes, and lengths whose encoded size overflows an int.
 * The checks cover the return value and what is left in the buffer after the text.
 */
#include "common/StringUtilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace {

// Builds a byte string from integer values, so the cases can hold bytes such as 0x00 and 0xFF.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Views a string's bytes as unsigned char for the pointer-taking encoders.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(StringEncoding, HexEncodeForms)
{
    struct Case {
        std::string data;
        const char* hex;
    } cases[] = {
        {Bytes({0x00, 0xAB}), "00ab"},
        {"", ""},
        {Bytes({0xFF, 0x10, 0x09}), "ff1009"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexEncode(c.data), c.hex);
        EXPECT_EQ(HexEncode(U(c.data), static_cast<int>(c.data.size())), c.hex);
        // The output form replaces earlier content rather than appending to it.
        std::string out = "earlier content";
        HexEncode(U(c.data), static_cast<unsigned>(c.data.size()), out);
        EXPECT_EQ(out, c.hex);
    }
    // A negative length gives an empty string.
    EXPECT_EQ(HexEncode(U("ab"), -3), "");
}

TEST(StringEncoding, HexEncodeIntoBuffer)
{
    const std::string data = Bytes({0x00, 0xAB});
    struct Case {
        int length;
        int capacity;
        bool lowerCase;
        int expected;
        const char* text;
    } cases[] = {
        {2, 5, false, 4, "00AB"},
        {2, 5, true, 4, "00ab"},
        {2, 8, false, 4, "00AB"},
        {2, 4, false, -1, "########"},  // no room for the terminator
        {0, 8, false, -1, "########"},
        {-1, 8, false, -1, "########"},
        {2, 0, false, -1, "########"},
        {2, -5, false, -1, "########"},
        {INT_MAX / 2 + 1, INT_MAX, false, -1, "########"},  // 2 * length does not fit an int
        {INT_MAX, 8, false, -1, "########"},
    };
    // Each byte needs two characters and a terminator must fit, so 2 bytes need capacity 5. A zero
    // or negative length or capacity, or a length whose doubling overflows int, gives -1 and
    // leaves the buffer untouched.
    for (const Case& c : cases) {
        char buffer[9];
        memset(buffer, '#', 8);
        buffer[8] = '\0';
        EXPECT_EQ(HexEncode(U(data), c.length, buffer, c.capacity, c.lowerCase), c.expected)
            << c.length << " " << c.capacity;
        EXPECT_STREQ(buffer, c.text);
        if (c.expected > 0) {
            // On success the rest of the buffer, from the terminator up to the capacity, is
            // zero-filled.
            for (int i = c.expected; i < c.capacity; ++i) EXPECT_EQ(buffer[i], '\0') << "zero-filled to capacity";
        }
    }
    char buffer[8];
    EXPECT_EQ(HexEncode(nullptr, 2, buffer, 8, true), -1);
    EXPECT_EQ(HexEncode(U(data), 2, nullptr, 8, true), -1);
}

TEST(StringEncoding, HexDecode)
{
    struct Case {
        std::string text;
        int count;
        std::string bytes;
    } cases[] = {
        {"4a6", 1, Bytes({0x4A})},  // a last odd character is ignored
        {"4g12", 0, ""},            // stops at the first pair with a non-digit
        {"00ABff", 3, Bytes({0x00, 0xAB, 0xFF})},
        {"12zz34", 1, Bytes({0x12})},
        {"", 0, ""},
        {"7", 0, ""},
    };
    for (const Case& c : cases) {
        std::string out = "earlier";
        // Decoding stops at the first pair that is not two hex digits and keeps the bytes already
        // decoded; the count and the replaced output reflect that.
        EXPECT_EQ(HexDecode(c.text.data(), static_cast<unsigned>(c.text.size()), out), c.count) << c.text;
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(HexDecode(c.text), c.bytes);
    }
}

TEST(StringEncoding, HexDigitValue)
{
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        // 0xFF marks every non-hex character, and both letter cases give 10 to 15.
        uint8_t expected = 0xFF;
        if (c >= '0' && c <= '9') expected = static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') expected = static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') expected = static_cast<uint8_t>(c - 'A' + 10);
        EXPECT_EQ(HexDigitValue(ch), expected) << c;
    }
}

TEST(StringEncoding, Base64Encode)
{
    struct Case {
        std::string data;
        int expected;
        const char* text;
    } cases[] = {
        {"", 0, ""},
        {"f", 4, "Zg=="},
        {"fo", 4, "Zm8="},
        {"foo", 4, "Zm9v"},
        {"foob", 8, "Zm9vYg=="},
        {"foobar", 8, "Zm9vYmFy"},
        {Bytes({0xFB, 0xFF, 0xBF}), 4, "+/+/"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        memset(buffer, '#', sizeof buffer);
        // Each started group of three bytes gives four characters, padded with =, so 4 bytes give
        // 8.
        EXPECT_EQ(Base64Encode(buffer, U(c.data), static_cast<int>(c.data.size())), c.expected) << c.data;
        EXPECT_STREQ(buffer, c.text);
        // Only the terminator is written after the text.
        EXPECT_EQ(buffer[c.expected + 1], '#') << "nothing behind the terminator";
    }
    char buffer[4] = "xyz";
    // A zero or negative length writes an empty string and returns 0. Null data with a positive
    // length, or a null buffer, gives -1.
    EXPECT_EQ(Base64Encode(buffer, nullptr, 0), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(Base64Encode(buffer, U("x"), -4), 0);
    EXPECT_EQ(Base64Encode(buffer, nullptr, 3), -1);
    EXPECT_EQ(Base64Encode(nullptr, U("abc"), 3), -1);
}

TEST(StringEncoding, NextDottedAddress)
{
    struct Case {
        const char* address;
        const char* next;
    } cases[] = {
        {"192.168.1.10", "192.168.1.11"},
        {"10.0.0.254", "10.0.0.253"},
        {"10.0.0.255", "10.0.0.254"},
        {"10.0.0.253", "10.0.0.254"},
        {"1.2.3.", "1.2.4"},  // a final "." gives no further part
        {"7", "8"},
        {"", ""},
        {"a.b. 12x", "a.b.13"},  // blanks before and text after the number are skipped
        {"1..5", "1..6"},
        {"1.-3", "1.-2"},
        {"1.2147483647", "1.2147483646"},
    };
    // Only the last number is stepped, and the text before it is kept. Numbers of 254 and above
    // step down by one, and others step up: 253 gives 254, while 254 gives 253.
    for (const Case& c : cases) EXPECT_EQ(NextDottedAddress(c.address), c.next) << c.address;
    // A last part with no number throws invalid_argument, and one beyond the int range throws
    // out_of_range.
    EXPECT_THROW(NextDottedAddress("10.0.0.x"), std::invalid_argument);
    EXPECT_THROW(NextDottedAddress("10.0.0.."), std::invalid_argument);
    EXPECT_THROW(NextDottedAddress("."), std::invalid_argument);
    EXPECT_THROW(NextDottedAddress("10.0.0.99999999999"), std::out_of_range);
}

}  // namespace
