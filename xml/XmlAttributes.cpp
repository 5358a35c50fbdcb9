// Setting an attribute of an element's start tag or of the current processing
// instruction. Values are always written in double quotes with both quote
// characters escaped; the changed tag must read back as the same kind of tag.
#include "XmlDocument.h"
#include "XmlMarkup.h"
#include "XmlScanner.h"
#include "XmlText.h"

#include <climits>
#include <cstdio>

using namespace xml_detail;

bool CXmlDocument::SetAttributeAt(int pos, const char* name, const char* value)
{
    // Fails before any change on a document without an element store, on a null name or value, or
    // on a name the writer refuses.
    if (elements.capacity == 0 || name == nullptr || value == nullptr || !IsWritableElementName(name))
        return false;
    TagCursor cursor(docText, docFlags);
    bool pi = false;
    int tagStart, tagLength;
    if (pos != 0 && nodeType == XML_NODE_ELEMENT)
    {
        if (!IsElementPos(pos))
            return false;
        tagStart = Rec(pos).start;
        tagLength = Rec(pos).startTagLength;
        // Element case, taken only while the cursor stands on an element: the attribute scan
        // starts just past '<'.
        cursor.next = tagStart + 1;
    }
    else if (pos == mainPos && nodeLength != 0 && nodeType == XML_NODE_PI)
    {
        // Processing-instruction case, only for the one at the cursor: the scan starts past "<?".
        pi = true;
        tagStart = nodeOffset;
        tagLength = nodeLength;
        cursor.next = tagStart + 2;
    }
    else
        return false;

    std::string q = "\"" + EncodeEntities(value, EDIT_ESCAPE_QUOTES) + "\"";
    int at, count;
    if (LocateAttribute(cursor, name, 0))
    {
        const int valueStart = cursor.tokenStart;
        const int valueLength = cursor.tokenEnd - cursor.tokenStart + 1;
        // The token span is inclusive, and a quoted value is replaced together with its quotes:
        // for a="xy" set to hello, at is the opening quote, count is 4 and q is 7 bytes, so d
        // below is 3.
        if (cursor.flags & CURSOR_QUOTED)
        {
            at = valueStart - 1;
            count = valueLength + 2;
        }
        else if (valueStart == cursor.attrStart + cursor.attrGap)
        {
            // Written without "=": the token is the name itself, which stays.
            at = valueStart + valueLength;
            count = 0;
            q.insert(0, "=");
        }
        else
        {
            at = valueStart;
            count = valueLength;
        }
    }
    else
    {
        q = std::string(" ") + name + "=" + q;
        at = cursor.next;
        count = 0;
    }
    // The splice must stay inside the tag, before its closing '>'.
    if (at <= tagStart || static_cast<long long>(at) + count > static_cast<long long>(tagStart) + tagLength - 1)
        return false;
    // Keeps the grown text well inside the range of int offsets.
    if (static_cast<long long>(docText.size()) + q.size() + 16 > static_cast<long long>(INT_MAX) / 2)
        return false;
    std::string oldTag = docText.substr(static_cast<size_t>(tagStart), static_cast<size_t>(tagLength));
    std::string newTag = oldTag;
    newTag.replace(static_cast<size_t>(at - tagStart), static_cast<size_t>(count), q);
    {
        // Both tags are scanned again: the new one must read as a single node of the same kind
        // spanning the whole tag, with the same empty-element mark and token text, so no value can
        // change the tag's structure.
        TagCursor before(oldTag, docFlags), after(newTag, docFlags);
        NodeToken was, now;
        const int kind = ScanNode(before, was);
        if (ScanNode(after, now) != kind || now.length != static_cast<int>(newTag.size()) ||
            (now.flags & TOKEN_EMPTY_ELEMENT) != (was.flags & TOKEN_EMPTY_ELEMENT) ||
            kind != (pi ? XML_NODE_PI : SCAN_START_TAG) || now.text != was.text)
            return false;
    }

    ReplaceText(at, count, q);
    const int d = static_cast<int>(q.size()) - count;
    if (pi)
    {
        // A processing instruction has no element record: what follows it moves by d through
        // ShiftAfterNode, and the cursor's own node length grows by d.
        ShiftAfterNode(parentPos, mainPos, d);
        nodeLength += d;
    }
    else
    {
        ElemRecord& r = Rec(pos);
        r.flags &= ~ELEM_NAME_LENGTH_MASK;  // its start tag changed
        r.startTagLength += d;
        r.length += d;
        ShiftPositions(pos, d, false);
    }
    return true;
}

bool CXmlDocument::SetAttributeAt(int pos, const char* name, int value)
{
    // Sixteen bytes hold any int in decimal; -2147483648 takes 11 of them plus the NUL.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return SetAttributeAt(pos, name, buffer);
}
