/*
 * Tests the narrow and wide string helpers for affixes, searching, replacing, bounded copying,
 * splitting, trimming and ASCII case changes. Each table case runs through both forms, with W
 * widening the input byte for byte, so the two forms must agree exactly. Output parameters start
 * with old content to show they are replaced, and bounded copies are checked against guard
 * characters past the given size. Case folding is checked to touch only the ASCII letters, in the
 * default locale and under a generated locale whose own toupper folds é.
 */
#include "common/StringUtilities.h"

#include "GeneratedLocale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cwctype>

namespace {

// Every byte becomes the wide character of the same code (0xE9 -> L'\xE9', é).
std::wstring W(const std::string& s)
{
    std::wstring w;
    for (unsigned char c : s) w += static_cast<wchar_t>(c);
    return w;
}

// Widens each item of a vector or list of narrow strings with W, so wide results can be compared
// with the narrow expectations.
template <typename String>
std::vector<std::wstring> Wide(const String& items)
{
    std::vector<std::wstring> out;
    for (const std::string& item : items) out.push_back(W(item));
    return out;
}

TEST(StringUtilities, Affixes)
{
    struct Case {
        const char* text;
        const char* affix;
        bool ignoreCase;
        bool starts;
        bool ends;
    } cases[] = {
        {"abc.INI", ".ini", false, false, false},
        {"abc.INI", ".ini", true, false, true},
        {"0X1F", "0x", false, false, false},
        {"0X1F", "0x", true, true, false},
        {"abc", "", false, true, true},  // an empty affix matches every text
        {"", "", true, true, true},
        {"ab", "abc", true, false, false},  // shorter than the affix
        {"abc", "abc", false, true, true},
        {"\xE9t\xE9", "\xC9", true, false, false},  // é and É differ: only ASCII letters fold
        {"x[", "{", true, false, false},            // '[' and '{' are 32 apart but not letters
    };
    // The narrow and wide forms must give the same answer for every case, including the non-ASCII
    // bytes, which are never folded.
    for (const Case& c : cases) {
        EXPECT_EQ(StartsWith(c.text, c.affix, c.ignoreCase), c.starts) << c.text << " / " << c.affix;
        EXPECT_EQ(EndsWith(c.text, c.affix, c.ignoreCase), c.ends) << c.text << " / " << c.affix;
        EXPECT_EQ(StartsWith(W(c.text), W(c.affix), c.ignoreCase), c.starts) << c.text;
        EXPECT_EQ(EndsWith(W(c.text), W(c.affix), c.ignoreCase), c.ends) << c.text;
    }
}

TEST(StringUtilities, FindSubstring)
{
    struct Case {
        const char* text;
        const char* pattern;
        unsigned start;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"abcabc", "bc", 2, false, 4},
        {"abcabc", "", 5, false, 0},  // an empty pattern is found at 0 from anywhere
        {"abcabc", "", 100, false, 0},
        {"abcabc", "c", 6, false, -1},  // start at the end
        {"abcabc", "c", 60, false, -1},
        {"abcabc", "BC", 0, false, -1},
        {"abcabc", "BC", 0, true, 1},
        {"abcabc", "abcabcx", 0, false, -1},  // longer than the text
        {"aab", "ab", 0, false, 1},
        {"abc", "bc", 1, false, 1},  // a match that ends at the last character
        {"caf\xE9", "\xC9", 0, true, -1},
        {"x\xE9", "\xE9", 0, true, 1},
    };
    // The result is an index into the whole text, not counted from start. A start at or past the
    // end gives -1 for a non-empty pattern, and an empty pattern gives 0 from any start. An exact
    // match of a non-ASCII byte is still found when ignoring case.
    for (const Case& c : cases) {
        EXPECT_EQ(FindSubstring(c.text, c.pattern, c.start, c.ignoreCase), c.expected) << c.text << " " << c.pattern;
        EXPECT_EQ(FindSubstring(W(c.text), W(c.pattern), c.start, c.ignoreCase), c.expected) << c.text;
    }
}

