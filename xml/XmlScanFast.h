// The parser's short path through the scanner, inline in the parser's loop:
// character data is passed over and plain start and end tags are read here;
// everything else goes through ScanNode, so the tokens are
// exactly the ones it gives.
#pragma once

#include <cstdint>
#include <cstring>

#include "XmlScanner.h"
#include "XmlText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xmlscan
{
using namespace xml_detail;

// Bytes that end a tag name (NUL, white space, '/', '>'), bytes that need a
// look inside a start tag (NUL, quotes, '>'), and what ends a quoted value.
struct ByteTables
{
    bool nameEnd[256] = {};
    bool tagStop[256] = {};
    bool doubleQuoteEnd[256] = {};
    bool singleQuoteEnd[256] = {};
    constexpr ByteTables()
    {
        nameEnd[0] = nameEnd[static_cast<unsigned char>(' ')] = nameEnd[static_cast<unsigned char>('\t')] = true;
        nameEnd[static_cast<unsigned char>('\n')] = nameEnd[static_cast<unsigned char>('\r')] = true;
        nameEnd[static_cast<unsigned char>('/')] = nameEnd[static_cast<unsigned char>('>')] = true;
        tagStop[0] = tagStop[static_cast<unsigned char>('"')] = tagStop[static_cast<unsigned char>('\'')] = true;
        tagStop[static_cast<unsigned char>('>')] = true;
        doubleQuoteEnd[0] = doubleQuoteEnd[static_cast<unsigned char>('"')] = true;
        singleQuoteEnd[0] = singleQuoteEnd[static_cast<unsigned char>('\'')] = true;
    }
};
inline constexpr ByteTables kScanBytes{};

// The first byte from p on that `table` marks; the text's terminating NUL
// must be marked. Four bytes a step: the scan never reads past a marked byte.
inline int FindMarked(const bool* table, const char* text, int p)
{
    return FindTagByte(table, text, p);
}

// What the parser reads of a token. NodeToken holds a string and is handed
// to the general scan, so it lives in memory; the short path's results go
// here instead, where they can stay in registers.
struct ShortToken
{
    int kind = 0;
    int start = 0;
    int length = 0;
    int flags = 0;
    int nameStart = 0;
    int nameLength = 0;

    void From(const NodeToken& token)
    {
        kind = token.kind;
        start = token.start;
        length = token.length;
        flags = token.flags;
        nameStart = token.nameStart;
        nameLength = token.nameLength;
    }
    void To(NodeToken& token) const
    {
        token.kind = kind;
        token.start = start;
        token.length = length;
        token.flags = flags;
        token.nameStart = nameStart;
        token.nameLength = nameLength;
    }
};

inline int FinishToken(int& next, ShortToken& token, int last, int kind)
{
    next = last + 1;
    token.length = last - token.start + 1;
    token.kind = kind;
    return kind;
}

inline void SetIncorrectTagMessage(const TagCursor& cursor, NodeToken& token)
{
    token.messageFormat = "Incorrect %s at offset %d";
    token.messageWord = "tag name character";
    if (!(cursor.flags & CURSOR_DEFER_MESSAGES))
        token.text = MalformedMessage(token);
}

// The first '<' or NUL from `from` on (or `length`), passing over blocks
// that the marks (if any) show free of markup.
int FindMarkupOrNul(const char* text, int from, int length, const unsigned char* marks);

// The first '>' or NUL from `from` on (or `length`), passing over blocks
// that the marks (if any) show free of markup.
int FindTagEndOrNul(const char* text, int from, int length, const unsigned char* marks);

// The same, with the first sixteen bytes looked at here: short sections
// (a device's strings) end there, long ones (pictures) are searched with
// the block marks.
inline int FindCdataStop(const char* text, int from, int length, const unsigned char* marks)
{
#if defined(__SSE2__)
    if (from + 16 <= length)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        return mask != 0 ? from + __builtin_ctz(static_cast<unsigned>(mask))
                         : FindTagEndOrNul(text, from + 16, length, marks);
    }
#endif
    return FindTagEndOrNul(text, from, length, marks);
}

// The general scan from `next` on, for what the short path does not read.
inline int ScanNodeFrom(TagCursor& cursor, int& next, ShortToken& token, NodeToken& full)
{
    cursor.next = next;
    const int kind = ScanNode(cursor, full);
    next = cursor.next;
    token.From(full);
    return kind;
}

// The parser's scan, inline in the parser's loop (see ScanMarkupNode).
// The scan position is the caller's own variable rather than cursor.next:
// the cursor lives in memory, and going through it would put a store and a
// reload between every token and the next. `token` gets every token; `full`
// gets the name text (unless names go by offset) and the message of a
// malformed node, and is the one the general scan fills.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline int ScanMarkupNodeFast(TagCursor& cursor, int& next, ShortToken& token, NodeToken& full, int expectStart,
                              int expectLength)
{
    const char* t = cursor.text;
    const int length = cursor.textLength;
    int p = next;
    if (p < 0 || p >= length)
        return ScanNodeFrom(cursor, next, token, full);
    if (t[p] != '<')
    {
        // Short runs (indentation, values) are found here; long ones are
        // searched with the block marks, if any.
#if defined(__SSE2__)
        if (p + 16 <= length)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_setzero_si128())));
            p = mask != 0 ? p + __builtin_ctz(static_cast<unsigned>(mask))
                          : FindMarkupOrNul(t, p + 16, length, cursor.blockMarks);
        }
        else
