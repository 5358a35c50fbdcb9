// Reading: tag names, element data, attributes, paths and pieces of the text.
// Every read is clipped to the document text, so a stale or hostile length can
// never reach outside it.
#include "XmlDocument.h"
#include "XmlScanFast.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace xml_detail;

std::string CXmlDocument::SafeSubstr(long long offset, long long count) const
{
    const long long size = static_cast<long long>(docText.size());
    if (offset < 0)
    {
        count += offset;
        offset = 0;
    }
    if (count <= 0 || offset >= size)
        return std::string();
    if (count > size - offset)
        count = size - offset;
    return docText.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
}

int CXmlDocument::ScannedElementNameSpan(int pos, int& length) const
{
    TagCursor cursor(docText, docFlags);
    cursor.next = Rec(pos).start + 1;
    ScanName(cursor);
    length = cursor.tokenEnd - cursor.tokenStart + 1;
    return cursor.tokenStart;
}

// What ScanName reads from the element's start + 1 (as ElementNameSpan
// finds it), read here in place: written out so, it costs the reading of
// every name least.
inline std::string CXmlDocument::ElementNameAt(int pos) const
{
    const char* t = docText.c_str();
    const ElemRecord& r = Rec(pos);
    int p = r.start + 1;
    if (const int kept = r.KeptNameLength())
        if (p + kept < static_cast<int>(docText.size()))
            return xml_detail::CopyText(t + p, static_cast<size_t>(kept));
    if (p >= static_cast<int>(docText.size()) || t[p = SkipSpaces(t, p)] == '\0')
        return std::string();
    const int begin = p;
    p = FindTagByte(kTagBytes.nameEnd, t, p);
    return xml_detail::CopyText(t + begin, static_cast<size_t>(p > begin ? p - begin : 1));
}

std::string CXmlDocument::GetElementName(int pos) const
{
    if (!IsElementPos(pos))
        return std::string();
    return ElementNameAt(pos);
}

// The name of the node the cursor stands on when it is no element.
std::string CXmlDocument::NodeName() const
{
    switch (nodeType)
    {
    case XML_NODE_TEXT:
    case XML_NODE_WHITESPACE:
        return "#text";
    case XML_NODE_CDATA:
        return "#cdata-section";
    case XML_NODE_COMMENT:
        return "#comment";
    case XML_NODE_PI:
    case XML_NODE_END_TAG:
    case XML_NODE_DOCTYPE:
    {
        TagCursor cursor(docText, docFlags);
        cursor.next = nodeOffset + 2;
        if (!ScanName(cursor))
            return std::string();
        if (nodeType == XML_NODE_DOCTYPE && !ScanName(cursor))
            return std::string();
        // A name never reaches past its node.
        if (cursor.tokenEnd >= nodeOffset + nodeLength)
            return std::string();
        return TokenText(cursor);
    }
    default:
        return std::string();
    }
}

std::string CXmlDocument::ReadNodeName() const
{
    if (nodeLength != 0)
        return NodeName();
    return IsElementPos(mainPos) ? ElementNameAt(mainPos) : std::string();
}

// The data of the node the cursor stands on when it is no element.
std::string CXmlDocument::NodeData() const
{
    switch (nodeType)
    {
    case XML_NODE_COMMENT:
        return SafeSubstr(nodeOffset + 4, nodeLength - 7);
    case XML_NODE_PI:
        return SafeSubstr(nodeOffset + 2, nodeLength - 4);
    case XML_NODE_CDATA:
        return SafeSubstr(nodeOffset + 9, nodeLength - 12);
    case XML_NODE_TEXT:
    {
        const std::string text = SafeSubstr(nodeOffset, nodeLength);
        return DecodeEntities(text.data(), static_cast<int>(text.size()));
    }
    case XML_NODE_END_TAG:
        return SafeSubstr(nodeOffset + 2, nodeLength - 3);
    default:
        return SafeSubstr(nodeOffset, nodeLength);
    }
}

