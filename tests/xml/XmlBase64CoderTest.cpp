// The document's nested Base64 coder, its decimal writer and UTF-8 routines,
// and Base64 kept in element data and attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"
#include "XmlIndexCheck.h"

namespace
{
using Coder = CXmlDocument::CBase64Coder;

std::string Encode(const std::string& text)
{
    std::vector<char> buf(text.size() / 3 * 4 + 8, '\0');
    std::memcpy(buf.data(), text.c_str(), text.size());
    Coder().EncodeInPlace(buf.data());
    return buf.data();
}

std::string Decode(const std::string& text)
{
    std::vector<char> out(text.size() + 1, 'X');
    const int n = Coder().Decode(text.c_str(), out.data());
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0') << text;
    return std::string(out.data(), static_cast<size_t>(n));
}

TEST(XmlBase64Coder, Rfc4648Vectors)
{
    const char* const vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                      {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors)
    {
        EXPECT_EQ(Encode(v[0]), v[1]);
        EXPECT_EQ(Decode(v[1]), v[0]);
    }
}

TEST(XmlBase64Coder, AlphabetAndHighBytes)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int v = 0; v < 64; ++v)
        EXPECT_EQ(Coder::DigitChar(static_cast<uint8_t>(v)), alphabet[static_cast<size_t>(v)]);
    EXPECT_EQ(Encode("\xFF\xFE\xFD"), "//79");
    EXPECT_EQ(Decode("//79"), "\xFF\xFE\xFD");
}

TEST(XmlBase64Coder, DecodeSkipsWhatIsNotInTheAlphabet)
{
    const char* const cases[][2] = {
        {"Zm9v\r\nYmFy", "foobar"},
        {"Zm\xC3\xA9" "9vYg==", "foob"},
        {" Z m 9 v ", "foo"},
        {"Zg==Zm9v", "f"},   // everything after the first '=' is ignored
        {"Zm9", "fo"},        // an incomplete group gives its whole bytes
        {"Z", ""},
        {"!*?", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c[0]), c[1]) << c[0];
}

TEST(XmlBase64Coder, DecimalNumbers)
{
    char buf[16];
    Coder coder;
    EXPECT_EQ(coder.NumberToDecimal(0, buf), 1);
    EXPECT_STREQ(buf, "0");
    EXPECT_EQ(coder.NumberToDecimal(2147483647.0, buf), 10);
    EXPECT_STREQ(buf, "2147483647");
    EXPECT_STREQ(coder.NumberToText(42.9, buf), "42");
    // Outside the range the value is held at its ends.
    EXPECT_STREQ(coder.NumberToText(1e12, buf), "2147483647");
    EXPECT_STREQ(coder.NumberToText(-5, buf), "0");
    EXPECT_STREQ(coder.NumberToText(std::numeric_limits<double>::quiet_NaN(), buf), "0");
    EXPECT_STREQ(coder.NumberToText(std::numeric_limits<double>::infinity(), buf), "2147483647");
}

