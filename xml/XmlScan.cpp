// The scanner: cuts a text into nodes (tags, text, white space, CDATA,
// processing instructions, comments, declarations), one node per call, plus the
// small name and white-space routines that the rest of the class shares.
// Every scan stops at the text's NUL terminator (or its length), so a scan can
// never run past the text, and every closing delimiter must lie wholly after
// its opening delimiter, so that inner lengths are never negative.
#include "XmlDocument.h"
#include "XmlLargePages.h"
#include "XmlScanFast.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

using namespace xml_detail;

namespace
{
const char* const kWordTag = "tag";

// The first of the bytes a, b or c at or after `from` (or `length`). Long
// texts (Base64 pictures) make this the parser's hot path, so it tests 16
// bytes at a time where SSE2 is there; it never reads at or past `length`.
int FindFirstOfPlain(const char* text, int from, int length, char a, char b, char c)
{
    int p = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    auto hits = [&](int at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)),
                            _mm_cmpeq_epi8(chunk, vc));
    };
    // 64 bytes per step while no byte matches, then 16 bytes to find it.
    for (; p + 64 <= length; p += 64)
    {
        const __m128i any = _mm_or_si128(_mm_or_si128(hits(p), hits(p + 16)), _mm_or_si128(hits(p + 32), hits(p + 48)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; p + 16 <= length; p += 16)
    {
        const int mask = _mm_movemask_epi8(hits(p));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; p < length; ++p)
    {
        const char ch = text[p];
        if (ch == a || ch == b || ch == c)
            return p;
    }
    return length;
}

// The same search over a text whose blocks are marked (see TagCursor): blocks
// without any '<', '>' or NUL are passed over unread. Only searches for those
// bytes may use the marks.
int FindFirstOf(const char* text, int from, int length, char a, char b, char c, const unsigned char* marks)
{
    if (marks == nullptr)
        return FindFirstOfPlain(text, from, length, a, b, c);
    for (int p = from; p < length;)
    {
        const int block = p >> kXmlMarkBlockBits;
        const int blockEnd = (block + 1) << kXmlMarkBlockBits < length ? (block + 1) << kXmlMarkBlockBits : length;
        if (marks[block])
        {
            const int hit = FindFirstOfPlain(text, p, blockEnd, a, b, c);
            if (hit < blockEnd)
                return hit;
        }
        p = blockEnd;
    }
    return length;
}

// Where a text token ends: at the first '<', '>' or NUL from `from` on (or the
// end of the text).
int FindTextStop(const TagCursor& cursor, int from)
{
    return FindFirstOf(cursor.text, from, cursor.textLength, '<', '>', '\0', cursor.blockMarks);
}

// Finds the '>' that closes a delimiter ending in `tail` ("-->" or "]]>" or
// "?>") at an offset of at least `minEnd`; returns its offset, or the offset of
// the NUL (or the end) that cuts the construct off, with *cut set.
int FindDelimiter(const TagCursor& cursor, int from, int minEnd, const char* tail, bool* cut)
{
    const char* text = cursor.text;
    const int length = cursor.textLength;
    const int tailLength = static_cast<int>(std::strlen(tail));  // characters before '>'
    for (int p = from;;)
    {
        const int end = FindFirstOf(text, p, length, '>', '\0', '\0', cursor.blockMarks);
        if (end >= length || text[end] == '\0')
        {
            *cut = true;
            return end;
        }
        if (end >= minEnd && std::memcmp(text + end - tailLength, tail, static_cast<size_t>(tailLength)) == 0)
        {
            *cut = false;
            return end;
        }
        p = end + 1;
    }
}

int Finish(TagCursor& cursor, NodeToken& token, int last, int kind)
{
    cursor.next = last + 1;
    token.length = last - token.start + 1;
    token.kind = kind;
    return kind;
}

const char* const kUnterminatedFormat = "%s at offset %d unterminated";
const char* const kIncorrectFormat = "Incorrect %s at offset %d";

// The message of a malformed node. A parse keeps only its first message, so
// the parser has it formatted only when it keeps it (a flood of malformed
// nodes then costs no formatting).
void SetMessage(const TagCursor& cursor, NodeToken& token, const char* format, const char* word)
{
    token.messageFormat = format;
    token.messageWord = word;
    if (!(cursor.flags & CURSOR_DEFER_MESSAGES))
        token.text = MalformedMessage(token);
}

int Unterminated(TagCursor& cursor, NodeToken& token, int nulAt, const char* word)
{
    SetMessage(cursor, token, kUnterminatedFormat, word);
    return Finish(cursor, token, nulAt - 1, SCAN_MALFORMED);
}

// A malformed node runs from its offending character to the next '>'
// (included), to just before a '<', or to the end of the text.
int Malformed(TagCursor& cursor, NodeToken& token, int from, const char* what)
{
    const char* t = cursor.text;
    int p = from;
    while (p < cursor.textLength)
    {
        const char c = t[p];
        if (c == '\0')
            break;
        if (c == '>')
        {
            SetMessage(cursor, token, kIncorrectFormat, what);
            return Finish(cursor, token, p, SCAN_MALFORMED);
        }
        if (c == '<' && p > token.start)
        {
            SetMessage(cursor, token, kIncorrectFormat, what);
            return Finish(cursor, token, p - 1, SCAN_MALFORMED);
        }
        ++p;
    }
    return Unterminated(cursor, token, p, kWordTag);
}

using xmlscan::FindMarked;
const xmlscan::ByteTables& kBytes = xmlscan::kScanBytes;

int NameEnd(const char* text, int p)
{
    return FindMarked(kBytes.nameEnd, text, p);
}

void SetName(const TagCursor& cursor, NodeToken& token, int from, int to)
{
    token.nameStart = from;
    token.nameLength = to - from;
    if (!(cursor.flags & CURSOR_NAMES_BY_OFFSET))
        token.text.assign(cursor.text + from, static_cast<size_t>(to - from));
}

int ScanStartTag(TagCursor& cursor, NodeToken& token)
{
    const char* t = cursor.text;
    const int s = token.start;
    const int nameEnd = NameEnd(t, s + 2);
    SetName(cursor, token, s + 1, nameEnd);
    int p = nameEnd;
    for (;;)
    {
        while (!kBytes.tagStop[static_cast<unsigned char>(t[p])])
            ++p;
        const char c = t[p];
        if (c == '\0')
            return Unterminated(cursor, token, p, "Element tag");
        if (c == '>')
        {
            // Every character after the name is examined, so the last two
            // examined are simply the two before the '>', if after the name.
            const int prev1 = p - 1 >= nameEnd ? static_cast<unsigned char>(t[p - 1]) : -1;
            const int prev2 = p - 2 >= nameEnd ? static_cast<unsigned char>(t[p - 2]) : -1;
            if (prev1 == '/' && (prev2 == -1 || IsXmlSpace(prev2) || prev2 == '"' || prev2 == '\''))
                token.flags |= TOKEN_EMPTY_ELEMENT;
            return Finish(cursor, token, p, SCAN_START_TAG);
        }
        ++p;  // inside quotes a '>' is an ordinary character
        while (t[p] != c && t[p] != '\0')
            ++p;
        if (t[p] == '\0')
            return Unterminated(cursor, token, p, "Element tag");
        ++p;
    }
}

int ScanEndTag(TagCursor& cursor, NodeToken& token)
{
    const char* t = cursor.text;
    const int s = token.start;
    const int nameEnd = NameEnd(t, s + 2);
    cursor.tokenStart = s + 2;
    cursor.tokenEnd = nameEnd - 1;
    for (int p = nameEnd;; ++p)
    {
        if (t[p] == '\0')
            return Unterminated(cursor, token, p, "Element end tag");
        if (t[p] == '>')
            return Finish(cursor, token, p, SCAN_END_TAG);
    }
}

int ScanProcessingInstruction(TagCursor& cursor, NodeToken& token)
{
    const char* t = cursor.text;
    const int s = token.start;
    const int p = NameEnd(t, s + 2);
    SetName(cursor, token, s + 2, p);
    bool cut = false;
    const int end = FindDelimiter(cursor, p, s + 3, "?", &cut);
    if (cut)
        return Unterminated(cursor, token, end, "Processing instruction");
    return Finish(cursor, token, end, XML_NODE_PI);
}

// A declaration (<!ELEMENT, <!ATTLIST, <!NOTATION, <!ENTITY) outside a DOCTYPE:
// quotes are honoured, the first '>' outside them ends it.
int ScanDeclaration(TagCursor& cursor, NodeToken& token, int from)
{
    const char* t = cursor.text;
    char quote = 0;
    for (int p = from;; ++p)
    {
        const char c = t[p];
        if (c == '\0')
            return Unterminated(cursor, token, p, "Doctype");
        if (quote)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return Finish(cursor, token, p, XML_NODE_DOCTYPE);
    }
}

// A document type declaration with its internal subset: inner declarations,
// comments and processing instructions are passed over by their own
// delimiters; the first '>' outside all of them and outside quotes ends it.
// Quotes count in every inner construct but comments and processing
// instructions, so <!DOCTYPE r [<x a='>'>]> ends at its last '>'.
int ScanDoctype(TagCursor& cursor, NodeToken& token)
{
    enum Inner { NONE, COMMENT, PI, DECL, BAD };
    const char* t = cursor.text;
    Inner inner = NONE;
    int innerStart = 0;
    char quote = 0;
    int p = token.start + 3;
    for (;;)
    {
        const char c = t[p];
        if (c == '\0')
            return Unterminated(cursor, token, p, "Doctype");
        switch (inner)
        {
        case NONE:
            if (quote)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                return Finish(cursor, token, p, XML_NODE_DOCTYPE);
            else if (c == '<')
            {
                innerStart = p;
                if (t[p + 1] == '!' && t[p + 2] == '-' && t[p + 3] == '-')
                {
                    inner = COMMENT;
                    p += 3;
                }
                else if (t[p + 1] == '!' && (t[p + 2] == 'E' || t[p + 2] == 'A' || t[p + 2] == 'N'))
                    inner = DECL;
                else if (t[p + 1] == '?')
                    inner = PI;
                else
                    inner = BAD;
            }
            break;
        case COMMENT:
            if (c == '>' && p - innerStart >= 6 && t[p - 1] == '-' && t[p - 2] == '-')
                inner = NONE;
            break;
        case PI:
            if (c == '>' && p - innerStart > 2 && t[p - 1] == '?')
                inner = NONE;
            break;
        case DECL:
        case BAD:
            // Quotes are honoured in declarations and in the tags that an
            // unknown inner construct looks like.
            if (quote)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                inner = NONE;
            else if (inner == BAD && c == '<' && p > innerStart)
            {
                inner = NONE;
                continue;  // this '<' opens the next inner construct
            }
            break;
        }
        ++p;
    }
}

int ScanBang(TagCursor& cursor, NodeToken& token)
{
    const char* t = cursor.text;
    const int s = token.start;
    const char c2 = t[s + 2];
    if (c2 == '\0')
        return Unterminated(cursor, token, s + 2, kWordTag);
    if (c2 == '-')
    {
        if (t[s + 3] == '\0')
            return Unterminated(cursor, token, s + 3, kWordTag);
        if (t[s + 3] != '-')
            return Malformed(cursor, token, s + 3, "comment tag");
        bool cut = false;
        const int end = FindDelimiter(cursor, s + 4, s + 6, "--", &cut);
        if (cut)
            return Unterminated(cursor, token, end, "Comment");
        return Finish(cursor, token, end, XML_NODE_COMMENT);
    }
    if (c2 == '[')
    {
        static const char kOpen[] = "CDATA[";
        if (t[s + 3] != 'C')
        {
            if (t[s + 3] == '\0')
                return Unterminated(cursor, token, s + 3, kWordTag);
            return Malformed(cursor, token, s + 3, kWordTag);
        }
        // The whole opening "<![CDATA[" is required.
        for (int i = 1; i < 6; ++i)
        {
            const char c = t[s + 3 + i];
            if (c == '\0')
                return Unterminated(cursor, token, s + 3 + i, "CDATA Section");
            if (c != kOpen[i])
                return Malformed(cursor, token, s + 3 + i, kWordTag);
        }
        bool cut = false;
        const int end = FindDelimiter(cursor, s + 9, s + 11, "]]", &cut);
        if (cut)
            return Unterminated(cursor, token, end, "CDATA Section");
        return Finish(cursor, token, end, XML_NODE_CDATA);
    }
    if (c2 == 'D')
        return ScanDoctype(cursor, token);
    if (c2 == 'E' || c2 == 'A' || c2 == 'N')
        return ScanDeclaration(cursor, token, s + 3);
    return Malformed(cursor, token, s + 2, "! tag");
}
}  // namespace