std::string CXmlDocument::GetElementData(int pos) const
{
    if (pos == mainPos && nodeLength != 0)
        return NodeData();
    if (!IsElementPos(pos))
        return std::string();
    const ElemRecord& r = Rec(pos);
    if (r.firstChild != 0 || r.startTagLength == r.length)
        return std::string();
    const int contentStart = r.ContentStart();
    const int contentLength = r.ContentLength();
    if (contentLength <= 0 || contentStart < 0 || contentStart + contentLength > static_cast<int>(docText.size()))
        return std::string();
    const char* content = docText.data() + contentStart;
    if (content[0] == '<')
    {
        // A CDATA section alone, as devices write strings, is its data.
        const int body = CdataOnlyBody(content, contentLength);
        if (body >= 0)
            return xml_detail::CopyText(content + 9, static_cast<size_t>(body));
    }
    else if (contentLength <= 32)
    {
        // Short plain text (neither markup nor references), as most data
        // is, is copied as it stands.
        // Where the content ends at a '<' (its end tag), as it does in all
        // but broken texts, the table scan stops there at the latest.
        int i;
        if (content[contentLength] == '<')
            i = FindTagByte(kTagBytes.dataStop, content, 0);
        else
            for (i = 0; i < contentLength && content[i] != '<' && content[i] != '&';)
                ++i;
        if (i == contentLength)
            return xml_detail::CopyText(content, static_cast<size_t>(contentLength));
    }
    if (std::memchr(content, '<', static_cast<size_t>(contentLength)) == nullptr)
        return DecodeEntities(content, contentLength);
    return MixedContentData(contentStart, contentLength);
}

// The length of X where the content is exactly "<![CDATA[" X "]]>" as the
// scanner reads it: the first "]]>" (from the ninth byte on, before any
// NUL) ends it at the content's end. -1 otherwise.
int CXmlDocument::CdataOnlyBody(const char* content, int contentLength)
{
    if (contentLength < 12 || std::memcmp(content, "<![CDATA[", 9) != 0 || content[contentLength - 1] != '>' ||
        content[contentLength - 2] != ']' || content[contentLength - 3] != ']')
        return -1;
    // The content's last byte is a '>': the search stops there at the latest.
    // Long sections (whole pictures) are searched many bytes a step.
    const bool longSection = contentLength > 64;
    for (int p = 9;; ++p)
    {
        p = longSection ? xmlscan::FindTagEndOrNul(content, p, contentLength, nullptr)
                        : FindTagByte(kTagBytes.cdataStop, content, p);
        if (content[p] == '\0')
            return -1;
        if (p == contentLength - 1)
            return contentLength - 12;
        if (p >= 11 && content[p - 1] == ']' && content[p - 2] == ']')
            return -1;
    }
}

// Mixed content: the text nodes decoded, the CDATA sections as they are.
std::string CXmlDocument::MixedContentData(int contentStart, int contentLength) const
{
    const int contentEnd = contentStart + contentLength;
    std::string data;
    TagCursor cursor(docText, docFlags);
    cursor.next = contentStart;
    NodeToken token;
    while (cursor.next < contentEnd)
    {
        const int kind = ScanNode(cursor, token);
        if (kind == SCAN_END_OF_TEXT)
            break;
        const int end = token.start + token.length < contentEnd ? token.start + token.length : contentEnd;
        if (kind == XML_NODE_TEXT)
            data += DecodeEntities(docText.data() + token.start, end - token.start);
        else if (kind == XML_NODE_CDATA && token.start + token.length <= contentEnd)
            data.append(docText, static_cast<size_t>(token.start + 9), static_cast<size_t>(token.length - 12));
    }
    return data;
}

