/*
 * Tests the conversions of CodePageConversions.h and the MultiByteToWideChar and
 * WideCharToMultiByte calls, with the ANSI and OEM code pages switched per test through
 * SetAnsiCodePageForTesting and SetOemCodePageForTesting. AnsiToUtf8 and Utf8ToAnsi are expected
 * to give an empty text on invalid input. The NarrowToWide and WideToNarrow forms report failure
 * with a bool, and the buffer forms with 0 or 1. Missing characters become "?", and in the lenient
 * layer calls invalid UTF-8 or wide values become U+FFFD. The last test runs conversions on four
 * threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "common/CodePageConversions.h"

namespace {

const char kChineseGbk[] = "\xD6\xD0\xCE\xC4";            // two characters in code page 936
const char kChineseUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";   // the same two in UTF-8
const char kThaiUtf8[] = "\xE0\xB8\x81";                  // a letter code page 936 lacks

// Characters where the UTF-8 form grows by one byte, both ways converted.
const struct {
    // Each pair sits on one side of a step in UTF-8 length, from one byte up to the four-byte top
    // at U+10FFFF; the wide values need a wchar_t that holds a whole code point.
    const char* utf8;
    wchar_t wide;
} kUtf8LengthSteps[] = {
    {"\x7F", 0x7F},
    {"\xC2\x80", 0x80},
    {"\xDF\xBF", 0x7FF},
    {"\xE0\xA0\x80", 0x800},
    {"\xEF\xBF\xBF", 0xFFFF},
    {"\xF0\x90\x80\x80", 0x10000},
    {"\xF4\x8F\xBF\xBF", 0x10FFFF},
};

// Every test starts and ends with the ANSI and OEM code pages of the locale.
class CodePageTest : public ::testing::Test {
protected:
    // Resetting here, and not at the end of each test, also undoes the override when a failed
    // assertion ends a test early.
    void TearDown() override
    {
        SetAnsiCodePageForTesting(0);
        SetOemCodePageForTesting(0);
    }
};

TEST_F(CodePageTest, EmptyTextsStayEmpty)
{
    // A default CString and an empty literal both stay empty, with the locale's page and with 936.
    EXPECT_TRUE(AnsiToUtf8(CString()).IsEmpty());
    EXPECT_TRUE(Utf8ToAnsi(CString()).IsEmpty());
    SetAnsiCodePageForTesting(936);
    EXPECT_TRUE(AnsiToUtf8(CString("")).IsEmpty());
    EXPECT_TRUE(Utf8ToAnsi(CString("")).IsEmpty());
}

TEST_F(CodePageTest, InvalidUtf8AnywhereGivesTheEmptyText)
{
    const std::string valid(10000, 'a');
    // The 10000 valid bytes put the bad sequence at the end, at the start and in the middle of a
    // long text, so the whole input is checked and not only a prefix.
    const std::vector<std::string> inputs = {
        std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10),  // the start of a JPEG picture
        valid + "\xC3",                                   // truncated at the end
        "\xC3" + valid,                                   // a lone lead byte first
        valid + "\x80" + valid,                           // a stray continuation byte
        "\xC0\x80",                                       // an overlong NUL
        "\xED\xA0\x80",                                   // an encoded surrogate
        "\xF4\x90\x80\x80",                               // beyond U+10FFFF
    };
    // 0 keeps the locale's page; both pages must reject the same inputs.
    for (unsigned ansi : {0u, 936u}) {
        SetAnsiCodePageForTesting(ansi);
        for (const std::string& input : inputs)
            EXPECT_TRUE(Utf8ToAnsi(CString(input)).IsEmpty()) << "ansi " << ansi << " size " << input.size();
    }
}

TEST_F(CodePageTest, ConvertsBetweenCodePage936AndUtf8)
{
    SetAnsiCodePageForTesting(936);
    EXPECT_EQ(AnsiToUtf8(CString(std::string("a") + kChineseGbk + "z")), std::string("a") + kChineseUtf8 + "z");
    EXPECT_EQ(Utf8ToAnsi(CString(std::string("a") + kChineseUtf8 + "z")), std::string("a") + kChineseGbk + "z");
}

TEST_F(CodePageTest, MissingCharactersBecomeSubstitutes)
{
    SetAnsiCodePageForTesting(936);
    // The letter missing from 936 becomes one "?", and the characters after it still convert.
    EXPECT_EQ(Utf8ToAnsi(CString(std::string("x") + kThaiUtf8 + kChineseUtf8)), std::string("x?") + kChineseGbk);
    SetAnsiCodePageForTesting(1252);
    // In 1252 the accented letter has the one-byte form 0xE9, but the Chinese character has none.
    EXPECT_EQ(Utf8ToAnsi(CString("caf\xC3\xA9 \xE4\xB8\xAD")), "caf\xE9 ?");
}

TEST_F(CodePageTest, ConversionStopsAtAnEmbeddedNul)
{
    // The CString holds all seven bytes, yet only the part before the NUL is converted.
    EXPECT_EQ(Utf8ToAnsi(CString("abc\0def", 7)), "abc");
    EXPECT_EQ(AnsiToUtf8(CString("abc\0def", 7)), "abc");
}

TEST_F(CodePageTest, LoneLeadByteOfADoubleByteCodePage)
{
    SetAnsiCodePageForTesting(936);
    // A lead byte at the end, with no trail byte, makes the whole text fail.
    EXPECT_TRUE(AnsiToUtf8(CString("abc\xD6")).IsEmpty());
    EXPECT_TRUE(AnsiToUtf8(CString("\xD6 a")).IsEmpty());  // a lead byte without a valid trail byte
    // Without the strict flag the bad byte becomes a substitute instead.
    wchar_t wide[8];
    // Flags of 0 ask for the lenient form: 3 characters in, 3 wide characters out.
    const int n = MultiByteToWideChar(CP_ACP, 0, "ab\xD6", 3, wide, 8);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::wstring(wide, 3), L"ab?");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "ab\xD6", 3, wide, 8), 0);
}

TEST_F(CodePageTest, AsciiLocaleCountsAsUtf8)
{
    // The tests run without setlocale: the C locale's ASCII stands for UTF-8.
    EXPECT_EQ(AnsiToUtf8(CString(kChineseUtf8)), kChineseUtf8);
    EXPECT_EQ(Utf8ToAnsi(CString(kChineseUtf8)), kChineseUtf8);
}

TEST_F(CodePageTest, NarrowToWideString)
{
    std::wstring out = L"stale";
    // A length of 0 is a failure that still clears out. -1 means the text ends at its NUL, so ""
    // with -1 succeeds with an empty result.
    EXPECT_FALSE(NarrowToWide("abc", 0, out, CP_UTF8));
    EXPECT_TRUE(out.empty());
    out = L"stale";
    EXPECT_TRUE(NarrowToWide("", -1, out, CP_UTF8));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(NarrowToWide("abc", -1, out, CP_UTF8));
    EXPECT_EQ(out, L"abc");
    // An explicit length carries the embedded NUL into the result.
    EXPECT_TRUE(NarrowToWide("a\0b", 3, out, CP_UTF8));
    EXPECT_EQ(out, std::wstring(L"a\0b", 3));
    EXPECT_TRUE(NarrowToWide(kChineseGbk, -1, out, 936));
    EXPECT_EQ(out, L"\u4E2D\u6587");
    EXPECT_TRUE(NarrowToWide("\xF0\x9F\x98\x80", 4, out, CP_UTF8));  // one wchar_t beyond the BMP
    EXPECT_EQ(out, std::wstring(1, static_cast<wchar_t>(0x1F600)));
    for (const auto& step : kUtf8LengthSteps) {
        EXPECT_TRUE(NarrowToWide(step.utf8, -1, out, CP_UTF8)) << step.wide;
        EXPECT_EQ(out, std::wstring(1, step.wide));
    }
    EXPECT_FALSE(NarrowToWide(nullptr, -1, out, CP_UTF8));
    // An unknown code page fails and leaves out empty.
    EXPECT_FALSE(NarrowToWide("abc", -1, out, 12345));  // no such code page
    EXPECT_TRUE(out.empty());
}

TEST_F(CodePageTest, WideToNarrowString)
{
    std::string out = "stale";
    // An empty std::wstring succeeds, while the pointer form with length 0 below fails.
    EXPECT_TRUE(WideToNarrow(std::wstring(), out, CP_UTF8));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(WideToNarrow(std::wstring(L"a\0\u4E2D", 3), out, CP_UTF8));
    EXPECT_EQ(out, std::string("a\0\xE4\xB8\xAD", 5));
    EXPECT_TRUE(WideToNarrow(L"\u4E2D\u6587", -1, out, 936));
    EXPECT_EQ(out, kChineseGbk);
    for (const auto& step : kUtf8LengthSteps) {
        EXPECT_TRUE(WideToNarrow(std::wstring(1, step.wide), out, CP_UTF8)) << step.wide;
        EXPECT_EQ(out, step.utf8);
    }
    // The Thai letter, missing from 936, becomes "?".
    EXPECT_TRUE(WideToNarrow(L"\u0E01b", 2, out, 936));
    EXPECT_EQ(out, "?b");
    // A text that cannot be converted is a failure, not an empty success.
    out = "stale";
    EXPECT_FALSE(WideToNarrow(std::wstring(L"abc"), out, 12345));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(WideToNarrow(L"abc", 0, out, CP_UTF8));
}

TEST_F(CodePageTest, AnsiToWideBufferCapacities)
{
    wchar_t buffer[6] = {L'x', L'x', L'x', L'x', L'x', L'x'};
    // The capacity counts wide characters including the NUL: "abc" needs 4, and with 3 nothing is
    // written.
    EXPECT_EQ(AnsiToWideBuffer("abc", buffer, 3), 0);
    EXPECT_EQ(std::wstring(buffer, 6), L"xxxxxx");
    EXPECT_EQ(AnsiToWideBuffer("abc", buffer, 4), 1);
    EXPECT_EQ(std::wstring(buffer, 6), std::wstring(L"abc\0xx", 6));
    // After "", all six slots read as NUL, not only the first.
    EXPECT_EQ(AnsiToWideBuffer("", buffer, 6), 1);
    EXPECT_EQ(std::wstring(buffer, 6), std::wstring(6, L'\0'));

    SetAnsiCodePageForTesting(936);
    // Two 936 characters, four bytes, become two wide characters, so a capacity of 3 is the least
    // that works.
    EXPECT_EQ(AnsiToWideBuffer(kChineseGbk, buffer, 2), 0);
    EXPECT_EQ(AnsiToWideBuffer(kChineseGbk, buffer, 3), 1);
    EXPECT_EQ(std::wstring(buffer), L"\u4E2D\u6587");
    // A failing size query is a failure, not a success.
    SetAnsiCodePageForTesting(12345);
    EXPECT_EQ(AnsiToWideBuffer("abc", buffer, 6), 0);
}

TEST_F(CodePageTest, WideToOemBufferUsesTheOemCodePage)
{
    // 1252 lacks the character, so its two-byte form can only come from the OEM page.
    SetAnsiCodePageForTesting(1252);
    SetOemCodePageForTesting(936);
    char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideToOemBuffer(L"\u4E2D", buffer, 2), 0);
    EXPECT_EQ(std::string(buffer, 6), "xxxxxx");
    EXPECT_EQ(WideToOemBuffer(L"\u4E2D", buffer, 3), 1);
    // Two bytes and the NUL are written, and the fourth slot keeps its 'x'.
    EXPECT_EQ(std::string(buffer, 4), std::string("\xD6\xD0\0x", 4));
    EXPECT_EQ(WideToOemBuffer(L"", buffer, 6), 1);
    EXPECT_EQ(std::string(buffer, 6), std::string(6, '\0'));
    SetOemCodePageForTesting(12345);
    EXPECT_EQ(WideToOemBuffer(L"abc", buffer, 6), 0);
}

TEST_F(CodePageTest, CallerBufferForms)
{
    wchar_t wide[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_FALSE(NarrowToWide("abc", 3, static_cast<wchar_t*>(nullptr), 4, CP_UTF8));
    EXPECT_FALSE(NarrowToWide("abc", 3, wide, 0, CP_UTF8));
    EXPECT_FALSE(NarrowToWide("abc", -1, wide, 3, CP_UTF8));  // the NUL must fit as well
    EXPECT_EQ(std::wstring(wide, 4), L"xxxx");
    EXPECT_TRUE(NarrowToWide("abc", 3, wide, 3, CP_UTF8));     // no terminator added
    EXPECT_EQ(std::wstring(wide, 4), L"abcx");
    EXPECT_TRUE(NarrowToWide("abc", -1, wide, 4, CP_UTF8));
    EXPECT_EQ(std::wstring(wide, 4), std::wstring(L"abc\0", 4));

    char narrow[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(WideToNarrow(L"\u4E2D", -1, static_cast<char*>(nullptr), 5, CP_UTF8));
    // Three UTF-8 bytes plus the NUL need 4; with 3 the buffer stays untouched.
    EXPECT_FALSE(WideToNarrow(L"\u4E2D", -1, narrow, 3, CP_UTF8));
    EXPECT_EQ(std::string(narrow, 5), "xxxxx");
    EXPECT_TRUE(WideToNarrow(L"\u4E2D", -1, narrow, 4, CP_UTF8));
    EXPECT_EQ(std::string(narrow, 5), std::string("\xE4\xB8\xAD\0x", 5));
}

TEST_F(CodePageTest, LayerCountsAndSubstitutes)
{
    // With -1 the count includes the NUL, while other negative lengths give 0.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -2, nullptr, 0), 0);
    wchar_t wide[4];
    // The lenient form turns the invalid byte into U+FFFD.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF" "b", 3, wide, 4), 3);
    EXPECT_EQ(std::wstring(wide, 3), L"a\uFFFDb");

    const wchar_t badWide[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    char narrow[16];
    // The lone surrogate and the value past U+10FFFF each become U+FFFD, three bytes in UTF-8: 1 +
    // 3 + 3 = 7.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, badWide, 3, narrow, 16), 7);
    EXPECT_EQ(std::string(narrow, 7), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, badWide, 3, narrow, 16), 0);
    // Code page 936 substitutes "?" instead, one byte each.
    EXPECT_EQ(WideCharToMultiByte(936, 0, badWide, 3, narrow, 16), 3);
    EXPECT_EQ(std::string(narrow, 3), "a??");
    EXPECT_EQ(WideCharToMultiByte(28591, 0, L"\u00E9", 1, narrow, 16), 1);  // ISO 8859-1
    EXPECT_EQ(narrow[0], '\xE9');
}

TEST_F(CodePageTest, ThreadsConvertAtTheSameTime)
{
    std::vector<std::thread> threads;
    // Each thread counts into its own slot, so no two threads write the same int.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                std::wstring wide;
                std::string back;
                // A round trip through 936 must give back the original bytes.
                if (!NarrowToWide(kChineseGbk, -1, wide, 936) || !WideToNarrow(wide, back, 936) ||
                    back != kChineseGbk)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

}  // namespace
