// Affixes, search, replacement, bounded copy, splitting, trimming and ASCII
// case: one template per operation, instantiated for char and wchar_t.
#include "StringUtilities.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

// ASCII upper case; every other character is returned unchanged (no locale).
template <typename Char>
Char FoldAscii(Char c)
{
    // The ASCII lower-case letters sit 32 above the upper-case ones, so subtracting 32 raises only
    // 'a'..'z'. For wchar_t this also touches only those 26 codes, so accented or non-Latin
    // letters never fold.
    return (c >= Char('a') && c <= Char('z')) ? Char(c - 32) : c;
}

// With ignoreCase both sides are raised to upper case, so 'a' matches 'A' while 'é' matches only
// itself.
template <typename Char>
bool SameCharacter(Char a, Char b, bool ignoreCase)
{
    return ignoreCase ? FoldAscii(a) == FoldAscii(b) : a == b;
}

// operator[] does no bounds check, so at + affix.size() must not exceed text.size(). Each caller
// shown checks the lengths first. An empty affix matches at any position.
template <typename Char>
bool EqualAt(const std::basic_string<Char>& text, size_t at, const std::basic_string<Char>& affix, bool ignoreCase)
{
    for (size_t i = 0; i < affix.size(); ++i)
        if (!SameCharacter(text[at + i], affix[i], ignoreCase)) return false;
    return true;
}

template <typename Char>
bool EndsWithT(const std::basic_string<Char>& text, const std::basic_string<Char>& suffix, bool ignoreCase)
{
    // The size test runs first so the subtraction cannot wrap: text "ab" with suffix "abc" returns
    // false without calling EqualAt.
    return text.size() >= suffix.size() && EqualAt(text, text.size() - suffix.size(), suffix, ignoreCase);
}

template <typename Char>
bool StartsWithT(const std::basic_string<Char>& text, const std::basic_string<Char>& prefix, bool ignoreCase)
{
    // Uses the same length guard, then compares from position 0. "Abc" starts with "ab" only when
    // ignoreCase is set.
    return text.size() >= prefix.size() && EqualAt(text, 0, prefix, ignoreCase);
}

// Compares at every position in turn, as callers expect of short patterns.
template <typename Char>
int FindSubstringT(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern, unsigned start,
                   bool ignoreCase)
{
    if (pattern.empty()) return 0;
    const size_t n = text.size(), m = pattern.size();
    // The test p + m - 1 < n keeps the whole pattern inside text. For a text of 5 and a pattern of
    // 2, p runs from start to 3. Each candidate is compared in full, so the cost is up to (n - m +
    // 1) * m character comparisons.
    for (size_t p = start; p < n && p + m - 1 < n; ++p)
        if (EqualAt(text, p, pattern, ignoreCase)) return static_cast<int>(p);
    return -1;
}

template <typename Char>
int ReplaceAllT(const std::basic_string<Char>& pattern, const std::basic_string<Char>& replacement,
                std::basic_string<Char>& text)
{
    if (pattern.empty() || text.empty()) return 0;
    const size_t patternLength = pattern.size(), replacementLength = replacement.size();
    std::vector<size_t> found;
    // Each search resumes after the end of the last match, so matches never overlap: "aaa" with
    // "aa" finds only position 0. All positions come from the text before any edit, so inserted
    // text is never searched.
    for (size_t p = text.find(pattern); p != std::basic_string<Char>::npos; p = text.find(pattern, p + patternLength))
        found.push_back(p);
    if (found.empty()) return 0;

    if (replacementLength == patternLength) {
        // Equal lengths: each match is overwritten in place and the size never changes.
        for (size_t p : found) std::copy(replacement.begin(), replacement.end(), text.begin() + p);
    } else if (replacementLength < patternLength) {
        // Compact towards the front, then shorten once.
        size_t write = found[0], read = found[0];
        for (size_t p : found) {
            // Moves the unmatched run between the previous match and this one down to write. write
            // never passes read, so a forward copy never overwrites unread characters. Example:
            // "a--b" with "--" -> ".": "." lands at 1, "b" at 2, and the text is cut to 3.
            write = std::copy(text.begin() + read, text.begin() + p, text.begin() + write) - text.begin();
            write = std::copy(replacement.begin(), replacement.end(), text.begin() + write) - text.begin();
            read = p + patternLength;
        }
        write = std::copy(text.begin() + read, text.end(), text.begin() + write) - text.begin();
        text.resize(write);
    } else {
        // Enlarge once, then move the pieces to their places from the back.
        size_t read = text.size();
        // Grows by the number of matches times the extra length. Example: two matches of "." ->
        // "--" add 2 characters.
        text.resize(text.size() + found.size() * (replacementLength - patternLength));
        size_t write = text.size();
        // Walks the matches from the last. Each tail moves right to end at write, then the
        // replacement goes just before it. Working from the back keeps unmoved text from being
        // overwritten, and after the first match write equals found[0], so the prefix stays put.
        // Example: "a.b" -> "a--b": "b" moves to 3, "--" fills 1..2.
        for (size_t i = found.size(); i-- > 0;) {
            const size_t tail = found[i] + patternLength;
            write = std::copy_backward(text.begin() + tail, text.begin() + read, text.begin() + write) - text.begin();
            write -= replacementLength;
            std::copy(replacement.begin(), replacement.end(), text.begin() + write);
            read = found[i];
        }
    }
    return static_cast<int>(found.size());
}

