// The display text of received UTF-8, checked against its plain definition on
// random texts: the whole text is checked as UTF-8 (up to its first NUL),
// converted to the ANSI code page, and every line feed gets a carriage return
// before it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/CodePage.h"
#include "common/CodePageConversions.h"
#include "app/DisplayText.h"

namespace {

// RFC 3629 byte by byte: no overlong forms, no surrogates, nothing above U+10FFFF.
bool PlainIsUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
        if (extra < 0 || s.size() - i - 1 < static_cast<size_t>(extra)) return false;
        unsigned long cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        const unsigned long min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : extra == 3 ? 0x10000 : 0;
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string PlainDisplayText(const std::string& received)
{
    const std::string text = received.substr(0, received.find('\0'));
    std::string shown = Utf8ToAnsi(CString(text)).str();
    std::string result;
    for (char c : shown) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// Mostly ASCII in long runs, with line breaks, characters of two to four
// bytes, and now and then a broken sequence or a NUL.
std::string RandomText(std::mt19937& rng, bool clean)
{
    static const char* const pieces[] = {"\n", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "<a>", "QUJD"};
    static const char* const faults[] = {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xF4\x90\x80\x80", "\x80"};
    std::string text;
    const size_t length = rng() % 8 == 0 ? rng() % 5000 : rng() % 100;
    while (text.size() < length) {
        const unsigned pick = rng() % 100;
        if (pick < 60) text.append(rng() % 40, static_cast<char>('A' + rng() % 26));
        else if (pick < 98 || clean) text += pieces[rng() % 7];
        else if (rng() % 7 == 0) text += '\0';
        else text += faults[rng() % 6];
    }
    return text;
}

class DisplayTextTest : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override { SetAnsiCodePageForTesting(GetParam()); }
    void TearDown() override { SetAnsiCodePageForTesting(0); }
};

TEST_P(DisplayTextTest, RandomTextsShowAsThePlainDefinitionSays)
{
    std::mt19937 rng(4242 + GetParam());
    for (int round = 0; round < 2000; ++round) {
        const std::string text = RandomText(rng, round % 2 == 0);
        const std::string expected = PlainDisplayText(text);
        ASSERT_EQ(Utf8ToDisplayText(text.data(), text.size()).str(), expected) << "round " << round;
        std::string broken = Utf8ToAnsi(CString(text)).str();
        BreakLinesForDisplay(broken);
        ASSERT_EQ(broken, expected) << "round " << round;
    }
}

TEST_P(DisplayTextTest, ConversionsKeepOrRefuseTheWholeText)
{
    std::mt19937 rng(99 + GetParam());
    for (int round = 0; round < 2000; ++round) {
        const std::string text = RandomText(rng, false);
        const std::string upToNul = text.substr(0, text.find('\0'));
        const std::string shown = Utf8ToAnsi(CString(text)).str();
        if (!PlainIsUtf8(upToNul)) {
            ASSERT_EQ(shown, "") << "round " << round;
        } else if (IsUtf8CodePage(CP_ACP)) {
            ASSERT_EQ(shown, upToNul) << "round " << round;
            ASSERT_EQ(AnsiToUtf8(CString(text)).str(), upToNul) << "round " << round;
        } else {
            ASSERT_EQ(shown.empty(), upToNul.empty()) << "round " << round;
        }
    }
}

// Whole characters from the start while they fit the limit (of valid UTF-8).
size_t PlainHeadLength(const std::string& text, size_t limit)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + n > limit) break;
        i += n;
    }
    return i;
}

TEST_P(DisplayTextTest, RandomTextsCutAtAnyLimitAsThePlainDefinitionSays)
{
    std::mt19937 rng(777 + GetParam());
    for (int round = 0; round < 2000; ++round) {
        const std::string text = RandomText(rng, round % 2 == 0);
        const std::string upToNul = text.substr(0, text.find('\0'));
        const size_t limit = rng() % (upToNul.size() + 2);
        std::string withBreaks, asReceived;
        if (upToNul.size() <= limit) {
            withBreaks = PlainDisplayText(upToNul);
            asReceived = Utf8ToAnsi(CString(upToNul)).str();
        } else if (PlainIsUtf8(upToNul)) {
            const size_t head = PlainHeadLength(upToNul, limit);
            const std::string leftOut = LeftOutLine(upToNul.size() - head);
            withBreaks = PlainDisplayText(upToNul.substr(0, head)) + leftOut;
            asReceived = Utf8ToAnsi(CString(upToNul.substr(0, head))).str() + leftOut;
        }
        ASSERT_EQ(Utf8ToPaneText(text.data(), text.size(), true, limit).str(), withBreaks) << "round " << round;
        ASSERT_EQ(Utf8ToPaneText(text.data(), text.size(), false, limit).str(), asReceived) << "round " << round;
    }
}


// A message longer than a pane takes shows its first bytes up to the limit,
// ending on a whole character, and a line with the number of bytes left out;
// whether it is text at all is still decided by the whole message.
TEST_P(DisplayTextTest, LongMessagesShowTheirFirstPartAndWhatTheyLeaveOut)
{
    const size_t limit = kPaneTextLimit;
    const std::string a(limit, 'a');
    std::string lines;
    while (lines.size() < limit + 10) lines += "line\n";
    struct Case {
        std::string text;
        size_t shownBytes;   // of the text; npos: all of it up to its first NUL
    } cases[] = {
        {"ab\ncd", std::string::npos},
        {a, std::string::npos},
        {a + "b", limit},
        {a.substr(1) + "\xC3\xA9xyz", limit - 1},            // a two-byte character across the limit
        {a.substr(2) + "\xE4\xB8\xAD" "z", limit - 2},       // a three-byte one
        {lines, limit},
        {std::string("ab\0", 3) + a, std::string::npos},     // the message ends at its NUL
    };
    for (const Case& c : cases) {
        const std::string upToNul = c.text.substr(0, c.text.find('\0'));
        const std::string head = upToNul.substr(0, c.shownBytes);
        const std::string tail = head.size() < upToNul.size() ? LeftOutLine(upToNul.size() - head.size()) : "";
        EXPECT_EQ(Utf8ToPaneText(c.text.data(), c.text.size(), true).str(), PlainDisplayText(head) + tail)
            << c.text.substr(0, 20);
        EXPECT_EQ(Utf8ToPaneText(c.text.data(), c.text.size(), false).str(), Utf8ToAnsi(CString(head)).str() + tail)
            << c.text.substr(0, 20);
    }
    // A byte that is not UTF-8 past the limit still makes the message no text.
    const std::string broken = a + "b\xFF";
    EXPECT_EQ(Utf8ToPaneText(broken.data(), broken.size(), true).str(), "");
    EXPECT_EQ(LeftOutLine(12), "\r\n[... 12 more bytes not shown]");
}


// 0: the locale's character set (UTF-8 in the tests); 936: a double-byte code page.
INSTANTIATE_TEST_SUITE_P(CodePages, DisplayTextTest, ::testing::Values(0u, 65001u, 936u));

}  // namespace
