// Conversions between the three encodings the settings code meets: the ANSI
// code page (the locale's LC_CTYPE character set, taken as UTF-8 when the
// locale only knows ASCII), UTF-8 (the settings files' own encoding) and wide
// text (wchar_t, one UTF-32 unit per character on Linux).
#pragma once

#include <string>

namespace kalvor {

// True when the ANSI code page is UTF-8 (a UTF-8 or plain ASCII locale).
bool AnsiIsUtf8();

// Invalid input never fails: bytes that do not decode become U+FFFD, and
// characters the target lacks become '?'.
std::wstring Utf8ToWideText(const std::string& utf8);
std::string WideToUtf8Text(const std::wstring& wide);
std::wstring AnsiToWideText(const std::string& ansi);
std::string WideToAnsiText(const std::wstring& wide);
std::string AnsiToUtf8Text(const std::string& ansi);
std::string Utf8ToAnsiText(const std::string& utf8);

// File paths travel as the bytes the system gives. In wide form, bytes that do
// not decode in the ANSI code page are kept as U+DC80 to U+DCFF (one per byte),
// which WideToPathBytes turns back into the same bytes: every path survives
// the round trip, whatever its bytes.
std::wstring PathBytesToWide(const std::string& path);
std::string WideToPathBytes(const std::wstring& path);

// Equality without regard to letter case (ASCII fast path, towlower otherwise).
bool EqualsNoCaseUtf8(const std::string& a, const std::string& b);

}  // namespace kalvor
