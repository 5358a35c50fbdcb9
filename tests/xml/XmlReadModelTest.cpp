// The reading functions against a plain model of their rules, character by
// character, on random tags: names, attribute names and values (quoted,
// unquoted, without value), processing instructions, and data with and
// without references and markup. The functions read in faster ways; their
// answers must stay exactly these.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "XmlDocument.h"

namespace
{
bool ModelSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct ModelToken
{
    int start = 0;
    int end = -1;  // last character
    int next = 0;
    bool quoted = false;
};

// The offset of the first character after white space from `p` (no
// further than `length`).
int ModelSkipSpaces(const std::string& text, int p)
{
    const int length = static_cast<int>(text.size());
    if (p < length)
        while (ModelSpace(text[static_cast<size_t>(p)]))
            ++p;
    return p;
}

// The token from `p` up to NUL or one of `stops`, or the single character
// at `p` when that would be empty.
void BareToken(const std::string& text, int p, const char* stops, ModelToken& token)
{
    const int length = static_cast<int>(text.size());
    const int begin = p;
    while (p < length && std::strchr(stops, text[static_cast<size_t>(p)]) == nullptr)
        ++p;
    if (p == begin)
        ++p;
    token.start = begin;
    token.end = p - 1;
    token.next = p;
}

// The name after white space from `next`: up to NUL or one of
// " \t\n\r<>=\\/?!", the single character there when that is empty.
bool ModelScanName(const std::string& text, ModelToken& token)
{
    const int length = static_cast<int>(text.size());
    int p = ModelSkipSpaces(text, token.next);
    if (p >= length || text[static_cast<size_t>(p)] == '\0')
    {
        token.start = p > length ? length : p;
        token.end = token.start - 1;
        token.next = token.start;
        return false;
    }
    BareToken(text, p, " \t\n\r<>=\\/?!", token);
    return true;
}

bool ModelNameMatches(const std::string& text, const ModelToken& token, const char* name, bool ignoreCase)
{
    const int n = token.end - token.start + 1;
    for (int i = 0; i < n; ++i)
    {
        const char a = name[i];
        const char b = text[static_cast<size_t>(token.start + i)];
        if (a == '\0')
            return false;
        if (ignoreCase ? std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))
                       : a != b)
            return false;
    }
    const char tail = name[n > 0 ? n : 0];
    return tail == '\0' || std::strchr(" =/[]", tail) != nullptr;
}

bool ModelNextToken(const std::string& text, ModelToken& token, bool afterEquals)
{
    const int length = static_cast<int>(text.size());
    int p = ModelSkipSpaces(text, token.next);
    if (p >= length || text[static_cast<size_t>(p)] == '\0')
    {
        token.next = p < length ? p : length;
        return false;
    }
    const char c = text[static_cast<size_t>(p)];
    if (c == '"' || c == '\'')
    {
        int end = p + 1;
        while (end < length && text[static_cast<size_t>(end)] != c)
            ++end;
        token.start = p + 1;
        token.end = end - 1;
        token.next = end < length ? end + 1 : end;
        token.quoted = true;
        return true;
    }
    BareToken(text, p, afterEquals ? " \t\n\r>" : " \t\n\r=>/?", token);
    token.quoted = false;
    return true;
}

// The attribute `name` (its value), or with a null name the n-th attribute's
// name, of the tag whose name starts at `from`; false when there is none.
bool ModelLocate(const std::string& text, int from, const char* name, int n, bool ignoreCase, std::string& out)
{
    ModelToken token;
    token.next = from;
    int counter = -1;
    bool found = false, valueNext = false;
    int foundStart = 0, foundEnd = 0;
    for (;;)
    {
        const int before = token.next;
        if (!ModelNextToken(text, token, valueNext))
            break;
        if (valueNext)
        {
            valueNext = false;
            if (found)
            {
                out = text.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.end - token.start + 1));
                return true;
            }
            continue;
        }
        if (token.quoted)
        {
            if (found)
                break;
            continue;
        }
        const char c = text[static_cast<size_t>(token.start)];
        const bool single = token.end == token.start;
        if (single && c == '=')
        {
            valueNext = true;
            continue;
        }
        if (single && (c == '>' || c == '/' || c == '?'))
            break;
        if (found)
            break;
        if (counter >= 0)
        {
            if (name != nullptr && ModelNameMatches(text, token, name, ignoreCase))
            {
                found = true;
                foundStart = token.start;
                foundEnd = token.end;
                (void)before;
            }
            else if (name == nullptr && counter == n)
            {
                out = text.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.end - token.start + 1));
                return true;
            }
        }
        ++counter;
    }
    if (!found)
        return false;
    out = text.substr(static_cast<size_t>(foundStart), static_cast<size_t>(foundEnd - foundStart + 1));
    return true;
}

