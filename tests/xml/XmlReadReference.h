// A plain reference reader: what every reading call of CXmlDocument answers,
// worked out character by character from the reading rules, with none of the
// document's own shortcuts (kept name lengths, kept attributes, table scans,
// short copies). The document reads in faster ways; its answers must stay
// exactly these. CompareReadings walks a document and names the first call
// whose answer differs.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

namespace xml_reference
{

inline bool Space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text as the tag readers see it: it ends at the first NUL.
inline int TagTextLength(const std::string& text)
{
    const size_t nul = text.find('\0');
    return static_cast<int>(nul == std::string::npos ? text.size() : nul);
}

struct Token
{
    int start = 0;
    int end = -1;  // last character
    int next = 0;
    bool quoted = false;
};

inline int SkipSpaces(const std::string& text, int p)
{
    while (p < TagTextLength(text) && Space(text[static_cast<size_t>(p)]))
        ++p;
    return p;
}

// From `p` up to the end or one of `stops`; the single character at `p`
// when that is empty.
inline void Bare(const std::string& text, int p, const char* stops, Token& token)
{
    const int length = TagTextLength(text);
    const int begin = p;
    while (p < length && std::strchr(stops, text[static_cast<size_t>(p)]) == nullptr)
        ++p;
    if (p == begin)
        ++p;
    token.start = begin;
    token.end = p - 1;
    token.next = p;
}

inline std::string TextOf(const std::string& text, const Token& token)
{
    if (token.end < token.start)
        return std::string();
    return text.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.end - token.start + 1));
}

// ScanName: a name after white space, up to one of " \t\n\r<>=\\/?!".
inline bool ScanName(const std::string& text, Token& token)
{
    const int p = SkipSpaces(text, token.next);
    if (p >= TagTextLength(text))
    {
        token.start = p;
        token.end = p - 1;
        token.next = p;
        return false;
    }
    Bare(text, p, " \t\n\r<>=\\/?!", token);
    return true;
}

