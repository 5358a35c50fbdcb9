// Input a device or a broken server might send: very long tags, deep nesting,
// many unended elements, cut-off constructs and random tag soup.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "tests/ThreadCpuTime.h"
#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"
#include "XmlIndexCheck.h"
#include "xml/XmlOpenNames.h"

namespace
{
TEST(XmlHostile, LongTagsKeepExactLengths)
{
    const std::string name(600, 'n');
    const std::string attr(1 << 21, 'v');
    const std::string text = "<r><" + name + " a='" + attr + "'>x</" + name + "></r>";
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    ASSERT_TRUE(doc.CheckWellFormed());
    const ElemRecord& e = doc.GetRecord(2);
    EXPECT_EQ(e.startTagLength, static_cast<int>(name.size() + attr.size() + 7));
    EXPECT_EQ(e.endTagLength, static_cast<int>(name.size() + 3));
    EXPECT_EQ(e.End(), static_cast<int>(text.size()) - 4);
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement(name.c_str()));
    EXPECT_EQ(doc.GetElementData(), "x");
    EXPECT_EQ(doc.GetAttribute("a").size(), attr.size());
    EXPECT_EQ(doc.GetInnerMarkup(2), "x");
}

// An HTML error page: many <br> that are never ended.
TEST(XmlHostile, ManyUnendedElementsRecoverInLinearTime)
{
    const int count = 200000;
    std::string text = "<html><body>";
    for (int i = 0; i < count; ++i)
        text += "<br>line";
    text += "</body></html>";
    CXmlDocument doc;
    const double seconds =
        kalvor_test::ThreadCpuSecondsOf([&] { doc.SetDocumentText(text.c_str(), static_cast<int>(text.size())); });
    EXPECT_LT(seconds, 10.0);  // quadratic recovery takes minutes here
    EXPECT_EQ(doc.GetResultText(), "End tag 'body' at offset " + std::to_string(text.size() - 13) +
                                       " does not match start tag 'br' at offset " +
                                       std::to_string(12 + 8 * (count - 1)));
    const int body = 2;
    int n = 0;
    int prev = 0;
    for (int e = doc.GetRecord(body).firstChild; e != 0; e = doc.GetRecord(e).nextSibling)
    {
        const ElemRecord& r = doc.GetRecord(e);
        ASSERT_EQ(r.parent, body);
        ASSERT_EQ(r.Level(), 2);
        ASSERT_TRUE(r.flags & ELEM_NO_END_TAG);
        ASSERT_EQ(r.length, 4);
        ASSERT_EQ((r.flags & ELEM_FIRST_CHILD) != 0, n == 0);
        if (n > 0)
        {
            ASSERT_EQ(r.prevSibling, prev);
        }
        prev = e;
        ++n;
    }
    EXPECT_EQ(n, count);
    EXPECT_EQ(doc.GetRecord(doc.GetRecord(body).firstChild).prevSibling, prev);
    EXPECT_FALSE(doc.GetRecord(body).flags & ELEM_NO_END_TAG);
}

TEST(XmlHostile, DeepLevelsSaturate)
{
    const int depth = 70000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    ASSERT_TRUE(doc.CheckWellFormed());
    const ElemRecord& deepest = doc.GetRecord(depth);
    EXPECT_EQ(deepest.Level(), 0xFFFF);
    // Nothing spills over the level: the other bits are the first-child
    // mark and the kept length of the name "a".
    EXPECT_EQ(deepest.flags & ~ELEM_LEVEL_MASK, ELEM_FIRST_CHILD | (1 << ELEM_NAME_LENGTH_SHIFT));
    EXPECT_EQ(doc.GetRecord(1000).Level(), 999);
    // Adding under the deepest element keeps the saturated level.
    CXmlDocument copy(doc);
    for (int i = 0; i < depth; ++i)
        ASSERT_TRUE(copy.FindElement(nullptr) && copy.EnterElement());
    ASSERT_TRUE(copy.AddElement("z", "", EDIT_NO_BREAK));
    EXPECT_EQ(copy.GetRecord(copy.GetMainPos()).Level(), 0xFFFF);
    EXPECT_EQ(copy.GetRecord(copy.GetMainPos()).flags & ~ELEM_LEVEL_MASK, ELEM_FIRST_CHILD);
}