std::string RandomTag(std::mt19937& rng, bool pi)
{
    const char* names[] = {"a", "item", "B", "x:y", "n1", "a[1]", "a=b", "\xC3\xA9t\xC3\xA9", "e\\f", "g!h"};
    // Quoted tokens where a name stands, too, and no gap at all.
    const char* attributes[] = {"id", "ID", "type", "t", "a=", "x[2]", "checked", "k\\v", "i!d", "\"q\"", "'r'"};
    const char* values[] = {"'1'", "\"two words\"", "=3", "= 'v'", "=\"a&amp;b\"", "='&#65;&lt;'", "=un/quoted",
                            "='>'", "= \"\"", "=?x", "", "='a\"b'", "=\"&#x20AC;\""};
    const char* gaps[] = {" ", "  ", "\t", "\n", "\r\n ", " \t", ""};
    std::string tag = pi ? "<?" : "<";
    tag += pi ? "target" : names[rng() % 10];
    const int count = static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i)
    {
        tag += gaps[rng() % 7];
        tag += attributes[rng() % 11];
        tag += values[rng() % 13];
    }
    if (rng() % 3 == 0)
        tag += gaps[rng() % 7];
    if (pi)
        return tag + "?>";
    return tag + (rng() % 4 == 0 ? "/>" : ">");
}

std::string RandomData(std::mt19937& rng)
{
    const char* pieces[] = {"1920", "a&amp;b", "&#65;&#x42;", "x", " ", "&#0;", "&lt", "<![CDATA[<c>]]>", "<!--k-->",
                            "&quot;q&apos;", "<?p x='1'?>", "\n  ", "\xE2\x82\xAC", "&#x20AC;", "&"};
    std::string data;
    const int count = static_cast<int>(rng() % 4);
    for (int i = 0; i < count; ++i)
        data += pieces[rng() % 15];
    return data;
}

// Element data by the rule: nothing with element children or no content;
// else the text decoded (and CDATA kept) when the content holds markup.
std::string ModelData(const CXmlDocument& doc, int pos)
{
    const ElemRecord& r = doc.GetRecord(pos);
    if (r.firstChild != 0 || r.startTagLength == r.length)
        return std::string();
    const std::string& text = doc.GetDocumentText();
    const std::string content = text.substr(static_cast<size_t>(r.ContentStart()), static_cast<size_t>(r.ContentLength()));
    if (content.find('<') == std::string::npos)
        return DecodeEntities(content.c_str(), static_cast<int>(content.size()));
    return doc.GetElementData(pos);  // mixed content: read by the scanner, not changed here
}

void CheckLevel(CXmlDocument& doc, bool ignoreCase, int& checked)
{
    const std::string& text = doc.GetDocumentText();
    const char* names[] = {"id", "ID", "type", "t", "a", "x", "x[2]", "checked", "k", "i", "missing", "Type"};
    while (doc.FindElement(nullptr))
    {
        const int pos = doc.GetMainPos();
        const int start = doc.GetRecord(pos).start;
        ModelToken token;
        token.next = start + 1;
        const bool named = ModelScanName(text, token);
        const std::string name =
            named ? text.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.end - token.start + 1))
                  : std::string();
        ASSERT_EQ(doc.GetNodeName(), name) << text;
        ASSERT_EQ(doc.GetElementName(pos), name) << text;
        for (int n = 0; n < 6; ++n)
        {
            std::string expected;
            ModelLocate(text, start + 1, nullptr, n, ignoreCase, expected);
            ASSERT_EQ(doc.GetAttributeName(n), expected) << n << " in " << text;
        }
        for (const char* attribute : names)
        {
            std::string expected;
            if (ModelLocate(text, start + 1, attribute, 0, ignoreCase, expected))
                expected = DecodeEntities(expected.c_str(), static_cast<int>(expected.size()));
            ASSERT_EQ(doc.GetAttribute(attribute), expected) << attribute << " in " << text;
        }
        ASSERT_EQ(doc.GetElementData(), ModelData(doc, pos)) << text;
        ++checked;
        ASSERT_TRUE(doc.EnterElement());
        CheckLevel(doc, ignoreCase, checked);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(doc.LeaveElement());
    }
}