namespace
{
// One token of a tag, read after white space from `next` on: a quoted value
// (the token is what lies between the quotes), else after an '=' an
// unquoted value up to white space or '>', else a name up to white space or
// one of "=>/?", or, where that would be empty, the single character there
// (`single`: one of "=>/?" on its own). False at the end of the text, with
// `next` where the scan stopped.
struct TagToken
{
    int start;
    int end;  // last character
    bool quoted;
    bool single;
};

inline bool ReadTagToken(const char* t, int length, int& next, bool valueNext, TagToken& token)
{
    if (next >= length)
    {
        next = length;
        return false;
    }
    const int p = SkipSpaces(t, next);
    const char c = t[p];
    if (c == '\0')
    {
        next = p;
        return false;
    }
    if (c == '"' || c == '\'')
    {
        const int end = FindTagByte(c == '"' ? kTagBytes.doubleQuoted : kTagBytes.singleQuoted, t, p + 1);
        token = TagToken{p + 1, end - 1, true, false};
        next = t[end] == c ? end + 1 : end;
        return true;
    }
    const int end = FindTagByte(valueNext ? kTagBytes.attrValueEnd : kTagBytes.attrNameEnd, t, p);
    token = TagToken{p, end > p ? end - 1 : p, false, !valueNext && end == p};
    next = token.end + 1;
    return true;
}
}  // namespace

void CXmlDocument::TextChanged()
{
    static std::atomic<uint64_t> lastStamp{0};
    textStamp = ++lastStamp;
}

// Reads every attribute of the tag from `from` on, by the rules of
// LocateAttribute: the names counted after the tag's own name, each with the
// value that follows it after an '=' (itself when none does). Reading them one
// by one finds the kept tag here, without a call.
inline const CXmlDocument::TagAttributes& CXmlDocument::AttributesOfTagAt(int from) const
{
    const TagAttributes& tag = lastTag;
    if (tag.from == from && tag.textStamp == textStamp)
        return tag;
    return ReadAttributesOfTagAt(from);
}

// The attributes of a tag written the usual way, name="value" or
// name='value' each after white space, up to one of ">/?" that ends the tag;
// false, with nothing kept, at anything else (the loop below reads that). On
// such tags the two give the same attributes.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline bool CXmlDocument::ReadPlainAttributes(const char* t, int from, int nameEnd, TagAttributes& tag)
{
    int next = nameEnd;
    for (;;)
    {
        const int p = SkipSpaces(t, next);
        const char c = t[p];
        if (c == '>' || c == '/' || c == '?')
        {
            // A tag without attributes costs little to read again: it is
            // not kept.
            if (!tag.attributes.empty())
            {
                tag.from = from;
            }
            return true;
        }
        if (p == next || c == '"' || c == '\'')
            break;
        const int end = FindTagByte(kTagBytes.attrNameEnd, t, p);
        if (end == p || t[end] != '=')
            break;
        const char quote = t[end + 1];
        if (quote != '"' && quote != '\'')
            break;
        // The closing quote, noting on the way whether a reference comes first.
        int close = FindTagByte(quote == '"' ? kTagBytes.doubleQuotedOrRef : kTagBytes.singleQuotedOrRef, t, end + 2);
        const bool plain = t[close] != '&';
        if (!plain)
            close = FindTagByte(quote == '"' ? kTagBytes.doubleQuoted : kTagBytes.singleQuoted, t, close + 1);
        if (t[close] != quote)
            break;
        tag.attributes.push_back(TagAttributes::Attribute{p, end - 1, end + 2, close - 1, plain});
        next = close + 1;
    }
    tag.attributes.clear();
    return false;
}

// The kept tag emptied for a tag about to be read from the text as it is now.
inline CXmlDocument::TagAttributes& CXmlDocument::StartKeptTag() const
{
    lastTag.from = -1;
    lastTag.element = 0;
    lastTag.textStamp = textStamp;
    lastTag.attributes.clear();
    return lastTag;
}