TEST(StringUtilities, ReplaceAll)
{
    struct Case {
        const char* pattern;
        const char* replacement;
        const char* text;
        int count;
        const char* expected;
    } cases[] = {
        {"aa", "b", "aaaa", 2, "bb"},
        {"a", "aa", "aba", 2, "aabaa"},  // inserted text is not searched again
        {"zz", "y", "abc", 0, "abc"},
        {"", "x", "abc", 0, "abc"},
        {"a", "x", "", 0, ""},
        {"aa", "b", "aaa", 1, "ba"},  // left to right, no overlaps
        {"aa", "xyz", "aaa", 1, "xyza"},
        {"ab", "", "abxabyab", 3, "xy"},
        {"ab", "cd", "abxab", 2, "cdxcd"},
        {"x", "<long>", "x1x2x", 3, "<long>1<long>2<long>"},
        {"\xE9", "e", "caf\xE9 \xE9t\xE9", 3, "cafe ete"},
    };
    // ReplaceAll takes the pattern, then the replacement, then the text it edits in place. It
    // returns the number of replacements, and an empty pattern replaces nothing.
    for (const Case& c : cases) {
        std::string narrow = c.text;
        EXPECT_EQ(ReplaceAll(c.pattern, c.replacement, narrow), c.count) << c.text;
        EXPECT_EQ(narrow, c.expected);
        std::wstring wide = W(c.text);
        EXPECT_EQ(ReplaceAll(W(c.pattern), W(c.replacement), wide), c.count) << c.text;
        EXPECT_EQ(wide, W(c.expected));
    }
}

TEST(StringUtilities, CopyBounded)
{
    struct Case {
        const char* source;
        int size;
        int start;
        int count;
        int expected;
        const char* copied;
    } cases[] = {
        {"hello", 10, 2, 3, 3, "ell"},
        {"hello", 3, 2, 3, 2, "el"},      // cut to the destination
        {"hello", 10, 0, 0, 5, "hello"},  // start below 1, no count
        {"hello", 10, -5, 2, 2, "he"},
        {"hello", 10, 5, 0, 1, "o"},
        {"hello", 10, 6, 0, 0, ""},  // start beyond the end
        {"hello", 1, 1, 0, 0, ""},
        {"", 10, 1, 0, 0, ""},
    };
    // The start is 1-based, and a start below 1 counts as 1; count 0 means up to the end. At most
    // size minus one characters are copied, then a terminator, and the number copied is returned.
    // For example, size 3 from hello at 2 copies el and returns 2.
    for (const Case& c : cases) {
        char narrow[16];
        memset(narrow, '#', sizeof narrow);
        EXPECT_EQ(CopyBounded(narrow, c.size, c.source, c.start, c.count), c.expected) << c.source << " " << c.size;
        EXPECT_STREQ(narrow, c.copied);
        // The character at index size keeps its guard, so nothing was written past the
        // destination.
        EXPECT_EQ(narrow[c.size], '#') << "wrote past the destination";
        wchar_t wide[16];
        wmemset(wide, L'#', 16);
        EXPECT_EQ(CopyBounded(wide, c.size, W(c.source).c_str(), c.start, c.count), c.expected);
        EXPECT_EQ(std::wstring(wide), W(c.copied));
        EXPECT_EQ(wide[c.size], L'#');
    }
}

TEST(StringUtilities, CopyBoundedRefusesWithoutWriting)
{
    char narrow[4] = "xyz";
    wchar_t wide[4] = L"xyz";
    for (int size : {0, -1, -100}) {
        // A size of zero or less is refused with -1.
        EXPECT_EQ(CopyBounded(narrow, size, "hello", 1, 0), -1) << size;
        EXPECT_EQ(CopyBounded(wide, size, L"hello", 1, 0), -1) << size;
    }
    EXPECT_EQ(CopyBounded(narrow, 4, nullptr, 1, 0), -1);
    // The cast picks the narrow overload for a null destination.
    EXPECT_EQ(CopyBounded(static_cast<char*>(nullptr), 4, "hello", 1, 0), -1);
    EXPECT_EQ(CopyBounded(wide, 4, nullptr, 1, 0), -1);
    // None of the refused calls wrote to the buffers.
    EXPECT_STREQ(narrow, "xyz");
    EXPECT_EQ(std::wstring(wide), L"xyz");
}