TEST(XmlBase64Coder, Utf8Sequences)
{
    const int lengths[][2] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
                              {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
    for (const auto& l : lengths)
        EXPECT_EQ(Coder::Utf8LeadLength(static_cast<uint8_t>(l[0])), l[1]) << l[0];
    Coder coder;
    uint32_t cp = 7;
    EXPECT_EQ(coder.ReadUtf8Char(reinterpret_cast<const unsigned char*>("\x82"), cp), 0);
    EXPECT_EQ(cp, 0u);
    EXPECT_EQ(coder.ReadUtf8Char(reinterpret_cast<const unsigned char*>("\xE2\x82\xAC"), cp), 3);
    EXPECT_EQ(cp, 0x20ACu);
    EXPECT_EQ(coder.Utf8CodePoint(reinterpret_cast<const unsigned char*>("\xF0\x9F\x98\x80")), 0x1F600u);
    // Six bytes reach past 31 bits; they are counted unsigned.
    EXPECT_EQ(coder.Utf8CodePoint(reinterpret_cast<const unsigned char*>("\xFF\xBF\xBF\xBF\xBF\xBF")), 0xFFFFFFFFu);
}

TEST(XmlBase64Coder, Utf8ToReferences)
{
    const char* const cases[][2] = {
        {"abc", "abc"},
        {"caf\xC3\xA9", "caf&#233;"},
        // U+00C3 is written as a reference like any other character of two bytes.
        {"\xC3\x83", "&#195;"},
        {"\xE2\x82\xAC 1", "&#8364; 1"},
        {"\xF0\x9F\x98\x80", "&#128512;"},
        // The ends of the ranges XML allows.
        {"\xC2\x80", "&#128;"},
        {"\xED\x9F\xBF", "&#55295;"},
        {"\xEE\x80\x80", "&#57344;"},
        {"\xEF\xBF\xBD", "&#65533;"},
        {"\xF0\x90\x80\x80", "&#65536;"},
        {"\xF4\x8F\xBF\xBF", "&#1114111;"},
        // What is no character XML allows becomes U+FFFD: surrogates, U+FFFE,
        // U+FFFF, beyond U+10FFFF, overlong forms, leads of five or six bytes,
        // and sequences whose continuation bytes are missing. A stray
        // continuation byte is passed over.
        {"\xED\xA0\x80", "&#65533;"},
        {"\xED\xBF\xBF", "&#65533;"},
        {"\xEF\xBF\xBE", "&#65533;"},
        {"\xEF\xBF\xBF", "&#65533;"},
        {"\xF4\x90\x80\x80", "&#65533;"},
        {"\xC0\x80", "&#65533;"},
        {"\xE0\x9F\xBF", "&#65533;"},
        {"\xF0\x8F\xBF\xBF", "&#65533;"},
        {"\xFF\xBF\xBF\xBF\xBF\xBF", "&#65533;"},
        {"\xE2" "Ab", "&#65533;Ab"},
        {"a\x82" "b", "ab"},
        // Cut off by the end of the text: nothing behind the NUL is read.
        {"x\xE2\x82", "x&#65533;"},
    };
    Coder coder;
    for (const auto& c : cases)
    {
        char dst[64] = "pre:";
        EXPECT_EQ(coder.Utf8ToReferences(dst, c[0], "&#", ";"), dst);
        EXPECT_EQ(std::string(dst), std::string("pre:") + c[1]) << c[0];
    }
}

TEST(XmlBase64Coder, Utf8ToReferencesOfALongText)
{
    // Appending never searches the output again, so a long text stays quick.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "\xC3\xA9";
    std::vector<char> dst(text.size() * 4 + 1, '\0');
    Coder().Utf8ToReferences(dst.data(), text.c_str(), "&#", ";");
    EXPECT_EQ(std::strlen(dst.data()), 200000u * 6);
}

TEST(XmlBase64Coder, DataAndAttributesInTheDocument)
{
    CXmlDocument doc("<r/>", -1);
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.SetBase64Data("foobar", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r>Zm9vYmFy</r>");
    EXPECT_EQ(doc.GetBase64Data(), "foobar");
    ASSERT_TRUE(doc.SetBase64Attribute("k", "fo"));
    EXPECT_EQ(doc.GetDocumentText(), "<r k=\"Zm8=\">Zm9vYmFy</r>");
    EXPECT_EQ(doc.GetBase64Attribute("k"), "fo");
    EXPECT_EQ(doc.GetBase64Attribute("missing"), "");
    ExpectIndexMatchesFreshParse(doc);

    CXmlDocument added;
    ASSERT_TRUE(added.AddBase64Element("b", "<&>", 12345));
    EXPECT_EQ(added.GetDocumentText(), "<b>PCY+</b>\r\n");
    EXPECT_EQ(added.GetBase64Data(), "<&>");
    ExpectIndexMatchesFreshParse(added);
}

TEST(XmlBase64Coder, BinaryDataComesBackWhole)
{
    CXmlDocument doc("<r>AAEAAg==</r>", -1);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetBase64Data(), std::string("\0\x01\0\x02", 4));
}
}  // namespace
