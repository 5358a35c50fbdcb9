// Conversions between the ANSI code page (the dialog's CString text), UTF-8
// (what the device speaks) and wide text (wchar_t; lengths and capacities of
// wide text count wchar_t units, one per character on Linux).
//
// A source length of -1 means the text up to and including its NUL.
#pragma once

#include <string>

#include "platform/CString.h"
#include "platform/CodePage.h"

// The text's bytes (up to its first NUL) in UTF-8; empty when the text is not
// valid in the ANSI code page.
CString AnsiToUtf8(CString text);
// The UTF-8 text (up to its first NUL) in the ANSI code page; empty when it is
// not valid UTF-8 as a whole. Characters the code page lacks become '?'.
CString Utf8ToAnsi(CString text);

// NUL-terminated ANSI text into buffer (capacity in wide characters): 1 done,
// 0 when the buffer is too small or the text cannot be converted (the buffer is
// then untouched). An empty text fills the whole buffer with zeros.
int AnsiToWideBuffer(const char* text, wchar_t* buffer, unsigned capacity);
// NUL-terminated wide text into buffer in the OEM code page (capacity in bytes);
// results as AnsiToWideBuffer.
int WideToOemBuffer(const wchar_t* text, char* buffer, unsigned capacity);

// Narrow text in codePage to wide text. false when nothing could be converted
// (a length of 0 included); out then is empty. With -1 the NUL is not stored.
bool NarrowToWide(const char* text, int length, std::wstring& out, unsigned codePage);
// Into a caller buffer, without an added terminator (with -1 the NUL is
// converted and must fit): true when anything was written.
bool NarrowToWide(const char* text, int length, wchar_t* buffer, int capacity, unsigned codePage);

// Wide text to narrow text in codePage. An empty string gives an empty out and
// true; a string that cannot be converted gives an empty out and false.
bool WideToNarrow(const std::wstring& text, std::string& out, unsigned codePage);
bool WideToNarrow(const wchar_t* text, int length, std::string& out, unsigned codePage);
bool WideToNarrow(const wchar_t* text, int length, char* buffer, int capacity, unsigned codePage);