TEST(XmlHostile, CutOffConstructsStayInsideTheText)
{
    const char* texts[] = {"<", "<a", "<a x='", "<a></", "<!", "<!-", "<!--", "<!---", "<![", "<![C", "<![CDATA[",
                           "<![CDATA[]]", "<?", "<?x ?", "<!DOCTYPE", "<!DOCTYPE [<!--", "<!E", "&#", "<a>&#x1",
                           "<a b='>", "<a/", "<a>]]>", "<a><!-->-->"};
    for (const char* t : texts)
    {
        CXmlDocument doc(t, -1);
        EXPECT_FALSE(doc.CheckWellFormed()) << t;
        const int size = static_cast<int>(doc.GetDocumentText().size());
        for (int e = 1; e < doc.GetElementCount(); ++e)
        {
            const ElemRecord& r = doc.GetRecord(e);
            EXPECT_GE(r.start, 0);
            EXPECT_LE(r.End(), size) << t;
            EXPECT_GE(r.ContentLength(), 0) << t;
        }
        for (int mask : {0, static_cast<int>(XML_NODE_COMMENT), static_cast<int>(XML_NODE_CDATA)})
        {
            CXmlDocument walk(doc);
            int steps = 0;
            while (int type = walk.SeekNode(mask))
            {
                EXPECT_LE(walk.GetNodeOffset() + walk.GetNodeLength(), size);
                walk.GetElementData(walk.GetMainPos());
                walk.GetNodeName();
                if (type == XML_NODE_ELEMENT)
                    walk.EnterElement();
                ASSERT_LT(++steps, 100);
            }
        }
    }
}

TEST(XmlHostile, EmbeddedNulEndsTheScan)
{
    const std::string text("<r>a\0<b/></r>", 13);
    CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
    EXPECT_EQ(doc.GetDocumentText().size(), 13u);
    EXPECT_EQ(doc.GetRecord(0).length, 13);
    EXPECT_EQ(doc.GetResultText(), "Element 'r' at offset 0 not ended");
}

// A plain model of the recovery rules: children are handed up one by one.
struct ModelElement
{
    int start = 0, length = 0, stl = 0, etl = 0, parent = 0, flags = 0;
    std::vector<int> children;
};

std::vector<ModelElement> ModelParse(const std::string& text)
{
    std::vector<ModelElement> model(1);
    std::vector<int> open;
    std::vector<std::string> names;
    xml_detail::TagCursor cursor(text, 0);
    xml_detail::NodeToken token;
    auto current = [&]() { return open.empty() ? 0 : open.back(); };
    auto closeUnended = [&]() {
        const int u = open.back();
        open.pop_back();
        names.pop_back();
        ModelElement& m = model[static_cast<size_t>(u)];
        m.flags |= ELEM_NO_END_TAG;
        m.length = m.stl;
        m.etl = 0;
        const int up = current();
        if (m.flags & ELEM_CONTENT_ERROR)
        {
            m.flags &= ~ELEM_CONTENT_ERROR;
            model[static_cast<size_t>(up)].flags |= ELEM_CONTENT_ERROR;
        }
        for (int c : std::vector<int>(m.children))
        {
            model[static_cast<size_t>(c)].parent = up;
            model[static_cast<size_t>(up)].children.push_back(c);
        }
        model[static_cast<size_t>(u)].children.clear();
    };
    for (;;)
    {
        const int kind = xml_detail::ScanNode(cursor, token);
        if (kind == xml_detail::SCAN_START_TAG)
        {
            ModelElement m;
            m.start = token.start;
            m.stl = m.length = token.length;
            m.parent = current();
            model.push_back(m);
            const int e = static_cast<int>(model.size()) - 1;
            model[static_cast<size_t>(m.parent)].children.push_back(e);
            if (!(token.flags & xml_detail::TOKEN_EMPTY_ELEMENT))
            {
                open.push_back(e);
                names.push_back(token.text);
            }
        }
        else if (kind == xml_detail::SCAN_END_TAG)
        {
            int k = static_cast<int>(open.size()) - 1;
            while (k >= 0 && !cursor.TokenNameMatches(names[static_cast<size_t>(k)].c_str()))
                --k;
            if (k < 0)
            {
                model[0].flags |= ELEM_PARSE_ERROR;
                model[static_cast<size_t>(current())].flags |= ELEM_CONTENT_ERROR;
                continue;
            }
            ModelElement& m = model[static_cast<size_t>(open[static_cast<size_t>(k)])];
            m.length = token.start + token.length - m.start;
            m.etl = token.length;
            if (k + 1 < static_cast<int>(open.size()))
                model[0].flags |= ELEM_PARSE_ERROR;
            while (static_cast<int>(open.size()) > k + 1)
                closeUnended();
            open.pop_back();
            names.pop_back();
        }
        else if (kind == xml_detail::SCAN_MALFORMED)
        {
            model[0].flags |= ELEM_PARSE_ERROR;
            model[static_cast<size_t>(current())].flags |= ELEM_CONTENT_ERROR;
        }
        else if (kind == xml_detail::SCAN_END_OF_TEXT)
        {
            if (!open.empty())
                model[0].flags |= ELEM_PARSE_ERROR;
            while (!open.empty())
                closeUnended();
            break;
        }
    }
    return model;
}

