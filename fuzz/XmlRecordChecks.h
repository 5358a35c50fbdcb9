// Checks shared by the XML fuzz targets: a failed check aborts, so that
// libFuzzer keeps the input that broke the document's records.
#pragma once

#include <cstdlib>
#include <vector>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every live record stays inside the text and its first child points back at it.
inline void CheckRecords(const CXmlDocument& doc)
{
    const int size = static_cast<int>(doc.GetDocumentText().size());
    Check(doc.GetRecord(0).length == size);
    for (int e = 1; e < doc.GetElementCount(); ++e)
    {
        const ElemRecord& r = doc.GetRecord(e);
        if (r.flags & ELEM_REMOVED)
            continue;  // removed records keep what they held
        Check(r.start >= 0 && r.startTagLength > 0 && r.endTagLength >= 0);
        Check(r.ContentLength() >= 0 && r.End() <= size);
        if (r.firstChild)
            Check(doc.GetRecord(r.firstChild).parent == e);
        // A kept name length is the one a scan of the text reads.
        if (const int kept = r.KeptNameLength())
        {
            xml_detail::TagCursor cursor(doc.GetDocumentText(), doc.GetDocFlags());
            cursor.next = r.start + 1;
            xml_detail::ScanName(cursor);
            Check(kept == cursor.tokenEnd - cursor.tokenStart + 1);
        }
    }
}

// Records of the elements in the tree, in document order.
inline void TreeRecords(const CXmlDocument& doc, std::vector<ElemRecord>& out)
{
    std::vector<int> stack;
    for (int e = doc.GetRecord(0).firstChild; e != 0;)
    {
        out.push_back(doc.GetRecord(e));
        const ElemRecord& r = doc.GetRecord(e);
        if (r.firstChild)
        {
            stack.push_back(e);
            e = r.firstChild;
            continue;
        }
        e = r.nextSibling;
        while (e == 0 && !stack.empty())
        {
            e = doc.GetRecord(stack.back()).nextSibling;
            stack.pop_back();
        }
    }
}

// Both documents index the same elements at the same places, as a fresh
// parse of the text would (records of removed elements aside).
inline void CheckSameTree(const CXmlDocument& a, const CXmlDocument& b)
{
    // Kept from call to call: their storage is reused.
    static std::vector<ElemRecord> x, y;
    x.clear();
    y.clear();
    TreeRecords(a, x);
    TreeRecords(b, y);
    Check(x.size() == y.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        Check(x[i].start == y[i].start && x[i].length == y[i].length);
        Check(x[i].startTagLength == y[i].startTagLength && x[i].endTagLength == y[i].endTagLength);
        Check(x[i].Level() == y[i].Level());
    }
}

// Every node from the top in document order (at most maxSteps), each checked
// to lie inside the text; `visit` reads the current node before the walk
// enters it.
template <class Visit>
void WalkNodes(CXmlDocument& doc, int maxSteps, Visit visit)
{
    const int textLength = static_cast<int>(doc.GetDocumentText().size());
    doc.ResetMainPosition();
    while (doc.LeaveElement())
    {
    }
    for (int steps = 0; steps < maxSteps; ++steps)
    {
        const int type = doc.SeekNode(0);
        if (type == 0)
        {
            if (!doc.LeaveElement())
                break;
            continue;
        }
        Check(doc.GetNodeOffset() >= 0);
        Check(doc.GetNodeOffset() + doc.GetNodeLength() <= textLength);
        visit(doc);
        if (type == XML_NODE_ELEMENT)
            doc.EnterElement();
    }
}

// Names compared without regard to case take their own path through the
// parser.
inline void CheckCaseFolded(const char* text, size_t size)
{
    CXmlDocument folded;
    folded.SetDocFlags(DOC_CASE_INSENSITIVE);
    folded.SetDocumentText(text, static_cast<int>(size));
    CheckRecords(folded);
    folded.FindChildElement("A");
    xml_detail::DecodeEntities(text, static_cast<int>(size));
}