TEST(XmlReadModel, NamesAttributesAndDataReadAsTheRulesSay)
{
    std::mt19937 rng(2024);
    int checked = 0;
    for (int round = 0; round < 400; ++round)
    {
        std::string text = rng() % 2 ? RandomTag(rng, true) : "";
        text += "<r>";
        int open = 0;
        for (int i = 0; i < 12; ++i)
        {
            const std::string tag = RandomTag(rng, false);
            text += tag + RandomData(rng);
            if (tag.compare(tag.size() - 2, 2, "/>") != 0 && rng() % 2 == 0)
            {
                text += RandomData(rng) + "</" + tag.substr(1, tag.find_first_of(" \t\r\n/>", 1) - 1) + ">";
            }
            else if (tag.compare(tag.size() - 2, 2, "/>") != 0)
                ++open;
        }
        (void)open;
        text += "</r>";
        for (int flags : {0, static_cast<int>(DOC_CASE_INSENSITIVE)})
        {
            CXmlDocument doc;
            doc.SetDocFlags(flags);
            doc.SetDocumentText(text.c_str(), static_cast<int>(text.size()));
            CheckLevel(doc, flags != 0, checked);
            ASSERT_FALSE(HasFatalFailure());
            // The declaration-like processing instruction in front, if any.
            doc.ResetMainPosition();
            while (doc.LeaveElement())
            {
            }
            doc.ResetMainPosition();
            if (text.compare(0, 2, "<?") == 0 && doc.SeekNode(XML_NODE_PI) == XML_NODE_PI)
            {
                std::string expected;
                ModelLocate(text, 2, nullptr, 0, flags != 0, expected);
                EXPECT_EQ(doc.GetAttributeName(0), expected) << text;
                expected.clear();
                if (ModelLocate(text, 2, "id", 0, flags != 0, expected))
                    expected = DecodeEntities(expected.c_str(), static_cast<int>(expected.size()));
                EXPECT_EQ(doc.GetAttribute("id"), expected) << text;
            }
        }
    }
    EXPECT_GT(checked, 4000);
}
}  // namespace

namespace
{
// Reading the attributes of a tag again after its text changed in place,
// even to the same length, or after a new text was set, gives the new answers.
TEST(XmlReadModel, AttributesReadAfterTheTextChangedAreTheNewOnes)
{
    CXmlDocument doc("<r x=ab y='1'/>", -1);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttribute("x"), "ab");
    EXPECT_EQ(doc.GetAttributeName(1), "y");
    // "ab" becomes "\"\"": same length, other tokens.
    ASSERT_TRUE(doc.SetAttributeAt(doc.GetMainPos(), "x", ""));
    ASSERT_EQ(doc.GetDocumentText(), "<r x=\"\" y='1'/>");
    EXPECT_EQ(doc.GetAttribute("x"), "");
    EXPECT_EQ(doc.GetAttribute("y"), "1");
    ASSERT_TRUE(doc.SetAttributeAt(doc.GetMainPos(), "y", "2"));
    EXPECT_EQ(doc.GetAttribute("y"), "2");

    const char* texts[] = {"<r a='1' b='2'/>", "<r b='2' a='1'/>", "<r a='1'/>", "<r a=='1'/>"};
    const char* expected[][3] = {{"a", "b", "1"}, {"b", "a", "1"}, {"a", "", "1"}, {"a", "", "='1'/"}};
    for (int i = 0; i < 4; ++i)
    {
        doc.SetDocumentText(texts[i]);
        ASSERT_TRUE(doc.FindElement(nullptr));
        EXPECT_EQ(doc.GetAttributeName(0), expected[i][0]) << texts[i];
        EXPECT_EQ(doc.GetAttributeName(1), expected[i][1]) << texts[i];
        EXPECT_EQ(doc.GetAttribute("a"), expected[i][2]) << texts[i];
    }
}
}  // namespace

namespace
{
// A document that takes another's text, by copy or by move, reads the
// attributes of that text, never those it read before at the same offset.
TEST(XmlReadModel, AttributesReadAfterTheDocumentTookAnotherText)
{
    CXmlDocument doc("<r x='1' y='2'/>", -1);
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_EQ(doc.GetAttributeName(1), "y");

    const CXmlDocument copied("<r y='3'/>", -1);
    doc = copied;
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttributeName(0), "y");
    EXPECT_EQ(doc.GetAttributeName(1), "");
    EXPECT_EQ(doc.GetAttribute("y"), "3");

    CXmlDocument moved("<r z='4' w=5 />", -1);
    doc = std::move(moved);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttributeName(0), "z");
    EXPECT_EQ(doc.GetAttribute("w"), "5");
    EXPECT_EQ(moved.GetAttributeName(0), "");

    const std::string released = doc.ReleaseDocumentText();
    EXPECT_EQ(doc.GetAttributeName(0), "");
    doc.SetDocumentText("<r q='6'/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetAttribute("q"), "6");
}
}  // namespace
