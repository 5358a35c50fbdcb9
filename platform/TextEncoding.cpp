/*
 * Converts text between the ANSI code page, UTF-8 and wide strings through the code-page layer,
 * and compares UTF-8 text without regard to letter case. Plain conversions go through ToWide and
 * FromWide, which replace what does not convert instead of failing. ANSI and UTF-8 conversions
 * return their input unchanged when the ANSI code page is UTF-8. Paths take a stricter route:
 * PathBytesToWide decodes strictly and keeps each byte that does not decode as a unit from U+DC80
 * to U+DCFF. WideToPathBytes converts the runs between such units and writes the escaped bytes
 * back.
 */
#include "TextEncoding.h"

#include "CodePage.h"

#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace kalvor {

namespace {

// Letter case of every Unicode letter, whatever the process's locale is: the
// C.UTF-8 tables when the system has them, the current locale's otherwise.
wint_t FoldCase(wchar_t c)
{
    // Created once, on the first call; a null result when C.UTF-8 is missing makes every call fall
    // back to the locale-dependent towlower.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    const wint_t wc = static_cast<wint_t>(c);
    return unicode ? towlower_l(wc, unicode) : std::towlower(wc);
}

bool IsAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// The code-page layer without MB_ERR_INVALID_CHARS never fails on content:
// invalid bytes become U+FFFD and missing characters '?'.
std::wstring ToWide(unsigned codePage, const std::string& text)
{
    std::wstring out;
    // An empty input skips the conversion call and yields an empty string.
    if (!text.empty()) MultiByteToWideString(codePage, 0, text.data(), text.size(), out);
    return out;
}

std::string FromWide(unsigned codePage, const std::wstring& wide)
{
    std::string out;
    if (!wide.empty()) WideToMultiByteString(codePage, 0, wide.data(), wide.size(), out);
    return out;
}

}  // namespace

bool AnsiIsUtf8() { return IsUtf8CodePage(CP_ACP); }

std::wstring Utf8ToWideText(const std::string& utf8) { return ToWide(CP_UTF8, utf8); }
std::string WideToUtf8Text(const std::wstring& wide) { return FromWide(CP_UTF8, wide); }
std::wstring AnsiToWideText(const std::string& ansi) { return ToWide(CP_ACP, ansi); }
std::string WideToAnsiText(const std::wstring& wide) { return FromWide(CP_ACP, wide); }

std::string AnsiToUtf8Text(const std::string& ansi)
{
    // With a UTF-8 ANSI code page the conversion is an identity, so the bytes are returned
    // unchanged without the round trip through wide text.
    if (AnsiIsUtf8()) return ansi;
    return WideToUtf8Text(AnsiToWideText(ansi));
}

std::string Utf8ToAnsiText(const std::string& utf8)
{
    if (AnsiIsUtf8()) return utf8;
    return WideToAnsiText(Utf8ToWideText(utf8));
}

namespace {

constexpr wchar_t kEscapedByteBase = 0xDC00;

// Byte b is stored as 0xDC00 + b, so byte 0x80 becomes U+DC80 and byte 0xFF becomes U+DCFF.
bool IsEscapedByte(wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Length of the character at text that converts strictly and back to the same
// bytes, 0 when none does (at most 4 bytes are tried).
size_t DecodableLength(const char* text, size_t size, wchar_t& out)
{
    for (size_t n = 1; n <= 4 && n <= size; ++n) {
        std::wstring wide;
        // A prefix that fails strict decoding, or that yields more than one unit, means the
        // character is longer, so the loop tries one more byte.
        if (!MultiByteToWideString(CP_ACP, MB_ERR_INVALID_CHARS, text, n, wide) || wide.size() != 1) continue;
        std::string back;
        // A character that decodes but converts back to different bytes is refused, so the escaped
        // form is used and keeps the exact bytes.
        if (!WideToMultiByteString(CP_ACP, 0, wide.data(), 1, back) || back != std::string(text, n)) return 0;
        out = wide[0];
        return n;
    }
    return 0;
}

}  // namespace

std::wstring PathBytesToWide(const std::string& path)
{
    std::wstring strict;
    if (path.empty()) return strict;
    // Fast path: the strict result is kept only if it holds no escape-range units and converts
    // back to the same bytes; otherwise the path is decoded again character by character.
    if (MultiByteToWideString(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), path.size(), strict)) {
        bool clean = true;
        for (wchar_t c : strict)
            if (IsEscapedByte(c)) clean = false;
        if (clean && WideToPathBytes(strict) == path) return strict;
    }
    // Character by character, escaping what does not decode.
    std::wstring out;
    for (size_t i = 0; i < path.size();) {
        wchar_t c = 0;
        const size_t n = DecodableLength(path.data() + i, path.size() - i, c);
        // A decoded character that falls in the escape range is escaped as well, because
        // WideToPathBytes would otherwise read it back as a raw byte.
        if (n == 0 || IsEscapedByte(c)) {
            out += static_cast<wchar_t>(kEscapedByteBase + static_cast<unsigned char>(path[i]));
            ++i;
        } else {
            out += c;
            i += n;
        }
    }
    return out;
}

std::string WideToPathBytes(const std::wstring& path)
{
    std::string out;
    size_t runStart = 0;
    // The loop runs one step past the end so that the last run of ordinary characters is flushed
    // when i equals the size.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsEscapedByte(path[i])) continue;
        if (i > runStart) out += FromWide(CP_ACP, path.substr(runStart, i - runStart));
        // The escaped unit 0xDC00 + b becomes byte b again.
        if (i < path.size()) out += static_cast<char>(path[i] - kEscapedByteBase);
        runStart = i + 1;
    }
    return out;
}

bool EqualsNoCaseUtf8(const std::string& a, const std::string& b)
{
    // Pure ASCII text folds only A to Z, so the two strings must match byte for byte in length.
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
            if (x != y) return false;
        }
        return true;
    }
    const std::wstring wa = Utf8ToWideText(a), wb = Utf8ToWideText(b);
    // Folding works per wide unit, so strings of different wide length never compare equal.
    if (wa.size() != wb.size()) return false;
    for (size_t i = 0; i < wa.size(); ++i)
        if (FoldCase(wa[i]) != FoldCase(wb[i])) return false;
    return true;
}

}  // namespace kalvor
