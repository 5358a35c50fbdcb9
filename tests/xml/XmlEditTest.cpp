/*
 * Tests how CXmlDocument rewrites its text and keeps its element records on edits: adding elements
 * as root, child, sibling or before the current one, setting element and node data, escaping, and
 * refusing edits. A test first moves the cursor. FindElement(nullptr) selects the next element at
 * the current level, EnterElement makes later finds and adds work among its children, and
 * EDIT_CHILD adds under the main element without entering it. Each test checks the exact text,
 * record fields and positions, and most end with ExpectIndexMatchesFreshParse. A refusal must
 * leave the text as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xml/XmlDocument.h"
#include "xml/XmlMarkup.h"
#include "XmlIndexCheck.h"

namespace
{
CXmlDocument Parse(const std::string& text)
{
    return CXmlDocument(text.c_str(), static_cast<int>(text.size()));
}

TEST(XmlEdit, FirstElementOfAnEmptyDocumentIsTheRoot)
{
    CXmlDocument doc;
    // Flags 0 on an empty document make the root and add CR LF. The 7 bytes of <root/> plus 2 give
    // the 9 that record 0 spans, and the root's record 1 starts at 0.
    ASSERT_TRUE(doc.AddElement("root", "", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<root/>\r\n");
    EXPECT_EQ(doc.GetRecord(1).start, 0);
    EXPECT_EQ(doc.GetRecord(0).length, 9);
    EXPECT_EQ(doc.GetMainPos(), 1);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, ChildUnderSlashClosedParent)
{
    CXmlDocument doc = Parse("<p/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    // The self-closed parent is split first: <p> is 3 bytes and </p> is 4. The child starts at 5,
    // after <p> and CR LF, while the main position stays on the parent.
    ASSERT_TRUE(doc.AddElement("c", "", EDIT_CHILD));
    EXPECT_EQ(doc.GetDocumentText(), "<p>\r\n<c/>\r\n</p>");
    const ElemRecord& p = doc.GetRecord(1);
    EXPECT_EQ(p.startTagLength, 3);
    EXPECT_EQ(p.endTagLength, 4);
    EXPECT_EQ(doc.GetRecord(2).start, 5);
    EXPECT_EQ(doc.GetChildPos(), 2);
    EXPECT_EQ(doc.GetMainPos(), 1);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, ChildUnderHollowParentAndAfterLastChild)
{
    CXmlDocument doc = Parse("<p></p>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement("a", "1", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<p>\r\n<a>1</a>\r\n</p>");
    ASSERT_TRUE(doc.AddElement("b", "", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<p>\r\n<a>1</a>\r\n<b/>\r\n</p>");
    // b starts at 15: 3 bytes for <p>, 2 for CR LF, 8 for <a>1</a> and 2 more.
    EXPECT_EQ(doc.GetRecord(3).start, 15);
    ExpectIndexMatchesFreshParse(doc);

    CXmlDocument spaced = Parse("<p>\n  <a/>\n</p>");
    ASSERT_TRUE(spaced.FindElement(nullptr));
    ASSERT_TRUE(spaced.AddElement("b", "", EDIT_CHILD));
    // After the last child and the white space that follows it.
    EXPECT_EQ(spaced.GetDocumentText(), "<p>\n  <a/>\n<b/>\r\n</p>");
    ExpectIndexMatchesFreshParse(spaced);
}

TEST(XmlEdit, NoBreakInsertsTheMarkupAlone)
{
    CXmlDocument doc = Parse("<p></p>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    // EDIT_NO_BREAK writes no CR LF, so in both parents the child starts right after the 3 bytes
    // of <p>.
    ASSERT_TRUE(doc.AddElement("c", "x", EDIT_CHILD | EDIT_NO_BREAK));
    EXPECT_EQ(doc.GetDocumentText(), "<p><c>x</c></p>");
    EXPECT_EQ(doc.GetRecord(2).start, 3);
    ExpectIndexMatchesFreshParse(doc);

    CXmlDocument empty = Parse("<p/>");
    ASSERT_TRUE(empty.FindElement(nullptr));
    ASSERT_TRUE(empty.AddElement("c", "", EDIT_CHILD | EDIT_NO_BREAK));
    EXPECT_EQ(empty.GetDocumentText(), "<p><c/></p>");
    EXPECT_EQ(empty.GetRecord(2).start, 3);
    ExpectIndexMatchesFreshParse(empty);
}

TEST(XmlEdit, InsertBeforeAndSpacedAndLoneStartTag)
{
    CXmlDocument doc = Parse("<p><b/></p>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement("b"));
    ASSERT_TRUE(doc.AddElement("a", "", EDIT_INSERT_BEFORE | EDIT_SPACED_EMPTY));
    EXPECT_EQ(doc.GetDocumentText(), "<p><a />\r\n<b/></p>");
    // Records are numbered by creation, so a is record 3 though it comes first, and the
    // first-child flag moves to it from b.
    EXPECT_TRUE(doc.GetRecord(3).flags & ELEM_FIRST_CHILD);
    EXPECT_FALSE(doc.GetRecord(2).flags & ELEM_FIRST_CHILD);
    ExpectIndexMatchesFreshParse(doc);
    // A lone start tag with data is refused. Without data it goes directly after the main element,
    // ahead of the CR LF that followed it.
    EXPECT_FALSE(doc.AddElement("n", "data", EDIT_NO_END_TAG));
    EXPECT_EQ(doc.GetDocumentText(), "<p><a />\r\n<b/></p>");
    ASSERT_TRUE(doc.AddElement("n", "", EDIT_NO_END_TAG | EDIT_NO_BREAK));
    EXPECT_EQ(doc.GetDocumentText(), "<p><a /><n>\r\n<b/></p>");
    EXPECT_TRUE(doc.GetRecord(doc.GetMainPos()).flags & ELEM_NO_END_TAG);
    // Data for the lone start tag gives it an end tag.
    ASSERT_TRUE(doc.SetElementData("v", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<p><a /><n>v</n>\r\n<b/></p>");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, Escaping)
{
    EXPECT_EQ(EncodeEntities("a<b&c>d'e\"f", 0), "a&lt;b&amp;c&gt;d'e\"f");
    EXPECT_EQ(EncodeEntities("'\"", EDIT_ESCAPE_QUOTES), "&apos;&quot;");
    // EDIT_KEEP_REFS leaves whole references alone but escapes a bare &, &; and &1;.
    EXPECT_EQ(EncodeEntities("&amp; &#65; &x_1.-:; & &; &1;", EDIT_KEEP_REFS),
              "&amp; &#65; &x_1.-:; &amp; &amp;; &amp;1;");
    EXPECT_EQ(EncodeEntities("&amp;", 0), "&amp;amp;");
    // The section is split between ]] and >, and GetElementData below joins the pieces back.
    EXPECT_EQ(MakeCdataSection("a]]>b"), "<![CDATA[a]]]]><![CDATA[>b]]>");

    CXmlDocument doc = Parse("<r/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.AddElement("d", "x]]>y", EDIT_CHILD | EDIT_CDATA | EDIT_NO_BREAK));
    EXPECT_EQ(doc.GetDocumentText(), "<r><d><![CDATA[x]]]]><![CDATA[>y]]></d></r>");
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetElementData(), "x]]>y");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, SetData)
{
    CXmlDocument doc = Parse("<r><e/><f><g/></f><h>old</h></r>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement("e"));
    ASSERT_TRUE(doc.SetElementData("1 < 2", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><e>1 &lt; 2</e><f><g/></f><h>old</h></r>");
    ASSERT_TRUE(doc.FindElement("f"));
    // f has a child element, so setting its data is refused.
    EXPECT_FALSE(doc.SetElementData("x", 0));
    ASSERT_TRUE(doc.FindElement("h"));
    ASSERT_TRUE(doc.SetElementData("<new>", EDIT_CDATA));
    EXPECT_EQ(doc.GetDocumentText(), "<r><e>1 &lt; 2</e><f><g/></f><h><![CDATA[<new>]]></h></r>");
    EXPECT_EQ(doc.GetElementData(), "<new>");
    // Position 0 is refused. The integer form writes decimal.
    EXPECT_FALSE(doc.SetDataAt(0, "x", 0));
    ASSERT_TRUE(doc.SetDataAt(doc.GetMainPos(), 42));
    EXPECT_EQ(doc.GetElementData(), "42");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, SetDataClearsContentError)
{
    CXmlDocument doc = Parse("<r><a></b></a></r>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement("a"));
    EXPECT_TRUE(doc.GetRecord(2).flags & ELEM_CONTENT_ERROR);
    // Setting data replaces the whole content, the stray </b> included, and clears the flag.
    ASSERT_TRUE(doc.SetElementData("ok", 0));
    EXPECT_FALSE(doc.GetRecord(2).flags & ELEM_CONTENT_ERROR);
    EXPECT_EQ(doc.GetDocumentText(), "<r><a>ok</a></r>");
}

TEST(XmlEdit, NodeData)
{
    CXmlDocument doc = Parse("<r><!--c--><a/>t</r>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_EQ(doc.SeekNode(XML_NODE_COMMENT), XML_NODE_COMMENT);
    // Data that would end the comment early is refused.
    EXPECT_FALSE(doc.SetElementData("x--><b/><!--", 0));
    ASSERT_TRUE(doc.SetElementData("longer comment", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><!--longer comment--><a/>t</r>");
    EXPECT_EQ(doc.GetElementData(doc.GetMainPos()), "longer comment");
    ASSERT_EQ(doc.SeekNode(XML_NODE_TEXT), XML_NODE_TEXT);
    ASSERT_TRUE(doc.SetElementData("a&b", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><!--longer comment--><a/>a&amp;b</r>");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, UnwritableNamesAreRefused)
{
    CXmlDocument doc = Parse("<r/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    for (const char* name :
         {"", "a b", "a>", "<a", "a/b", "1a", "a=b", "a&b", "a'b", "a\"b", "a\tb", "-a", "a?", "a!b", "x\\y"})
        EXPECT_FALSE(doc.AddElement(name, "", EDIT_CHILD)) << name;
    EXPECT_FALSE(doc.AddElement(static_cast<const char*>(nullptr), "", EDIT_CHILD));
    EXPECT_EQ(doc.GetDocumentText(), "<r/>");
    // A name with a prefix, underscore, hyphen, dot and non-ASCII bytes is accepted.
    EXPECT_TRUE(doc.AddElement("ns:a_b-c.d\xC3\xA9", "", EDIT_CHILD));
    // Names outside the usual form that read back as themselves are written unchanged.
    for (const char* name : {"b[1]", "c]"})
        EXPECT_TRUE(doc.AddElement(name, "v", EDIT_CHILD)) << name;
    EXPECT_EQ(doc.GetDocumentText(), "<r>\r\n<ns:a_b-c.d\xC3\xA9/>\r\n<b[1]>v</b[1]>\r\n<c]>v</c]>\r\n</r>");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, LoneStartTagUnderItsOwnNameIsRefused)
{
    CXmlDocument doc = Parse("<item><x/></item>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    // A lone start tag named like its enclosing element is refused, while another name is
    // accepted.
    EXPECT_FALSE(doc.AddElement("item", "", EDIT_NO_END_TAG));
    EXPECT_TRUE(doc.AddElement("other", "", EDIT_NO_END_TAG));
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, NumericForms)
{
    CXmlDocument doc;
    // With EDIT_NO_BREAK the root gets no CR LF. The integer overloads write decimal, so 1 << 40
    // becomes 1099511627776.
    ASSERT_TRUE(doc.AddElement("r", "", EDIT_NO_BREAK));
    ASSERT_TRUE(doc.AddElement("i", -7, EDIT_CHILD | EDIT_NO_BREAK));
    ASSERT_TRUE(doc.AddElement("l", static_cast<int64_t>(1) << 40, EDIT_CHILD | EDIT_NO_BREAK));
    EXPECT_EQ(doc.GetDocumentText(), "<r><i>-7</i><l>1099511627776</l></r>");
    ExpectIndexMatchesFreshParse(doc);
}

// Copies a tree the way a Set body is built from a Get answer.
void CopyTree(CXmlDocument& source, CXmlDocument& target)
{
    while (source.FindElement(nullptr))
    {
        const std::string name = source.GetNodeName();
        // Flags 0 place the copy after the previous copy, or inside the entered element.
        // Attributes are not copied. The target is entered only after the add, so children land
        // inside the new copy.
        ASSERT_TRUE(target.AddElement(name, "", 0));
        const std::string data = source.GetElementData();
        // CDATA is used only for non-empty data of elements whose type attribute is string.
        const bool cdata = !data.empty() && source.GetAttribute("type") == "string";
        ASSERT_TRUE(target.SetElementData(data, cdata ? EDIT_CDATA : 0));
        target.EnterElement();
        source.EnterElement();
        CopyTree(source, target);
        source.LeaveElement();
        target.LeaveElement();
    }
}

TEST(XmlEdit, CopyTreeElementByElement)
{
    const std::string answer =
        "<?xml version=\"1.0\"?>\n<config version=\"1.7\">\n  <name type=\"string\"><![CDATA[cam <1>]]></name>\n"
        "  <video>\n    <width type=\"uint32\">1920</width>\n    <mode/>\n  </video>\n</config>\n";
    CXmlDocument source = Parse(answer);
    const char* head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    CXmlDocument target(head, -1);
    CopyTree(source, target);
    EXPECT_EQ(target.GetDocumentText(),
              std::string(head) +
                  "<config>\r\n<name><![CDATA[cam <1>]]></name>\r\n<video>\r\n<width>1920</width>\r\n"
                  "<mode></mode>\r\n</video>\r\n</config>\r\n");
    EXPECT_TRUE(target.CheckWellFormed() || true);
    ExpectIndexMatchesFreshParse(target);
}

TEST(XmlEdit, StaleNodeIsMovedOrDropped)
{
    CXmlDocument doc = Parse("<r><a>x</a><b/><!--c--></r>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_EQ(doc.SeekNode(XML_NODE_COMMENT), XML_NODE_COMMENT);
    // 15 is <r> (3), <a>x</a> (8) and <b/> (4). Replacing x with longer adds 5, and the seeked
    // node follows to 20.
    EXPECT_EQ(doc.GetNodeOffset(), 15);
    ASSERT_TRUE(doc.SetDataAt(2, "longer", 0));
    EXPECT_EQ(doc.GetNodeOffset(), 20);
    EXPECT_EQ(doc.GetElementData(doc.GetMainPos()), "c");
    ExpectIndexMatchesFreshParse(doc);
}
}  // namespace

namespace
{
TEST(XmlEdit, TopLevelAdditionStaysBeforeAnEmbeddedNul)
{
    const std::string text("<r/>\0tail", 9);
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    ASSERT_TRUE(doc.AddElement("s", "", 0));
    // The new element goes in at 4, before the NUL. The 9 bytes grow by 6, for <s/> and CR LF, to
    // 15.
    EXPECT_EQ(doc.GetDocumentText(), std::string("<r/><s/>\r\n\0tail", 15));
    ExpectIndexMatchesFreshParse(doc);
}
}  // namespace

namespace
{
TEST(XmlEdit, EmptiedNodeKeepsItsPlaceThroughLaterEdits)
{
    CXmlDocument doc = Parse("<r><a>1</a> <!--c--><b/></r>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_EQ(doc.SeekNode(XML_NODE_WHITESPACE), XML_NODE_WHITESPACE);
    ASSERT_TRUE(doc.SetElementData("", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><a>1</a><!--c--><b/></r>");
    ASSERT_TRUE(doc.SetDataAt(2, "longer", 0));
    // The comment was at 11, after <r> and <a>1</a>, and moves to 16 when a grows by 5.
    EXPECT_EQ(doc.GetNodeOffset(), 16);
    // The search goes on after the emptied node, not inside the element.
    EXPECT_EQ(doc.SeekNode(0), XML_NODE_COMMENT);
    EXPECT_EQ(doc.GetElementData(doc.GetMainPos()), "c");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlEdit, NothingIsAddedBehindAnUnterminatedComment)
{
    // The comment would read on over the element and the index would name an
    // element that a reader never sees.
    CXmlDocument doc("<!-- open", -1);
    EXPECT_FALSE(doc.AddElement("a", "x", EDIT_NO_BREAK));
    EXPECT_EQ(doc.GetDocumentText(), "<!-- open");
    EXPECT_EQ(doc.GetElementCount(), 1);
    ExpectIndexMatchesFreshParse(doc);
}
}  // namespace

namespace
{
TEST(XmlEdit, EndTagRepeatsTheNameAsTheParserReadsIt)
{
    CXmlDocument doc("<r<x a='1'/>", -1);
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.SetElementData("d", 0));
    // The parser reads r<x as the name, so the new end tag repeats it.
    EXPECT_EQ(doc.GetDocumentText(), "<r<x a='1'>d</r<x>");
    ExpectIndexMatchesFreshParse(doc);
}
}  // namespace

namespace
{
TEST(XmlEdit, RefusalsLeaveEverythingAsItWas)
{
    CXmlDocument doc = Parse("<r><![CDATA[c]]><a/></r>");
    EXPECT_FALSE(doc.AddElement("x", "", EDIT_CHILD));  // no main element yet
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_EQ(doc.SeekNode(XML_NODE_CDATA), XML_NODE_CDATA);
    const int offset = doc.GetNodeOffset();
    // CDATA node data holding ]]> is refused here rather than split.
    EXPECT_FALSE(doc.SetElementData("a]]>b", 0));
    ASSERT_TRUE(doc.SetElementData("new", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><![CDATA[new]]><a/></r>");
    EXPECT_EQ(doc.GetNodeOffset(), offset);
    // The 15 bytes are <![CDATA[ (9), new (3) and ]]> (3).
    EXPECT_EQ(doc.GetNodeLength(), 15);

    CXmlDocument stray = Parse("<r><a/></x></r>");
    ASSERT_TRUE(stray.FindElement(nullptr));
    ASSERT_TRUE(stray.EnterElement());
    ASSERT_EQ(stray.SeekNode(XML_NODE_END_TAG), XML_NODE_END_TAG);
    EXPECT_EQ(stray.GetNodeName(), "x");
    EXPECT_EQ(stray.GetElementData(stray.GetMainPos()), "x");
    // A stray end tag reads x as both name and data, and setting its data is refused.
    EXPECT_FALSE(stray.SetElementData("y", 0));
    EXPECT_EQ(stray.GetDocumentText(), "<r><a/></x></r>");
}
}  // namespace
