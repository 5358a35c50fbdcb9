// Code-page conversion services: narrow text in a numbered code page to wide
// text and back, in the shape the common library's conversions were written
// against. Wide text is wchar_t (one UTF-32 unit per character on Linux); all
// wide counts and capacities are counts of wchar_t units.
//
// Code pages: CP_ACP is the locale's LC_CTYPE character set (UTF-8 when the
// locale only knows ASCII), CP_OEMCP likewise, CP_UTF8 is UTF-8, and other
// numbers (936, 1252, 28591, ...) name the matching iconv character sets.
#pragma once

#include <cstddef>
#include <string>

constexpr unsigned CP_ACP = 0;
constexpr unsigned CP_OEMCP = 1;
constexpr unsigned CP_UTF8 = 65001;

// Narrow to wide: fail (return 0) on any byte sequence that is invalid in the
// code page, instead of putting a substitute in its place.
constexpr unsigned long MB_ERR_INVALID_CHARS = 0x08;
// Wide to UTF-8: fail on a value that is no Unicode scalar value.
constexpr unsigned long WC_ERR_INVALID_CHARS = 0x80;

// Converts length bytes of text (-1: up to and including its NUL) into wide
// characters. capacity 0 asks only for the count. Returns the number of wide
// characters written (or needed), 0 on failure: a null text, a length of 0 or
// below -1, an unknown code page, invalid input under MB_ERR_INVALID_CHARS, or
// a capacity too small (the buffer is then left untouched).
// Without MB_ERR_INVALID_CHARS an invalid sequence becomes U+FFFD (UTF-8) or
// '?' (other code pages).
int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* text, int length, wchar_t* out,
                        int capacity);

// Converts length wide characters (-1: up to and including the NUL) into the
// code page; same counting and failure rules as MultiByteToWideChar. A
// character the code page lacks becomes the substitute '?' (UTF-8 targets
// write U+FFFD for values that are no characters).
int WideCharToMultiByte(unsigned codePage, unsigned long flags, const wchar_t* text, int length, char* out,
                        int capacity);

// Whole-text forms of the two conversions for callers that convert a text in one
// go (no size query first): the same results, false where those return 0.
bool MultiByteToWideString(unsigned codePage, unsigned long flags, const char* text, size_t length,
                           std::wstring& out);
bool WideToMultiByteString(unsigned codePage, unsigned long flags, const wchar_t* text, size_t length,
                           std::string& out);

// True when codePage (CP_ACP and CP_OEMCP included) stands for UTF-8 now.
bool IsUtf8CodePage(unsigned codePage);
// True when the length bytes at text are well-formed UTF-8 (no overlong forms,
// surrogates or values above U+10FFFF).
bool IsValidUtf8(const char* text, size_t length);

// Sets the code page that CP_ACP (or CP_OEMCP) stands for; 0 returns to the
// locale's character set. Meant for tests that need a double-byte code page.
void SetAnsiCodePageForTesting(unsigned codePage);
void SetOemCodePageForTesting(unsigned codePage);
