// The cursor: finding elements by name at the current level (the walk over
// every element, into and out of them, is inline in XmlDocument.h), and
// visiting nodes of any kind.
#include "XmlDocument.h"
#include "XmlScanner.h"
#include "XmlText.h"

using namespace xml_detail;

// The walk starts at the sibling after `after`, or at the parent's first child when `after` is 0.
// A null or empty name returns that first candidate unchecked. Otherwise the result is the first
// sibling whose name matches, folded when DOC_CASE_INSENSITIVE is set, or 0.
int CXmlDocument::NextMatchingElement(int parent, int after, const char* name) const
{
    int candidate = after ? Rec(after).nextSibling : Rec(parent).firstChild;
    if (name == nullptr || name[0] == '\0')
        return candidate;
    const bool ignoreCase = (docFlags & DOC_CASE_INSENSITIVE) != 0;
    for (; candidate != 0; candidate = Rec(candidate).nextSibling)
    {
        int length;
        const int start = ElementNameSpan(candidate, length);
        if (NameMatches(docText.data() + start, length, name, ignoreCase))
            return candidate;
    }
    return 0;
}

bool CXmlDocument::FindNamedElement(const char* name)
{
    // A capacity of 0 means there is no element table, and every cursor call fails.
    if (elements.capacity == 0)
        return false;
    const int e = NextMatchingElement(parentPos, mainPos, name);
    if (e == 0)
        return false;
    // The found element becomes the main position under its own parent, and the child position is
    // cleared.
    SetPositions(Rec(e).parent, e, 0);
    return true;
}

bool CXmlDocument::FindChildElement(const char* name)
{
    if (elements.capacity == 0)
        return false;
    // Without a main element, the cursor first moves to one so that there is a parent to search
    // under.
    if (mainPos == 0)
        FindElement(nullptr);
    const int c = NextMatchingElement(mainPos, childPos, name);
    if (c == 0)
        return false;
    const int m = Rec(c).parent;
    // The positions are taken from the found child's records, so parent, main and child stay
    // consistent.
    SetPositions(m ? Rec(m).parent : 0, m, c);
    return true;
}

bool CXmlDocument::FindFirstElement(const char* name)
{
    ResetMainPosition();
    return FindElement(name);
}

bool CXmlDocument::FindNthElement(const char* name, int n)
{
    // n is zero-based: n == 0 returns at the first match, n == 2 at the third. Counting starts
    // from the current position, not from the top.
    for (int found = 0; FindElement(name); ++found)
        if (found == n)
            return true;
    return false;
}

void CXmlDocument::ResetMainPosition()
{
    // The node fields are cleared too, so SeekNode next starts at the start of the parent's
    // content.
    mainPos = 0;
    childPos = 0;
    nodeOffset = 0;
    nodeLength = 0;
    nodeType = 0;
}

int CXmlDocument::SeekNode(int mask)
{
    if (elements.capacity == 0)
        return 0;
    int from;
    // The scan resumes after the current non-element node, after the current element, at the start
    // of the parent's content, or at 0. An empty parent has no content, so there is nothing to
    // visit.
    if (nodeType != 0 && nodeType != XML_NODE_ELEMENT)
        from = nodeOffset + nodeLength;
    else if (mainPos)
        from = Rec(mainPos).End();
    else if (parentPos)
    {
        const ElemRecord& p = Rec(parentPos);
        if (p.startTagLength == p.length)
            return 0;
        from = p.ContentStart();
    }
    else
        from = 0;

    // Start tags are matched to records by sibling order rather than parsed again.
    int passed = mainPos;  // the element last passed
    TagCursor cursor(docText, docFlags);
    cursor.next = from;
    NodeToken token;
    for (;;)
    {
        const int kind = ScanNode(cursor, token);
        int type;
        if (kind == SCAN_END_OF_TEXT)
            return 0;
        if (kind == SCAN_MALFORMED)
            type = XML_NODE_ERROR;
        else if (kind == SCAN_END_TAG)
        {
            if (parentPos)
            {
                const ElemRecord& p = Rec(parentPos);
                // Only the parent's own end tag ends this level. Any other end tag is reported as
                // a node.
                if (token.start == p.End() - p.endTagLength)
                    return 0;
            }
            type = XML_NODE_END_TAG;
        }
        else if (kind == SCAN_START_TAG)
        {
            const int e = passed ? Rec(passed).nextSibling : Rec(parentPos).firstChild;
            if (e == 0)
                return 0;
            passed = e;
            // A mask of 0 accepts every type.
            if (mask == 0 || (mask & XML_NODE_ELEMENT))
            {
                SetPositions(parentPos, e, 0);
                return XML_NODE_ELEMENT;
            }
            // Skip the element whole, without looking inside it.
            cursor.next = Rec(e).End();
            continue;
        }
        else
            type = kind;
        // A node never reaches into the next element or past the parent's
        // content: in a broken text (a construct cut off by the end of the
        // text) a scan could otherwise swallow elements added behind it.
        const int next = passed ? Rec(passed).nextSibling : Rec(parentPos).firstChild;
        int bound;
        if (next != 0)
            bound = Rec(next).start;
        else if (parentPos != 0)
            bound = Rec(parentPos).End() - Rec(parentPos).endTagLength;
        else
            bound = static_cast<int>(docText.size());
        // Example: a comment scanned from 100 with length 50, while the next element starts at
        // 120, is cut to length 20, and the scan resumes at 120. A token starting at or past the
        // bound is left whole.
        if (token.start + token.length > bound && bound > token.start)
        {
            token.length = bound - token.start;
            cursor.next = bound;
        }
        if (mask == 0 || (mask & type))
        {
            // mainPos becomes the element last passed, so the next call resumes after this node.
            mainPos = passed;
            childPos = 0;
            nodeOffset = token.start;
            nodeLength = token.length;
            nodeType = type;
            return type;
        }
    }
}
