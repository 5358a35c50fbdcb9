// Adding nodes of any type, sub-documents parsed apart and whole element
// contents. Markup that would not read back as what the index records (a
// comment holding "-->", a piece with a parse error) is refused before the
// text is touched, so that the index keeps describing the text exactly.
#include "XmlDocument.h"
#include "XmlMarkup.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <climits>
#include <cstring>

using namespace xml_detail;

namespace
{
bool Fits(size_t textSize, size_t addSize)
{
    return static_cast<long long>(textSize) + static_cast<long long>(addSize) + 16 <=
           static_cast<long long>(INT_MAX) / 2;
}

bool IsWritableNodeType(int type)
{
    switch (type)
    {
    case XML_NODE_ELEMENT:
    case XML_NODE_TEXT:
    case XML_NODE_WHITESPACE:
    case XML_NODE_CDATA:
    case XML_NODE_PI:
    case XML_NODE_COMMENT:
    case XML_NODE_DOCTYPE:
        return true;
    default:
        return false;
    }
}
}  // namespace

int CXmlDocument::ScanEnd() const
{
    const size_t nul = docText.find('\0');
    return static_cast<int>(nul == std::string::npos ? docText.size() : nul);
}

int CXmlDocument::BoundaryAfter(int parent, int prev) const
{
    return prev != 0 ? Rec(prev).End() : Rec(parent).ContentStart();
}

bool CXmlDocument::JoinKeepsNodes(int from, int at, const char* follow, size_t followLength) const
{
    if (at <= from)
        return at == from;
    TagCursor cursor(docText, docFlags);
    cursor.next = from;
    NodeToken token;
    int kind = SCAN_END_OF_TEXT;
    while (cursor.next < at)
    {
        kind = ScanNode(cursor, token);
        if (kind == SCAN_END_OF_TEXT)
            break;
    }
    if (cursor.next != at)
        return false;  // `at` is no node boundary
    if (kind != SCAN_MALFORMED)
        return true;  // complete constructs and text end where they end
    const bool hasFollow = followLength > 0 && follow[0] != '\0';
    if (at < ScanEnd())
    {
        // Ended by its own '>', or before a '<' that must stay a '<'.
        return docText[static_cast<size_t>(at) - 1] == '>' || !hasFollow || follow[0] == '<';
    }
    // Cut off by the end of the text: it reads on to the next '>' or '<'.
    for (size_t i = 0; i < followLength && follow[i] != '\0'; ++i)
        if (follow[i] == '<' || follow[i] == '>')
            return false;
    return true;
}

bool CXmlDocument::ScanNodeOver(int from, int at, int& kind, NodeToken& token) const
{
    TagCursor cursor(docText, docFlags);
    cursor.next = from;
    while (cursor.next <= at)
    {
        const int scanned = ScanNode(cursor, token);
        if (scanned == SCAN_END_OF_TEXT)
            return false;
        if (token.start <= at && at < token.start + token.length)
        {
            kind = scanned == SCAN_MALFORMED ? XML_NODE_ERROR
                   : scanned == SCAN_END_TAG ? XML_NODE_END_TAG
                   : scanned == SCAN_START_TAG ? XML_NODE_ELEMENT
                                                : scanned;
            return true;
        }
    }
    return false;
}

// Parses markup apart under a temporary record, which takes the level that
// children of `parent` have (0 at the document level, as the parser gives).
// The document's result text is kept.
int CXmlDocument::ParsePiece(int parent, const std::string& markup, int& temp, bool& clean)
{
    temp = AllocElement();
    std::memset(&Rec(temp), 0, sizeof(ElemRecord));
    SetLevelFromParent(temp, parent);
    const std::string kept = resultText;
    TagCursor cursor(markup, docFlags);
    const int first = ParseElements(temp, cursor);
    resultText = kept;
    clean = (Rec(temp).flags & ELEM_PARSE_ERROR) == 0;
    return first;
}

void CXmlDocument::DropPiece(int temp)
{
    FreeElement(temp);
}

