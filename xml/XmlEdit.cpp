// Editing in place: each edit splices the document text once and then walks
// the records that the splice moved, so the index always describes the text
// exactly without a new parse.
#include "XmlDocument.h"
#include "XmlMarkup.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <cinttypes>
#include <climits>
#include <cstring>

using namespace xml_detail;

namespace
{
const char* const kLineBreak = "\r\n";
}

void CXmlDocument::ReplaceText(int at, int count, const std::string& text)
{
    TextChanged();
    const size_t needed = docText.size() - static_cast<size_t>(count) + text.size();
    if (docText.capacity() < needed)
    {
        size_t grown = needed + needed / 2 + 128;
        if (grown < needed)
            grown = needed;
        docText.reserve(grown);
    }
    docText.replace(static_cast<size_t>(at), static_cast<size_t>(count), text);
}

// After a splice of delta bytes behind the start of pos (whose own record is
// already right), moves the start of every element that begins later by
// delta and grows by delta every element that encloses the splice, so the
// index stays what a fresh parse of the spliced text gives. pos's subtree is
// walked too unless skipChildren says it lies before the splice.
// The walk follows the records' own links in document order: into the first
// child, else on to the next sibling, else up the parents to the first that
// has one. anc is the nearest enclosing element not yet grown; arriving at it
// from below means the splice lies inside it, so its length grows, its
// children are not entered again and anc moves one level up. The walk ends at
// the document's root record (no start tag): each later record is visited
// once and no stack is needed however deep the document.
void CXmlDocument::ShiftPositions(int pos, int delta, bool skipChildren)
{
    int anc = Rec(pos).parent;
    bool skip = skipChildren;
    int col = pos;
    while (Rec(col).startTagLength != 0)
    {
        if (col == anc)
        {
            anc = Rec(col).parent;
            skip = true;
        }
        int next = skip ? 0 : Rec(col).firstChild;
        if (next == 0)
            next = Rec(col).nextSibling;
        if (next == 0)
        {
            for (int up = Rec(col).parent;; up = Rec(up).parent)
            {
                if (up == anc)
                {
                    next = up;
                    break;
                }
                if (Rec(up).nextSibling != 0)
                {
                    next = Rec(up).nextSibling;
                    break;
                }
            }
        }
        skip = false;
        if (next == anc)
            Rec(next).length += delta;
        else
            Rec(next).start += delta;
        col = next;
    }
}

void CXmlDocument::ShiftAfterNode(int parent, int before, int delta)
{
    if (before != 0)
        ShiftPositions(before, delta, true);
    else if (const int first = Rec(parent).firstChild)
    {
        Rec(first).start += delta;
        ShiftPositions(first, delta, false);
    }
    else
    {
        Rec(parent).length += delta;
        ShiftPositions(parent, delta, true);
    }
}

void CXmlDocument::AttachElement(int parent, int after, int pos)
{
    ElemRecord& r = Rec(pos);
    r.parent = parent;
    if (after != 0)
    {
        ElemRecord& a = Rec(after);
        r.flags &= ~ELEM_FIRST_CHILD;
        r.nextSibling = a.nextSibling;
        if (r.nextSibling != 0)
            Rec(r.nextSibling).prevSibling = pos;
        else
            Rec(Rec(parent).firstChild).prevSibling = pos;
        a.nextSibling = pos;
        r.prevSibling = after;
    }
    else
    {
        r.flags |= ELEM_FIRST_CHILD;
        ElemRecord& p = Rec(parent);
        if (const int f = p.firstChild)
        {
            ElemRecord& fr = Rec(f);
            r.nextSibling = f;
            r.prevSibling = fr.prevSibling;
            fr.prevSibling = pos;
            fr.flags &= ~ELEM_FIRST_CHILD;
        }
        else
        {
            r.nextSibling = 0;
            r.prevSibling = pos;
        }
        p.firstChild = pos;
    }
    if (parent != 0)
        SetLevelFromParent(pos, parent);
}