template <typename Char>
int CopyBoundedT(Char* destination, int destinationSize, const Char* source, int start, int count)
{
    if (!destination || !source || destinationSize <= 0) return -1;
    int copied = 0;
    long long number = 0;
    // number is the 1-based index of the current source character. Characters before start are
    // still scanned, only not copied. Example: "hello", start 2, count 3, size 10 copies "ell" and
    // returns 3.
    for (const Char* p = source; *p; ++p) {
        if (++number < start) continue;
        // Stops at count, or when one slot is left for the terminator, so a destinationSize of 1
        // yields an empty string and returns 0.
        if ((count > 0 && copied == count) || copied == destinationSize - 1) break;
        destination[copied++] = *p;
    }
    // copied is at most destinationSize - 1 here, so the terminator always fits.
    destination[copied] = Char(0);
    return copied;
}

template <typename Char, typename Container>
int SplitT(const std::basic_string<Char>& text, const std::basic_string<Char>& separators, Container& out)
{
    using String = std::basic_string<Char>;
    out.clear();
    size_t position = 0;
    for (;;) {
        // Skips the separators before the next item. npos means only separators, or nothing,
        // remain.
        const size_t begin = text.find_first_not_of(separators, position);
        if (begin == String::npos) break;
        // The search starts after begin, which is known not to be a separator. Example: ",a,,bc"
        // with "," gives "a", then "bc".
        const size_t end = text.find_first_of(separators, begin + 1);
        out.push_back(text.substr(begin, end == String::npos ? String::npos : end - begin));
        if (end == String::npos) break;
        position = end + 1;
    }
    return static_cast<int>(out.size());
}

// These overloads let the template pick the narrow or wide reentrant tokenizer. Position is kept
// in context between calls rather than in shared static state.
char* Tokenize(char* text, const char* separators, char** context) { return strtok_r(text, separators, context); }
wchar_t* Tokenize(wchar_t* text, const wchar_t* separators, wchar_t** context)
{
    return wcstok(text, separators, context);
}

template <typename Char>
std::list<std::basic_string<Char>> SplitByTokenizer(const Char* text, const Char* separators)
{
    std::list<std::basic_string<Char>> items;
    // A null text or separator set is replaced by this empty string.
    static const Char kNone[] = {Char(0)};
    // The tokenizer writes terminators into its input, so it works on a copy. &copy[0] of an empty
    // string still points at a terminator.
    std::basic_string<Char> copy(text ? text : kNone);
    Char* context = nullptr;
    // The first call passes the buffer; later calls pass null to continue from context.
    for (Char* token = Tokenize(&copy[0], separators ? separators : kNone, &context); token;
         token = Tokenize(nullptr, separators ? separators : kNone, &context))
        items.emplace_back(token);
    return items;
}

// Compared unsigned, so bytes of UTF-8 sequences are never blank.
template <typename Char>
bool IsBlank(Char c)
{
    const auto code = static_cast<std::make_unsigned_t<Char>>(c);
    return code == 32 || code <= 29;
}

template <typename Char>
std::basic_string<Char>& TrimLeftT(std::basic_string<Char>& text)
{
    // Counts the leading blanks, then erases them in one call; an all-blank text becomes empty.
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) ++begin;
    text.erase(0, begin);
    return text;
}

template <typename Char>
std::basic_string<Char>& TrimRightT(std::basic_string<Char>& text)
{
    // Walks back over the trailing blanks and cuts once at the first kept end.
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    text.erase(end);
    return text;
}

template <typename Char>
std::basic_string<Char>& TrimBothT(std::basic_string<Char>& text)
{
    // Trimming the right end first leaves the left erase fewer characters to shift.
    return TrimLeftT(TrimRightT(text));
}

// A trimmed copy of a NUL-terminated text; null counts as empty.
template <typename Char>
std::basic_string<Char> TrimmedCopy(const Char* text, std::basic_string<Char>& (*trim)(std::basic_string<Char>&))
{
    std::basic_string<Char> copy;
    // A null pointer leaves copy empty, so trim sees the empty text.
    if (text) copy = text;
    trim(copy);
    return copy;
}

template <typename Char>
std::basic_string<Char>& ToLowerAsciiT(std::basic_string<Char>& text)
{
    for (Char& c : text)
        if (c >= Char('A') && c <= Char('Z')) c = Char(c + 32);
    return text;
}