TEST(StringUtilities, Split)
{
    struct Case {
        const char* text;
        std::string separators;
        std::vector<std::string> items;
    } cases[] = {
        {",a,,b,", ",", {"a", "b"}},  // no empty items, whatever the runs
        {"a, b;c", " ;", {"a,", "b", "c"}},
        {"a, b;c", ", ;", {"a", "b", "c"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"abc", "", {"abc"}},  // no separators: the whole text
        {"", "", {}},
        {"x", ",", {"x"}},
        {"\xE9,\xE8", ",", {"\xE9", "\xE8"}},
    };
    // Each character in the separator set separates, and runs of separators give no empty items.
    // An empty set returns the whole text as one item, and the containers lose their old item.
    for (const Case& c : cases) {
        std::vector<std::string> vector = {"old"};
        EXPECT_EQ(SplitToVector(c.text, c.separators, vector), static_cast<int>(c.items.size())) << c.text;
        EXPECT_EQ(vector, c.items) << c.text;
        std::list<std::string> list = {"old"};
        EXPECT_EQ(SplitToList(c.text, c.separators, list), static_cast<int>(c.items.size()));
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.items);
        // The const char* separator form returns a new list instead of filling one.
        const std::list<std::string> tokens = SplitToList(c.text, c.separators.c_str());
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.items) << c.text;

        std::vector<std::wstring> wideVector = {L"old"};
        EXPECT_EQ(SplitToVector(W(c.text), W(c.separators), wideVector), static_cast<int>(c.items.size()));
        EXPECT_EQ(wideVector, Wide(c.items));
        std::list<std::wstring> wideList;
        EXPECT_EQ(SplitToList(W(c.text), W(c.separators), wideList), static_cast<int>(c.items.size()));
        EXPECT_EQ(std::vector<std::wstring>(wideList.begin(), wideList.end()), Wide(c.items));
        const std::list<std::wstring> wideTokens = SplitToList(W(c.text).c_str(), W(c.separators).c_str());
        EXPECT_EQ(std::vector<std::wstring>(wideTokens.begin(), wideTokens.end()), Wide(c.items));
    }
    // A null text gives no items, and a null separator set returns the text whole.
    EXPECT_TRUE(SplitToList(static_cast<const char*>(nullptr), ",").empty());
    EXPECT_EQ(SplitToList("a,b", static_cast<const char*>(nullptr)), std::list<std::string>{"a,b"});
}

TEST(StringUtilities, Trim)
{
    struct Case {
        std::string text;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"\t x\r\n", "x\r\n", "\t x", "x"},
        {"x\x1F", "x\x1F", "x\x1F", "x\x1F"},  // 30 and 31 are not blank
        {"\x1Ex", "\x1Ex", "\x1Ex", "\x1Ex"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {std::string("\x1D\x01 a b \x7F", 8), "a b \x7F", "\x1D\x01 a b \x7F", "a b \x7F"},
        {"\xC3\xA9 ", "\xC3\xA9 ", "\xC3\xA9", "\xC3\xA9"},   // UTF-8 bytes are never blank
        {" \xA0x\x85", "\xA0x\x85", " \xA0x\x85", "\xA0x\x85"},  // nor any byte from 0x80
    };
    // Space and the control codes up to 29 used here are blank, while 30, 31, 127 and every byte
    // from 0x80 are kept.
    for (const Case& c : cases) {
        std::string s = c.text;
        // TrimLeft returns the string it was given.
        EXPECT_EQ(&TrimLeft(s), &s);
        EXPECT_EQ(s, c.left);
        s = c.text;
        EXPECT_EQ(TrimRight(s), c.right);
        s = c.text;
        EXPECT_EQ(TrimBoth(s), c.both);
        EXPECT_EQ(s, c.both);
        // The const char* forms cannot carry an embedded NUL, so a case containing one skips them.
        if (c.text.find('\0') == std::string::npos) {
            EXPECT_EQ(TrimLeft(c.text.c_str()), c.left);
            EXPECT_EQ(TrimRight(c.text.c_str()), c.right);
            EXPECT_EQ(TrimBoth(c.text.c_str()), c.both);
            EXPECT_EQ(TrimBoth(W(c.text).c_str()), W(c.both));
        }
        std::wstring w = W(c.text);
        EXPECT_EQ(TrimLeft(w), W(c.left));
        w = W(c.text);
        EXPECT_EQ(TrimRight(w), W(c.right));
        w = W(c.text);
        EXPECT_EQ(TrimBoth(w), W(c.both));
    }
    // Wide codes far above the byte range, and ones that are negative as a signed wchar_t.
    std::wstring w = {L' ', wchar_t(0x3000), wchar_t(-1), L' '};
    // Only the outer spaces go; 0x3000 and the code -1 are kept.
    EXPECT_EQ(TrimBoth(w), (std::wstring{wchar_t(0x3000), wchar_t(-1)}));
    // A null text gives an empty string.
    EXPECT_EQ(TrimBoth(static_cast<const char*>(nullptr)), "");
}

