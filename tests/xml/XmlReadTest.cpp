/*
 * Tests of how CXmlDocument reads a parsed text: walking elements with a main position and a
 * parent position, stepping over nodes of every kind, decoding element data and references,
 * reading attributes, and building paths and markup by position. Positions number the elements in
 * document order from 1, so in "<config><a/><b/><a/></config>" config is 1, the two a elements 2
 * and 4, and b is 3. Every test builds its document with Parse or with the constructor directly,
 * then checks each cursor move against these numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

namespace
{
// The length is passed explicitly, so the document reads exactly text.size() bytes; the last test
// passes -1 instead and still gets the whole text.
CXmlDocument Parse(const std::string& text)
{
    return CXmlDocument(text.c_str(), static_cast<int>(text.size()));
}

// A failed FindElement leaves the main position on the last match (4) under the same parent (1).
// FindFirstElement restarts from the first child and so finds b at 3, which the cursor had already
// passed.
TEST(XmlNavigate, FailedFindKeepsTheCursor)
{
    CXmlDocument doc = Parse("<config><a/><b/><a/></config>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement("a"));
    EXPECT_EQ(doc.GetMainPos(), 2);
    ASSERT_TRUE(doc.FindElement("a"));
    EXPECT_EQ(doc.GetMainPos(), 4);
    EXPECT_FALSE(doc.FindElement("a"));
    EXPECT_EQ(doc.GetMainPos(), 4);
    EXPECT_EQ(doc.GetParentPos(), 1);
    EXPECT_FALSE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.FindFirstElement("b"));
    EXPECT_EQ(doc.GetMainPos(), 3);
}

// Only the leading name is compared: "item[2]" matches the first item rather than the second, and
// "item/x" simply takes the next item. "it" matches neither item nor ite, so the name must match
// in full.
TEST(XmlNavigate, NameTailIsNotCompared)
{
    CXmlDocument doc = Parse("<r><item>1</item><item>2</item><ite/></r>");
    ASSERT_TRUE(doc.FindElement("r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement("item[2]"));
    EXPECT_EQ(doc.GetElementData(), "1");
    ASSERT_TRUE(doc.FindElement("item/x"));
    EXPECT_EQ(doc.GetElementData(), "2");
    EXPECT_FALSE(doc.FindElement("it"));
}

// Entering a leaf gives main position 0, and nothing is found there. Leaving it returns to the
// leaf (2). After the cursor moves on to n without entering it, leaving climbs to r (1), and a
// second leave at the top level fails.
TEST(XmlNavigate, EnterAndLeave)
{
    CXmlDocument doc = Parse("<r><leaf/><n><x/></n></r>");
    EXPECT_FALSE(doc.LeaveElement());
    ASSERT_TRUE(doc.FindElement("r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement("leaf"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetMainPos(), 0);
    EXPECT_FALSE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetMainPos(), 2);
    EXPECT_EQ(doc.GetNodeName(), "leaf");
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetNodeName(), "n");
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetMainPos(), 1);
    EXPECT_FALSE(doc.LeaveElement());
}

// With no main element yet, FindChildElement settles on r (1) and finds b (3) among r's children
// without moving the main position. EnterElement then makes b the main element and r the parent.
TEST(XmlNavigate, FindChildElement)
{
    CXmlDocument doc = Parse("<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindChildElement("b"));
    EXPECT_EQ(doc.GetMainPos(), 1);
    EXPECT_EQ(doc.GetChildPos(), 3);
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetMainPos(), 3);
    EXPECT_EQ(doc.GetParentPos(), 1);
}

// SeekNode(0) steps to the next node of any kind and returns that kind, or 0 when the level has no
// more nodes. The comment inside a is never reached because seeking stays on one level, and the
// text node of note is found only after entering note.
TEST(XmlNavigate, SeekNodes)
{
    CXmlDocument doc = Parse("<?xml version='1.0'?><r/>");
    EXPECT_EQ(doc.SeekNode(0), XML_NODE_PI);
    EXPECT_EQ(doc.GetNodeName(), "xml");
    EXPECT_EQ(doc.GetAttribute(doc.GetMainPos(), "version"), "1.0");
    EXPECT_EQ(doc.GetAttributeName(0), "version");
    EXPECT_EQ(doc.SeekNode(0), XML_NODE_ELEMENT);
    EXPECT_EQ(doc.GetMainPos(), 1);
    EXPECT_EQ(doc.SeekNode(0), 0);

    CXmlDocument c = Parse("<r><a><!--inner--></a>t<!--x--><b/></r>");
    ASSERT_TRUE(c.FindElement("r"));
    ASSERT_TRUE(c.EnterElement());
    EXPECT_EQ(c.SeekNode(XML_NODE_COMMENT), XML_NODE_COMMENT);
    EXPECT_EQ(c.GetElementData(c.GetMainPos()), "x");
    EXPECT_EQ(c.GetMainPos(), 2);
    EXPECT_EQ(c.GetNodeName(), "#comment");
    EXPECT_EQ(c.SeekNode(0), XML_NODE_ELEMENT);
    EXPECT_EQ(c.GetNodeName(), "b");
    EXPECT_EQ(c.SeekNode(0), 0);

    CXmlDocument d = Parse("<!DOCTYPE note [ <!ELEMENT note ANY> ]><note>hi</note>");
    EXPECT_EQ(d.SeekNode(0), XML_NODE_DOCTYPE);
    EXPECT_EQ(d.GetNodeName(), "note");
    EXPECT_EQ(d.SeekNode(0), XML_NODE_ELEMENT);
    ASSERT_TRUE(d.EnterElement());
    EXPECT_EQ(d.SeekNode(0), XML_NODE_TEXT);
    EXPECT_EQ(d.GetNodeName(), "#text");
    EXPECT_EQ(d.GetElementData(0), "hi");
    EXPECT_EQ(d.SeekNode(0), 0);
}

// One row of the parameter table: the XML text and the root's decoded data.
struct DataCase
{
    const char* text;
    std::string data;
};

// Lets gtest name a failing row by its XML text.
void PrintTo(const DataCase& c, std::ostream* os)
{
    *os << c.text;
}

class ElementData : public ::testing::TestWithParam<DataCase>
{
};

TEST_P(ElementData, OfTheRoot)
{
    CXmlDocument doc = Parse(GetParam().text);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetElementData(), GetParam().data);
}

// References that are not replaced stay literal: a zero code, a surrogate, a code above the
// largest one, a sign, non-digits, or eight digits. CDATA joins the surrounding text, and a root
// that holds a child element gives "" even when it also holds text.
INSTANTIATE_TEST_SUITE_P(
    Table, ElementData,
    ::testing::Values(DataCase{"<x>a&amp;b</x>", "a&b"}, DataCase{"<x>&#65;&#x42;</x>", "AB"},
                      DataCase{"<x>&#0;</x>", "&#0;"}, DataCase{"<x>&#x20AC;</x>", "\xE2\x82\xAC"},
                      DataCase{"<x>&#x1F600;</x>", "\xF0\x9F\x98\x80"}, DataCase{"<x>&#128512;</x>", "\xF0\x9F\x98\x80"},
                      DataCase{"<x>a<![CDATA[<b>]]>c</x>", "a<b>c"}, DataCase{"<x> <!-- c --> </x>", ""},
                      DataCase{"<x><y/>t</x>", ""}, DataCase{"<x/>", ""},
                      // A named reference without its ';' is text, the blank after it too.
                      DataCase{"<x>&lt x</x>", "&lt x"}, DataCase{"<x>&gt x</x>", "&gt x"},
                      DataCase{"<x>&amp x</x>", "&amp x"}, DataCase{"<x>&apos x</x>", "&apos x"},
                      DataCase{"<x>&quot x</x>", "&quot x"},
                      DataCase{"<x>&#12345678;</x>", "&#12345678;"}, DataCase{"<x>&#xD800;</x>", "&#xD800;"},
                      DataCase{"<x>&#x110000;</x>", "&#x110000;"}, DataCase{"<x>&#-1;</x>", "&#-1;"},
                      DataCase{"<x>&#12ab;</x>", "&#12ab;"}, DataCase{"<x>&apos;&quot;&gt;</x>", "'\">"},
                      DataCase{"<x>&amp</x>", "&amp"}, DataCase{"<x>a > b</x>", "a > b"},
                      // Where the UTF-8 form of a reference grows by one byte.
                      DataCase{"<x>&#x7FF;</x>", "\xDF\xBF"}, DataCase{"<x>&#x800;</x>", "\xE0\xA0\x80"},
                      DataCase{"<x>&#xFFFF;</x>", "\xEF\xBF\xBF"},
                      DataCase{"<x>&#x10000;</x>", "\xF0\x90\x80\x80"}, DataCase{"<x>&#x10FFFF;</x>", "\xF4\x8F\xBF\xBF"},
                      // Eight digits are too many, whatever their value.
                      DataCase{"<x>&#00000065;</x>", "&#00000065;"}, DataCase{"<x>&#0000065;</x>", "A"}));

// A length of 4 cuts off the ';', so neither reference is complete and both stay literal. With -1
// the text is read up to its terminator and both are decoded.
TEST(XmlRead, DecodeNeverReadsPastItsLength)
{
    const char text[] = "&#65;&amp;";
    EXPECT_EQ(xml_detail::DecodeEntities(text, 4), "&#65");
    EXPECT_EQ(xml_detail::DecodeEntities(text + 5, 4), "&amp");
    EXPECT_EQ(xml_detail::DecodeEntities(text, -1), "A&");
}

// A bare attribute gives its own name as its value, an unquoted value is read up to the next
// blank, and a '>' inside quotes does not end the tag.
TEST(XmlRead, Attributes)
{
    struct Case
    {
        const char* text;
        const char* name;
        std::string value;
    } cases[] = {{"<item type='string'/>", "type", "string"},
                 {"<item type='a&quot;b'/>", "type", "a\"b"},
                 {"<item checked>", "checked", "checked"},
                 {"<item checked/>", "checked", "checked"},
                 {"<item a='1' checked b='2'/>", "checked", "checked"},
                 {"<item type='x'/>", "missing", ""},
                 {"<item x=1 y=\"2\"/>", "x", "1"},
                 {"<item x = '>' y='3'/>", "y", "3"}};
    for (const Case& c : cases)
    {
        CXmlDocument doc = Parse(c.text);
        ASSERT_TRUE(doc.FindElement(nullptr)) << c.text;
        EXPECT_EQ(doc.GetAttribute(c.name), c.value) << c.text;
    }
    // The case flag is set before the text is loaded again, and with it "TYPE" finds type. A null
    // name gives "".
    CXmlDocument doc = Parse("<item type='string'/>");
    doc.SetDocFlags(DOC_CASE_INSENSITIVE);
    doc.SetDocumentText("<item type='string'/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttribute("TYPE"), "string");
    EXPECT_EQ(doc.GetAttribute(nullptr), "");

    // Attribute names are read by index in document order, and an index past the last gives "".
    CXmlDocument names = Parse("<a x='1' y='2'>");
    ASSERT_TRUE(names.FindElement(nullptr));
    EXPECT_EQ(names.GetAttributeName(0), "x");
    EXPECT_EQ(names.GetAttributeName(1), "y");
    EXPECT_EQ(names.GetAttributeName(2), "");
}

// The attributes of a processing instruction, read by the same rules as a
// tag's: a quoted token is no name, even where the target stands.
TEST(XmlRead, ProcessingInstructionAttributes)
{
    struct Case
    {
        const char* text;
        const char* firstName;  // GetAttributeName(0)
        const char* a;          // GetAttribute("a")
    } cases[] = {{"<?\"?>\"t a", "a", "a"},
                 {"<?'?>'t a='1'?>", "a", "1"},
                 {"<?\"x\" a?>", "", ""},
                 {"<?t a?>", "a", "a"},
                 {"<?t?>", "", ""},
                 {"<?xml version='1.0'?>", "version", ""}};
    for (const Case& c : cases)
    {
        // Each case must hold a processing instruction; the ASSERT stops the loop at the first
        // text that does not.
        CXmlDocument doc = Parse(c.text);
        ASSERT_EQ(doc.SeekNode(XML_NODE_PI), XML_NODE_PI) << c.text;
        EXPECT_EQ(doc.GetAttributeName(0), c.firstName) << c.text;
        EXPECT_EQ(doc.GetAttribute("a"), c.a) << c.text;
    }
}

// Positions here are root 1, items 2, 3 and 5, and name 4. A path adds [n] only from the second
// same-named sibling on. Element markup runs on to the next sibling or end tag, so the blanks
// after an element belong to it, and the root's markup is the whole text.
TEST(XmlRead, PathsAndMarkup)
{
    CXmlDocument doc = Parse("<root><item/><item><name>n</name></item>\r\n  <item/>\n</root>");
    EXPECT_EQ(doc.BuildElementPath(2), "/root/item");
    EXPECT_EQ(doc.BuildElementPath(3), "/root/item[2]");
    EXPECT_EQ(doc.BuildElementPath(4), "/root/item[2]/name");
    EXPECT_EQ(doc.BuildElementPath(5), "/root/item[3]");
    EXPECT_EQ(doc.BuildElementPath(0), "");
    EXPECT_EQ(doc.GetInnerMarkup(3), "<name>n</name>");
    EXPECT_EQ(doc.GetInnerMarkup(2), "");
    EXPECT_EQ(doc.GetElementMarkup(3), "<item><name>n</name></item>\r\n  ");
    EXPECT_EQ(doc.GetElementMarkup(5), "<item/>\n");
    EXPECT_EQ(doc.GetElementName(4), "name");
    EXPECT_EQ(doc.GetElementMarkup(1), doc.GetDocumentText());
}

// Depth-first walk: LeaveElement brings the cursor back to the element that was entered, so the
// next FindElement moves on to its sibling. Elements that hold children report empty data.
TEST(XmlRead, WalkWholeTree)
{
    CXmlDocument doc = Parse("<a><b>1</b><c><d type='string'>2</d></c></a>");
    std::string seen;
    std::function<void()> walk = [&]() {
        while (doc.FindElement(nullptr))
        {
            seen += doc.GetNodeName() + "=" + doc.GetElementData() + ";";
            doc.EnterElement();
            walk();
            doc.LeaveElement();
        }
    };
    walk();
    EXPECT_EQ(seen, "a=;b=1;c=;d=2;");
}
}  // namespace

namespace
{
// For "<r><a>1</a></r>" only positions 1 and 2 exist, so -5, 0, 3 and the large value all read ""
// and SetDataAt refuses them. The document text stays unchanged afterwards.
TEST(XmlRead, PositionsOutsideTheIndexReadNothing)
{
    CXmlDocument doc("<r><a>1</a></r>", -1);
    for (int pos : {-5, 0, 3, 1000000})
    {
        EXPECT_EQ(doc.GetElementData(pos), "") << pos;
        EXPECT_EQ(doc.GetElementName(pos), "") << pos;
        EXPECT_EQ(doc.GetInnerMarkup(pos), "") << pos;
        EXPECT_EQ(doc.GetElementMarkup(pos), "") << pos;
        EXPECT_EQ(doc.BuildElementPath(pos), "") << pos;
        EXPECT_FALSE(doc.SetDataAt(pos, "x", 0)) << pos;
    }
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttribute(-1, "a"), "");
    EXPECT_EQ(doc.GetDocumentText(), "<r><a>1</a></r>");
}
}  // namespace
