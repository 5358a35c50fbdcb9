// Removing elements and nodes: one splice of the text, one walk of the
// positions, the records unlinked and chained into the removed list, and the
// named positions that named them dropped.
#include "XmlDocument.h"
#include "XmlScanner.h"
#include "XmlText.h"

using namespace xml_detail;

int CXmlDocument::DetachElement(int pos)
{
    ElemRecord& r = Rec(pos);
    const int parent = r.parent;
    int result = 0;
    if (Rec(parent).firstChild == pos)
    {
        if (const int n = r.nextSibling)
        {
            Rec(parent).firstChild = n;
            Rec(n).prevSibling = r.prevSibling;
            Rec(n).flags |= ELEM_FIRST_CHILD;
        }
        else
            Rec(parent).firstChild = 0;
    }
    else
    {
        result = r.prevSibling;
        Rec(result).nextSibling = r.nextSibling;
        if (r.nextSibling != 0)
            Rec(r.nextSibling).prevSibling = result;
        else
            Rec(Rec(parent).firstChild).prevSibling = result;
    }
    FreeSubtree(pos);
    return result;
}

// Children before their parent, siblings in order, `pos` last; a loop rather
// than recursion, so that any depth can be freed.
int CXmlDocument::FreeSubtree(int pos)
{
    int e = pos;
    while (Rec(e).firstChild != 0)
        e = Rec(e).firstChild;
    for (;;)
    {
        const int parent = Rec(e).parent;
        const int next = FreeElement(e);
        if (e == pos)
            return next;
        if (next != 0)
        {
            e = next;
            while (Rec(e).firstChild != 0)
                e = Rec(e).firstChild;
        }
        else
            e = parent;
    }
}

// Removes the element with the white space after it up to the next tag or the
// end of the text. Returns the previous sibling (0 when none), or -1 when the
// node before the element would read on into what follows it.
int CXmlDocument::DeleteElementAt(int pos)
{
    if (pos == 0)
        return 0;
    if (!IsElementPos(pos))
        return -1;
    const ElemRecord& r = Rec(pos);
    int end = r.End();
    int p = end;
    if (!SkipWhitespace(docText.c_str(), p) || docText[static_cast<size_t>(p)] == '<')
        end = p;
    const int prev = Rec(r.parent).firstChild == pos ? 0 : r.prevSibling;
    const size_t tail = static_cast<size_t>(end);
    if (!JoinKeepsNodes(BoundaryAfter(r.parent, prev), r.start, docText.c_str() + tail, docText.size() - tail))
        return -1;
    const int start = r.start;
    const int count = end - start;
    ReplaceText(start, count, std::string());
    ShiftPositions(pos, -count, true);
    const int result = DetachElement(pos);
    PurgeNamedPositions();
    ClearParseErrorWhenNoFaultLeft();
    return result;
}

void CXmlDocument::ClearParseErrorWhenNoFaultLeft()
{
    // Only a text with faults pays for the walk over the records.
    if ((Rec(0).flags & ELEM_PARSE_ERROR) == 0)
        return;
    for (int e = 0; e < nextUnused; ++e)
    {
        const int flags = Rec(e).flags;
        if ((flags & ELEM_REMOVED) == 0 && (flags & (ELEM_CONTENT_ERROR | ELEM_NO_END_TAG)) != 0)
            return;
    }
    Rec(0).flags &= ~ELEM_PARSE_ERROR;
}

bool CXmlDocument::DeleteElement()
{
    if (elements.capacity == 0 || mainPos == 0 || nodeType != XML_NODE_ELEMENT)
        return false;
    const int prev = DeleteElementAt(mainPos);
    if (prev < 0)
        return false;
    SetPositions(parentPos, prev, 0);
    return true;
}

bool CXmlDocument::DeleteChildElement()
{
    if (elements.capacity == 0 || childPos == 0)
        return false;
    const int prev = DeleteElementAt(childPos);
    if (prev < 0)
        return false;
    childPos = prev;
    nodeOffset = 0;
    nodeLength = 0;
    nodeType = mainPos != 0 ? XML_NODE_ELEMENT : 0;
    return true;
}