template <typename Char>
std::basic_string<Char>& ToUpperAsciiT(std::basic_string<Char>& text)
{
    for (Char& c : text) c = FoldAscii(c);
    return text;
}

template <typename Char>
std::basic_string<Char> ConvertedCopy(std::basic_string<Char> copy,
                                      std::basic_string<Char>& (*convert)(std::basic_string<Char>&))
{
    // copy is a by-value parameter, so the caller's constant string is never changed.
    convert(copy);
    return copy;
}

}  // namespace

// Each public overload forwards to the template instance for its character type.
bool EndsWith(const std::string& t, const std::string& s, bool ic) { return EndsWithT(t, s, ic); }
bool EndsWith(const std::wstring& t, const std::wstring& s, bool ic) { return EndsWithT(t, s, ic); }
bool StartsWith(const std::string& t, const std::string& p, bool ic) { return StartsWithT(t, p, ic); }
bool StartsWith(const std::wstring& t, const std::wstring& p, bool ic) { return StartsWithT(t, p, ic); }

int FindSubstring(const std::string& t, const std::string& p, unsigned start, bool ic)
{
    return FindSubstringT(t, p, start, ic);
}
int FindSubstring(const std::wstring& t, const std::wstring& p, unsigned start, bool ic)
{
    return FindSubstringT(t, p, start, ic);
}

int ReplaceAll(const std::string& p, const std::string& r, std::string& t) { return ReplaceAllT(p, r, t); }
int ReplaceAll(const std::wstring& p, const std::wstring& r, std::wstring& t) { return ReplaceAllT(p, r, t); }

int CopyBounded(char* d, int size, const char* s, int start, int count) { return CopyBoundedT(d, size, s, start, count); }
int CopyBounded(wchar_t* d, int size, const wchar_t* s, int start, int count)
{
    return CopyBoundedT(d, size, s, start, count);
}

int SplitToList(const std::string& t, const std::string& s, std::list<std::string>& out) { return SplitT(t, s, out); }
int SplitToList(const std::wstring& t, const std::wstring& s, std::list<std::wstring>& out)
{
    return SplitT(t, s, out);
}
int SplitToVector(const std::string& t, const std::string& s, std::vector<std::string>& out)
{
    return SplitT(t, s, out);
}
int SplitToVector(const std::wstring& t, const std::wstring& s, std::vector<std::wstring>& out)
{
    return SplitT(t, s, out);
}
std::list<std::string> SplitToList(const char* t, const char* s) { return SplitByTokenizer(t, s); }
std::list<std::wstring> SplitToList(const wchar_t* t, const wchar_t* s) { return SplitByTokenizer(t, s); }

std::string& TrimLeft(std::string& t) { return TrimLeftT(t); }
std::wstring& TrimLeft(std::wstring& t) { return TrimLeftT(t); }
std::string& TrimRight(std::string& t) { return TrimRightT(t); }
std::wstring& TrimRight(std::wstring& t) { return TrimRightT(t); }
std::string& TrimBoth(std::string& t) { return TrimBothT(t); }
std::wstring& TrimBoth(std::wstring& t) { return TrimBothT(t); }
// The copy-returning trims pass the in-place template as a function pointer, so both forms share
// one trimming rule.
std::string TrimLeft(const char* t) { return TrimmedCopy(t, TrimLeftT<char>); }
std::wstring TrimLeft(const wchar_t* t) { return TrimmedCopy(t, TrimLeftT<wchar_t>); }
std::string TrimRight(const char* t) { return TrimmedCopy(t, TrimRightT<char>); }
std::wstring TrimRight(const wchar_t* t) { return TrimmedCopy(t, TrimRightT<wchar_t>); }
std::string TrimBoth(const char* t) { return TrimmedCopy(t, TrimBothT<char>); }
std::wstring TrimBoth(const wchar_t* t) { return TrimmedCopy(t, TrimBothT<wchar_t>); }

std::string& ToLowerAscii(std::string& t) { return ToLowerAsciiT(t); }
std::wstring& ToLowerAscii(std::wstring& t) { return ToLowerAsciiT(t); }
std::string& ToUpperAscii(std::string& t) { return ToUpperAsciiT(t); }
std::wstring& ToUpperAscii(std::wstring& t) { return ToUpperAsciiT(t); }
// The constant forms convert a copy with the same in-place templates.
std::string ToLowerAscii(const std::string& t) { return ConvertedCopy(t, ToLowerAsciiT<char>); }
std::wstring ToLowerAscii(const std::wstring& t) { return ConvertedCopy(t, ToLowerAsciiT<wchar_t>); }
std::string ToUpperAscii(const std::string& t) { return ConvertedCopy(t, ToUpperAsciiT<char>); }
std::wstring ToUpperAscii(const std::wstring& t) { return ConvertedCopy(t, ToUpperAsciiT<wchar_t>); }