TEST(StringUtilities, AsciiCase)
{
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"Hello World 09", "hello world 09", "HELLO WORLD 09"},
        {"\xE9\xC9", "\xE9\xC9", "\xE9\xC9"},  // é and É stay
        {"@[`{", "@[`{", "@[`{"},              // the neighbours of the letters stay
        {"azAZ", "azaz", "AZAZ"},              // the first and last letters change
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        // The in-place forms return the string they were given.
        EXPECT_EQ(&ToLowerAscii(s), &s);
        EXPECT_EQ(s, c.lower);
        s = c.text;
        EXPECT_EQ(&ToUpperAscii(s), &s);
        EXPECT_EQ(s, c.upper);
        const std::string constant = c.text;
        EXPECT_EQ(ToLowerAscii(constant), c.lower);
        EXPECT_EQ(ToUpperAscii(constant), c.upper);
        EXPECT_EQ(constant, c.text);  // the copying forms leave their argument alone
        std::wstring w = W(c.text);
        EXPECT_EQ(ToLowerAscii(w), W(c.lower));
        w = W(c.text);
        EXPECT_EQ(ToUpperAscii(w), W(c.upper));
        const std::wstring wideConstant = W(c.text);
        EXPECT_EQ(ToUpperAscii(wideConstant), W(c.upper));
        EXPECT_EQ(ToLowerAscii(wideConstant), W(c.lower));
    }
}

// Under a locale whose letters include é/É, the ASCII-only operations still
// leave them alone.
TEST(StringUtilities, CaseFoldingIgnoresTheLocale)
{
    // Builds a locale whose letters include é and É.
    const kalvortest::GeneratedLocale latin1;
    ASSERT_TRUE(latin1.Handle()) << "localedef could not build the test locale";
    const kalvortest::ScopedThreadLocale scope(latin1.Handle());
    // These asserts check that the generated locale is in effect and folds é, so a pass below
    // shows that the utilities ignore it.
    ASSERT_EQ(toupper(0xE9), 0xC9) << "the test locale should fold é";
    ASSERT_EQ(towupper(0xE9), 0xC9u);

    std::string narrow = "caf\xE9";
    EXPECT_EQ(ToUpperAscii(narrow), "CAF\xE9");
    EXPECT_EQ(ToLowerAscii(std::string("CAF\xC9")), "caf\xC9");
    std::wstring wide = L"caf\xE9";
    EXPECT_EQ(ToUpperAscii(wide), L"CAF\xE9");
    EXPECT_FALSE(EndsWith("caf\xE9", "\xC9", true));
    EXPECT_FALSE(EndsWith(std::wstring(L"caf\xE9"), std::wstring(L"\xC9"), true));
    // ASCII letters still fold under this locale.
    EXPECT_TRUE(EndsWith("cafE", "e", true));
    EXPECT_EQ(FindSubstring("\xC9t\xC9", "\xE9", 0, true), -1);
    EXPECT_EQ(FindSubstring(std::wstring(L"\xC9t\xC9"), std::wstring(L"\xE9"), 0, true), -1);
    // t matches T ignoring case, while É must match exactly, so the match is found at 1.
    EXPECT_EQ(FindSubstring("xT\xC9", "t\xC9", 0, true), 1);
}

}  // namespace
