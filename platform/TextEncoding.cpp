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
    if (AnsiIsUtf8()) return ansi;
    return WideToUtf8Text(AnsiToWideText(ansi));
}

std::string Utf8ToAnsiText(const std::string& utf8)
{
    if (AnsiIsUtf8()) return utf8;
    return WideToAnsiText(Utf8ToWideText(utf8));
}

bool EqualsNoCaseUtf8(const std::string& a, const std::string& b)
{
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
    if (wa.size() != wb.size()) return false;
    for (size_t i = 0; i < wa.size(); ++i)
        if (FoldCase(wa[i]) != FoldCase(wb[i])) return false;
    return true;
}

}  // namespace kalvor
