#include "TextEncoding.h"

#include <cstring>
#include <strings.h>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace kalvor {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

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

// Decodes one UTF-8 sequence at text[i]; advances i. Rejects overlong forms,
// surrogates and values above U+10FFFF.
wchar_t DecodeUtf8(const std::string& text, size_t& i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra;
    unsigned long cp;
    if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07; }
    else return kReplacement;
    size_t j = i;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= text.size()) return kReplacement;
        const unsigned char c = static_cast<unsigned char>(text[j]);
        if ((c & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (c & 0x3F);
    }
    static const unsigned long kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    i = j;
    return static_cast<wchar_t>(cp);
}

void AppendUtf8(std::string& out, unsigned long cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool AnsiIsUtf8()
{
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset) return true;
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0 ||
           strcmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0 ||
           strcasecmp(codeset, "US-ASCII") == 0;
}

std::wstring Utf8ToWideText(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out += DecodeUtf8(utf8, i);
    return out;
}

std::string WideToUtf8Text(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide) AppendUtf8(out, static_cast<unsigned long>(c));
    return out;
}

std::wstring AnsiToWideText(const std::string& ansi)
{
    if (AnsiIsUtf8()) return Utf8ToWideText(ansi);
    std::wstring out;
    std::mbstate_t state{};
    size_t i = 0;
    while (i < ansi.size()) {
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, ansi.data() + i, ansi.size() - i, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            out += kReplacement;
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        out += wc;
        i += (n == 0) ? 1 : n;
    }
    return out;
}

std::string WideToAnsiText(const std::wstring& wide)
{
    if (AnsiIsUtf8()) return WideToUtf8Text(wide);
    std::string out;
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (wchar_t c : wide) {
        const size_t n = std::wcrtomb(buffer, c, &state);
        if (n == static_cast<size_t>(-1)) {
            out += '?';
            state = std::mbstate_t{};
        } else {
            out.append(buffer, n);
        }
    }
    return out;
}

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