// Parses the text in both case modes and checks each element's extent, end
// tag, parent and end-tag marks against the plain model.
void ExpectRecordsMatchTheModel(const std::string& text, int round)
{
    for (int flags : {0, static_cast<int>(DOC_CASE_INSENSITIVE)})
    {
        CXmlDocument doc;
        doc.SetDocFlags(flags);
        doc.SetDocumentText(text.c_str(), static_cast<int>(text.size()));
        std::string copy = text;
        if (flags)
            for (char& c : copy)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::vector<ModelElement> model = ModelParse(copy);
        ASSERT_EQ(static_cast<int>(model.size()), doc.GetElementCount()) << round << " flags " << flags;
        for (size_t e = 1; e < model.size(); ++e)
        {
            const ElemRecord& r = doc.GetRecord(static_cast<int>(e));
            ASSERT_EQ(r.length, model[e].length) << round << " " << e << " flags " << flags;
            ASSERT_EQ(r.endTagLength, model[e].etl) << round << " " << e << " flags " << flags;
            ASSERT_EQ(r.parent, model[e].parent) << round << " " << e << " flags " << flags;
            ASSERT_EQ(r.flags & (ELEM_NO_END_TAG | ELEM_CONTENT_ERROR),
                      model[e].flags & (ELEM_NO_END_TAG | ELEM_CONTENT_ERROR))
                << round << " " << e << " flags " << flags;
        }
    }
}