const CXmlDocument::TagAttributes& CXmlDocument::ReadAttributesOfTagAt(int from) const
{
    const char* t = docText.c_str();
    const int length = static_cast<int>(docText.size());
    TagAttributes& tag = StartKeptTag();
    // Most tags hold a name only: one of ">/?" right behind it ends them.
    // A quoted first token is no name (a target may start with a quote):
    // the loop reads such a tag.
    if (from >= length)
        return tag;
    const int nameEnd = FindTagByte(kTagBytes.attrNameEnd, t, from);
    const bool quoted = t[from] == '"' || t[from] == '\'';
    if (!quoted && nameEnd > from && (t[nameEnd] == '>' || t[nameEnd] == '/' || t[nameEnd] == '?'))
        return tag;
    if (nameEnd == from || quoted || !ReadPlainAttributes(t, from, nameEnd, tag))
        ReadTagAttributes(t, length, from, tag);
    return tag;
}

// The attribute loop for AttributesOfTagAt, apart so that the quick cases
// above cost no more than they need.
void CXmlDocument::ReadTagAttributes(const char* t, int length, int from, TagAttributes& tag)
{
    int next = from;
    int named = -1;       // the attribute whose name was the token just read
    int valueFor = -1;    // the attribute whose value the next token is
    bool valueNext = false;
    bool tagName = true;  // the first name is the tag's own
    for (;;)
    {
        TagToken token;
        if (!ReadTagToken(t, length, next, valueNext, token))
            break;
        if (token.single)
        {
            // '=' marks a value; '>', '/' or '?' ends the tag.
            if (t[token.start] != '=')
                break;
            valueFor = named;
            named = -1;
            valueNext = true;
            continue;
        }
        if (valueNext)
        {
            if (valueFor >= 0)
            {
                tag.attributes[static_cast<size_t>(valueFor)].valueStart = token.start;
                tag.attributes[static_cast<size_t>(valueFor)].valueEnd = token.end;
            }
            valueNext = false;
            valueFor = -1;
            continue;
        }
        named = -1;
        if (token.quoted)
            continue;  // a quoted token without '=' before it
        if (tagName)
            tagName = false;
        else
        {
            named = static_cast<int>(tag.attributes.size());
            tag.attributes.push_back(TagAttributes::Attribute{token.start, token.end, token.start, token.end, false});
        }
        // An '=' right behind the name, as most attributes are written, is
        // taken here, as the '=' token above would take it.
        if (t[next] == '=')
        {
            valueFor = named;
            named = -1;
            valueNext = true;
            ++next;
        }
    }
    // A tag without attributes costs little to read again: it is not kept.
    if (!tag.attributes.empty())
    {
        tag.from = from;
    }
}

// The attributes of the element's start tag; null where the tag ends right
// behind its name (known without a scan where its name length is kept). The
// kept tag is looked at first, and a tag read anew is read from behind its
// kept name: a kept name holds none of the bytes that end a bare token.
const CXmlDocument::TagAttributes* CXmlDocument::ElementAttributes(int pos) const
{
    const ElemRecord& r = Rec(pos);
    const int from = r.start + 1;
    TagAttributes& tag = lastTag;
    if (tag.from == from && tag.textStamp == textStamp)
    {
        tag.element = pos;
        return &tag;
    }
    const int kept = r.KeptNameLength();
    const int length = static_cast<int>(docText.size());
    if (kept == 0 || from + kept >= length)
        return &ReadAttributesOfTagAt(from);
    const char* t = docText.c_str();
    const unsigned char c = static_cast<unsigned char>(t[from + kept]);
    if (c == '>' || c == '/' || c == '?')
        return nullptr;
    if (!kTagBytes.attrNameEnd[c])
        return &ReadAttributesOfTagAt(from);
    // The usual case: attributes behind a kept name.
    StartKeptTag();
    if (!ReadPlainAttributes(t, from, from + kept, tag))
        ReadTagAttributes(t, length, from, tag);
    if (tag.from == from)
        tag.element = pos;
    return &tag;
}

