// Text escaping for editing: entity escaping, CDATA sections and the markup of
// each node type.
#include "XmlDocument.h"
#include "XmlMarkup.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <cstring>

using namespace xml_detail;

namespace
{
// First character after '&' in a reference: an ASCII letter, '#', '_', ':' or any byte from 0x80
// up, so multi-byte UTF-8 names pass byte by byte.
bool IsRefStartChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#' || c == '_' || c == ':' || c >= 0x80;
}

bool IsRefChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || c >= 0x80;
}

// Length of a well-formed reference at text[0] ('&'), ';' included; 0 if none.
size_t ReferenceLength(const char* text)
{
    // The caller passes text[0] == '&', so scanning starts one byte on. The terminating NUL is
    // neither a name character nor ';', so a reference cut off by the end of the string gives 0.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + 1;
    if (!IsRefStartChar(*p))
        return 0;
    ++p;
    while (IsRefChar(*p))
        ++p;
    if (*p != ';')
        return 0;
    // The length is counted from the '&' and includes the ';'. For "&amp;x", p stops at offset 4
    // and the result is 5.
    return static_cast<size_t>(reinterpret_cast<const char*>(p) - text) + 1;
}
}  // namespace

std::string EncodeEntities(const char* text, int flags)
{
    std::string out;
    if (text == nullptr)
        return out;
    const size_t length = std::strlen(text);
    // Room for the text plus a tenth, since each escape adds a few bytes.
    out.reserve(length + length / 10 + 7);
    const char* special = (flags & EDIT_ESCAPE_QUOTES) ? "<&>'\"" : "<&>";
    const char* p = text;
    for (;;)
    {
        // strcspn stops at the next special character or at the NUL. The NUL case below is the
        // only exit from the loop.
        const size_t plain = std::strcspn(p, special);
        out.append(p, plain);
        p += plain;
        switch (*p)
        {
        case '\0':
            return out;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            // With EDIT_KEEP_REFS, a well-formed reference is copied unchanged. p is moved past
            // it, and continue skips the ++p. A bare '&' still becomes "&amp;", so "a & b" gives
            // "a &amp; b".
            if (flags & EDIT_KEEP_REFS)
            {
                if (const size_t ref = ReferenceLength(p))
                {
                    out.append(p, ref);
                    p += ref;
                    continue;
                }
            }
            out += "&amp;";
            break;
        }
        ++p;
    }
}

std::string MakeCdataSection(const char* text)
{
    std::string out = "<![CDATA[";
    if (text != nullptr)
    {
        const char* p = text;
        // A "]]>" inside the text would close the section early. Its "]]" ends the current section
        // and its ">" opens the next. For example, "a]]>b" gives "<![CDATA[a]]]]><![CDATA[>b]]>".
        while (const char* hit = std::strstr(p, "]]>"))
        {
            out.append(p, static_cast<size_t>(hit - p));
            out += "]]]]><![CDATA[>";
            p = hit + 3;
        }
        out += p;
    }
    out += "]]>";
    return out;
}

bool xml_detail::BuildNodeMarkup(std::string& out, int type, const char* text)
{
    if (text == nullptr)
        text = "";
    switch (type)
    {
    case XML_NODE_ELEMENT:
        // The name is written as an empty-element tag without any check here.
        out = std::string("<") + text + "/>";
        return true;
    case XML_NODE_TEXT:
    case XML_NODE_WHITESPACE:
        out = EncodeEntities(text, 0);
        return true;
    // A CDATA node is refused rather than split, so the markup stays a single CDATA section.
    case XML_NODE_CDATA:
        if (std::strstr(text, "]]>") != nullptr)
            return false;
        out = std::string("<![CDATA[") + text + "]]>";
        return true;
    case XML_NODE_PI:
        out = std::string("<?") + text + "?>";
        return true;
    case XML_NODE_COMMENT:
        out = std::string("<!--") + text + "-->";
        return true;
    case XML_NODE_DOCTYPE:
        // Doctype text is taken as the whole markup, verbatim.
        out = text;
        return true;
    // End tags cannot be built and return false. Unlisted types leave out untouched and return
    // true.
    case XML_NODE_END_TAG:
        return false;
    default:
        return true;
    }
}

bool xml_detail::IsWritableElementName(const char* name)
{
    // A writable name starts with a name-start character. It holds no control byte, no DEL, and
    // none of the markup, reference, quote or bracket delimiters listed.
    if (name == nullptr || !IsNameStartChar(static_cast<unsigned char>(name[0])))
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7F || std::strchr(" <>&'\"/=?![]\\", *p) != nullptr)
            return false;
    return true;
}

bool ElementNameReadsBack(const char* name)
{
    if (IsWritableElementName(name))
        return true;  // the usual names, known without a parse
    if (name == nullptr || !IsNameStartChar(static_cast<unsigned char>(name[0])))
        return false;
    // Characters that delimit markup, references or attribute values never
    // go into a name written here.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7F || std::strchr(" <>&'\"/=", *p) != nullptr)
            return false;
    // The rest (such as b[1] from an answer) is written as it is when both
    // forms of the element read back as one element of exactly that name.
    const std::string n = name;
    // Both the empty form and the start/end form must parse as well-formed with an element count
    // of 2. Record 1 must span the whole markup and carry exactly the same name, so no part of the
    // name is split off or read differently.
    for (const std::string& markup : {"<" + n + "/>", "<" + n + "></" + n + ">"})
    {
        const CXmlDocument probe(markup.c_str(), static_cast<int>(markup.size()));
        if (!probe.CheckWellFormed() || probe.GetElementCount() != 2 ||
            probe.GetRecord(1).length != static_cast<int>(markup.size()) || probe.GetElementName(1) != n)
            return false;
    }
    return true;
}