// The parser's scan: character data (text and white space, which the parser
// passes over) is skipped in the same call, and start and end tags are read
// on a short path; anything else, and any tag cut off by the end of the text,
// goes through ScanNode, so the tokens are exactly the ones ScanNode gives.
int xml_detail::ScanMarkupNode(TagCursor& cursor, NodeToken& token, int expectStart, int expectLength)
{
    int next = cursor.next;
    xmlscan::ShortToken result;
    const int kind = xmlscan::ScanMarkupNodeFast(cursor, next, result, token, expectStart, expectLength);
    cursor.next = next;
    result.To(token);
    token.flags &= ~ELEM_NAME_LENGTH_MASK;  // the parser's own
    return kind;
}

int xmlscan::FindMarkupOrNul(const char* text, int from, int length, const unsigned char* marks)
{
    return FindFirstOf(text, from, length, '<', '\0', '\0', marks);
}

int xmlscan::FindTagEndOrNul(const char* text, int from, int length, const unsigned char* marks)
{
    return FindFirstOf(text, from, length, '>', '\0', '\0', marks);
}

std::string xml_detail::MalformedMessage(const NodeToken& token)
{
    if (token.messageFormat == nullptr)
        return std::string();
    return FormatText(token.messageFormat, token.messageWord, token.start);
}