bool CXmlDocument::DeleteNode()
{
    if (elements.capacity == 0 || (mainPos == 0 && nodeLength == 0))
        return false;
    int main = mainPos, type = nodeType, offset = nodeOffset, length = nodeLength;
    if (!DeleteNodeAt(parentPos, main, type, offset, length))
        return false;
    mainPos = main;
    nodeType = type;
    nodeOffset = offset;
    nodeLength = length;
    childPos = 0;
    return true;
}

bool CXmlDocument::DeleteNodeAt(int parent, int& main, int& type, int& offset, int& length)
{
    int removeAt, removeLength, prevElem;
    if (type == XML_NODE_ELEMENT)
    {
        if (!IsElementPos(main))
            return false;
        removeAt = Rec(main).start;
        removeLength = Rec(main).length;
        prevElem = Rec(Rec(main).parent).firstChild == main ? 0 : Rec(main).prevSibling;
    }
    else
    {
        removeAt = offset;
        removeLength = length;
        prevElem = main;
    }
    const int from = BoundaryAfter(parent, prevElem);
    if (removeAt < from || removeLength < 0 || removeAt + removeLength > ScanEnd())
        return false;
    const size_t tail = static_cast<size_t>(removeAt) + static_cast<size_t>(removeLength);
    if (!JoinKeepsNodes(from, removeAt, docText.c_str() + tail, docText.size() - tail))
        return false;

    // The node before the removed one becomes current.
    TagCursor cursor(docText, docFlags);
    cursor.next = from;
    NodeToken token;
    int prevStart = from, prevKind = 0;
    while (cursor.next < removeAt)
    {
        prevStart = cursor.next;
        const int kind = ScanNode(cursor, token);
        if (kind == SCAN_END_OF_TEXT)
            break;
        prevKind = kind == SCAN_MALFORMED ? XML_NODE_ERROR : kind == SCAN_END_TAG ? XML_NODE_END_TAG : kind;
    }

    if (type == XML_NODE_ELEMENT)
    {
        main = DetachElement(main);
        PurgeNamedPositions();
    }
    int prevLength = removeAt - prevStart;
    if (prevLength == 0)
    {
        prevStart = 0;
        prevKind = main != 0 ? XML_NODE_ELEMENT : 0;
    }
    ReplaceText(removeAt, removeLength, std::string());
    ShiftAfterNode(parent, main, -removeLength);

    if (type == XML_NODE_END_TAG || type == XML_NODE_ERROR)
    {
        // Without the stray end tag or malformed node the content may have no
        // fault left.
        const ElemRecord& p = Rec(parent);
        const int contentEnd = p.End() - p.endTagLength;
        TagCursor scan(docText, docFlags);
        scan.next = p.ContentStart();
        int child = p.firstChild;
        bool clean = true;
        while (clean && scan.next < contentEnd)
        {
            const int kind = ScanNode(scan, token);
            if (kind == SCAN_START_TAG && child != 0)
            {
                scan.next = Rec(child).End();
                child = Rec(child).nextSibling;
            }
            else if (kind == SCAN_START_TAG || kind == SCAN_END_TAG || kind == SCAN_MALFORMED ||
                     kind == SCAN_END_OF_TEXT)
                clean = false;
        }
        if (clean && scan.next == contentEnd)
            Rec(parent).flags &= ~ELEM_CONTENT_ERROR;
    }
    ClearParseErrorWhenNoFaultLeft();
    // Text on both sides of the removed node now reads as one node.
    int kind = 0;
    if (prevLength != 0 && ScanNodeOver(prevStart, prevStart, kind, token))
    {
        prevKind = kind;
        prevLength = token.length;
    }
    type = prevKind;
    offset = prevStart;
    length = prevLength;
    return true;
}