TEST(XmlHostile, RecoveryMatchesThePlainModelOnTagSoup)
{
    std::mt19937 rng(12345);
    const char* pieces[] = {"<a>", "<b>", "<a x='1'>", "</a>", "</b>", "</c>", "<c/>", "t", " ", "<1>", "<!--k-->",
                            "<![CDATA[d]]>", "<b/>", "<?p?>", "<a[1]>", "</a[1]>", "<a x=\">\"/>", "<b y='/'>",
                            "</a >", "</b\t>", "a>b", "<a/ >", "<c x='1'/>", "<<", "\n    ", "</a", "<b x='",
                            // CDATA sections cut and ended in every way, a NUL among them
                            "<![CDATA[", "<![CDATA[]>", "]>", "]]>", "]", ">", "<![CDATA[x]]]>", "<![CDATA", "\x01"};
    for (int round = 0; round < 3000; ++round)
    {
        std::string text;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i)
            text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        for (char& c : text)
            if (c == '\x01')
                c = '\0';
        CXmlDocument doc(text.c_str(), static_cast<int>(text.size()));
        const std::vector<ModelElement> model = ModelParse(text);
        ASSERT_EQ(static_cast<int>(model.size()), text.empty() ? 1 : doc.GetElementCount()) << text;
        for (size_t e = 0; e < model.size(); ++e)
        {
            const ModelElement& m = model[e];
            const ElemRecord& r = doc.GetRecord(static_cast<int>(e));
            const int mask = ELEM_NO_END_TAG | ELEM_CONTENT_ERROR | ELEM_PARSE_ERROR;
            ASSERT_EQ(r.flags & mask, m.flags & mask) << e << " in " << text;
            if (e == 0)
                continue;
            ASSERT_EQ(r.start, m.start) << text;
            ASSERT_EQ(r.length, m.length) << text;
            ASSERT_EQ(r.startTagLength, m.stl) << text;
            ASSERT_EQ(r.endTagLength, m.etl) << text;
            ASSERT_EQ(r.parent, m.parent) << text;
            const std::vector<int>& siblings = model[static_cast<size_t>(m.parent)].children;
            const bool first = !siblings.empty() && siblings.front() == static_cast<int>(e);
            ASSERT_EQ((r.flags & ELEM_FIRST_CHILD) != 0, first) << text;
        }
        for (size_t e = 0; e < model.size(); ++e)
        {
            std::vector<int> chain;
            for (int c = doc.GetRecord(static_cast<int>(e)).firstChild; c != 0; c = doc.GetRecord(c).nextSibling)
                chain.push_back(c);
            ASSERT_EQ(chain, model[e].children) << e << " in " << text;
            if (!chain.empty())
            {
                ASSERT_EQ(doc.GetRecord(chain.front()).prevSibling, chain.back());
            }
            for (size_t i = 1; i < chain.size(); ++i)
                ASSERT_EQ(doc.GetRecord(chain[i]).prevSibling, chain[i - 1]);
            for (int c : chain)
            {
                const int expected = e == 0 ? 0 : doc.GetRecord(static_cast<int>(e)).Level() + 1;
                ASSERT_EQ(doc.GetRecord(c).Level(), expected) << text;
            }
        }
    }
}
}  // namespace

namespace
{
TEST(XmlHostile, StrayEndTagsUnderDeepNestingStayLinear)
{
    const int count = 100000;
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<a>";
    for (int i = 0; i < count; ++i)
        text += "</a=x>";
    text += "</r>";
    CXmlDocument doc;
    const unsigned long long indexedBefore = OpenNamesIndexedOnThisThread();
    const double seconds =
        kalvor_test::ThreadCpuSecondsOf([&] { doc.SetDocumentText(text.c_str(), static_cast<int>(text.size())); });
    EXPECT_LT(seconds, 10.0);  // a walk of the whole stack per end tag takes minutes here
    // The open names are indexed once, not once per end tag.
    EXPECT_LE(OpenNamesIndexedOnThisThread() - indexedBefore, static_cast<unsigned long long>(count + 2));
    EXPECT_EQ(doc.GetResultText(), "No start tag for end tag 'a=x' at offset " + std::to_string(3 * count + 3));
    // The mark moved from the innermost element up as each was closed unended.
    EXPECT_TRUE(doc.GetRecord(1).flags & ELEM_CONTENT_ERROR);
    EXPECT_FALSE(doc.GetRecord(count + 1).flags & ELEM_CONTENT_ERROR);
    EXPECT_EQ(doc.GetRecord(1).length, static_cast<int>(text.size()));
}

// A stray end tag past the index threshold notes the open names by first
// byte; once end tags have closed the innermost of the noted elements, the
// notes no longer hold: an element opened there closes its five unended
// children with its own end tag, which a stale note would not find.
TEST(XmlHostile, ElementOpenedWhereNotedElementsClosedMatchesThePlainModel)
{
    std::string text;
    for (int i = 0; i < 140; ++i)
        text += "<a" + std::to_string(i) + ">";
    text += "</z></a139></a138><q><c><c><c><c><c></q>";
    ASSERT_NO_FATAL_FAILURE(ExpectRecordsMatchTheModel(text, 0));
}

// Deep random soups go through the walk outwards and, once stray end tags
// have cost enough walking (bursts of them make sure of it), through the
// index of open names; the plain model always walks.
TEST(XmlHostile, DeepRecoveryMatchesThePlainModel)
{
    std::mt19937 rng(777);
    const char* opens[] = {"<a>", "<b>", "<a[1]>", "<a=b>", "<B>", "<c x='1'>", "<a=b[2]>", "<ab>"};
    const char* closes[] = {"</a>", "</b>", "</a[1]>", "</a[2]>", "</a=b>", "</a=>", "</B>", "</c>", "</d>", "</ab>", "</a=b[2]>"};
    for (int round = 0; round < 60; ++round)
    {
        const bool bursts = round % 2 == 1;
        std::string text;
        for (int i = 0; i < 1500; ++i)
        {
            // Phases of mostly opening and mostly closing drive the depth up
            // past the index threshold and back down below it.
            const bool opening = (i / 500) % 2 == 0 ? rng() % 10 < 9 : rng() % 10 < 3;
            text += opening ? opens[rng() % 8] : closes[rng() % 11];
            if (rng() % 7 == 0)
                text += "<e/>";
            if (bursts && rng() % 40 == 0)
                for (int k = 0; k < 12; ++k)
                    text += "</d>";
        }
        ASSERT_NO_FATAL_FAILURE(ExpectRecordsMatchTheModel(text, round));
    }
}
}  // namespace