int xml_detail::ScanNode(TagCursor& cursor, NodeToken& token)
{
    const char* t = cursor.text;
    const int s = cursor.next;
    token.start = s;
    token.flags = 0;
    if (s < 0 || s >= cursor.textLength || t[s] == '\0')
    {
        token.kind = 0;
        token.length = 0;
        return SCAN_END_OF_TEXT;
    }
    const unsigned char c0 = static_cast<unsigned char>(t[s]);
    if (c0 != '<')
    {
        int from = s + 1;
        if (IsXmlSpace(c0))
        {
            while (IsXmlSpace(static_cast<unsigned char>(t[from])))
                ++from;
            if (t[from] == '<' || t[from] == '\0')
                return Finish(cursor, token, from - 1, XML_NODE_WHITESPACE);
            ++from;  // the character that made the run text never ends it
        }
        const int stop = FindTextStop(cursor, from);
        if (stop < cursor.textLength && t[stop] == '>')
            return Finish(cursor, token, stop, XML_NODE_TEXT);
        return Finish(cursor, token, stop - 1, XML_NODE_TEXT);
    }
    const unsigned char c1 = static_cast<unsigned char>(t[s + 1]);
    if (c1 == 0)
        return Unterminated(cursor, token, s + 1, kWordTag);
    if (IsNameStartChar(c1))
        return ScanStartTag(cursor, token);
    if (c1 == '/')
        return ScanEndTag(cursor, token);
    if (c1 == '?')
        return ScanProcessingInstruction(cursor, token);
    if (c1 == '!')
        return ScanBang(cursor, token);
    return Malformed(cursor, token, s + 1, "tag name character");
}

