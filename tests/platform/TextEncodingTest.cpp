/*
 * Tests conversions between UTF-8, wide text, the locale's "ANSI" code page and raw path bytes,
 * plus case-insensitive UTF-8 comparison. The tests cover round trips, how malformed UTF-8
 * decodes, and the rule that paths must come back byte for byte even when they are not valid
 * UTF-8.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

using namespace kalvor;

TEST(TextEncoding, Utf8AndWideRoundTrip)
{
    // The sample covers two-, three- and four-byte UTF-8 sequences. The last character lies
    // outside the Basic Multilingual Plane.
    const std::wstring wide = L"Grüße 日本 \U0001F600";
    EXPECT_EQ(WideToUtf8Text(wide), "Grüße 日本 \xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWideText(WideToUtf8Text(wide)), wide);
}

TEST(TextEncoding, BrokenUtf8BecomesReplacementCharacters)
{
    struct Case {
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"a\xFF" "b", L"a\xFFFD" "b"},
        {"\xC0\x80", L"\xFFFD\xFFFD"},          // overlong NUL
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},  // surrogate
        {"\xE6\x97", L"\xFFFD\xFFFD"},          // cut short
        {std::string("x\0y", 3), std::wstring(L"x\0y", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToWideText(c.bytes), c.wide);
}

TEST(TextEncoding, AnsiIsUtf8InPlainLocale)
{
    // Tests run in the C locale, whose character set is ASCII: taken as UTF-8.
    EXPECT_TRUE(AnsiIsUtf8());
    EXPECT_EQ(AnsiToUtf8Text("ä"), "ä");
    EXPECT_EQ(WideToAnsiText(L"ä"), "ä");
}

TEST(TextEncoding, CaseInsensitiveEqualityTable)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"Config", "CONFIG", true}, {"", "", true},         {"a", "ab", false},
                 {"Ünï", "ünÏ", true},       {"Straße", "STRASSE", false}, {"a[", "A{", false}};
    for (const Case& c : cases) EXPECT_EQ(EqualsNoCaseUtf8(c.a, c.b), c.equal) << c.a << " " << c.b;
}

// Paths keep their bytes through wide text, whatever they are.
TEST(TextEncoding, PathBytesSurviveTheWideForm)
{
    // Several entries are not valid UTF-8, including a lone continuation byte, an encoded
    // surrogate and a cut sequence. All must come back unchanged.
    const std::string paths[] = {"", "/home/user/.config", "/home/h\xE9/x", "\xFF\xFE", "caf\xC3\xA9/\xE9\xC3",
                                 "\xED\xB2\x80", "a\xC3", "\xF0\x9F\x98\x80/\x80"};
    for (const std::string& path : paths) {
        const std::wstring wide = kalvor::PathBytesToWide(path);
        EXPECT_EQ(kalvor::WideToPathBytes(wide), path) << path;
    }
    EXPECT_EQ(kalvor::PathBytesToWide("caf\xC3\xA9"), L"caf\u00e9");   // text stays text
}