std::string CXmlDocument::GetAttribute(int pos, const char* name) const
{
    if (name == nullptr)
        return std::string();
    const TagAttributes* read;
    if (IsElementPos(pos) && nodeType == XML_NODE_ELEMENT)
    {
        read = ElementAttributes(pos);
        if (read == nullptr)
            return std::string();
    }
    else if (pos == mainPos && nodeLength != 0 && nodeType == XML_NODE_PI)
        read = &AttributesOfTagAt(nodeOffset + 2);
    else
        return std::string();
    const TagAttributes& tag = *read;
    const char* t = docText.c_str();
    const bool ignoreCase = (docFlags & DOC_CASE_INSENSITIVE) != 0;
    for (const TagAttributes::Attribute& a : tag.attributes)
        if (NameMatches(t + a.nameStart, a.nameEnd - a.nameStart + 1, name, ignoreCase))
        {
            const char* value = t + a.valueStart;
            const int length = a.valueEnd - a.valueStart + 1;
            if (a.plain)
                return xml_detail::CopyText(value, static_cast<size_t>(length));
            // Most values are short and hold no reference: copied as they stand.
            if (length <= 32)
            {
                int i = 0;
                while (i < length && value[i] != '&')
                    ++i;
                if (i == length)
                    return xml_detail::CopyText(value, static_cast<size_t>(length > 0 ? length : 0));
            }
            return DecodeEntities(value, length);
        }
    return std::string();
}

const CXmlDocument::TagAttributes* CXmlDocument::PiAttributes() const
{
    if (nodeLength == 0 || nodeType != XML_NODE_PI)
        return nullptr;
    return &AttributesOfTagAt(nodeOffset + 2);
}

std::string CXmlDocument::GetInnerMarkup(int pos) const
{
    if (!IsElementPos(pos))
        return std::string();
    const ElemRecord& r = Rec(pos);
    return SafeSubstr(r.ContentStart(), r.ContentLength());
}

std::string CXmlDocument::GetElementMarkup(int pos) const
{
    if (!IsElementPos(pos))
        return std::string();
    const ElemRecord& r = Rec(pos);
    int end = r.End();
    int p = end;
    if (p >= 0 && p <= static_cast<int>(docText.size()))
    {
        const bool more = SkipWhitespace(docText.c_str(), p);
        if (!more || docText[static_cast<size_t>(p)] == '<')
            end = p;
    }
    return SafeSubstr(r.start, static_cast<long long>(end) - r.start);
}

std::string CXmlDocument::BuildElementPath(int pos) const
{
    std::string path;
    if (!IsElementPos(pos))
        return path;
    // Names are read in place and the pieces gathered innermost first, then
    // joined once, so that a deep element costs no more than its path's
    // length and its ancestors' earlier siblings.
    struct Piece
    {
        int nameStart;
        int nameLength;
        int k;
    };
    std::vector<Piece> pieces;
    const char* t = docText.c_str();
    const bool ignoreCase = (docFlags & DOC_CASE_INSENSITIVE) != 0;
    size_t total = 0;
    for (int e = pos; e != 0; e = Rec(e).parent)
    {
        int length = 0;
        const int start = ElementNameSpan(e, length);
        // The element's number among its earlier siblings that its name
        // names (the rule of TagCursor::TokenNameMatches).
        int k = 0;
        for (int m = Rec(Rec(e).parent).firstChild; m != 0; m = Rec(m).nextSibling)
        {
            int n = 0;
            const int at = m == e ? start : ElementNameSpan(m, n);
            if (m == e)
                n = length;
            bool named = n <= length;
            for (int i = 0; named && i < n; ++i)
                named = ignoreCase ? AsciiLower(t[start + i]) == AsciiLower(t[at + i]) : t[start + i] == t[at + i];
            if (named && n < length)
                named = IsNameTailSeparator(t[start + n]);
            if (named)
                ++k;
            if (m == e)
                break;
        }
        pieces.push_back(Piece{start, length, k});
        total += static_cast<size_t>(length) + (k >= 2 ? 16 : 1);
    }
    path.reserve(total);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
    {
        path += '/';
        path.append(t + it->nameStart, static_cast<size_t>(it->nameLength));
        if (it->k >= 2)
            path += FormatText("[%d]", it->k);
    }
    return path;
}