bool CXmlDocument::AppendNode(int type, const char* text, int flags)
{
    if (elements.capacity == 0 || text == nullptr || !IsWritableNodeType(type))
        return false;
    if (type == XML_NODE_ELEMENT && !ElementNameReadsBack(text))
        return false;
    flags &= ~EDIT_REPLACE_CONTENT;
    if ((type & 0x70) == 0)
        flags |= EDIT_NO_BREAK;
    std::string markup;
    if (!BuildNodeMarkup(markup, type, text))
        return false;
    if (type != XML_NODE_TEXT && type != XML_NODE_WHITESPACE)
    {
        // The markup must read back as exactly one node of its type.
        TagCursor cursor(markup, docFlags);
        NodeToken token;
        const int kind = ScanNode(cursor, token);
        if (kind != (type == XML_NODE_ELEMENT ? SCAN_START_TAG : type) ||
            token.length != static_cast<int>(markup.size()))
            return false;
        if (type == XML_NODE_ELEMENT && (token.flags & TOKEN_EMPTY_ELEMENT) == 0)
            return false;
    }
    if (!Fits(docText.size(), markup.size()))
        return false;

    NodeToken desc(flags);
    desc.kind = type;
    desc.start = nodeOffset;
    desc.length = nodeLength;
    desc.text.swap(markup);
    const int parent = parentPos;
    int ref = mainPos;
    const int replaced = InsertNodeText(parent, ref, desc);
    if (replaced < 0)
        return false;
    int main = ref;
    if (type == XML_NODE_ELEMENT)
    {
        const int e = AllocElement();
        ElemRecord& r = Rec(e);
        r.start = desc.start;
        r.startTagLength = desc.length;
        r.length = desc.length;
        r.endTagLength = 0;
        r.firstChild = 0;
        r.flags = 0;
        AttachElement(parent, ref, e);
        main = e;
        desc.start = 0;
        desc.length = 0;
    }
    ShiftAfterNode(parent, main, static_cast<int>(desc.text.size()) - replaced);
    mainPos = main;
    childPos = 0;
    nodeOffset = desc.start;
    nodeLength = desc.length;
    nodeType = type;
    // Text put next to text or white space reads as one node with it: the
    // current node is that whole node, as a scan reads it.
    int kind = 0;
    NodeToken scanned;
    if ((type == XML_NODE_TEXT || type == XML_NODE_WHITESPACE) && desc.length != 0 &&
        ScanNodeOver(BoundaryAfter(parent, main), desc.start, kind, scanned))
    {
        nodeOffset = scanned.start;
        nodeLength = scanned.length;
        nodeType = kind;
    }
    return true;
}

bool CXmlDocument::AddSubDocument(const char* markup, int flags)
{
    if (elements.capacity == 0 || markup == nullptr)
        return false;
    flags &= ~EDIT_REPLACE_CONTENT;
    int parent, ref;
    NodeToken desc(flags);
    if (!InsertionPlace(flags, parent, ref, desc))
        return false;
    const std::string piece = markup;
    if (!Fits(docText.size(), piece.size()))
        return false;

    int temp = 0;
    bool clean = false;
    const int first = ParsePiece(parent, piece, temp, clean);
    if (!clean)
    {
        // Its end tags or unfinished constructs would reach into the document.
        nextUnused = temp;
        return false;
    }
    bool ok = first != 0;
    const int last = first != 0 ? Rec(first).prevSibling : 0;
    int begin = 0;
    if (ok)
    {
        begin = Rec(first).start;
        desc.text = piece.substr(static_cast<size_t>(begin), static_cast<size_t>(Rec(last).End() - begin));
        ok = first == last;
    }
    else
    {
        desc.text = piece;
        desc.flags |= EDIT_NO_BREAK;
    }
    const int replaced = InsertNodeText(parent, ref, desc);
    if (replaced < 0)
    {
        nextUnused = temp;
        return false;
    }
    const int shift = desc.start - begin;
    if (first != 0 && shift != 0)
    {
        ShiftPositions(first, shift, false);
        Rec(first).start += shift;
    }
    for (int x = first; x != 0;)
    {
        const int next = Rec(x).nextSibling;
        AttachElement(parent, ref, x);
        ref = x;
        x = next;
    }
    DropPiece(temp);
    const int d = static_cast<int>(desc.text.size()) - replaced;
    if (first != 0)
        ShiftPositions(last, d, true);
    else
        ShiftAfterNode(parent, ref, d);

    if (flags & EDIT_CHILD)
    {
        childPos = first;
        nodeType = XML_NODE_ELEMENT;
    }
    else
    {
        mainPos = first;
        childPos = 0;
        nodeType = first != 0 ? XML_NODE_ELEMENT : 0;
    }
    nodeOffset = 0;
    nodeLength = 0;
    return ok;
}

bool CXmlDocument::ReplaceContent(const char* markup)
{
    if (elements.capacity == 0 || markup == nullptr || mainPos == 0 || nodeLength != 0 || !IsElementPos(mainPos))
        return false;
    const int m = mainPos;
    const std::string piece = markup;
    if (!Fits(docText.size(), piece.size()))
        return false;
    // The new markup is parsed first: the old children go only once it is known to fit.
    int temp = 0;
    bool clean = false;
    const int first = ParsePiece(m, piece, temp, clean);
    if (!clean)
    {
        nextUnused = temp;
        return false;
    }
    if (Rec(m).firstChild != 0)
    {
        for (int c = Rec(m).firstChild; c != 0;)
            c = FreeSubtree(c);
        Rec(m).firstChild = 0;
        PurgeNamedPositions();
    }
    Rec(m).flags &= ~ELEM_CONTENT_ERROR;

    NodeToken desc(EDIT_REPLACE_CONTENT | EDIT_NO_BREAK);
    desc.text = piece;
    int ref = 0;
    const int replaced = InsertNodeText(m, ref, desc);
    if (first != 0)
    {
        ShiftPositions(first, desc.start, false);
        Rec(first).start += desc.start;
        Rec(m).firstChild = first;
        for (int x = first; x != 0; x = Rec(x).nextSibling)
            Rec(x).parent = m;
    }
    DropPiece(temp);
    const int d = static_cast<int>(desc.text.size()) - replaced;
    ShiftPositions(m, d, true);
    Rec(m).length += d;

    ClearParseErrorWhenNoFaultLeft();
    childPos = 0;
    nodeOffset = 0;
    nodeLength = 0;
    nodeType = XML_NODE_ELEMENT;
    return true;
}
