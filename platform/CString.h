// CString: the dialog's text type. Text in the ANSI code page (the locale's
// character set), held in a std::string so that embedded NULs survive.
#pragma once

#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    // A null pointer gives the empty text, as in the assignment and comparison overloads.
    CString(const char* text) : m_text(text ? text : "") {}
    // A negative length gives the empty text; otherwise length bytes are copied, NULs included, so
    // text must hold that many.
    CString(const char* text, int length) : m_text(text ? std::string(text, length < 0 ? 0 : length) : std::string()) {}
    CString(const std::string& text) : m_text(text) {}
    CString(std::string&& text) noexcept : m_text(std::move(text)) {}
    // A count of zero or below gives the empty text.
    CString(char ch, int count = 1) : m_text(count > 0 ? count : 0, ch) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    const char* GetString() const { return m_text.c_str(); }
    // The pointer lives in m_text and stays valid only until the text is next changed or
    // destroyed.
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    std::string& str() { return m_text; }

    // index must lie in 0..GetLength() - 1.
    char GetAt(int index) const { return m_text[static_cast<size_t>(index)]; }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char ch) { m_text[static_cast<size_t>(index)] = ch; }

    // Position of the first match at or after start, -1 when there is none.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // Both Replace overloads return how many occurrences were replaced; an empty or null oldText
    // replaces nothing, and a null newText removes each match.
    int Replace(const char* oldText, const char* newText);  // returns the number replaced
    int Replace(char oldChar, char newChar);
    // Insert and Delete return the new length; Insert clamps index into 0..GetLength().
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;

    // In the format attribute the implicit this counts as argument 1, so format is 2 and the
    // variable arguments start at 3.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormatV(const char* format, va_list args);

    CString& operator=(const char* text) { m_text = text ? text : ""; return *this; }
    CString& operator=(const std::string& text) { m_text = text; return *this; }
    CString& operator+=(const CString& other) { m_text += other.m_text; return *this; }
    CString& operator+=(const char* text) { if (text) m_text += text; return *this; }
    CString& operator+=(char ch) { m_text += ch; return *this; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // A null pointer compares equal to the empty text.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    // Orders byte by byte as std::string does, so CString can key ordered containers.
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

private:
    // May hold embedded NULs; GetLength counts them, while GetString and the conversion read as C
    // strings end at the first one.
    std::string m_text;
};