// ---- attributes ----

// The tag is read token by token in locals, and the cursor is written once
// on the way out, as it would stand after the same tokens had been read
// through it.
bool xml_detail::LocateAttribute(TagCursor& cursor, const char* name, int n)
{
    const char* t = cursor.text;
    const int length = cursor.textLength;
    int next = cursor.next;
    int tokenStart = cursor.tokenStart;
    int tokenEnd = cursor.tokenEnd;
    bool quoted = (cursor.flags & CURSOR_QUOTED) != 0;
    auto finish = [&](bool result) {
        cursor.next = next;
        cursor.tokenStart = tokenStart;
        cursor.tokenEnd = tokenEnd;
        cursor.flags = quoted ? cursor.flags | CURSOR_QUOTED : cursor.flags & ~CURSOR_QUOTED;
        return result;
    };
    int counter = -1;  // the tag's own name is not counted
    bool found = false;
    int foundNameEnd = 0;
    bool valueNext = false;
    for (;;)
    {
        const int before = next;
        TagToken token;
        if (!ReadTagToken(t, length, next, valueNext, token))
            break;
        tokenStart = token.start;
        tokenEnd = token.end;
        quoted = token.quoted;
        if (valueNext)
        {
            valueNext = false;
            if (found)
                return finish(true);  // the token is the value
            continue;
        }
        if (quoted)
        {
            if (found)
                break;
            continue;
        }
        if (token.single)
        {
            if (t[token.start] == '=')
            {
                valueNext = true;
                continue;
            }
            next = before;  // the end of the tag
            break;
        }
        if (found)
            break;  // the attribute found had no value
        if (counter >= 0)
        {
            if (name != nullptr)
            {
                cursor.tokenStart = tokenStart;
                cursor.tokenEnd = tokenEnd;
                if (cursor.TokenNameMatches(name))
                {
                    found = true;
                    cursor.attrStart = before;
                    cursor.attrGap = tokenStart - before;
                    foundNameEnd = tokenEnd;
                }
            }
            else if (counter == n)
                return finish(true);
        }
        ++counter;
    }
    if (!found)
        return finish(false);
    // An attribute written without "=" has its own name as its value.
    tokenStart = cursor.attrStart + cursor.attrGap;
    tokenEnd = foundNameEnd;
    next = foundNameEnd + 1;
    quoted = false;
    return finish(true);
}

// ---- entity decoding ----

