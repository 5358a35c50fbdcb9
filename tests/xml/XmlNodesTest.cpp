// Nodes, sub-documents, whole contents, attributes and removal.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xml/XmlDocument.h"
#include "XmlIndexCheck.h"

namespace
{
// Builds a document from the string's bytes and their count, so the text need not end in a null
// byte.
CXmlDocument Parse(const std::string& text)
{
    // The constructor takes its length as an int, so the size_t size is narrowed here.
    return CXmlDocument(text.c_str(), static_cast<int>(text.size()));
}

// The first element of the document, entered.
void EnterRoot(CXmlDocument& doc)
{
    // A failed ASSERT here returns only from this helper, not from the calling test, which then
    // goes on with a document that was not entered.
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
}

// ---- attributes ----

struct AttributeCase
{
    // Whole document text before the edit.
    const char* text;
    const char* name;
    const char* value;
    // Whole document text the edit must produce.
    const char* expected;
};

TEST(XmlNodes, SetAttributeWritesADoubleQuotedValue)
{
    // The new value is always written in double quotes, and the other attributes keep their own
    // quoting. A new attribute goes after the last one and before any blanks, so `<a  >` becomes
    // `<a z=""  >`. Quote, apostrophe, `<`, `&` and `>` are written as entities, while
    // GetAttribute gives back the raw value.
    const AttributeCase cases[] = {
        {"<a x='1' y=\"2\"/>", "x", "v", "<a x=\"v\" y=\"2\"/>"},
        {"<a x=1 y='2'>t</a>", "x", "v", "<a x=\"v\" y='2'>t</a>"},
        {"<a x='1' />", "z", "v", "<a x='1' z=\"v\" />"},
        {"<a>t</a>", "z", "v", "<a z=\"v\">t</a>"},
        {"<a  >t</a>", "z", "", "<a z=\"\"  >t</a>"},
        {"<a x='1'/>", "x", "q\"s'l<a&g>", "<a x=\"q&quot;s&apos;l&lt;a&amp;g&gt;\"/>"},
        // An attribute without value keeps its name and gets the value.
        {"<a checked>t</a>", "checked", "yes", "<a checked=\"yes\">t</a>"},
        {"<a checked />", "checked", "yes", "<a checked=\"yes\" />"},
    };
    for (const AttributeCase& c : cases)
    {
        CXmlDocument doc = Parse(c.text);
        ASSERT_TRUE(doc.FindElement(nullptr));
        // Record 1 is the first element parsed, here a; only its start tag is rewritten.
        const int before = doc.GetRecord(1).startTagLength;
        ASSERT_TRUE(doc.SetAttributeAt(doc.GetMainPos(), c.name, c.value)) << c.text;
        EXPECT_EQ(doc.GetDocumentText(), c.expected);
        EXPECT_EQ(doc.GetAttribute(c.name), c.value) << c.text;
        // Growth of the whole text. For `<a x='1' />` (11 bytes) to `<a x='1' z="v" />` (17 bytes)
        // it is 6; replacing `x='1'` with `x="v"` gives 0.
        const int grown = static_cast<int>(std::string(c.expected).size() - std::string(c.text).size());
        // Since only a's start tag changes, its recorded length grows by exactly the growth of the
        // whole text.
        EXPECT_EQ(doc.GetRecord(1).startTagLength, before + grown) << c.text;
        ExpectIndexMatchesFreshParse(doc);
    }
}

TEST(XmlNodes, SetAttributeMovesTheElementsBehind)
{
    // Both a's child b and its sibling c lie behind the edited start tag.
    CXmlDocument doc = Parse("<r><a x='1'><b/></a><c/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("a"));
    // The integer overload of SetAttributeAt writes the number as text. `x='1'` (5 bytes) becomes
    // `x="12345"` (9 bytes), so everything behind it moves by 4.
    ASSERT_TRUE(doc.SetAttributeAt(doc.GetMainPos(), "x", 12345));
    EXPECT_EQ(doc.GetDocumentText(), "<r><a x=\"12345\"><b/></a><c/></r>");
    ExpectIndexMatchesFreshParse(doc);
    // Finding c by name after the edit shows its stored position moved with the text.
    ASSERT_TRUE(doc.FindElement("c"));
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "c");
}

TEST(XmlNodes, SetAttributeOfTheCurrentProcessingInstruction)
{
    CXmlDocument doc = Parse("<?pi x=\"1\"?><r/>");
    // SeekNode(0) lands on the PI here, the first node of the document.
    ASSERT_EQ(doc.SeekNode(0), XML_NODE_PI);
    ASSERT_TRUE(doc.SetAttributeAt(doc.GetMainPos(), "y", "2"));
    EXPECT_EQ(doc.GetDocumentText(), "<?pi x=\"1\" y=\"2\"?><r/>");
    // The node now spans the whole rewritten PI, `<?pi x="1" y="2"?>`: 4 bytes for `<?pi`, 6 for `
    // x="1"`, 6 for ` y="2"` and 2 for `?>`.
    EXPECT_EQ(doc.GetNodeLength(), 18);
    EXPECT_EQ(doc.GetAttribute("y"), "2");
    ExpectIndexMatchesFreshParse(doc);
}

// ---- adding nodes ----

TEST(XmlNodes, AppendCommentAfterTheMainElement)
{
    CXmlDocument doc = Parse("<r><a/><b/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("a"));
    // Kept to show that appending a non-element node leaves the main element where it was.
    const int a = doc.GetMainPos();
    ASSERT_TRUE(doc.AppendNode(XML_NODE_COMMENT, " c ", 0));
    // A comment gets a CRLF after it, which lies outside the node itself.
    EXPECT_EQ(doc.GetDocumentText(), "<r><a/><!-- c -->\r\n<b/></r>");
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_COMMENT);
    EXPECT_EQ(doc.GetMainPos(), a);
    // The offset 7 is the length of `<r><a/>`, where the comment starts.
    EXPECT_EQ(doc.GetNodeOffset(), 7);
    // The length 10 is `<!-- c -->` without the CRLF behind it.
    EXPECT_EQ(doc.GetNodeLength(), 10);
    // For a comment node, GetElementData gives the text between the comment marks.
    EXPECT_EQ(doc.GetElementData(), " c ");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, AppendTextUnderAHollowParentHasNoLineBreak)
{
    // p has a start and an end tag with nothing between them, which the test name calls hollow.
    CXmlDocument doc = Parse("<r><p></p></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("p"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AppendNode(XML_NODE_TEXT, "a<b", 0));
    // Text is escaped on the way in, and no line break is added.
    EXPECT_EQ(doc.GetDocumentText(), "<r><p>a&lt;b</p></r>");
    // The offset 6 is `<r><p>`, and the node is the 6 bytes of `a&lt;b`.
    EXPECT_EQ(doc.GetNodeOffset(), 6);
    EXPECT_EQ(doc.GetNodeLength(), 6);
    // Inside p no element has been found, so the main position stays 0.
    EXPECT_EQ(doc.GetMainPos(), 0);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, AppendEachKindOfNode)
{
    struct Case
    {
        int type;
        const char* text;
        const char* expected;
    };
    // An element, white space and CDATA go in with no CRLF. A PI and a DOCTYPE node are followed
    // by one, and DOCTYPE text is written as given.
    const Case cases[] = {
        {XML_NODE_ELEMENT, "e", "<r><a/><e/><b/></r>"},
        {XML_NODE_WHITESPACE, " \t", "<r><a/> \t<b/></r>"},
        {XML_NODE_CDATA, "<x>", "<r><a/><![CDATA[<x>]]><b/></r>"},
        {XML_NODE_PI, "pi d", "<r><a/><?pi d?>\r\n<b/></r>"},
        {XML_NODE_DOCTYPE, "<!ELEMENT e ANY>", "<r><a/><!ELEMENT e ANY>\r\n<b/></r>"},
    };
    for (const Case& c : cases)
    {
        CXmlDocument doc = Parse("<r><a/><b/></r>");
        EnterRoot(doc);
        ASSERT_TRUE(doc.FindElement("a"));
        ASSERT_TRUE(doc.AppendNode(c.type, c.text, 0)) << c.text;
        EXPECT_EQ(doc.GetDocumentText(), c.expected);
        EXPECT_EQ(doc.GetNodeType(), c.type);
        ExpectIndexMatchesFreshParse(doc);
    }
}

TEST(XmlNodes, AppendedElementBecomesTheMainElement)
{
    CXmlDocument doc = Parse("<r><a/></r>");
    EnterRoot(doc);
    // No element is main after entering r, so inserting before puts n ahead of a as r's first
    // child.
    ASSERT_TRUE(doc.AppendNode(XML_NODE_ELEMENT, "n", EDIT_INSERT_BEFORE));
    EXPECT_EQ(doc.GetDocumentText(), "<r><n/><a/></r>");
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "n");
    // With an element as the current node, the node length reads 0.
    EXPECT_EQ(doc.GetNodeLength(), 0);
    ExpectIndexMatchesFreshParse(doc);
}

// ---- sub-documents and contents ----

TEST(XmlNodes, SubDocumentWithOneElement)
{
    CXmlDocument doc = Parse("<r><a/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("a"));
    // The blanks around the piece are dropped and a CRLF follows it, since flags are 0.
    EXPECT_TRUE(doc.AddSubDocument("  <s k='1'><t>x</t></s>  ", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><a/><s k='1'><t>x</t></s>\r\n</r>");
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "s");
    // The new s is linked under r, record 1.
    EXPECT_EQ(doc.GetRecord(doc.GetMainPos()).parent, 1);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, SubDocumentWithTwoElementsIsAddedAndAnswersFalse)
{
    CXmlDocument doc = Parse("<r><a/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("a"));
    // Both elements are inserted, yet the call answers false because the piece held more than one
    // element. EDIT_NO_BREAK keeps out the CRLF.
    EXPECT_FALSE(doc.AddSubDocument("<s/><t/>", EDIT_NO_BREAK));
    EXPECT_EQ(doc.GetDocumentText(), "<r><a/><s/><t/></r>");
    const int s = doc.GetMainPos();
    EXPECT_EQ(doc.GetElementName(s), "s");
    EXPECT_EQ(doc.GetRecord(s).parent, 1);
    // s's next sibling t is linked under r as well.
    EXPECT_EQ(doc.GetRecord(doc.GetRecord(s).nextSibling).parent, 1);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, SubDocumentWithoutElementIsAddedAsText)
{
    CXmlDocument doc = Parse("<r><a/><b/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("a"));
    // A piece with no element goes in verbatim as text, the answer is false and no element becomes
    // main.
    EXPECT_FALSE(doc.AddSubDocument("just text", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><a/>just text<b/></r>");
    EXPECT_EQ(doc.GetMainPos(), 0);
    ExpectIndexMatchesFreshParse(doc);
    ASSERT_TRUE(doc.FindElement("b"));
    // b's start is 16: `<r><a/>` is 7 bytes and `just text` is 9.
    EXPECT_EQ(doc.GetRecord(doc.GetMainPos()).start, 16);
}

TEST(XmlNodes, SubDocumentsAtTheDocumentLevelHaveLevelZero)
{
    CXmlDocument doc;
    // On an empty document the piece becomes a top-level element, at level 0.
    EXPECT_TRUE(doc.AddSubDocument("<a><b><c/></b></a>", 0));
    EXPECT_EQ(doc.GetRecord(doc.GetMainPos()).Level(), 0);
    ExpectIndexMatchesFreshParse(doc);
    ASSERT_TRUE(doc.EnterElement());
    // After entering a, the new d sits among a's children, one level down.
    EXPECT_TRUE(doc.AddSubDocument("<d><e/></d>", 0));
    EXPECT_EQ(doc.GetRecord(doc.GetMainPos()).Level(), 1);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, SubDocumentAsChildOfAnEmptyElement)
{
    CXmlDocument doc = Parse("<r><a/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("a"));
    // EDIT_CHILD turns the empty `<a/>` into a start and end tag and puts a CRLF on both sides of
    // s. s becomes the child position.
    EXPECT_TRUE(doc.AddSubDocument("<s/>", EDIT_CHILD));
    EXPECT_EQ(doc.GetDocumentText(), "<r><a>\r\n<s/>\r\n</a></r>");
    EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "s");
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, ReplaceContentLinksTheNewElements)
{
    CXmlDocument doc = Parse("<r><m>old<o><p/></o></m><z/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("m"));
    const int m = doc.GetMainPos();
    // Everything between m's tags, the old text and the o subtree, is replaced. The new elements
    // are linked under m.
    EXPECT_TRUE(doc.ReplaceContent("<x/>text<y a='1'><q/></y>"));
    EXPECT_EQ(doc.GetDocumentText(), "<r><m><x/>text<y a='1'><q/></y></m><z/></r>");
    const int x = doc.GetRecord(m).firstChild;
    EXPECT_EQ(doc.GetElementName(x), "x");
    EXPECT_EQ(doc.GetRecord(x).parent, m);
    EXPECT_EQ(doc.GetRecord(doc.GetRecord(x).nextSibling).parent, m);
    EXPECT_EQ(doc.GetMainPos(), m);
    // m stays main, while the child position is reset because the old children are gone.
    EXPECT_EQ(doc.GetChildPos(), 0);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, ReplaceContentOfEmptyAndUnendedElements)
{
    // An empty element gets an end tag and keeps any blank before its `/`, as in `<m >`. For the
    // unended m, c is not taken: the new content and `</m>` go right after m's start tag, and c
    // stays behind it.
    const char* const texts[][2] = {
        {"<r><m/></r>", "<r><m><n/></m></r>"},
        {"<r><m /></r>", "<r><m ><n/></m></r>"},
        {"<r><m><c/></r>", "<r><m><n/></m><c/></r>"},
    };
    for (const auto& t : texts)
    {
        CXmlDocument doc = Parse(t[0]);
        EnterRoot(doc);
        ASSERT_TRUE(doc.FindElement("m"));
        EXPECT_TRUE(doc.ReplaceContent("<n/>")) << t[0];
        EXPECT_EQ(doc.GetDocumentText(), t[1]);
        ExpectIndexMatchesFreshParse(doc);
    }
}

// ---- removal ----

TEST(XmlNodes, DeleteElementTakesTheWhiteSpaceUpToTheNextTag)
{
    // The white space after b, up to the next tag, goes with it. Text that begins with a blank
    // stays, and in the last case the CRLF before `</r>` goes along with b's subtree.
    const char* const texts[][2] = {
        {"<r><a/><b/>\r\n<c/></r>", "<r><a/><c/></r>"},
        {"<r><a/><b/> text<c/></r>", "<r><a/> text<c/></r>"},
        {"<r><a/><b><x/></b>\r\n</r>", "<r><a/></r>"},
    };
    for (const auto& t : texts)
    {
        CXmlDocument doc = Parse(t[0]);
        EnterRoot(doc);
        ASSERT_TRUE(doc.FindElement("b"));
        ASSERT_TRUE(doc.DeleteElement());
        EXPECT_EQ(doc.GetDocumentText(), t[1]);
        // The element before the deleted one becomes main.
        EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "a");
        ExpectIndexMatchesFreshParse(doc);
    }
}

TEST(XmlNodes, DeleteChildAndFirstElements)
{
    // Without entering, r is main, so FindChildElement looks among r's children.
    CXmlDocument doc = Parse("<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindChildElement("a"));
    ASSERT_TRUE(doc.DeleteChildElement());
    EXPECT_EQ(doc.GetDocumentText(), "<r><b/></r>");
    // After deleting a child, no child is current and the current node reads as an element.
    EXPECT_EQ(doc.GetChildPos(), 0);
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_ELEMENT);
    ExpectIndexMatchesFreshParse(doc);
    ASSERT_TRUE(doc.FindChildElement("b"));
    ASSERT_TRUE(doc.DeleteChildElement());
    EXPECT_EQ(doc.GetDocumentText(), "<r></r>");
    // With its last child gone, r records no first child.
    EXPECT_EQ(doc.GetRecord(1).firstChild, 0);
    ExpectIndexMatchesFreshParse(doc);
}

TEST(XmlNodes, DeleteNodeMakesTheNodeBeforeCurrent)
{
    CXmlDocument doc = Parse("<r><a/>t<!--c--><b/></r>");
    EnterRoot(doc);
    ASSERT_EQ(doc.SeekNode(XML_NODE_COMMENT), XML_NODE_COMMENT);
    // Deleting a node makes the node before it current, here the text t.
    ASSERT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetDocumentText(), "<r><a/>t<b/></r>");
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_TEXT);
    // The offset 7 and length 1 are the `t` right after `<r><a/>`.
    EXPECT_EQ(doc.GetNodeOffset(), 7);
    EXPECT_EQ(doc.GetNodeLength(), 1);
    ExpectIndexMatchesFreshParse(doc);
    ASSERT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetDocumentText(), "<r><a/><b/></r>");
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_ELEMENT);
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "a");
    // Deleting the element a through DeleteNode leaves nothing before it inside r.
    ASSERT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetDocumentText(), "<r><b/></r>");
    EXPECT_EQ(doc.GetMainPos(), 0);
    // Both the main position and the node type fall to 0.
    EXPECT_EQ(doc.GetNodeType(), 0);
    ExpectIndexMatchesFreshParse(doc);
    // With no node current, DeleteNode refuses.
    EXPECT_FALSE(doc.DeleteNode());
}

// Removing the only fault, a stray end tag or a malformed node, makes the
// element and the document well formed again, as a new parse would find.
TEST(XmlNodes, DeletingTheOnlyFaultClearsTheErrors)
{
    // Each text is tried with both fault types, and SeekNode picks out the one that the text
    // holds.
    const int faults[] = {XML_NODE_END_TAG, XML_NODE_ERROR};
    int removed = 0;
    for (const char* text : {"<r><a/></x><b/></r>", "<r><a/><1x><b/></r>"})
        for (int fault : faults)
        {
            CXmlDocument doc = Parse(text);
            EXPECT_FALSE(doc.CheckWellFormed());
            // Before the deletion, the fault is flagged on the root, record 1.
            EXPECT_TRUE(doc.GetRecord(1).flags & ELEM_CONTENT_ERROR);
            EnterRoot(doc);
            // This fault type is not in this text, so the pair is skipped.
            if (doc.SeekNode(fault) != fault)
                continue;
            ASSERT_TRUE(doc.DeleteNode()) << text;
            ++removed;
            EXPECT_EQ(doc.GetDocumentText(), "<r><a/><b/></r>");
            // Deleting the only fault clears the root's content-error flag.
            EXPECT_FALSE(doc.GetRecord(1).flags & ELEM_CONTENT_ERROR) << text;
            EXPECT_TRUE(doc.CheckWellFormed()) << text;
            ExpectIndexMatchesFreshParse(doc);
        }
    EXPECT_EQ(removed, 2);  // each text's fault was found and removed
}

// Text put next to text or white space reads as one node with it: the cursor
// names that whole node, and the edits that go after it are taken.
TEST(XmlNodes, AppendedTextIsCurrentAsTheNodeAScanReads)
{
    struct Case
    {
        std::function<bool(CXmlDocument&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {[](CXmlDocument& d) { return d.AppendNode(XML_NODE_TEXT, "u", 0); }, "<r><x/>t\r\nu</r>"},
        {[](CXmlDocument& d) { return d.AppendNode(XML_NODE_CDATA, "c", 0); }, "<r><x/>t\r\n<![CDATA[c]]></r>"},
        {[](CXmlDocument& d) { return d.AddSubDocument("<y/>", EDIT_NO_BREAK); }, "<r><x/>t\r\n<y/></r>"},
    };
    for (const Case& c : cases)
    {
        // A CRLF follows x, so text appended after x runs into that white space.
        CXmlDocument doc = Parse("<r><x/>\r\n</r>");
        EnterRoot(doc);
        ASSERT_TRUE(doc.FindElement("x"));
        // The appended `t` joins the CRLF into one text node, `t\r\n` at offset 7 with length 3.
        ASSERT_TRUE(doc.AppendNode(XML_NODE_TEXT, "t", 0));
        EXPECT_EQ(doc.GetDocumentText(), "<r><x/>t\r\n</r>");
        EXPECT_EQ(doc.GetNodeType(), XML_NODE_TEXT);
        EXPECT_EQ(doc.GetNodeOffset(), 7);
        EXPECT_EQ(doc.GetNodeLength(), 3);
        // Each second edit goes after the whole three-byte node, so the CRLF stays between t and
        // the new node.
        ASSERT_TRUE(c.edit(doc)) << c.expected;
        EXPECT_EQ(doc.GetDocumentText(), c.expected);
        ExpectIndexMatchesFreshParse(doc);
    }
}

TEST(XmlNodes, DeletingANodeBetweenTextsLeavesOneTextNode)
{
    CXmlDocument doc = Parse("<r>a<!--c-->b</r>");
    EnterRoot(doc);
    ASSERT_EQ(doc.SeekNode(XML_NODE_COMMENT), XML_NODE_COMMENT);
    // With the comment gone, `a` and `b` are read as one node and that node becomes current.
    ASSERT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetDocumentText(), "<r>ab</r>");
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_TEXT);
    // The single text node `ab` starts after `<r>`, at offset 3, and has length 2.
    EXPECT_EQ(doc.GetNodeOffset(), 3);
    EXPECT_EQ(doc.GetNodeLength(), 2);
}