int CXmlDocument::InsertNodeText(int parent, int& ref, NodeToken& desc)
{
    const int flags = desc.flags;
    const bool noBreak = (flags & EDIT_NO_BREAK) != 0;
    const bool before = (flags & EDIT_INSERT_BEFORE) != 0;
    const bool replaceContent = (flags & EDIT_REPLACE_CONTENT) != 0;
    ElemRecord& p = Rec(parent);
    const bool empty = parent != 0 && p.startTagLength == p.length;
    const bool hollow = parent != 0 && p.length - p.startTagLength == p.endTagLength;
    const bool refNode = desc.length != 0;
    const int entryStart = desc.start, entryRef = ref;

    // 1. Where the markup goes.
    if (refNode)
    {
        if (!before)
            desc.start += desc.length;
    }
    else if (ref != 0)
        desc.start = before ? Rec(ref).start : Rec(ref).End();
    else if (empty)
        desc.start = (p.flags & ELEM_NO_END_TAG) ? p.ContentStart() : p.ContentStart() - 1;
    else if (replaceContent || before)
        desc.start = p.ContentStart();
    else if (parent != 0)
        desc.start = p.End() - p.endTagLength;
    else
    {
        // The end of the text as the parser sees it: a NUL byte ends it, and
        // markup put behind one would never be read again.
        const size_t nul = docText.find('\0');
        desc.start = static_cast<int>(nul == std::string::npos ? docText.size() : nul);
    }

    // 2. After the white space that separates it from the next tag or the end.
    if (!noBreak && !replaceContent && !empty)
    {
        int at = desc.start;
        if (!SkipWhitespace(docText.c_str(), at) || docText[static_cast<size_t>(at)] == '<')
            desc.start = at;
    }

    // 3. The sibling to link after.
    if (!refNode)
    {
        if (ref != 0 && before)
            ref = (Rec(ref).flags & ELEM_FIRST_CHILD) ? 0 : Rec(ref).prevSibling;
        else if (ref == 0 && !before && p.firstChild != 0)
            ref = Rec(p.firstChild).prevSibling;
    }

    // Markup put behind a node that its own delimiter did not end (a cut-off
    // comment at the end of the text, a stray '<') would be read as part of it.
    if (!empty && !replaceContent && !hollow &&
        !JoinKeepsNodes(BoundaryAfter(parent, ref), desc.start, desc.text.c_str(), desc.text.size()))
    {
        desc.start = entryStart;
        ref = entryRef;
        return -1;
    }

    desc.length = static_cast<int>(desc.text.size());
    if (!noBreak && (empty || hollow))
        desc.start += 2;
    if (!noBreak)
        desc.text += kLineBreak;

    int at = desc.start;
    int count = 0;
    if (empty)
    {
        // The end tag repeats the name exactly as the parser reads it from the
        // start tag, so that the two always match again.
        const std::string name = TagNameAt(parent);
        std::string text = noBreak ? ">" : std::string(">") + kLineBreak;
        text += desc.text;
        text += "</";
        text += name;
        desc.text.swap(text);
        p.flags &= ~ELEM_NAME_LENGTH_MASK;  // its start tag changes
        if (p.flags & ELEM_NO_END_TAG)
        {
            at = p.End() - 1;
            p.flags &= ~ELEM_NO_END_TAG;
            ClearParseErrorWhenNoFaultLeft();
        }
        else
        {
            at = p.End() - 2;
            count = 1;
            p.startTagLength -= 1;
        }
        p.endTagLength = static_cast<int>(name.size()) + 3;
    }
    else if (replaceContent)
    {
        at = p.ContentStart();
        count = p.ContentLength();
    }
    else if (hollow)
    {
        if (!noBreak)
            desc.text.insert(0, kLineBreak);
        at = p.ContentStart();
    }
    ReplaceText(at, count, desc.text);
    MoveNodeAfterSplice(at, count, static_cast<int>(desc.text.size()) - count);
    return count;
}

// Keeps a selected non-element node describing its own text after a splice:
// moved when it lies behind the splice, dropped when the splice replaced it.
void CXmlDocument::MoveNodeAfterSplice(int at, int count, int delta)
{
    // A node whose data was set empty keeps its place (the next node search
    // starts there), so it moves too.
    if (nodeType == 0 || nodeType == XML_NODE_ELEMENT)
        return;
    if (nodeOffset >= at + count)
        nodeOffset += delta;
    else if (nodeOffset + nodeLength > at)
    {
        nodeOffset = 0;
        nodeLength = 0;
        nodeType = mainPos ? XML_NODE_ELEMENT : 0;
    }
}

