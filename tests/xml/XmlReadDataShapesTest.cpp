// Element data in the shapes device answers use most, a CDATA section alone
// and text with references, and their near misses: each must read as the
// general rule reads it (text decoded, CDATA kept, white space between
// nodes and other nodes left out).
#include <gtest/gtest.h>

#include <string>

#include "xml/XmlDocument.h"

namespace
{
std::string DataOfRoot(const std::string& content)
{
    const std::string text = "<x>" + content + "</x>";
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    if (!doc.FindElement(nullptr))
        return "(no element)";
    return doc.GetElementData();
}

TEST(XmlReadDataShapes, CdataSectionAloneAndItsNearMisses)
{
    const struct
    {
        std::string content;
        std::string data;
    } cases[] = {
        {"<![CDATA[Camera 01]]>", "Camera 01"},
        {"<![CDATA[]]>", ""},
        {"<![CDATA[a<b>&amp;]]>", "a<b>&amp;"},
        {"<![CDATA[a]>b]]>", "a]>b"},
        {"<![CDATA[]]]>", "]"},
        {"<![CDATA[>]]>", ">"},
        {"<![CDATA[a]]>b]]>", "ab]]>"},
        {"<![CDATA[a]]><![CDATA[b]]>", "ab"},
        {"<![CDATA[a]]>&amp;", "a&"},
        {" <![CDATA[a]]>", "a"},
        {"<![CDATA[a]]> ", "a"},
        {"<![CDATA[a]]> b", "a b"},
        {"<![CDATA[a]]><!--c-->", "a"},
        {"<![CDAT[a]]>", ""},
        {"<![cdata[a]]>", ""},
        {std::string("<![CDATA[a\0b]]>", 15), ""},
        {std::string("<![CDATA[") + std::string(70, 'z') + "]]>", std::string(70, 'z')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataOfRoot(c.content), c.data) << c.content;
}

// Long sections (pictures) are searched many bytes a step: an end of the
// section, or a '>' that ends none, at every offset round the steps, is
// found as in a short one.
TEST(XmlReadDataShapes, LongCdataSectionsAndTheirNearMisses)
{
    const std::string tail(80, 'y');
    for (size_t k = 0; k < 150; ++k)
    {
        const std::string head(k, 'z');
        EXPECT_EQ(DataOfRoot("<![CDATA[" + head + "]]>b" + tail + "]]>"), head + "b" + tail + "]]>") << k;
        EXPECT_EQ(DataOfRoot("<![CDATA[" + head + "]]><![CDATA[" + tail + "]]>"), head + tail) << k;
        EXPECT_EQ(DataOfRoot("<![CDATA[" + head + "]>" + tail + "]]>"), head + "]>" + tail) << k;
    }
}

TEST(XmlReadDataShapes, ReferencesInText)
{
    const struct
    {
        const char* content;
        const char* data;
    } cases[] = {
        {"Gate &amp; yard &lt;north&gt; &quot;A&quot;", "Gate & yard <north> \"A\""},
        {"Hall &#35;2 &apos;east&apos; &#x41;", "Hall #2 'east' A"},
        {"&am;&amp&ampx;&apo;&quo;&l;&g;", "&am;&amp&ampx;&apo;&quo;&l;&g;"},
        {"&&amp;&", "&&&"},
        {"&#;&#x;&#x41&#65", "&#;&#x;&#x41&#65"},
        {"&#1;&#x7F;&#x80;", "\x01\x7F\xC2\x80"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#0000065;&#x0000041;", "AA"},
        {"&#X41;", "&#X41;"},
        {"a&#x41;&#x42;&#x43;&#x44;&#x45;&#x46;&#x47;&#x48;&#x49;&#x4A;&#x4B;z", "aABCDEFGHIJKz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataOfRoot(c.content), c.data) << c.content;
}
}  // namespace
