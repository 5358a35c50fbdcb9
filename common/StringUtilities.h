// Small text helpers over standard strings, NUL-terminated strings and caller
// buffers, each in a narrow (char) and a wide (wchar_t) twin unless marked
// narrow only. Lengths, positions and capacities count characters of the
// form's own width.
//
// Case folding here is ASCII only: 'a'..'z' and 'A'..'Z' match or convert,
// every other character (é, its UTF-8 bytes, its wide code) stays as it is,
// whatever the locale.
//
// Blank, for the trim operations, is the space or any code from 0 to 29; codes
// 30, 31, 127 and everything from 128 on (so every byte of a UTF-8 sequence)
// are not blank.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define KALVOR_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define KALVOR_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// Affix checks: false when text is shorter than the affix; an empty affix
// matches every text.
bool EndsWith(const std::string& text, const std::string& suffix, bool ignoreCase = false);
bool EndsWith(const std::wstring& text, const std::wstring& suffix, bool ignoreCase = false);
bool StartsWith(const std::string& text, const std::string& prefix, bool ignoreCase = false);
bool StartsWith(const std::wstring& text, const std::wstring& prefix, bool ignoreCase = false);

// Position of the first occurrence of pattern at or after start, or -1 (also
// for a start at or beyond the end). An empty pattern gives 0 whatever start.
int FindSubstring(const std::string& text, const std::string& pattern, unsigned start = 0, bool ignoreCase = false);
int FindSubstring(const std::wstring& text, const std::wstring& pattern, unsigned start = 0,
                  bool ignoreCase = false);

// Replaces every occurrence of pattern in text, left to right, case-sensitive,
// never overlapping and never searching inserted text again; text changes its
// length at most once. Returns the number replaced (0 for an empty pattern or
// text).
int ReplaceAll(const std::string& pattern, const std::string& replacement, std::string& text);
int ReplaceAll(const std::wstring& pattern, const std::wstring& replacement, std::wstring& text);

// printf-style formatting into standard strings. Texts of up to 1023
// characters are formatted on the stack; longer ones up to kMaxFormattedLength
// in a heap buffer. A longer text or a formatting error (say, a character the
// locale cannot encode) appends nothing and is not reported; the assigning
// forms then leave out empty. Numbers follow the caller's locale.
constexpr size_t kMaxFormattedLength = 0x2000000 - 1;  // 33,554,431 characters
void FormatAppendV(std::string& out, const char* format, va_list arguments);
void FormatAppendV(std::wstring& out, const wchar_t* format, va_list arguments);
void FormatAppend(std::string& out, const char* format, ...) KALVOR_PRINTF_FORMAT(2, 3);
void FormatAppend(std::wstring& out, const wchar_t* format, ...);
void FormatAssignV(std::string& out, const char* format, va_list arguments);
void FormatAssignV(std::wstring& out, const wchar_t* format, va_list arguments);
std::string& FormatAssign(std::string& out, const char* format, ...) KALVOR_PRINTF_FORMAT(2, 3);
std::wstring& FormatAssign(std::wstring& out, const wchar_t* format, ...);
std::string FormatString(const char* format, ...) KALVOR_PRINTF_FORMAT(1, 2);
std::wstring FormatString(const wchar_t* format, ...);
// Formatting attempts the last formatting call of this thread made, the one on
// the stack included (for tests of the buffer strategy).
unsigned FormatAttemptsOfLastCall();

// Copies the characters of source numbered start and on (numbering from 1; 1
// or less: from the first), at most count of them when count > 0 and at most
// destinationSize - 1, then a terminator. Returns the number copied, or -1
// (writing nothing) for a null pointer or a destinationSize of 0 or less.
int CopyBounded(char* destination, int destinationSize, const char* source, int start, int count);
int CopyBounded(wchar_t* destination, int destinationSize, const wchar_t* source, int start, int count);

// Splits text at any character of separators: out is cleared, then gets every
// maximal run of non-separators in order (no empty items). An empty separator
// set gives the whole text as one item (none for an empty text). Returns the
// number of items.
int SplitToList(const std::string& text, const std::string& separators, std::list<std::string>& out);
int SplitToList(const std::wstring& text, const std::wstring& separators, std::list<std::wstring>& out);
int SplitToVector(const std::string& text, const std::string& separators, std::vector<std::string>& out);
int SplitToVector(const std::wstring& text, const std::wstring& separators, std::vector<std::wstring>& out);
// The same items, cut with the reentrant tokenizer; a null text or separator
// set counts as empty.
std::list<std::string> SplitToList(const char* text, const char* separators);
std::list<std::wstring> SplitToList(const wchar_t* text, const wchar_t* separators);

// Trimming blanks in place (returning text) or into a copy of a NUL-terminated
// string (a null pointer counts as the empty text).
std::string& TrimLeft(std::string& text);
std::wstring& TrimLeft(std::wstring& text);
std::string& TrimRight(std::string& text);
std::wstring& TrimRight(std::wstring& text);
std::string& TrimBoth(std::string& text);
std::wstring& TrimBoth(std::wstring& text);
std::string TrimLeft(const char* text);
std::wstring TrimLeft(const wchar_t* text);
std::string TrimRight(const char* text);
std::wstring TrimRight(const wchar_t* text);
std::string TrimBoth(const char* text);
std::wstring TrimBoth(const wchar_t* text);

// ASCII case conversion: a modifiable string in place (returning it), a
// constant one into a copy.
std::string& ToLowerAscii(std::string& text);
std::wstring& ToLowerAscii(std::wstring& text);
std::string& ToUpperAscii(std::string& text);
std::wstring& ToUpperAscii(std::wstring& text);
std::string ToLowerAscii(const std::string& text);
std::wstring ToLowerAscii(const std::wstring& text);
std::string ToUpperAscii(const std::string& text);
std::wstring ToUpperAscii(const std::wstring& text);

// Hexadecimal text, two lower-case digits per byte, high nibble first (narrow
// only). out is overwritten; a length of 0 or less gives the empty text.
void HexEncode(const unsigned char* data, unsigned length, std::string& out);
std::string HexEncode(const unsigned char* data, int length);
std::string HexEncode(const std::string& data);
// Into buffer, zero-filled first, digits in the chosen case. Returns
// 2 * length, or -1 for a null pointer, a length or capacity of 0 or less, or
// a capacity without room for the digits and a terminator.
int HexEncode(const unsigned char* data, int length, char* buffer, int capacity, bool lowerCase);
// Bytes from pairs of hex digits (either case), stopping at the first pair
// with a non-digit; a last odd character is ignored. Returns the bytes decoded;
// out holds exactly them.
int HexDecode(const char* text, unsigned length, std::string& out);
std::string HexDecode(const std::string& text);
// 0..15 for a hex digit of either case, 0xFF for anything else.
uint8_t HexDigitValue(char character);

// Standard Base64 with padding, no line breaks, NUL-terminated (narrow only).
// buffer must hold 4 * ceil(length / 3) characters and the terminator. Returns
// the characters written; a length of 0 or less writes only the terminator and
// gives 0; a null buffer, or null data with a positive length, gives -1.
int Base64Encode(char* buffer, const unsigned char* data, int length);

// The neighbouring dotted address: every part but the last kept, the last
// read as a decimal int (leading blanks skipped, anything after the digits
// ignored) and stepped up by one below 254, down by one from 254 on
// ("10.0.0.254" -> "10.0.0.253"). An empty text gives the empty text. Throws
// std::invalid_argument when the last part does not start with a number and
// std::out_of_range when it does not fit an int (narrow only).
std::string NextDottedAddress(const std::string& address);