std::string CXmlDocument::TagNameAt(int pos) const
{
    const char* tag = docText.c_str() + Rec(pos).start + 1;
    size_t length = 0;
    while (!IsNameTerminator(static_cast<unsigned char>(tag[length])))
        ++length;
    return std::string(tag, length);
}

// A lone start tag under an element of the same name would take that
// element's end tag as its own when the text is read again.
bool CXmlDocument::HasAncestorNamed(int pos, const char* name) const
{
    const bool ignoreCase = (docFlags & DOC_CASE_INSENSITIVE) != 0;
    for (int a = pos; a != 0; a = Rec(a).parent)
    {
        const std::string other = TagNameAt(a);
        if (other.size() != std::strlen(name))
            continue;
        bool same = true;
        for (size_t i = 0; same && i < other.size(); ++i)
            same = ignoreCase ? AsciiLower(other[i]) == AsciiLower(name[i]) : other[i] == name[i];
        if (same)
            return true;
    }
    return false;
}

// An end tag that matched nothing when the text was parsed would close a lone
// start tag of its name put before it. Only a text parsed with errors has any.
bool CXmlDocument::HasStrayEndTagNamed(const char* name) const
{
    if ((Rec(0).flags & ELEM_PARSE_ERROR) == 0)
        return false;
    const bool ignoreCase = (docFlags & DOC_CASE_INSENSITIVE) != 0;
    const size_t n = std::strlen(name);
    for (size_t at = docText.find("</"); at != std::string::npos; at = docText.find("</", at + 2))
    {
        const char* tag = docText.c_str() + at + 2;
        size_t i = 0;
        while (i < n && tag[i] != '\0' &&
               (ignoreCase ? AsciiLower(tag[i]) == AsciiLower(name[i]) : tag[i] == name[i]))
            ++i;
        if (i == n && IsNameTerminator(static_cast<unsigned char>(tag[n])))
            return true;
    }
    return false;
}

// Where an element or piece goes: under the main element after the child
// (EDIT_CHILD), else under the parent after the main element or current node.
bool CXmlDocument::InsertionPlace(int flags, int& parent, int& ref, NodeToken& desc) const
{
    if (flags & EDIT_CHILD)
    {
        if (mainPos == 0)
            return false;
        parent = mainPos;
        ref = childPos;
    }
    else
    {
        parent = parentPos;
        ref = mainPos;
        desc.start = nodeOffset;
        desc.length = nodeLength;
    }
    return true;
}

bool CXmlDocument::AddElement(const char* name, const char* data, int flags)
{
    if (elements.capacity == 0 || !ElementNameReadsBack(name))
        return false;
    flags &= ~EDIT_REPLACE_CONTENT;  // would drop the siblings without unlinking them
    const bool hasData = data != nullptr && data[0] != '\0';
    int parent, ref;
    NodeToken desc(flags);
    if (!InsertionPlace(flags, parent, ref, desc))
        return false;
    if ((flags & EDIT_NO_END_TAG) && hasData)
        return false;
    if ((flags & EDIT_NO_END_TAG) && (HasAncestorNamed(parent, name) || HasStrayEndTagNamed(name)))
        return false;
    const long long textLimit = static_cast<long long>(INT_MAX) / 2;
    const int n = static_cast<int>(std::strlen(name));

    std::string markup = "<";
    markup += name;
    int startTagLength, endTagLength, length;
    if (!hasData)
    {
        if (flags & EDIT_NO_END_TAG)
            markup += ">";
        else if (flags & EDIT_SPACED_EMPTY)
            markup += " />";
        else
            markup += "/>";
        startTagLength = length = static_cast<int>(markup.size());
        endTagLength = 0;
    }
    else
    {
        const std::string content = (flags & EDIT_CDATA) ? MakeCdataSection(data) : EncodeEntities(data, flags);
        markup += ">";
        markup += content;
        markup += "</";
        markup += name;
        markup += ">";
        startTagLength = n + 2;
        endTagLength = n + 3;
        length = static_cast<int>(markup.size());
    }
    if (static_cast<long long>(docText.size()) + markup.size() + 16 > textLimit)
        return false;

    desc.kind = 0;
    desc.text.swap(markup);
    const int replaced = InsertNodeText(parent, ref, desc);
    if (replaced < 0)
        return false;
    const int e = AllocElement();
    ElemRecord& r = Rec(e);
    r.start = desc.start;
    r.length = length;
    r.startTagLength = startTagLength;
    r.endTagLength = endTagLength;
    r.firstChild = 0;
    r.flags = (flags & EDIT_NO_END_TAG) ? ELEM_NO_END_TAG : 0;
    if (flags & EDIT_NO_END_TAG)
        Rec(0).flags |= ELEM_PARSE_ERROR;  // a lone start tag reads as an unended element
    AttachElement(parent, ref, e);
    ShiftPositions(e, static_cast<int>(desc.text.size()) - replaced, false);

    if (flags & EDIT_CHILD)
        childPos = e;
    else
    {
        mainPos = e;
        childPos = 0;
    }
    nodeOffset = 0;
    nodeLength = 0;
    nodeType = XML_NODE_ELEMENT;
    return true;
}