namespace
{
// Writes the UTF-8 form of a Unicode scalar value; returns the byte after it.
char* WriteUtf8(char* to, unsigned long cp)
{
    if (cp < 0x80)
        *to++ = static_cast<char>(cp);
    else if (cp < 0x800)
    {
        *to++ = static_cast<char>(0xC0 | (cp >> 6));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        *to++ = static_cast<char>(0xE0 | (cp >> 12));
        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        *to++ = static_cast<char>(0xF0 | (cp >> 18));
        *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return to;
}

int DigitValue(char c, int base)
{
    int v;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return -1;
    return v < base ? v : -1;
}

// A character reference at text[i] ('&' then '#'): returns the number of
// characters it takes (';' included), or 0 when it is no valid reference.
// Up to seven characters may stand between '#' (or "#x") and ';'; all of them
// must be digits of the base, and the value a Unicode scalar value.
int ParseCharReference(const char* text, int i, int length, unsigned long* value)
{
    int p = i + 2;
    int base = 10;
    if (p < length && text[p] == 'x')
    {
        base = 16;
        ++p;
    }
    const int digitsStart = p;
    unsigned long v = 0;
    while (p < length && p - digitsStart < 8 && text[p] != ';')
    {
        const int d = DigitValue(text[p], base);
        if (d < 0)
            return 0;
        v = v * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
        ++p;
    }
    if (p >= length || text[p] != ';' || p == digitsStart || p - digitsStart > 7)
        return 0;
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *value = v;
    return p - i + 1;
}

// Whether the n bytes of `word` stand at `s`, with `left` bytes there.
inline bool WordAt(const char* s, int left, const char* word, int n)
{
    return left >= n && std::memcmp(s, word, static_cast<size_t>(n)) == 0;
}

// The named reference at text[a] ('&'), as its character, with `taken`
// set to the characters it takes; 0 when there is none. The five names
// are told apart by their first letter.
char NamedReference(const char* text, int a, int length, int& taken)
{
    const char* s = text + a + 1;
    const int left = length - a - 1;
    if (left < 3)
        return 0;
    char character = 0;
    int n = 0;
    switch (s[0])
    {
    case 'l':
        character = WordAt(s, left, "lt;", 3) ? '<' : 0, n = 3;
        break;
    case 'g':
        character = WordAt(s, left, "gt;", 3) ? '>' : 0, n = 3;
        break;
    case 'a':
        if (WordAt(s, left, "amp;", 4))
            character = '&', n = 4;
        else if (WordAt(s, left, "apos;", 5))
            character = '\'', n = 5;
        break;
    case 'q':
        character = WordAt(s, left, "quot;", 5) ? '"' : 0, n = 5;
        break;
    default:
        break;
    }
    if (character != 0)
        taken = 1 + n;
    return character;
}

// DecodeEntities for a text that holds an '&'. Every reference is longer
// than what it decodes to, so the text's length is room enough: the bytes
// are written in place and the string cut to their length once.
std::string DecodeReferences(const char* text, int length)
{
    std::string out(static_cast<size_t>(length), '\0');
    char* to = &out[0];
    int i = 0;
    while (i < length)
    {
        // Short runs byte by byte, long ones by the library's search.
        if (text[i] != '&')
        {
            if (length - i <= 32)
            {
                *to++ = text[i++];
                continue;
            }
            const void* amp = std::memchr(text + i, '&', static_cast<size_t>(length - i));
            const int a = amp != nullptr ? static_cast<int>(static_cast<const char*>(amp) - text) : length;
            std::memcpy(to, text + i, static_cast<size_t>(a - i));
            to += a - i;
            i = a;
            if (i == length)
                break;
        }
        int taken = 0;
        if (i + 1 < length && text[i + 1] == '#')
        {
            unsigned long value = 0;
            if ((taken = ParseCharReference(text, i, length, &value)) != 0)
            {
                to = WriteUtf8(to, value);
                i += taken;
                continue;
            }
        }
        else if (const char named = NamedReference(text, i, length, taken))
        {
            *to++ = named;
            i += taken;
            continue;
        }
        *to++ = '&';
        ++i;
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}
}  // namespace

std::string xml_detail::DecodeEntities(const char* text, int length)
{
    if (text == nullptr)
        return std::string();
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (length <= 0)
        return std::string();
    // Most values hold no reference: copied as they stand (short ones
    // looked through here, long ones by the library's search).
    bool plain;
    if (length <= 32)
    {
        int i = 0;
        while (i < length && text[i] != '&')
            ++i;
        plain = i == length;
    }
    else
        plain = std::memchr(text, '&', static_cast<size_t>(length)) == nullptr;
    if (plain)
        return xml_detail::CopyText(text, static_cast<size_t>(length));
    return DecodeReferences(text, length);
}