namespace
{
// Copies n bytes and tells whether any of them is '<', '>' or NUL, in one
// pass. Plain stores: the parse that follows reads the text from the cache.
bool CopyBlockAndCheckPlain(char* to, const char* from, size_t n)
{
    size_t i = 0;
    bool found = false;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i zero = _mm_setzero_si128();
    __m128i any = zero;
    auto step = [&](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                             _mm_cmpeq_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
    };
    for (; i + 64 <= n; i += 64)
    {
        step(i);
        step(i + 16);
        step(i + 32);
        step(i + 48);
    }
    for (; i + 16 <= n; i += 16)
        step(i);
    found = _mm_movemask_epi8(any) != 0;
#endif
    for (; i < n; ++i)
    {
        const char c = from[i];
        to[i] = c;
        found = found || c == '<' || c == '>' || c == '\0';
    }
    return found;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KALVOR_XML_AVX2 1
// The same, 32 bytes a step, for processors that have AVX2 (checked at run
// time).
__attribute__((target("avx2"))) bool CopyBlockAndCheckAvx2(char* to, const char* from, size_t n)
{
    size_t i = 0;
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i gt = _mm256_set1_epi8('>');
    const __m256i zero = _mm256_setzero_si256();
    __m256i any = zero;
    for (; i + 64 <= n; i += 64)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 32));
        any = _mm256_or_si256(any, _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, lt), _mm256_cmpeq_epi8(a, gt)),
                                                   _mm256_cmpeq_epi8(a, zero)));
        any = _mm256_or_si256(any, _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, lt), _mm256_cmpeq_epi8(b, gt)),
                                                   _mm256_cmpeq_epi8(b, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 32), b);
    }
    const bool found = _mm256_movemask_epi8(any) != 0;
    // Leaves the upper halves of the vector registers clean: the compiler
    // puts no vzeroupper here, and while they are dirty every later SSE
    // instruction of the thread (the scans, the Base64 decoder) runs several
    // times slower on some processors.
    _mm256_zeroupper();
    return CopyBlockAndCheckPlain(to + i, from + i, n - i) || found;
}
#endif