bool CXmlDocument::AddElement(const std::string& name, const std::string& data, int flags)
{
    return AddElement(name.c_str(), data.c_str(), flags);
}

bool CXmlDocument::AddElement(const char* name, int value, int flags)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return AddElement(name, buffer, flags);
}

bool CXmlDocument::AddElement(const char* name, int64_t value, int flags)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return AddElement(name, buffer, flags);
}

bool CXmlDocument::SetElementData(const std::string& data, int flags)
{
    return SetDataAt(mainPos, data.c_str(), flags);
}

bool CXmlDocument::SetDataAt(int pos, int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return SetDataAt(pos, buffer, 0);
}

// Replaces the text of the current non-element node. The new markup must read
// back as one node of the same kind, so that the index stays true to the text
// (a comment holding "-->" or a DOCTYPE holding an element would not).
bool CXmlDocument::SetNodeData(const char* data)
{
    std::string markup;
    if (!BuildNodeMarkup(markup, nodeType, data))
        return false;
    if (nodeType != XML_NODE_TEXT && nodeType != XML_NODE_WHITESPACE)
    {
        TagCursor cursor(markup, docFlags);
        NodeToken token;
        if (ScanNode(cursor, token) != nodeType || token.length != static_cast<int>(markup.size()))
            return false;
    }
    if (nodeOffset < 0 || static_cast<size_t>(nodeOffset) + static_cast<size_t>(nodeLength) > docText.size())
        return false;
    if (static_cast<long long>(docText.size()) + markup.size() > static_cast<long long>(INT_MAX) / 2)
        return false;
    ReplaceText(nodeOffset, nodeLength, markup);
    ShiftAfterNode(parentPos, mainPos, static_cast<int>(markup.size()) - nodeLength);
    nodeLength = static_cast<int>(markup.size());
    if (nodeType == XML_NODE_TEXT || nodeType == XML_NODE_WHITESPACE)
    {
        // The node keeps describing what its new text is.
        bool blank = true;
        for (char c : markup)
            blank = blank && IsXmlSpace(static_cast<unsigned char>(c));
        nodeType = blank ? XML_NODE_WHITESPACE : XML_NODE_TEXT;
    }
    return true;
}

bool CXmlDocument::SetDataAt(int pos, const char* data, int flags)
{
    if (elements.capacity == 0)
        return false;
    if (pos == mainPos && nodeLength != 0)
        return SetNodeData(data);
    if (!IsElementPos(pos) || Rec(pos).firstChild != 0)
        return false;
    if (data == nullptr)
        data = "";
    NodeToken desc(EDIT_REPLACE_CONTENT | EDIT_NO_BREAK);
    desc.text = (flags & EDIT_CDATA) ? MakeCdataSection(data) : EncodeEntities(data, flags);
    if (static_cast<long long>(docText.size()) + desc.text.size() + 16 > static_cast<long long>(INT_MAX) / 2)
        return false;
    int ref = 0;
    const int replaced = InsertNodeText(pos, ref, desc);
    if (replaced < 0)
        return false;
    const int delta = static_cast<int>(desc.text.size()) - replaced;
    ShiftPositions(pos, delta, false);
    ElemRecord& r = Rec(pos);
    r.length += delta;
    if (r.flags & ELEM_CONTENT_ERROR)
    {
        r.flags &= ~ELEM_CONTENT_ERROR;
        ClearParseErrorWhenNoFaultLeft();
    }
    return true;
}
