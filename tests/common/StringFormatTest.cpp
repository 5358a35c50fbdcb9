/*
 * Tests printf-style formatting into narrow and wide strings through the append, assign, return
 * and va_list forms. FormatAttemptsOfLastCall reports how many buffer attempts the last call
 * needed. Narrow formatting learns the exact length from its first try. Wide formatting starts
 * with 1024 characters on the stack and doubles until the text fits, up to kMaxFormattedLength.
 * Past that limit, or when the locale cannot encode the text, the result is empty or the target is
 * left unchanged.
 */
#include "common/StringUtilities.h"

#include <gtest/gtest.h>

#include <locale.h>

namespace {

// Wraps FormatAssignV so the va_list form receives real variadic arguments.
std::wstring WideAssign(std::wstring& out, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatAssignV(out, format, arguments);
    va_end(arguments);
    return out;
}

TEST(StringFormat, AllFormsNarrowAndWide)
{
    std::string out = "x=";
    FormatAppend(out, "%d,%s", 7, "seven");
    EXPECT_EQ(out, "x=7,seven");
    // The assign form returns the string it was given.
    EXPECT_EQ(&FormatAssign(out, "%05.1f|%-3s|", 2.25, "a"), &out);
    EXPECT_EQ(out, "002.2|a  |");
    EXPECT_EQ(FormatString("%s-%c-%x", "", 'q', 255u), "-q-ff");

    std::wstring wide = L"x=";
    // In the wide form %ls takes a wide string and %s a narrow one.
    FormatAppend(wide, L"%d,%ls,%s", 7, L"sieben", "seven");
    EXPECT_EQ(wide, L"x=7,sieben,seven");
    EXPECT_EQ(&FormatAssign(wide, L"%3d", 5), &wide);
    EXPECT_EQ(wide, L"  5");
    EXPECT_EQ(WideAssign(wide, L"[%ls]", L"\xE9"), L"[\xE9]");
    EXPECT_EQ(FormatString(L"%lc%lc", L'a', wchar_t(0x4E2D)), std::wstring(L"a") + wchar_t(0x4E2D));
    // A null format gives an empty string.
    EXPECT_EQ(FormatString(static_cast<const char*>(nullptr)), "");
}

// How many attempts each length takes, and that the text is whole.
TEST(StringFormat, BufferSizesAroundTheStackBuffer)
{
    struct Case {
        int length;
        unsigned narrowAttempts;  // learns the exact length from the first try
        unsigned wideAttempts;    // 1024 on the stack, then 2048, 4096, ... until it fits
    } cases[] = {
        {0, 1, 1}, {1023, 1, 1}, {1024, 2, 2}, {2047, 2, 2}, {2048, 2, 3}, {5000, 2, 4}, {70000, 2, 8},
    };
    for (const Case& c : cases) {
        // With width 0, %*s still prints the one-character z, so the expected size is then 1.
        const std::string narrow = FormatString("%*s", c.length, "z");
        EXPECT_EQ(FormatAttemptsOfLastCall(), c.narrowAttempts) << c.length;
        ASSERT_EQ(narrow.size(), static_cast<size_t>(c.length ? c.length : 1));
        EXPECT_EQ(narrow.back(), 'z');
        const std::wstring wide = FormatString(L"%*s", c.length, "z");
        EXPECT_EQ(FormatAttemptsOfLastCall(), c.wideAttempts) << c.length;
        ASSERT_EQ(wide.size(), static_cast<size_t>(c.length ? c.length : 1));
        EXPECT_EQ(wide.back(), L'z');
        std::string appended = "keep";
        FormatAppend(appended, "%*d", c.length, 1);
        EXPECT_EQ(appended.size(), 4 + static_cast<size_t>(c.length ? c.length : 1));
        EXPECT_EQ(appended.substr(0, 4), "keep");
    }
}

TEST(StringFormat, LongestTextAndBeyond)
{
    const int longest = static_cast<int>(kMaxFormattedLength);
    // Exactly kMaxFormattedLength characters succeed, and one more gives an empty string.
    EXPECT_EQ(FormatString("%*d", longest, 4).size(), kMaxFormattedLength);
    EXPECT_EQ(FormatString("%*d", longest + 1, 4), "");
    EXPECT_EQ(FormatString("%40000000d", 4), "");
    std::string out = "kept";
    FormatAppend(out, "%40000000d", 4);
    EXPECT_EQ(out, "kept");  // appending leaves out as it was
    EXPECT_EQ(FormatAssign(out, "%40000000d", 4), "");  // assigning leaves it empty

    std::wstring wide = L"kept";
    FormatAppend(wide, L"%*d", longest + 1, 4);
    EXPECT_EQ(wide, L"kept");
    EXPECT_EQ(FormatAttemptsOfLastCall(), 16u);  // the stack, then 2048 .. 0x2000000
}

TEST(StringFormat, WideLongestText)
{
    const int longest = static_cast<int>(kMaxFormattedLength);
    const std::wstring wide = FormatString(L"%*d", longest, 4);
    EXPECT_EQ(wide.size(), kMaxFormattedLength);
    EXPECT_EQ(wide.back(), L'4');
}

// A text the locale cannot encode is a real failure: nothing is appended and
// the wide form stops at once instead of growing its buffer to the limit.
TEST(StringFormat, EncodingFailureAppendsNothingAndStops)
{
    // The C locale can encode neither the character 0x4E2D as narrow text nor the byte 0xFF as
    // wide text, so both calls below must fail.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_TRUE(c);
    const locale_t previous = uselocale(c);
    const wchar_t unencodable[] = {wchar_t(0x4E2D), 0};
    std::string narrow = "kept";
    FormatAppend(narrow, "%s%ls", std::string(3000, 'a').c_str(), unencodable);
    EXPECT_EQ(narrow, "kept");
    // The narrow form gives up after its single attempt.
    EXPECT_EQ(FormatAttemptsOfLastCall(), 1u);
    std::wstring wide = L"kept";
    FormatAppend(wide, L"%ls%s", std::wstring(3000, L'a').c_str(), "\xFF");
    EXPECT_EQ(wide, L"kept");
    // The wide form stops within two attempts instead of doubling up to the limit.
    EXPECT_LE(FormatAttemptsOfLastCall(), 2u);
    // Restores the thread's earlier locale before freeing the one made here, because a locale
    // still in use must not be freed.
    uselocale(previous);
    freelocale(c);
}

}  // namespace
