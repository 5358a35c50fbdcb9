// Character classes and small text helpers shared by the XML sources.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

inline bool IsXmlSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// First character of a start-tag name: A-Z, every byte above 0x60, '_' and ':'.
inline bool IsNameStartChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || c > 0x60 || c == '_' || c == ':';
}

// What ends a tag name or target in the scanner (NUL included).
inline bool IsNameTerminator(unsigned char c)
{
    return c == 0 || IsXmlSpace(c) || c == '/' || c == '>';
}

inline char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// printf-style formatting into a std::string of any length.
inline std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (needed > 0)
    {
        out.resize(static_cast<size_t>(needed));
        std::vsnprintf(&out[0], out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}
