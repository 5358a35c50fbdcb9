/*
 * Tests the parser in two ways: through CXmlDocument, and through the scanner's ScanNode run over
 * a TagCursor. A table of short texts fixes the first message each text gets and whether it counts
 * as well formed. Other tests read the element records a parse leaves behind: starts, tag lengths,
 * parent and sibling links, and flags, including how unended elements and stray end tags are
 * recorded. The last tests cover records past one segment, copies and moves, texts taken over or
 * released, and long texts that must parse alike whether copied or handed over.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

namespace
{
// One case: the text, parsed up to its NUL because the length passed is -1; the answer
// CheckWellFormed must give; and the exact result text, which is empty when nothing is wrong.
struct MessageCase
{
    const char* text;
    bool wellFormed;
    std::string message;
};

// gtest finds this PrintTo by argument lookup and uses it to name a failing parameter, so only the
// text is printed.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.text;
}

class ParseMessages : public ::testing::TestWithParam<MessageCase>
{
};

// Only one message is compared, so a text with several faults fixes which problem the parse
// reports first.
TEST_P(ParseMessages, FirstProblemIsReported)
{
    const MessageCase& c = GetParam();
    CXmlDocument doc(c.text, -1);
    EXPECT_EQ(doc.CheckWellFormed(), c.wellFormed) << c.text;
    EXPECT_EQ(doc.GetResultText(), c.message) << c.text;
}

// Offsets are byte offsets of a tag's '<'. In "<a><b></a>" the end tag starts at 7 and b at 3.
// Names match case by case by default, so "<A></a>" reports no start tag for 'a'. The last case
// shows that a '>' inside a comment or a processing instruction in the DOCTYPE's internal subset
// does not end the DOCTYPE.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMessages,
    ::testing::Values(
        MessageCase{"", false, "Empty document"}, MessageCase{"hello", false, "No root element"},
        MessageCase{"<!-- c -->", false, "No root element"}, MessageCase{"</x>", false, "No root element"},
        MessageCase{"<a/>", true, ""}, MessageCase{"<a/><b/>", false, "Root element has sibling"},
        MessageCase{"<a>", false, "Element 'a' at offset 0 not ended"},
        MessageCase{"<a><b></a>", false, "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
        MessageCase{"<a></b></a>", false, "No start tag for end tag 'b' at offset 3"},
        MessageCase{"<a><1></a>", false, "Incorrect tag name character at offset 3"},
        MessageCase{"<a><!-- x", false, "Comment at offset 3 unterminated"},
        MessageCase{"<A></a>", false, "No start tag for end tag 'a' at offset 3"},
        MessageCase{"<a x='>'/>", true, ""},
        MessageCase{"<a><!x></a>", false, "Incorrect ! tag at offset 3"},
        MessageCase{"<a><!-x></a>", false, "Incorrect comment tag at offset 3"},
        MessageCase{"<a><![x></a>", false, "Incorrect tag at offset 3"},
        MessageCase{"<a><![CDATA[x", false, "CDATA Section at offset 3 unterminated"},
        MessageCase{"<a><?pi x", false, "Processing instruction at offset 3 unterminated"},
        MessageCase{"<r><a x='1", false, "Element tag at offset 3 unterminated"},
        MessageCase{"<a></a", false, "Element end tag at offset 3 unterminated"},
        MessageCase{"<r/><!DOCTYPE a [ <!ENTITY x 'y'>", false, "Doctype at offset 4 unterminated"},
        MessageCase{"<a><", false, "tag at offset 3 unterminated"},
        // Delimiters must not overlap their openers.
        MessageCase{"<a><!--></a>", false, "Comment at offset 3 unterminated"},
        MessageCase{"<a><![C]]></a>", false, "Incorrect tag at offset 3"},
        MessageCase{"<?xml version='1.0'?><!DOCTYPE r [<!ELEMENT r ANY><!-- > --><?p > ?>]><r/>", true, ""}));

// Record 0 stands for the whole document: its length is the text's, and its firstChild is the
// root, record 1. For "<a/>" the start tag is the whole element, so startTagLength equals length
// (4) and endTagLength is 0.
TEST(XmlParse, EmptyElementRecord)
{
    CXmlDocument doc("<a/>", 4);
    ASSERT_EQ(doc.GetElementCount(), 2);
    const ElemRecord& a = doc.GetRecord(1);
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(a.length, 4);
    EXPECT_EQ(a.startTagLength, 4);
    EXPECT_EQ(a.endTagLength, 0);
    EXPECT_EQ(doc.GetRecord(0).firstChild, 1);
    EXPECT_EQ(doc.GetRecord(0).length, 4);
}

// A '/' makes the tag empty only when it follows the name, a blank or a closing quote. In "<a b/>"
// it follows a bare attribute name, and in "<a x='/'>" it sits inside quotes. Every token spans
// the whole text, which shows that a '>' inside quotes does not end the tag.
TEST(XmlParse, EmptyOnlyWhenSlashFollowsNameBlankOrQuote)
{
    struct Case
    {
        const char* text;
        bool empty;
    } cases[] = {{"<ab/>", true}, {"<a />", true}, {"<a x='1'/>", true}, {"<a x=\"1\"/>", true},
                 {"<a b/>", false}, {"<a x='>'/>", true}, {"<a x='/'>", false}};
    for (const Case& c : cases)
    {
        // The cursor is filled by hand and keeps a pointer into text, so text must outlive it.
        xml_detail::TagCursor cursor;
        const std::string text = c.text;
        cursor.text = text.c_str();
        cursor.textLength = static_cast<int>(text.size());
        xml_detail::NodeToken token;
        ASSERT_EQ(xml_detail::ScanNode(cursor, token), xml_detail::SCAN_START_TAG) << c.text;
        EXPECT_EQ(token.length, static_cast<int>(text.size())) << c.text;
        EXPECT_EQ((token.flags & xml_detail::TOKEN_EMPTY_ELEMENT) != 0, c.empty) << c.text;
    }
}

// The children of a form a ring through prevSibling only: the first child b has prevSibling 3, the
// last child c. ELEM_FIRST_CHILD marks which one heads the list. ContentStart and ContentLength
// give c's single byte 'x', and Level counts from the root at 0.
TEST(XmlParse, ChildLinks)
{
    CXmlDocument doc("<a><b/><c>x</c></a>", -1);
    ASSERT_TRUE(doc.CheckWellFormed());
    const ElemRecord& a = doc.GetRecord(1);
    const ElemRecord& b = doc.GetRecord(2);
    const ElemRecord& c = doc.GetRecord(3);
    EXPECT_EQ(a.firstChild, 2);
    EXPECT_TRUE(b.flags & ELEM_FIRST_CHILD);
    EXPECT_FALSE(c.flags & ELEM_FIRST_CHILD);
    EXPECT_EQ(b.nextSibling, 3);
    EXPECT_EQ(b.prevSibling, 3);
    EXPECT_EQ(c.prevSibling, 2);
    EXPECT_EQ(c.ContentLength(), 1);
    EXPECT_EQ(doc.GetDocumentText()[c.ContentStart()], 'x');
    EXPECT_EQ(c.Level(), 1);
    EXPECT_EQ(a.Level(), 0);
}

// The end tag </a> closes a, so a spans all 10 bytes with a 4-byte end tag. The unended b keeps
// only its start tag: length 3 equals the tag, endTagLength is 0 and ELEM_NO_END_TAG is set.
// Record 0 carries ELEM_PARSE_ERROR for the document.
TEST(XmlParse, MismatchedEndTagPositions)
{
    CXmlDocument doc("<a><b></a>", -1);
    const ElemRecord& a = doc.GetRecord(1);
    const ElemRecord& b = doc.GetRecord(2);
    EXPECT_EQ(a.length, 10);
    EXPECT_EQ(a.startTagLength, 3);
    EXPECT_EQ(a.endTagLength, 4);
    EXPECT_EQ(b.start, 3);
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.endTagLength, 0);
    EXPECT_TRUE(b.flags & ELEM_NO_END_TAG);
    EXPECT_TRUE(doc.GetRecord(0).flags & ELEM_PARSE_ERROR);
}

// When b is left unended, its child c moves up to a. c's parent becomes 1, c follows b as a
// sibling, and b ends with no children. a's ring is then b, c, with b.prevSibling 3, and c sits at
// b's level.
TEST(XmlParse, UnendedElementHandsChildrenUp)
{
    CXmlDocument doc("<a><b><c/></a>", -1);
    const ElemRecord& a = doc.GetRecord(1);
    const ElemRecord& b = doc.GetRecord(2);
    const ElemRecord& c = doc.GetRecord(3);
    EXPECT_EQ(a.firstChild, 2);
    EXPECT_EQ(b.nextSibling, 3);
    EXPECT_EQ(b.firstChild, 0);
    EXPECT_EQ(c.parent, 1);
    EXPECT_EQ(b.prevSibling, 3);
    EXPECT_EQ(c.prevSibling, 2);
    EXPECT_FALSE(c.flags & ELEM_FIRST_CHILD);
    EXPECT_EQ(c.Level(), b.Level());
}

// The stray </b> marks a with ELEM_CONTENT_ERROR, yet a still finds its own end tag: it spans all
// 11 bytes and has no ELEM_NO_END_TAG.
TEST(XmlParse, NoStartTagMarksContentError)
{
    CXmlDocument doc("<a></b></a>", -1);
    const ElemRecord& a = doc.GetRecord(1);
    EXPECT_TRUE(a.flags & ELEM_CONTENT_ERROR);
    EXPECT_EQ(a.length, 11);
    EXPECT_FALSE(a.flags & ELEM_NO_END_TAG);
}

// A new document has flags 0. With DOC_CASE_INSENSITIVE set before the parse, "<A></a>" is well
// formed, unlike the same text in the message table.
TEST(XmlParse, CaseInsensitiveNames)
{
    CXmlDocument doc;
    EXPECT_EQ(doc.GetDocFlags(), 0);
    doc.SetDocFlags(DOC_CASE_INSENSITIVE);
    EXPECT_TRUE(doc.SetDocumentText("<A></a>"));
}

// A '>' outside a tag ends a text node and belongs to it. "a > b<" reads as "a >" (0, length 3),
// then " b" (3, length 2), which stops before the '<'.
TEST(XmlParse, GreaterThanSplitsText)
{
    const std::string text = "a > b<";
    xml_detail::TagCursor cursor(text, 0);
    xml_detail::NodeToken token;
    ASSERT_EQ(xml_detail::ScanNode(cursor, token), XML_NODE_TEXT);
    EXPECT_EQ(token.length, 3);
    ASSERT_EQ(xml_detail::ScanNode(cursor, token), XML_NODE_TEXT);
    EXPECT_EQ(token.start, 3);
    EXPECT_EQ(token.length, 2);
}

// 70,000 children, plus r and record 0, give 70,002 records, so they reach past the first segment
// of 65,536. Records are numbered in document order, which makes the i-th e record i + 2.
TEST(XmlParse, TwoSegmentsOfRecords)
{
    const int count = 70000;
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<e>" + std::to_string(i) + "</e>";
    text += "</r>";
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    ASSERT_TRUE(doc.CheckWellFormed());
    ASSERT_EQ(doc.GetElementCount(), count + 2);
    // Every record resolves to its element, across the segment boundary.
    int pos = doc.GetRecord(1).firstChild;
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(pos, i + 2);
        const ElemRecord& e = doc.GetRecord(pos);
        ASSERT_EQ(text.compare(static_cast<size_t>(e.start), 3, "<e>"), 0);
        pos = e.nextSibling;
    }
    // The last child's nextSibling is 0, not the first child, so a forward walk ends.
    EXPECT_EQ(pos, 0);
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    // The count is from zero: index 66000 is the e whose data is "66000", record 66002, which lies
    // in the second segment.
    ASSERT_TRUE(doc.FindNthElement("e", 66000));
    EXPECT_EQ(doc.GetElementData(), "66000");
}

// Assigning a document to itself must leave it well formed. b = a copies the text, so editing b
// leaves a's text as it was. The copy constructor keeps the cursor, and a moved-from document is
// left with an empty text.
TEST(XmlParse, CopyIsIndependent)
{
    CXmlDocument a("<r><x>1</x></r>", -1);
    a = a;
    EXPECT_TRUE(a.CheckWellFormed());
    CXmlDocument b;
    b = a;
    ASSERT_TRUE(b.FindElement("r"));
    ASSERT_TRUE(b.EnterElement());
    ASSERT_TRUE(b.FindElement("x"));
    ASSERT_TRUE(b.SetElementData("22", 0));
    EXPECT_EQ(b.GetDocumentText(), "<r><x>22</x></r>");
    EXPECT_EQ(a.GetDocumentText(), "<r><x>1</x></r>");
    CXmlDocument c(b);
    EXPECT_EQ(c.GetMainPos(), b.GetMainPos());
    EXPECT_EQ(c.GetElementData(), "22");
    CXmlDocument moved(std::move(c));
    EXPECT_EQ(moved.GetElementData(), "22");
    EXPECT_EQ(c.GetDocumentText(), "");
}

// An rvalue string is taken over. A text that fails to parse makes SetDocumentText answer false. A
// const string is copied and stays unchanged. ReleaseDocumentText hands the text out and leaves
// the document empty with "Empty document", and a null pointer with any length gets the same
// message and false.
TEST(XmlParse, TakesOverAStringAndReparsesWithNewText)
{
    std::string text = "<r/>";
    CXmlDocument doc(std::move(text));
    EXPECT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ(doc.GetDocumentText(), "<r/>");
    EXPECT_FALSE(doc.SetDocumentText("<r>", 3));
    const std::string kept = "<k>v</k>";
    EXPECT_TRUE(doc.SetDocumentText(kept));
    EXPECT_EQ(kept, "<k>v</k>");
    std::string handed = doc.ReleaseDocumentText();
    EXPECT_EQ(handed, "<k>v</k>");
    EXPECT_EQ(doc.GetDocumentText(), "");
    EXPECT_EQ(doc.GetResultText(), "Empty document");
    EXPECT_TRUE(doc.SetDocumentText(nullptr, 5) == false);
    EXPECT_EQ(doc.GetResultText(), "Empty document");
}
}  // namespace

namespace
{
// Long texts are copied with marks on the blocks that hold markup; the parse
// must come out the same as over a text handed over without marks.
TEST(XmlParse, MarkedCopyParsesLikeAnUnmarkedText)
{
    // A fixed seed builds the same texts on every run, so a failure repeats.
    std::mt19937 rng(99);
    // Index 2 is an empty string in the table. Pick 2 overwrites a byte with NUL instead of
    // inserting, so the length stays the same.
    const char* specials[] = {"<", ">", "" /* a NUL, below */, "<a>", "</a>", "<b/>", "<!--", "-->",
                              "<![CDATA[", "]]>", "<?p", "?>"};
    for (int round = 0; round < 12; ++round)
    {
        std::string text = "<root>";
        text.append(round == 0 ? 5000000 : 300000 + rng() % 300000, 'A');  // the first one streams past the cache
        text += "</root>";
        const int inserts = static_cast<int>(rng() % 40);
        for (int i = 0; i < inserts; ++i)
        {
            // Often right at a block boundary, where a mark ends.
            size_t at = rng() % 2 ? ((rng() % (text.size() >> 12)) << 12) - rng() % 3 : rng() % text.size();
            // Any index past the end, including one that wrapped below zero when the boundary is
            // 0, is clamped to the last byte.
            if (at >= text.size())
                at = text.size() - 1;
            const int pick = static_cast<int>(rng() % 12);
            if (pick == 2)
                text[at] = '\0';
            else
                text.insert(at, specials[pick]);
        }
        CXmlDocument marked;
        // The pointer-and-length overload copies the text, the marked path. The temporary string
        // passed on the next lines takes the unmarked one.
        marked.SetDocumentText(text.c_str(), static_cast<int>(text.size()));
        CXmlDocument plain;
        plain.SetDocumentText(std::string(text));
        ASSERT_EQ(marked.GetResultText(), plain.GetResultText()) << round;
        ASSERT_EQ(marked.GetElementCount(), plain.GetElementCount()) << round;
        // Every record, record 0 included, must agree field by field.
        for (int e = 0; e < marked.GetElementCount(); ++e)
        {
            const ElemRecord& a = marked.GetRecord(e);
            const ElemRecord& b = plain.GetRecord(e);
            ASSERT_EQ(a.start, b.start);
            ASSERT_EQ(a.length, b.length);
            ASSERT_EQ(a.startTagLength, b.startTagLength);
            ASSERT_EQ(a.endTagLength, b.endTagLength);
            ASSERT_EQ(a.flags, b.flags);
            ASSERT_EQ(a.parent, b.parent);
            ASSERT_EQ(a.nextSibling, b.nextSibling);
        }
        // The copy must equal the text byte for byte, NULs included.
        ASSERT_EQ(marked.GetDocumentText(), text);
    }
}

// One document given ever longer texts (each a new, larger buffer) and then a
// shorter one holds each text whole and parses it.
TEST(XmlParse, ReusedDocumentHoldsEachLongerText)
{
    CXmlDocument doc;
    // The lengths grow to 5 MiB and 7 MiB, then drop to 4 MiB, so a shorter text follows longer
    // buffers.
    for (const size_t length : {size_t(1000), size_t(300000), size_t(5) << 20, size_t(7) << 20, size_t(4) << 20})
    {
        std::string text = "<r><d>";
        for (size_t i = 0; text.size() < length; ++i)
            text += static_cast<char>('A' + i % 26);
        text += "</d></r>";
        ASSERT_TRUE(doc.SetDocumentText(text.c_str(), static_cast<int>(text.size()))) << length;
        ASSERT_EQ(doc.GetDocumentText(), text) << length;
        ASSERT_TRUE(doc.FindElement("r") && doc.EnterElement() && doc.FindElement("d")) << length;
        // d's data is the whole text less 14 bytes: 6 for "<r><d>" and 8 for "</d></r>".
        ASSERT_EQ(doc.GetElementData().size(), text.size() - 14) << length;
    }
}
}  // namespace
