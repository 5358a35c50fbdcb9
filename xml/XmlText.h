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

// Bytes that end the tokens read inside a tag, one table each (the text's
// terminating NUL ends every one of them).
struct TagByteClasses
{
    bool space[256] = {};
    bool nameEnd[256] = {};       // a name read by ScanName: NUL, white space and <>=\/?!
    bool attrNameEnd[256] = {};   // an attribute name or other bare token: NUL, white space and =>/?
    bool attrValueEnd[256] = {};  // an unquoted value: NUL, white space and >
    bool doubleQuoted[256] = {};  // a value in double quotes: NUL and "
    bool singleQuoted[256] = {};  // a value in single quotes: NUL and '
    bool dataStop[256] = {};      // what ends plain element data: NUL, '<' and '&'
    bool cdataStop[256] = {};     // what a CDATA section's end is looked for at: NUL and '>'
    bool doubleQuotedOrRef[256] = {};  // doubleQuoted and '&'
    bool singleQuotedOrRef[256] = {};  // singleQuoted and '&'
    constexpr TagByteClasses()
    {
        doubleQuoted[0] = singleQuoted[0] = true;
        doubleQuoted[static_cast<unsigned char>('"')] = true;
        singleQuoted[static_cast<unsigned char>('\'')] = true;
        for (unsigned char c : {' ', '\t', '\n', '\r'})
            space[c] = nameEnd[c] = attrNameEnd[c] = attrValueEnd[c] = true;
        nameEnd[0] = attrNameEnd[0] = attrValueEnd[0] = true;
        for (unsigned char c : {'<', '>', '=', '\\', '/', '?', '!'})
            nameEnd[c] = true;
        for (unsigned char c : {'=', '>', '/', '?'})
            attrNameEnd[c] = true;
        attrValueEnd[static_cast<unsigned char>('>')] = true;
        dataStop[0] = true;
        dataStop[static_cast<unsigned char>('<')] = true;
        dataStop[static_cast<unsigned char>('&')] = true;
        cdataStop[0] = true;
        for (int c = 0; c < 256; ++c)
        {
            doubleQuotedOrRef[c] = doubleQuoted[c] || c == '&';
            singleQuotedOrRef[c] = singleQuoted[c] || c == '&';
        }
        cdataStop[static_cast<unsigned char>('>')] = true;
    }
};
inline constexpr TagByteClasses kTagBytes{};

// The first byte from `offset` on that is no white space.
inline int SkipSpaces(const char* text, int offset)
{
    while (kTagBytes.space[static_cast<unsigned char>(text[offset])])
        ++offset;
    return offset;
}

// The first byte from `offset` on that `table` marks (the NUL is marked).
inline int FindTagByte(const bool* table, const char* text, int offset)
{
    // Four bytes a step; never past a marked byte (the NUL is one).
    for (;; offset += 4)
    {
        if (table[static_cast<unsigned char>(text[offset])])
            return offset;
        if (table[static_cast<unsigned char>(text[offset + 1])])
            return offset + 1;
        if (table[static_cast<unsigned char>(text[offset + 2])])
            return offset + 2;
        if (table[static_cast<unsigned char>(text[offset + 3])])
            return offset + 3;
    }
}

// What may follow a name where it names a longer one (a path tail such as
// item[2] or item/x, or an attribute-like item=x).
inline bool IsNameTailSeparator(char c)
{
    return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']';
}

inline char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` names the n bytes at `token`: equal (ASCII case ignored
// when asked) up to n bytes, and ending there or going on with a path tail
// (see IsNameTailSeparator).
inline bool NameMatches(const char* token, int n, const char* name, bool ignoreCase)
{
    if (name == nullptr)
        return false;
    int i = 0;
    if (ignoreCase)
    {
        for (; i < n; ++i)
            if (name[i] == '\0' || AsciiLower(name[i]) != AsciiLower(token[i]))
                return false;
    }
    else
    {
        for (; i < n; ++i)
            if (name[i] == '\0' || name[i] != token[i])
                return false;
    }
    const char tail = name[n > 0 ? n : 0];
    return tail == '\0' || IsNameTailSeparator(tail);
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