#endif
        {
            const int quick = p + 16 < length ? p + 16 : length;
            while (p < quick && t[p] != '<' && t[p] != '\0')
                ++p;
            if (p == quick && p < length)
                p = FindMarkupOrNul(t, p, length, cursor.blockMarks);
        }
        next = p;
        if (p >= length || t[p] != '<')
            return ScanNodeFrom(cursor, next, token, full);
    }
    const unsigned char c1 = static_cast<unsigned char>(t[p + 1]);
    token.start = p;
    token.flags = 0;
    if (IsNameStartChar(c1))
    {
        // The readers end a name at more bytes than the parser does (see
        // kTagBytes.nameEnd): the scan stops at the first of them, and goes
        // on to the parser's end only where that is not one of its own.
        const int readNameEnd = FindTagByte(kTagBytes.nameEnd, t, p + 2);
        const int nameEnd =
            kScanBytes.nameEnd[static_cast<unsigned char>(t[readNameEnd])] ? readNameEnd
                                                                          : FindMarked(kScanBytes.nameEnd, t, readNameEnd);
        int q = nameEnd;
        for (;;)
        {
            q = FindMarked(kScanBytes.tagStop, t, q);
            const char c = t[q];
            if (c == '>')
                break;
            if (c == '\0')
                return ScanNodeFrom(cursor, next, token, full);
            ++q;  // inside quotes a '>' is an ordinary character
            q = FindMarked(c == '"' ? kScanBytes.doubleQuoteEnd : kScanBytes.singleQuoteEnd, t, q);
            if (t[q] == '\0')
                return ScanNodeFrom(cursor, next, token, full);
            ++q;
        }
        // The name's length as the readers take it rides in the flags, in
        // the bits where the element's record keeps it (0 where too long).
        const int readNameLength = readNameEnd - p - 1;
        int flags = readNameLength <= (ELEM_NAME_LENGTH_MASK >> ELEM_NAME_LENGTH_SHIFT)
                        ? readNameLength << ELEM_NAME_LENGTH_SHIFT
                        : 0;
        if (q - 1 >= nameEnd && t[q - 1] == '/')
        {
            const int prev2 = q - 2 >= nameEnd ? static_cast<unsigned char>(t[q - 2]) : -1;
            if (prev2 == -1 || IsXmlSpace(prev2) || prev2 == '"' || prev2 == '\'')
                flags |= TOKEN_EMPTY_ELEMENT;
        }
        token.flags = flags;
        token.nameStart = p + 1;
        token.nameLength = nameEnd - p - 1;
        if (!(cursor.flags & CURSOR_NAMES_BY_OFFSET))
            full.text.assign(t + p + 1, static_cast<size_t>(nameEnd - p - 1));
        return FinishToken(next, token, q, SCAN_START_TAG);
    }
    if (c1 == '/')
    {
        // Most end tags close the innermost element: compared in one pass.
        if (expectLength > 0 && p + 2 + expectLength < length && t[p + 2 + expectLength] == '>' &&
            !(cursor.flags & DOC_CASE_INSENSITIVE))
        {
            const char* name = t + expectStart;
            const char* got = t + p + 2;
            bool same;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            if (expectLength <= 8 && p + 10 <= length && expectStart + 8 <= length)
#else
            if (false)
#endif
            {
                // Short names: one comparison of eight bytes, masked.
                uint64_t a, b;
                std::memcpy(&a, name, 8);
                std::memcpy(&b, got, 8);
                const uint64_t mask = expectLength == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * expectLength)) - 1;
                same = ((a ^ b) & mask) == 0;
            }
            else
                same = std::memcmp(name, got, static_cast<size_t>(expectLength)) == 0;
            if (same)
            {
                cursor.tokenStart = p + 2;
                cursor.tokenEnd = p + 1 + expectLength;
                token.flags = TOKEN_EXPECTED_END_TAG;
                return FinishToken(next, token, p + 2 + expectLength, SCAN_END_TAG);
            }
        }
        const int nameEnd = FindMarked(kScanBytes.nameEnd, t, p + 2);
        int q = nameEnd;
        while (t[q] != '>' && t[q] != '\0')
            ++q;
        if (t[q] == '\0')
            return ScanNodeFrom(cursor, next, token, full);
        cursor.tokenStart = p + 2;
        cursor.tokenEnd = nameEnd - 1;
        return FinishToken(next, token, q, SCAN_END_TAG);
    }
    if (c1 == '!' && p + 12 <= length && std::memcmp(t + p + 2, "[CDATA[", 7) == 0)
    {
        // A CDATA section, as devices write their strings: it ends at the
        // first "]]>" from its ninth byte on. A NUL on the way is left to the
        // general scan, which reports the section cut off.
        for (int q = p + 9;;)
        {
            q = FindCdataStop(t, q, length, cursor.blockMarks);
            if (q >= length || t[q] == '\0')
                break;
            if (t[q - 1] == ']' && t[q - 2] == ']')  // the opening holds no ']'
                return FinishToken(next, token, q, XML_NODE_CDATA);
            ++q;
        }
        return ScanNodeFrom(cursor, next, token, full);
    }
    if (c1 == '<')
    {
        // "<<": a malformed node of one character (a flood of '<' costs no
        // more than this).
        full.start = p;
        SetIncorrectTagMessage(cursor, full);
        return FinishToken(next, token, p, SCAN_MALFORMED);
    }
    return ScanNodeFrom(cursor, next, token, full);
}
}  // namespace xmlscan