using CopyAndCheck = bool (*)(char*, const char*, size_t);

// Asks for one line to be written at `to` and one to be read at `from`.
inline void PrefetchPage(char* to, const char* from)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(to, 1, 3);
    __builtin_prefetch(from, 0, 3);
#else
    (void)to;
    (void)from;
#endif
}

CopyAndCheck ChooseCopyAndCheck()
{
#if defined(KALVOR_XML_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return CopyBlockAndCheckAvx2;
#endif
    return CopyBlockAndCheckPlain;
}
}  // namespace

void xml_detail::CopyWithBlockMarks(std::string& to, std::vector<unsigned char>& marks, const char* from, size_t length)
{
    static const CopyAndCheck copyAndCheck = ChooseCopyAndCheck();
    const size_t block = size_t(1) << kXmlMarkBlockBits;
    if (length > to.capacity() && length >= xmllarge::kLargePagesFrom)
    {
        // A new buffer: its old text need not move along, and its pages
        // are asked for large before the zero fill below first writes them.
        to.clear();
        to.reserve(length);
        xmllarge::AdviseLargePages(to.data(), length);
    }
    // Only a text that grows gets its new part zero-filled first; a buffer
    // reused for a text of the same size is written once.
    to.resize(length);
    char* out = &to[0];
    marks.resize((length + block - 1) / block);
    // The processor's own prefetch stops at every 4 KB page boundary; one
    // line of the source and of the copy's page 64 KB ahead, touched early,
    // has their translation and first lines on the way when the copy gets
    // there (15-20% faster copies of long texts).
    const size_t ahead = 16 * block;
    for (size_t done = 0, i = 0; done < length; done += block, ++i)
    {
        if (ahead < length - done)
            PrefetchPage(out + done + ahead, from + done + ahead);
        const size_t n = length - done < block ? length - done : block;
        marks[i] = copyAndCheck(out + done, from + done, n);
    }
}

bool xml_detail::SkipWhitespace(const char* text, int& offset)
{
    offset = SkipSpaces(text, offset);
    return text[offset] != '\0';
}

bool xml_detail::ScanName(TagCursor& cursor)
{
    const char* t = cursor.text;
    int p = cursor.next;
    bool found = false;
    if (p < cursor.textLength && t[p = SkipSpaces(t, p)] != '\0')
    {
        const int begin = p;
        p = FindTagByte(kTagBytes.nameEnd, t, p);
        if (p == begin)
            ++p;
        found = true;
        cursor.tokenStart = begin;
    }
    else
    {
        if (p > cursor.textLength)
            p = cursor.textLength;
        cursor.tokenStart = p;
    }
    cursor.tokenEnd = p - 1;
    cursor.next = p;
    return found;
}

std::string xml_detail::TokenText(const TagCursor& cursor)
{
    if (cursor.tokenEnd < cursor.tokenStart)
        return std::string();
    return std::string(cursor.text + cursor.tokenStart, static_cast<size_t>(cursor.tokenEnd - cursor.tokenStart + 1));
}

bool xml_detail::TagCursor::TokenNameMatches(const char* name) const
{
    return NameMatches(text + tokenStart, tokenEnd - tokenStart + 1, name, (flags & DOC_CASE_INSENSITIVE) != 0);
}