TEST(XmlNodes, DeepSubtreesAreRemovedWithoutRecursion)
{
    // A chain of 100000 nested e elements, deep enough that a walk with one call per level would
    // risk the call stack.
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    CXmlDocument doc = Parse("<r>" + text + "<z/></r>");
    EnterRoot(doc);
    ASSERT_TRUE(doc.FindElement("e"));
    ASSERT_TRUE(doc.DeleteElement());
    EXPECT_EQ(doc.GetDocumentText(), "<r><z/></r>");
    ExpectIndexMatchesFreshParse(doc);

    // The same chain, this time replaced as content instead of being deleted.
    CXmlDocument replaced = Parse("<r>" + text + "</r>");
    // Without entering, this finds r itself, so its whole content is the chain.
    ASSERT_TRUE(replaced.FindElement(nullptr));
    ASSERT_TRUE(replaced.ReplaceContent("<n/>"));
    EXPECT_EQ(replaced.GetDocumentText(), "<r><n/></r>");
    ExpectIndexMatchesFreshParse(replaced);
}

// ---- refusals: nothing may change ----

struct Refusal
{
    // Label streamed into every failure message.
    const char* what;
    const char* text;
    // Moves the cursor before the snapshot is taken.
    std::function<void(CXmlDocument&)> go;
    // The edit that must answer false and leave everything as it was.
    std::function<bool(CXmlDocument&)> edit;
};

