#include "CodePageConversions.h"

#include <climits>
#include <cstring>
#include <utility>

namespace {

// One code page to another through wide text, reading the text up to its first
// NUL. Input that is invalid in the source code page yields the empty text.
CString Recode(const CString& text, unsigned fromCodePage, unsigned toCodePage)
{
    const char* source = text.GetString();
    const size_t length = strlen(source);
    if (length == 0)
        return CString();
    // UTF-8 to UTF-8 (a UTF-8 locale) changes nothing once the text is known to be valid.
    if (IsUtf8CodePage(fromCodePage) && IsUtf8CodePage(toCodePage))
        return IsValidUtf8(source, length) ? CString(std::string(source, length)) : CString();
    std::wstring wide;
    if (!MultiByteToWideString(fromCodePage, MB_ERR_INVALID_CHARS, source, length, wide))
        return CString();
    std::string bytes;
    if (!WideToMultiByteString(toCodePage, 0, wide.data(), wide.size(), bytes))
        return CString();
    // Up to the first NUL, should the target encoding itself produce one.
    const size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    return CString(std::move(bytes));
}

// AnsiToWideBuffer and WideToOemBuffer: one conversion of a NUL-terminated text
// into a buffer that must hold all of it; nothing is written unless it fits.
template <typename From, typename To, typename Convert>
int ConvertIntoBuffer(const From* text, To* buffer, unsigned capacity, Convert convert)
{
    if (!text || !*text) {
        if (!buffer && capacity > 0)
            return 0;
        for (unsigned i = 0; i < capacity; ++i)
            buffer[i] = To();
        return 1;
    }
    const int needed = convert(text, static_cast<To*>(nullptr), 0);
    if (needed <= 0 || !buffer || capacity < static_cast<unsigned>(needed))
        return 0;
    return convert(text, buffer, needed) > 0 ? 1 : 0;
}

// UTF-8 to UTF-8 (a UTF-8 locale): a valid text is handed back itself, cut at
// its first NUL, without a copy.
CString KeepIfValidUtf8(CString text)
{
    std::string& bytes = text.str();
    const size_t length = strlen(bytes.c_str());
    if (!IsValidUtf8(bytes.data(), length))
        return CString();
    bytes.resize(length);
    return text;
}

}  // namespace

CString AnsiToUtf8(CString text)
{
    return IsUtf8CodePage(CP_ACP) ? KeepIfValidUtf8(std::move(text)) : Recode(text, CP_ACP, CP_UTF8);
}

CString Utf8ToAnsi(CString text)
{
    return IsUtf8CodePage(CP_ACP) ? KeepIfValidUtf8(std::move(text)) : Recode(text, CP_UTF8, CP_ACP);
}

int AnsiToWideBuffer(const char* text, wchar_t* buffer, unsigned capacity)
{
    return ConvertIntoBuffer(text, buffer, capacity, [](const char* t, wchar_t* b, int c) {
        return MultiByteToWideChar(CP_ACP, 0, t, -1, b, c);
    });
}

int WideToOemBuffer(const wchar_t* text, char* buffer, unsigned capacity)
{
    return ConvertIntoBuffer(text, buffer, capacity, [](const wchar_t* t, char* b, int c) {
        return WideCharToMultiByte(CP_OEMCP, 0, t, -1, b, c);
    });
}

bool NarrowToWide(const char* text, int length, std::wstring& out, unsigned codePage)
{
    out.clear();
    const int count = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (count <= 0)
        return false;
    out.resize(static_cast<size_t>(count));
    if (MultiByteToWideChar(codePage, 0, text, length, &out[0], count) != count) {
        out.clear();
        return false;
    }
    if (length == -1)
        out.pop_back();  // the converted terminator
    return true;
}

bool NarrowToWide(const char* text, int length, wchar_t* buffer, int capacity, unsigned codePage)
{
    if (!buffer || capacity <= 0)
        return false;
    return MultiByteToWideChar(codePage, 0, text, length, buffer, capacity) > 0;
}

bool WideToNarrow(const std::wstring& text, std::string& out, unsigned codePage)
{
    out.clear();
    if (text.empty())
        return true;
    if (text.size() > static_cast<size_t>(INT_MAX))
        return false;
    // The string's own length, so that embedded NULs are converted as well.
    return WideToNarrow(text.data(), static_cast<int>(text.size()), out, codePage);
}

bool WideToNarrow(const wchar_t* text, int length, std::string& out, unsigned codePage)
{
    out.clear();
    const int count = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0);
    if (count <= 0)
        return false;
    out.resize(static_cast<size_t>(count));
    if (WideCharToMultiByte(codePage, 0, text, length, &out[0], count) != count) {
        out.clear();
        return false;
    }
    if (length == -1)
        out.pop_back();
    return true;
}

bool WideToNarrow(const wchar_t* text, int length, char* buffer, int capacity, unsigned codePage)
{
    if (!buffer || capacity <= 0)
        return false;
    return WideCharToMultiByte(codePage, 0, text, length, buffer, capacity) > 0;
}