inline char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` names the token: its first n characters are the token's,
// and it ends there or goes on with one of " =/[]".
inline bool NameMatches(const std::string& token, const char* name, bool ignoreCase)
{
    const size_t n = token.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (name[i] == '\0')
            return false;
        if (ignoreCase ? Lower(name[i]) != Lower(token[i]) : name[i] != token[i])
            return false;
    }
    return name[n] == '\0' || std::strchr(" =/[]", name[n]) != nullptr;
}

// One token inside a tag: a quoted value, or after '=' a value up to white
// space or '>', or else a name up to white space or one of "=>/?".
inline bool NextTagToken(const std::string& text, Token& token, bool afterEquals)
{
    const int length = TagTextLength(text);
    const int p = SkipSpaces(text, token.next);
    if (p >= length)
    {
        token.next = p;
        return false;
    }
    const char c = text[static_cast<size_t>(p)];
    if (c == '"' || c == '\'')
    {
        int end = p + 1;
        while (end < length && text[static_cast<size_t>(end)] != c)
            ++end;
        token.start = p + 1;
        token.end = end - 1;
        token.next = end < length ? end + 1 : end;
        token.quoted = true;
        return true;
    }
    Bare(text, p, afterEquals ? " \t\n\r>" : " \t\n\r=>/?", token);
    token.quoted = false;
    return true;
}

// LocateAttribute from `from` (just inside a tag): with a name, that
// attribute's value (its own name when it has none); without, the name of
// the n-th attribute. False when there is none.
inline bool Locate(const std::string& text, int from, const char* name, int n, bool ignoreCase, std::string& out)
{
    Token token;
    token.next = from;
    int counter = -1;
    bool found = false, valueNext = false;
    std::string foundName;
    while (NextTagToken(text, token, valueNext))
    {
        if (valueNext)
        {
            valueNext = false;
            if (found)
            {
                out = TextOf(text, token);
                return true;
            }
            continue;
        }
        if (token.quoted)
        {
            if (found)
                break;
            continue;
        }
        const std::string word = TextOf(text, token);
        if (word == "=")
        {
            valueNext = true;
            continue;
        }
        if (word == ">" || word == "/" || word == "?")
            break;
        if (found)
            break;
        if (counter >= 0)
        {
            if (name != nullptr && NameMatches(word, name, ignoreCase))
            {
                found = true;
                foundName = word;
            }
            else if (name == nullptr && counter == n)
            {
                out = word;
                return true;
            }
        }
        ++counter;
    }
    if (!found)
        return false;
    out = foundName;
    return true;
}

inline void AppendUtf8(std::string& out, unsigned long v)
{
    if (v < 0x80)
        out += static_cast<char>(v);
    else if (v < 0x800)
    {
        out += static_cast<char>(0xC0 | (v >> 6));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
    else if (v < 0x10000)
    {
        out += static_cast<char>(0xE0 | (v >> 12));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (v >> 18));
        out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
}

inline int Digit(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// DecodeEntities: "&#" (then "x" for hexadecimal) and one to seven digits
// and ';' for a character from 1 to 0x10FFFF that is no surrogate, in UTF-8;
// the five named entities; any other '&' as it stands.
inline std::string Decode(const std::string& s)
{
    static const char* const names[] = {"lt;", "amp;", "gt;", "apos;", "quot;"};
    static const char characters[] = {'<', '&', '>', '\'', '"'};
    std::string out;
    size_t i = 0;
    while (i < s.size())
    {
        if (s[i] != '&')
        {
            out += s[i++];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '#')
        {
            size_t p = i + 2;
            int base = 10;
            if (p < s.size() && s[p] == 'x')
            {
                base = 16;
                ++p;
            }
            size_t q = p;
            unsigned long value = 0;
            while (q < s.size() && q - p < 8 && Digit(s[q], base) >= 0)
                value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(Digit(s[q++], base));
            const bool reference = q > p && q - p <= 7 && q < s.size() && s[q] == ';' && value != 0 &&
                                   value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
            if (reference)
            {
                AppendUtf8(out, value);
                i = q + 1;
                continue;
            }
        }
        else
        {
            bool replaced = false;
            for (int e = 0; e < 5 && !replaced; ++e)
                if (s.compare(i + 1, std::strlen(names[e]), names[e]) == 0)
                {
                    out += characters[e];
                    i += 1 + std::strlen(names[e]);
                    replaced = true;
                }
            if (replaced)
                continue;
        }
        out += s[i++];
    }
    return out;
}

// substr clipped to the text, as every read of a piece is.
inline std::string Piece(const std::string& text, long long offset, long long count)
{
    if (offset < 0)
    {
        count += offset;
        offset = 0;
    }
    const long long size = static_cast<long long>(text.size());
    if (count <= 0 || offset >= size)
        return std::string();
    if (count > size - offset)
        count = size - offset;
    return text.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
}

inline std::string ElementName(const CXmlDocument& doc, int pos)
{
    if (pos == 0)
        return std::string();
    Token token;
    token.next = doc.GetRecord(pos).start + 1;
    return ScanName(doc.GetDocumentText(), token) ? TextOf(doc.GetDocumentText(), token) : std::string();
}

// Element data: nothing with element children or without content; the
// content decoded; with markup in it, its text nodes decoded and the insides
// of its CDATA sections, in order (the nodes cut by the scanner).
inline std::string ElementData(const CXmlDocument& doc, int pos)
{
    const std::string& text = doc.GetDocumentText();
    const ElemRecord& r = doc.GetRecord(pos);
    if (r.firstChild != 0 || r.startTagLength == r.length)
        return std::string();
    const int begin = r.ContentStart(), end = r.ContentStart() + r.ContentLength();
    if (r.ContentLength() <= 0 || begin < 0 || end > static_cast<int>(text.size()))
        return std::string();
    const std::string content = text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
    if (content.find('<') == std::string::npos)
        return Decode(content);
    std::string data;
    xml_detail::TagCursor cursor(text, doc.GetDocFlags());
    cursor.next = begin;
    xml_detail::NodeToken node;
    while (cursor.next < end)
    {
        const int kind = xml_detail::ScanNode(cursor, node);
        if (kind == xml_detail::SCAN_END_OF_TEXT)
            break;
        const int nodeEnd = node.start + node.length;
        if (kind == XML_NODE_TEXT)
            data += Decode(text.substr(static_cast<size_t>(node.start),
                                       static_cast<size_t>((nodeEnd < end ? nodeEnd : end) - node.start)));
        else if (kind == XML_NODE_CDATA && nodeEnd <= end)
            data += text.substr(static_cast<size_t>(node.start + 9), static_cast<size_t>(node.length - 12));
    }
    return data;
}

// The name of the current node when it is no element.
inline std::string NodeName(const CXmlDocument& doc)
{
    const std::string& text = doc.GetDocumentText();
    switch (doc.GetNodeType())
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
        Token token;
        token.next = doc.GetNodeOffset() + 2;
        if (!ScanName(text, token))
            return std::string();
        if (doc.GetNodeType() == XML_NODE_DOCTYPE && !ScanName(text, token))
            return std::string();
        // A name never reaches past its node.
        if (token.end >= doc.GetNodeOffset() + doc.GetNodeLength())
            return std::string();
        return TextOf(text, token);
    }
    default:
        return std::string();
    }
}

inline std::string NodeData(const CXmlDocument& doc)
{
    const std::string& text = doc.GetDocumentText();
    const int at = doc.GetNodeOffset(), length = doc.GetNodeLength();
    switch (doc.GetNodeType())
    {
    case XML_NODE_COMMENT:
        return Piece(text, at + 4, length - 7);
    case XML_NODE_PI:
        return Piece(text, at + 2, length - 4);
    case XML_NODE_CDATA:
        return Piece(text, at + 9, length - 12);
    case XML_NODE_TEXT:
        return Decode(Piece(text, at, length));
    case XML_NODE_END_TAG:
        return Piece(text, at + 2, length - 3);
    default:
        return Piece(text, at, length);
    }
}

inline std::string InnerMarkup(const CXmlDocument& doc, int pos)
{
    const ElemRecord& r = doc.GetRecord(pos);
    return Piece(doc.GetDocumentText(), r.ContentStart(), r.ContentLength());
}

// The element's text and the white space after it, where that white space
// runs to a '<' or the end.
inline std::string ElementMarkup(const CXmlDocument& doc, int pos)
{
    const std::string& text = doc.GetDocumentText();
    const ElemRecord& r = doc.GetRecord(pos);
    int end = r.End();
    if (end >= 0 && end <= static_cast<int>(text.size()))
    {
        size_t p = static_cast<size_t>(end);
        while (p < text.size() && Space(text[p]))
            ++p;
        if (p == text.size() || text[p] == '<' || text[p] == '\0')
            end = static_cast<int>(p);
    }
    return Piece(text, r.start, static_cast<long long>(end) - r.start);
}

// The children of `parent` from the one after `after` on (from the first
// when `after` is 0) that `name` names; 0 when none.
inline int NextNamed(const CXmlDocument& doc, int parent, int after, const char* name)
{
    const bool ignoreCase = (doc.GetDocFlags() & DOC_CASE_INSENSITIVE) != 0;
    for (int e = after ? doc.GetRecord(after).nextSibling : doc.GetRecord(parent).firstChild; e != 0;
         e = doc.GetRecord(e).nextSibling)
        if (name == nullptr || name[0] == '\0' || NameMatches(ElementName(doc, e), name, ignoreCase))
            return e;
    return 0;
}

// "/name" for the element and each ancestor, outermost first, with "[k]"
// where it is the k-th (k >= 2) of the siblings its name names.
inline std::string ElementPath(const CXmlDocument& doc, int pos)
{
    std::string path;
    for (int e = pos; e != 0; e = doc.GetRecord(e).parent)
    {
        const std::string name = ElementName(doc, e);
        int k = 0;
        for (int m = 0; (m = NextNamed(doc, doc.GetRecord(e).parent, m, name.c_str())) != 0;)
        {
            ++k;
            if (m == e)
                break;
        }
        path = "/" + name + (k >= 2 ? "[" + std::to_string(k) + "]" : std::string()) + path;
    }
    return path;
}

// Attribute names worth asking for in the tag from `from` on: each name
// there, and forms of it that name it or miss it by a little.
inline std::vector<std::string> NamesToTry(const std::string& text, int from)
{
    std::vector<std::string> names = {"a", "id", "ID", "type", "missing", "x[2]", ""};
    std::string name;
    for (int n = 0; n < 40 && Locate(text, from, nullptr, n, false, name); ++n)
    {
        names.push_back(name);
        names.push_back(name + "[1]");
        names.push_back(name + "=");
        names.push_back(name + "x");
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        names.push_back(upper);
        if (name.size() > 1)
            names.push_back(name.substr(0, name.size() - 1));
    }
    return names;
}

template <class Report>
bool Same(const std::string& got, const std::string& expected, const char* call, const std::string& arg,
          Report& report)
{
    if (got == expected)
        return true;
    report(std::string(call) + "(" + arg + ") gave \"" + got + "\", the rules give \"" + expected + "\"");
    return false;
}

// The attribute readings of the tag from `from` on: by number, by name.
template <class Report>
bool SameAttributes(CXmlDocument& doc, int pos, int from, Report& report)
{
    const std::string& text = doc.GetDocumentText();
    const bool ignoreCase = (doc.GetDocFlags() & DOC_CASE_INSENSITIVE) != 0;
    std::string expected;
    for (int n = -1; n < 42; ++n)
    {
        expected.clear();
        if (n >= 0)
            Locate(text, from, nullptr, n, ignoreCase, expected);
        if (!Same(doc.GetAttributeName(n), expected, "GetAttributeName", std::to_string(n), report))
            return false;
        if (n >= 0 && expected.empty())
            break;
    }
    for (const std::string& name : NamesToTry(text, from))
    {
        expected.clear();
        if (Locate(text, from, name.c_str(), 0, ignoreCase, expected))
            expected = Decode(expected);
        if (!Same(doc.GetAttribute(pos, name.c_str()), expected, "GetAttribute", name, report))
            return false;
        if (!Same(doc.GetAttribute(name.c_str()), expected, "GetAttribute", name, report))
            return false;
    }
    return Same(doc.GetAttribute(pos, nullptr), "", "GetAttribute", "NULL", report);
}

// Every reading of the main element.
template <class Report>
bool SameElement(CXmlDocument& doc, Report& report)
{
    const int pos = doc.GetMainPos();
    const std::string name = ElementName(doc, pos);
    return Same(doc.GetNodeName(), name, "GetNodeName", "", report) &&
           Same(doc.GetElementName(pos), name, "GetElementName", std::to_string(pos), report) &&
           Same(doc.GetElementData(), ElementData(doc, pos), "GetElementData", "", report) &&
           Same(doc.GetElementData(pos), ElementData(doc, pos), "GetElementData", std::to_string(pos), report) &&
           Same(doc.GetInnerMarkup(pos), InnerMarkup(doc, pos), "GetInnerMarkup", std::to_string(pos), report) &&
           Same(doc.GetElementMarkup(pos), ElementMarkup(doc, pos), "GetElementMarkup", std::to_string(pos), report) &&
           Same(doc.BuildElementPath(pos), ElementPath(doc, pos), "BuildElementPath", std::to_string(pos), report) &&
           SameAttributes(doc, pos, doc.GetRecord(pos).start + 1, report);
}

// The searches by name at the current level (FindElement, FindFirstElement,
// FindNthElement, FindChildElement), with names that name the children of
// the current parent or miss them by a little: each visits the elements the
// rules name, in order, and a failed one leaves the cursor where the rules
// say. The cursor is left at the start of the level.
template <class Report>
bool SameSearches(CXmlDocument& doc, Report& report)
{
    const int parent = doc.GetParentPos();
    const int first = doc.GetRecord(parent).firstChild;
    std::vector<std::string> names;
    for (int e = first; e != 0 && names.size() < 24; e = doc.GetRecord(e).nextSibling)
    {
        const std::string name = ElementName(doc, e);
        for (const std::string& n : {name, name + "[2]", name + "/x", name + "=", name + "y", name.substr(1)})
            names.push_back(n);
        std::string other = name;
        for (char& c : other)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : Lower(c);
        names.push_back(other);
    }
    auto differ = [&](const char* call, const std::string& name, int got, int expected) {
        report(std::string(call) + "(" + name + ") went to " + std::to_string(got) + ", the rules to " +
               std::to_string(expected));
        return false;
    };
    doc.SaveNamedPosition("level");
    for (const std::string& name : names)
    {
        std::vector<int> matches;
        for (int e = 0; (e = NextNamed(doc, parent, e, name.c_str())) != 0;)
            matches.push_back(e);
        doc.ResetMainPosition();
        for (size_t i = 0; i <= matches.size(); ++i)
        {
            const bool found = doc.FindElement(name.c_str());
            const int expected = i < matches.size() ? matches[i] : 0;
            const int got = found ? doc.GetMainPos() : 0;
            if (got != expected || (!found && doc.GetMainPos() != (i > 0 ? matches[i - 1] : 0)))
                return differ("FindElement", name, got, expected);
        }
        // The second match, or the last one found when there is none.
        doc.ResetMainPosition();
        doc.FindNthElement(name.c_str(), 1);
        const int second = matches.size() > 1 ? matches[1] : matches.empty() ? 0 : matches[0];
        if (doc.GetMainPos() != second)
            return differ("FindNthElement", name, doc.GetMainPos(), second);
        const int firstFound = doc.FindFirstElement(name.c_str()) ? doc.GetMainPos() : 0;
        if (firstFound != (matches.empty() ? 0 : matches[0]))
            return differ("FindFirstElement", name, firstFound, matches.empty() ? 0 : matches[0]);
        // From the start of the level: among the first element's children
        // (the top level's when there is no first element).
        doc.RestoreNamedPosition("level");
        const int child = doc.FindChildElement(name.c_str()) ? doc.GetChildPos() : 0;
        if (child != NextNamed(doc, first, 0, name.c_str()))
            return differ("FindChildElement", name, child, NextNamed(doc, first, 0, name.c_str()));
        doc.RestoreNamedPosition("level");
    }
    return true;
}

// Every element reading over the tree, level by level, and every node
// reading over the nodes of the document in order. `report` gets the first
// difference; the result says whether there was none.
template <class Report>
bool CompareReadings(CXmlDocument& doc, Report report)
{
    doc.ResetMainPosition();
    while (doc.LeaveElement())
    {
    }
    doc.ResetMainPosition();
    // The walk over the elements.
    if (!SameSearches(doc, report))
        return false;
    for (int steps = 0; steps < 100000; ++steps)
    {
        if (!doc.FindElement(nullptr))
        {
            if (!doc.LeaveElement())
                break;
            continue;
        }
        if (!SameElement(doc, report))
            return false;
        doc.EnterElement();
        if (!SameSearches(doc, report))
            return false;
    }
    // The walk over the nodes.
    doc.ResetMainPosition();
    while (doc.LeaveElement())
    {
    }
    doc.ResetMainPosition();
    for (int steps = 0; steps < 100000; ++steps)
    {
        const int type = doc.SeekNode(0);
        if (type == 0)
        {
            if (!doc.LeaveElement())
                break;
            continue;
        }
        if (type == XML_NODE_ELEMENT)
        {
            if (!SameElement(doc, report))
                return false;
            doc.EnterElement();
            continue;
        }
        if (!Same(doc.GetNodeName(), NodeName(doc), "GetNodeName", "node", report) ||
            !Same(doc.GetElementData(), NodeData(doc), "GetElementData", "node", report) ||
            !Same(doc.GetElementData(doc.GetMainPos()), NodeData(doc), "GetElementData", "node", report))
            return false;
        if (type == XML_NODE_PI && !SameAttributes(doc, doc.GetMainPos(), doc.GetNodeOffset() + 2, report))
            return false;
        if (type != XML_NODE_PI && !Same(doc.GetAttributeName(0), "", "GetAttributeName", "0 of a node", report))
            return false;
    }
    return true;
}

}  // namespace xml_reference