// Unlike EnterRoot, the results are ignored, so a case can start from a document where these calls
// fail.
void Root(CXmlDocument& doc)
{
    doc.FindElement(nullptr);
    doc.EnterElement();
}

// After entering r, this makes the first child, a, main.
void RootFirst(CXmlDocument& doc)
{
    Root(doc);
    doc.FindElement(nullptr);
}

TEST(XmlNodes, RefusedEditsChangeNothing)
{
    const char* const r = "<r><a/></r>";
    // Each case names markup that the new text would break or a missing target. `<r checked/>`,
    // for one, is open, and a value would close it.
    const Refusal cases[] = {
        {"comment holding -->", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_COMMENT, "a-->b", 0); }},
        {"PI holding ?>", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_PI, "x?><y/>", 0); }},
        {"CDATA holding ]]>", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_CDATA, "]]>", 0); }},
        {"element name with markup", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_ELEMENT, "a><b", 0); }},
        {"empty element name", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_ELEMENT, "", 0); }},
        {"end tag node", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_END_TAG, "r", 0); }},
        {"DOCTYPE that is an element", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_DOCTYPE, "<x/>", 0); }},
        {"DOCTYPE and more", r, Root,
         [](CXmlDocument& d) { return d.AppendNode(XML_NODE_DOCTYPE, "<!DOCTYPE d><x/>", 0); }},
        {"unknown node type", r, Root, [](CXmlDocument& d) { return d.AppendNode(3, "x", 0); }},
        {"null node text", r, Root, [](CXmlDocument& d) { return d.AppendNode(XML_NODE_TEXT, nullptr, 0); }},
        {"piece closing an ancestor", r, RootFirst, [](CXmlDocument& d) { return d.AddSubDocument("<s/></r>", 0); }},
        {"piece with unfinished comment", r, RootFirst,
         [](CXmlDocument& d) { return d.AddSubDocument("<s/><!-- x", 0); }},
        {"piece with unfinished attribute", r, RootFirst,
         [](CXmlDocument& d) { return d.AddSubDocument("<s a='1/>", 0); }},
        {"piece with unended element", r, RootFirst, [](CXmlDocument& d) { return d.AddSubDocument("<s>", 0); }},
        {"piece with stray end tag", r, RootFirst, [](CXmlDocument& d) { return d.AddSubDocument("<s></t></s>", 0); }},
        {"null piece", r, RootFirst, [](CXmlDocument& d) { return d.AddSubDocument(nullptr, 0); }},
        {"child piece without main element", r, Root, [](CXmlDocument& d) { return d.AddSubDocument("<s/>", EDIT_CHILD); }},
        {"content closing the element", r, RootFirst, [](CXmlDocument& d) { return d.ReplaceContent("x</a>"); }},
        {"content with unfinished comment", r, RootFirst, [](CXmlDocument& d) { return d.ReplaceContent("<!--"); }},
        {"content with lone '<'", r, RootFirst, [](CXmlDocument& d) { return d.ReplaceContent("<"); }},
        {"null content", r, RootFirst, [](CXmlDocument& d) { return d.ReplaceContent(nullptr); }},
        {"content without main element", r, Root, [](CXmlDocument& d) { return d.ReplaceContent("x"); }},
        {"content with a node current", "<r>t<a/></r>", Root,
         [](CXmlDocument& d) { return d.SeekNode(XML_NODE_TEXT) && d.ReplaceContent("x"); }},
        {"attribute name with markup", r, RootFirst,
         [](CXmlDocument& d) { return d.SetAttributeAt(d.GetMainPos(), "x><y", "1"); }},
        {"attribute name with blank", r, RootFirst,
         [](CXmlDocument& d) { return d.SetAttributeAt(d.GetMainPos(), "b c", "1"); }},
        {"empty attribute name", r, RootFirst, [](CXmlDocument& d) { return d.SetAttributeAt(d.GetMainPos(), "", "1"); }},
        {"null attribute value", r, RootFirst,
         [](CXmlDocument& d) { return d.SetAttributeAt(d.GetMainPos(), "x", static_cast<const char*>(nullptr)); }},
        // <r checked/> opens r (no blank before the slash); a value would close it.
        {"attribute that would end an open tag", "<r checked/>", [](CXmlDocument& d) { d.FindElement(nullptr); },
         [](CXmlDocument& d) { return d.SetAttributeAt(d.GetMainPos(), "checked", "1"); }},
        {"attribute at position 0", r, Root, [](CXmlDocument& d) { return d.SetAttributeAt(0, "x", "1"); }},
        {"element behind a cut-off comment", "<!-- open", [](CXmlDocument&) {},
         [](CXmlDocument& d) { return d.AddElement("a", "x", 0); }},
        {"text behind a stray '<'", "<r><<a/></r>", [](CXmlDocument& d) { Root(d); d.SeekNode(XML_NODE_ERROR); },
         [](CXmlDocument& d) { return d.AppendNode(XML_NODE_TEXT, "y/", 0); }},
        {"element that joins a stray '<' with text", "<r><<a/>y/></r>", RootFirst,
         [](CXmlDocument& d) { return d.DeleteElement(); }},
        {"node that joins a stray '<' with text", "<r><<!--c-->y/></r>",
         [](CXmlDocument& d) { Root(d); d.SeekNode(XML_NODE_COMMENT); }, [](CXmlDocument& d) { return d.DeleteNode(); }},
        {"delete without element", r, Root, [](CXmlDocument& d) { return d.DeleteElement(); }},
        {"delete child without child", r, RootFirst, [](CXmlDocument& d) { return d.DeleteChildElement(); }},
        {"Base64 of null data", r, RootFirst, [](CXmlDocument& d) { return d.SetBase64Data(nullptr, 0); }},
        {"Base64 element of null data", r, Root, [](CXmlDocument& d) { return d.AddBase64Element("b", nullptr); }},
    };
    for (const Refusal& c : cases)
    {
        CXmlDocument doc = Parse(c.text);
        c.go(doc);
        // Snapshot of text, element count, positions and node cursor after go, to be compared
        // after the refused edit.
        const std::string text = doc.GetDocumentText();
        const int count = doc.GetElementCount();
        const int parent = doc.GetParentPos(), main = doc.GetMainPos(), child = doc.GetChildPos();
        const int type = doc.GetNodeType(), offset = doc.GetNodeOffset(), length = doc.GetNodeLength();
        EXPECT_FALSE(c.edit(doc)) << c.what;
        EXPECT_EQ(doc.GetDocumentText(), text) << c.what;
        EXPECT_EQ(doc.GetElementCount(), count) << c.what;
        EXPECT_EQ(doc.GetParentPos(), parent) << c.what;
        EXPECT_EQ(doc.GetMainPos(), main) << c.what;
        EXPECT_EQ(doc.GetChildPos(), child) << c.what;
        // In this case the edit's own SeekNode moves the node cursor before ReplaceContent
        // refuses, so the node fields are not compared.
        if (std::string(c.what) != "content with a node current")
        {
            EXPECT_EQ(doc.GetNodeType(), type) << c.what;
            EXPECT_EQ(doc.GetNodeOffset(), offset) << c.what;
            EXPECT_EQ(doc.GetNodeLength(), length) << c.what;
        }
        ExpectIndexMatchesFreshParse(doc);
    }
}