namespace
{
// A deep soup of distinct names (some with "=[]", some repeated, some in
// upper case), with bursts of stray end tags that get them indexed a batch
// at a time, and end tags that close the innermost element (taking its name
// out of the index); `open` gets the names left open, outermost first.
std::string DeepDistinctSoup(std::mt19937& rng, std::vector<std::string>& open)
{
    std::string text = "<r>";
    int serial = 0;
    auto newName = [&]() {
        const unsigned form = rng() % 10;
        if (form < 3)
            return "s" + std::to_string(serial++) + "=x[" + std::to_string(rng() % 3) + "]";
        if (form == 3 && !open.empty())
            return open[rng() % open.size()];
        return (form == 4 ? "N" : "n") + std::to_string(serial++);
    };
    for (int i = 0; i < 1100; ++i)
    {
        // Deepening first, then closing more than opening.
        const unsigned pick = rng() % 100;
        if (pick < (i < 600 ? 85u : 25u))
        {
            open.push_back(newName());
            text += "<" + open.back() + ">";
        }
        else if (pick < (i < 600 ? 92u : 40u) || open.empty())
        {
            if (pick % 4 == 0)
                for (int n = 0; n < 12; ++n)
                    text += "</z>";
        }
        else
        {
            text += "</" + open.back() + ">";
            open.pop_back();
        }
    }
    return text;
}

// An end tag that names the open element `name`: whole, or the part before a
// separator, in its case or with the first letter in upper case.
std::string EndTagNaming(std::mt19937& rng, std::string name)
{
    const size_t separator = name.find_first_of("=[]", rng() % name.size());
    if (separator != std::string::npos && rng() % 2 == 0)
        name.resize(separator);
    if (rng() % 4 == 0)
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return "</" + name + ">";
}

// Every end tag looked up through the index closes what the plain walk
// closes: after each deep soup, end tags naming open elements at random
// depths, a few in one document.
TEST(XmlHostile, DeepRecoveryWithDistinctNamesMatchesThePlainModel)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 8; ++round)
    {
        std::vector<std::string> open;
        const std::string soup = DeepDistinctSoup(rng, open);
        for (int probe = 0; probe < 12 && !open.empty(); ++probe)
        {
            std::string text = soup;
            for (size_t depth = open.size(); depth > 0 && text.size() < soup.size() + 40;)
            {
                depth = rng() % depth;
                text += EndTagNaming(rng, open[depth]);
            }
            text += "</r>";
            ASSERT_NO_FATAL_FAILURE(ExpectRecordsMatchTheModel(text, round));
        }
    }
}
}  // namespace
