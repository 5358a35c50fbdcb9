/*
 * Member functions of CString, working on the std::string it holds. Positions and counts are ints,
 * and out-of-range arguments are clamped or answered with -1 rather than passed on to std::string.
 * Replace, Insert, Delete and the case and trim calls edit in place; Left, Mid and Right return
 * new copies. The Format calls first measure the output with a vsnprintf pass, then write into the
 * grown string.
 */
#include "CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

int CString::Find(char ch, int start) const
{
    // A start equal to the length finds nothing here, while the string overload below accepts it.
    if (start < 0 || start >= GetLength()) return -1;
    size_t pos = m_text.find(ch, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const
{
    // start may equal the length, where only an empty sub matches.
    if (!sub || start < 0 || start > GetLength()) return -1;
    size_t pos = m_text.find(sub, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    size_t pos = m_text.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // count is held to what is left after first: Mid(2, 10) on "hello" gives "llo".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    // Right(2) on "hello" starts at 5 - 2 = 3 and gives "lo".
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

int CString::Replace(const char* oldText, const char* newText)
{
    if (!oldText || !*oldText) return 0;
    const std::string from(oldText), to(newText ? newText : "");
    int count = 0;
    std::string result;
    size_t pos = 0, hit;
    // Matches are found left to right and do not overlap: "aaa" with "aa" replaced by "b" becomes
    // "ba" and returns 1.
    while ((hit = m_text.find(from, pos)) != std::string::npos) {
        result.append(m_text, pos, hit - pos).append(to);
        pos = hit + from.size();
        ++count;
    }
    // With no match the text is left as it was, not rebuilt.
    if (count) {
        result.append(m_text, pos, std::string::npos);
        m_text.swap(result);
    }
    return count;
}

int CString::Replace(char oldChar, char newChar)
{
    int count = 0;
    for (char& c : m_text)
        if (c == oldChar) { c = newChar; ++count; }
    return count;
}

int CString::Insert(int index, const char* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text) m_text.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // An index outside the text or a count below 1 deletes nothing; a count past the end is cut at
    // the end by erase.
    if (index >= 0 && index < GetLength() && count > 0)
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::MakeUpper()
{
    for (char& c : m_text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return *this;
}

// The same six characters isspace gives in the C locale, fixed here rather than read from the
// locale.
static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_text.size() && IsBlank(m_text[i])) ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_text.size();
    while (n > 0 && IsBlank(m_text[n - 1])) --n;
    m_text.resize(n);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

int CString::Compare(const char* other) const { return m_text.compare(other ? other : ""); }

// strcasecmp stops at the first NUL of either side, so bytes after an embedded NUL take no part.
int CString::CompareNoCase(const char* other) const { return strcasecmp(m_text.c_str(), other ? other : ""); }

void CString::FormatV(const char* format, va_list args)
{
    m_text.clear();
    AppendFormatV(format, args);
}

void CString::AppendFormatV(const char* format, va_list args)
{
    if (!format) return;
    va_list probe;
    // The probe pass consumes its own copy, so args is still unread for the real write below.
    va_copy(probe, args);
    int needed = vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    // Nothing is appended when the output is empty or vsnprintf reports an error.
    if (needed <= 0) return;
    size_t old = m_text.size();
    // One byte more than needed leaves vsnprintf room for its terminating NUL; the resize after it
    // drops that byte from the length.
    m_text.resize(old + static_cast<size_t>(needed) + 1);
    vsnprintf(&m_text[old], static_cast<size_t>(needed) + 1, format, args);
    m_text.resize(old + static_cast<size_t>(needed));
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}