TEST(XmlNodes, ConsistentInputNextToFaultsIsStillAccepted)
{
    // A stray '<' followed by a tag, and text behind a closed malformed node.
    CXmlDocument doc = Parse("<r><<a/><1x></r>");
    EnterRoot(doc);
    ASSERT_EQ(doc.SeekNode(XML_NODE_ERROR), XML_NODE_ERROR);
    // After the stray `<`, an element is accepted. The result `<<n/>` parses as before, with the
    // error node followed by n.
    EXPECT_TRUE(doc.AppendNode(XML_NODE_ELEMENT, "n", 0));
    ExpectIndexMatchesFreshParse(doc);
    ASSERT_EQ(doc.SeekNode(XML_NODE_ERROR), XML_NODE_ERROR);
    // Text after the malformed `<1x>` is accepted too.
    EXPECT_TRUE(doc.AppendNode(XML_NODE_TEXT, "t", 0));
    EXPECT_EQ(doc.GetDocumentText(), "<r><<n/><a/><1x>t</r>");
    ExpectIndexMatchesFreshParse(doc);
    // Behind a cut-off comment text without '<' or '>' stays in the comment.
    CXmlDocument cut = Parse("<r/><!-- open");
    ASSERT_EQ(cut.SeekNode(XML_NODE_ERROR), XML_NODE_ERROR);
    EXPECT_TRUE(cut.AppendNode(XML_NODE_TEXT, " more", 0));
    EXPECT_EQ(cut.GetDocumentText(), "<r/><!-- open more");
    ExpectIndexMatchesFreshParse(cut);
}
}  // namespace
