// Checks that a document's index describes its text exactly: a fresh parse of
// the text must give the same records for every element in the tree.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

// The elements of the tree in document order.
inline std::vector<int> TreeOrder(const CXmlDocument& doc)
{
    // Walks the tree in pre-order without recursion, starting at the root record's first child and
    // following firstChild and nextSibling links, where 0 ends a chain; the stack holds the
    // ancestors whose later siblings are still to be visited.
    std::vector<int> order;
    std::vector<int> stack;
    int e = doc.GetRecord(0).firstChild;
    while (e != 0)
    {
        order.push_back(e);
        const ElemRecord& r = doc.GetRecord(e);
        if (r.firstChild != 0)
        {
            stack.push_back(e);
            e = r.firstChild;
            continue;
        }
        e = r.nextSibling;
        // With no next sibling, ancestors are popped until one has one; for <r><a/><b/></r> this
        // gives r, a, b, then b's missing sibling pops r, whose own missing sibling ends the walk.
        while (e == 0 && !stack.empty())
        {
            e = doc.GetRecord(stack.back()).nextSibling;
            stack.pop_back();
        }
    }
    return order;
}

inline void ExpectIndexMatchesFreshParse(const CXmlDocument& doc)
{
    const std::string& text = doc.GetDocumentText();
    // Record 0 must span the whole text, or later offsets cannot be trusted.
    ASSERT_EQ(doc.GetRecord(0).length, static_cast<int>(text.size()));
    CXmlDocument fresh(text.c_str(), static_cast<int>(text.size()));
    // Elements are paired by their place in document order rather than by record number, so two
    // documents that number their records differently still compare.
    const std::vector<int> edited = TreeOrder(doc);
    const std::vector<int> parsed = TreeOrder(fresh);
    ASSERT_EQ(edited.size(), parsed.size()) << text;
    ASSERT_EQ(doc.CheckWellFormed(), fresh.CheckWellFormed()) << text;
    ASSERT_EQ(doc.GetRecord(0).flags & (ELEM_PARSE_ERROR | ELEM_CONTENT_ERROR),
              fresh.GetRecord(0).flags & (ELEM_PARSE_ERROR | ELEM_CONTENT_ERROR))
        << text;
    for (size_t i = 0; i < edited.size(); ++i)
    {
        const ElemRecord& a = doc.GetRecord(edited[i]);
        const ElemRecord& b = fresh.GetRecord(parsed[i]);
        ASSERT_EQ(a.start, b.start) << "element " << i << " of\n" << text;
        ASSERT_EQ(a.length, b.length) << "element " << i << " of\n" << text;
        ASSERT_EQ(a.startTagLength, b.startTagLength) << "element " << i << " of\n" << text;
        ASSERT_EQ(a.endTagLength, b.endTagLength) << "element " << i << " of\n" << text;
        ASSERT_EQ(a.Level(), b.Level()) << "element " << i << " of\n" << text;
        // Parents, and below them previous siblings, are compared by start offset because record
        // numbers need not agree.
        const int pa = a.parent, pb = b.parent;
        ASSERT_EQ(pa == 0, pb == 0);
        if (pa != 0)
        {
            ASSERT_EQ(doc.GetRecord(pa).start, fresh.GetRecord(pb).start);
        }
        ASSERT_EQ((a.flags & ELEM_FIRST_CHILD) != 0, (b.flags & ELEM_FIRST_CHILD) != 0);
        ASSERT_EQ(a.flags & (ELEM_NO_END_TAG | ELEM_CONTENT_ERROR), b.flags & (ELEM_NO_END_TAG | ELEM_CONTENT_ERROR))
            << "element " << i << " of\n" << text;
        ASSERT_EQ(doc.GetRecord(a.prevSibling).start, fresh.GetRecord(b.prevSibling).start);
        // A kept name length is the one a scan of the text reads.
        for (const ElemRecord* r : {&a, &b})
            if (r->KeptNameLength() != 0)
            {
                // A kept name length is rechecked by rescanning the name from just after the '<',
                // with the document's case flags; the length is tokenEnd minus tokenStart plus
                // one.
                xml_detail::TagCursor cursor(text, doc.GetDocFlags());
                cursor.next = r->start + 1;
                xml_detail::ScanName(cursor);
                ASSERT_EQ(r->KeptNameLength(), cursor.tokenEnd - cursor.tokenStart + 1)
                    << "element " << i << " of\n" << text;
            }
    }
}
