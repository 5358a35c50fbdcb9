// Shapes of hostile answers that once cost far more than their size: long
// names full of '=' or brackets under deep nesting, depth swinging around the
// index threshold, millions of unclosed names, floods of malformed nodes, and
// the path of a very deep element. Each must parse to the right outcome in
// time linear in its size. Costs are the parsing thread's CPU time, which
// other programs on the machine cannot stretch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ThreadCpuTime.h"
#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"
#include "xml/XmlOpenNames.h"

namespace
{
// CPU seconds of this thread to parse text.
double SecondsToParse(CXmlDocument& doc, const std::string& text)
{
    return kalvor_test::ThreadCpuSecondsOf([&] { doc.SetDocumentText(text.c_str(), static_cast<int>(text.size())); });
}

std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// A name made of many "=" under 127 open elements: every prefix before an
// '=' may be closed by an end tag of that prefix.
TEST(XmlHostileShapes, LongSeparatorNamesUnderDeepNesting)
{
    for (char fill : {'=', '[', ']', 'x'})
    {
        const std::string name = "b" + std::string(64000, fill);
        const std::string text = Repeat("<a>", 127) + "<" + name + "><c></c></" + name + ">" + Repeat("</a>", 127);
        CXmlDocument doc;
        const double seconds = SecondsToParse(doc, text);
        EXPECT_LT(seconds, 5.0) << fill;  // every prefix kept as a key took minutes and gigabytes
        EXPECT_TRUE(doc.CheckWellFormed()) << fill << ": " << doc.GetResultText();
        EXPECT_EQ(doc.GetElementCount(), 130);
        EXPECT_EQ(doc.GetRecord(128).endTagLength, static_cast<int>(name.size()) + 3);
    }
}

// Under deep nesting, an end tag closes the innermost open element that it
// names, a name counting up to one of "=[]" too.
TEST(XmlHostileShapes, EndTagsNamePrefixesUpToASeparatorUnderDeepNesting)
{
    struct Case
    {
        const char* endTag;
        bool closesB;  // else it matches nothing and closes nothing
    };
    const Case cases[] = {{"b", true},     {"b=x", true},  {"b=x[1", true}, {"b=x[1]", true}, {"B=X[1]", false},
                          {"b=", false},   {"b=x[", false}, {"b=x[1]]", false}, {"c", false}, {"b=y", false}};
    for (int flags : {0, static_cast<int>(DOC_CASE_INSENSITIVE)})
        for (const Case& c : cases)
        {
            const std::string prefix = "<r>" + Repeat("<a>", 200) + "<b=x[1]>" + Repeat("<d>", 3);
            const std::string text = prefix + "</" + c.endTag + "></r>";
            CXmlDocument doc;
            doc.SetDocFlags(flags);
            doc.SetDocumentText(text.c_str(), static_cast<int>(text.size()));
            const bool closes = c.closesB || (flags != 0 && std::string(c.endTag) == "B=X[1]");
            const ElemRecord& b = doc.GetRecord(202);
            EXPECT_EQ(b.endTagLength != 0, closes) << c.endTag << " flags " << flags;
            const std::string expected =
                closes ? "End tag '" + std::string(c.endTag) + "' at offset " + std::to_string(prefix.size() + 1) +
                             " does not match start tag 'd' at offset " + std::to_string(prefix.size() - 3)
                       : "No start tag for end tag '" + std::string(c.endTag) + "' at offset " +
                             std::to_string(prefix.size());
            EXPECT_EQ(doc.GetResultText(), expected) << c.endTag << " flags " << flags;
        }
}

// Depth swinging between 63 and 128 over open elements with long names.
TEST(XmlHostileShapes, DepthSwingingAroundTheIndexThreshold)
{
    const std::string longName = "n" + std::string(2000, '=');
    std::string text = "<r>" + Repeat("<" + longName + ">", 62);
    const int swings = 2000;
    for (int i = 0; i < swings; ++i)
        text += Repeat("<a>", 66) + "</z>" + Repeat("</a>", 66);
    text += Repeat("</" + longName + ">", 62) + "</r>";
    CXmlDocument doc;
    const unsigned long long indexedBefore = OpenNamesIndexedOnThisThread();
    const double seconds = SecondsToParse(doc, text);
    EXPECT_LT(seconds, 5.0);
    // Each element's name enters the index at most once while it is open.
    EXPECT_LE(OpenNamesIndexedOnThisThread() - indexedBefore, static_cast<unsigned long long>(doc.GetElementCount()));
    EXPECT_FALSE(doc.CheckWellFormed());
    EXPECT_EQ(doc.GetResultText(), "No start tag for end tag 'z' at offset " + std::to_string(3 + 62 * 2003 + 66 * 3));
    EXPECT_EQ(doc.GetElementCount(), 1 + 1 + 62 + 66 * swings);
    EXPECT_EQ(doc.GetRecord(1).length, static_cast<int>(text.size()));
}

TEST(XmlHostileShapes, MillionsOfDistinctUnclosedNames)
{
    const int count = 1000000;
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<n" + std::to_string(i) + ">";
    CXmlDocument doc;
    const double seconds = SecondsToParse(doc, text);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(doc.GetResultText(), "Root element has sibling");
    // Every element was left unended and handed up to the top level.
    ASSERT_EQ(doc.GetElementCount(), count + 1);
    for (int e = 1; e <= count; e += 999)
    {
        EXPECT_EQ(doc.GetRecord(e).parent, 0);
        EXPECT_TRUE(doc.GetRecord(e).flags & ELEM_NO_END_TAG);
    }
    EXPECT_EQ(doc.GetRecord(doc.GetRecord(1).prevSibling).start,
              static_cast<int>(text.size() - std::to_string(count - 1).size() - 3));
}

// One end tag that misses the innermost element under deep nesting, either
// closing nothing or closing the element around all others, costs one walk
// of the open elements: none of their names is indexed.
TEST(XmlHostileShapes, OneEndTagMissingTheInnermostElementCostsOneWalk)
{
    struct Case
    {
        std::string text;
        std::string result;
        int elements;
    };
    std::vector<Case> cases;
    {
        // Names each a prefix of the next under 127 open elements.
        const int count = 2000;
        std::string open = Repeat("<a>", 127), close;
        for (int i = 1; i <= count; ++i)
            open += "<" + std::string(static_cast<size_t>(i), 'p') + ">";
        for (int i = count; i >= 1; --i)
            close += "</" + std::string(static_cast<size_t>(i), 'p') + ">";
        close += Repeat("</a>", 127);
        cases.push_back({open + "</z>" + close, "No start tag for end tag 'z' at offset " + std::to_string(open.size()),
                         1 + 127 + count});
    }
    {
        // A million distinct names left open, then the end tag of the element
        // around them.
        const int count = 1000000;
        std::string open = "<r>";
        for (int i = 0; i < count; ++i)
            open += "<n" + std::to_string(i) + ">";
        const std::string last = "n" + std::to_string(count - 1);
        cases.push_back({open + "</r>",
                         "End tag 'r' at offset " + std::to_string(open.size() + 1) + " does not match start tag '" +
                             last + "' at offset " + std::to_string(open.size() - last.size() - 2),
                         1 + 1 + count});
    }
    for (const Case& c : cases)
    {
        CXmlDocument doc;
        const unsigned long long indexedBefore = OpenNamesIndexedOnThisThread();
        doc.SetDocumentText(c.text.c_str(), static_cast<int>(c.text.size()));
        // An index of every open name cost 5 to 30 times the parse here.
        EXPECT_EQ(OpenNamesIndexedOnThisThread() - indexedBefore, 0u) << c.result;
        EXPECT_EQ(doc.GetResultText(), c.result);
        EXPECT_EQ(doc.GetElementCount(), c.elements);
        EXPECT_EQ(doc.GetRecord(1).length, static_cast<int>(c.text.size()));
    }
}

// Only the first message of a parse is kept; the others are never written.
TEST(XmlHostileShapes, FloodOfMalformedNodesKeepsTheFirstMessage)
{
    const std::string text = "<r>" + std::string(4 << 20, '<') + "</r>";
    CXmlDocument doc;
    const double seconds = SecondsToParse(doc, text);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(doc.GetResultText(), "Incorrect tag name character at offset 3");
    EXPECT_TRUE(doc.GetRecord(1).flags & ELEM_CONTENT_ERROR);
    EXPECT_TRUE(doc.GetRecord(0).flags & ELEM_PARSE_ERROR);
    // A scan on its own still hands the message over with the token.
    xml_detail::TagCursor cursor(text, 0);
    cursor.next = 3;
    xml_detail::NodeToken token;
    EXPECT_EQ(xml_detail::ScanNode(cursor, token), xml_detail::SCAN_MALFORMED);
    EXPECT_EQ(token.text, "Incorrect tag name character at offset 3");
    EXPECT_EQ(xml_detail::MalformedMessage(token), token.text);
}

TEST(XmlHostileShapes, PathOfTheDeepestElement)
{
    const int depth = 400000;
    const std::string text = Repeat("<a>", depth - 1) + "<b/><b/>" + Repeat("</a>", depth - 1);
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    ASSERT_TRUE(doc.CheckWellFormed());
    std::string path;
    const double seconds = kalvor_test::ThreadCpuSecondsOf([&] { path = doc.BuildElementPath(doc.GetElementCount() - 1); });
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(path == Repeat("/a", depth - 1) + "/b[2]") << path.substr(path.size() - 20);
}

// A quoted '>' in the internal subset does not end the declaration.
TEST(XmlHostileShapes, QuotedGreaterThanInsideTheInternalSubset)
{
    struct Case
    {
        const char* text;
        const char* result;
        int doctypeLength;
    };
    const Case cases[] = {
        {"<!DOCTYPE r [<x a='>'>]><r/>", "", 24},
        {"<!DOCTYPE r [<x a=\">\">]><r/>", "", 24},
        {"<!DOCTYPE r [<x a=\"'>\"><!ELEMENT r ANY>]><r/>", "", 41},
        {"<!DOCTYPE r [<!-- it's -->]><r/>", "", 28},
        {"<!DOCTYPE r [<?p '?>]><r/>", "", 22},
        {"<!DOCTYPE r [<x a='>]><r/>", "Doctype at offset 0 unterminated", 26},
    };
    for (const Case& c : cases)
    {
        CXmlDocument doc(c.text, -1);
        EXPECT_EQ(doc.GetResultText(), c.result == std::string() ? "" : "No root element") << c.text;
        xml_detail::TagCursor cursor(doc.GetDocumentText(), 0);
        xml_detail::NodeToken token;
        const int kind = xml_detail::ScanNode(cursor, token);
        EXPECT_EQ(token.length, c.doctypeLength) << c.text;
        if (c.result[0] == '\0')
        {
            EXPECT_EQ(kind, XML_NODE_DOCTYPE) << c.text;
            EXPECT_TRUE(doc.CheckWellFormed()) << c.text;
        }
        else
            EXPECT_EQ(token.text, c.result) << c.text;
    }
}
}  // namespace

namespace
{
// Siblings count when the element's name names them: a name up to one of
// "=[]" counts, letter case only with DOC_CASE_INSENSITIVE.
TEST(XmlHostileShapes, PathCountsTheSiblingsTheNameNames)
{
    const char* text = "<r><a/><a[1]/><a=b/><A/><a/></r>";
    struct Case
    {
        int flags;
        int pos;
        const char* path;
    };
    const Case cases[] = {{0, 6, "/r/a[3]"}, {0, 3, "/r/a[1][2]"}, {0, 4, "/r/a[2]"}, {0, 5, "/r/A"},
                          {DOC_CASE_INSENSITIVE, 6, "/r/a[4]"}, {DOC_CASE_INSENSITIVE, 5, "/r/A[3]"}};
    for (const Case& c : cases)
    {
        CXmlDocument doc;
        doc.SetDocFlags(c.flags);
        doc.SetDocumentText(text, -1);
        EXPECT_EQ(doc.BuildElementPath(c.pos), c.path) << c.pos << " flags " << c.flags;
    }
}
}  // namespace
