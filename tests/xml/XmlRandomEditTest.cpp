// After every random editing step the index must describe the text exactly:
// the text's length is record 0's length and a fresh parse of the text gives
// the same records for every element.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"
#include "XmlIndexCheck.h"

namespace
{
// The seed modulo the 6 texts picks the start text, so each text runs under 20 of the 120 seeds,
// the empty and the faulty text included.
const char* const kStartTexts[] = {
    "",
    "<r/>",
    "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ELEMENT r ANY> ]>\n<r a='1'>\n  <x>t&amp;u</x>\n  <!-- c -->\n"
    "  <y><![CDATA[d]]></y>\n  <z/>\n</r>\n",
    "<config><a/><b></b><c>text<d/>more</c><?pi x?></config>",
    "<r>\r\n\t<e>1</e>\r\n\t<e>2</e>\r\n\t<f><g><h/></g></f>\r\n</r>",
    // Faults of every kind: a stray end tag, unended elements, a stray '<',
    // a bad tag name, text after the root and a comment cut off at the end.
    "<r><p></zz><q>t</q><1x> <<s/>k/><u><v></r> tail <!-- cut",
};

const char* const kNames[] = {"a", "item", "ns:e", "x_1", "\xC3\xA9t\xC3\xA9"};
// Data holding the markup's special characters, the closers of CDATA, comments and processing
// instructions, references, CRLF and a multibyte character.
const char* const kData[] = {"", "v", "1 < 2 & 3 > 0", "quote ' and \"", "]]>", "a]]>b]]>", "&amp; &x; &#65; &",
                             "--", "?>", "  ", "line\r\nbreak", "\xE2\x82\xAC"};
const char* const kMarkups[] = {"<s/>", "<s a='1'>t<u/></s>", "<s/>\r\n<t/>", "text only", "<!-- c -->", "",
                                "<?pi x?><s/>  ", "a<s/>b", "<![CDATA[x]]>",
                                // refused: their end tags or unfinished parts reach outside
                                "<s>", "</r>", "<!-- open", "<s a='>", "<s></t></s>", "<"};
const int kNodeTypes[] = {XML_NODE_ELEMENT, XML_NODE_TEXT, XML_NODE_WHITESPACE, XML_NODE_CDATA, XML_NODE_PI,
                          XML_NODE_COMMENT, XML_NODE_DOCTYPE, XML_NODE_END_TAG, XML_NODE_ERROR, 3};
// Node texts holding the closers or openers of other node kinds, and DOCTYPE pieces.
const char* const kNodeTexts[] = {"",  "x",    "a-->b", "p?>q", "]]>",        "<y/>",          "a b",
                                  "  ", "x><y", "-",     "<!DOCTYPE d>", "<!ELEMENT e ANY>", "<!DOCTYPE d [<!-- x -->]>"};
// Attribute names that include strings no valid name has: empty, with a blank, a quote or markup.
const char* const kAttrNames[] = {"a", "x><y", "b c", "", "n:s", "q\"", "_1", "t"};
// a, h and o share one bucket, so saves and restores also meet full and shared buckets.
const char* const kPositionNames[] = {"p", "q", "a", "h", "o"};

const int kFlagBits[] = {EDIT_CDATA,    EDIT_NO_BREAK,      EDIT_SPACED_EMPTY,  EDIT_KEEP_REFS,
                         EDIT_NO_END_TAG, EDIT_ESCAPE_QUOTES, EDIT_INSERT_BEFORE, EDIT_CHILD};

// N is deduced from the array, so each table is passed without a count.
template <size_t N>
const char* Pick(std::mt19937& rng, const char* const (&items)[N])
{
    return items[rng() % N];
}

// Each flag is set on its own with a chance of one in four.
int RandomFlags(std::mt19937& rng)
{
    int flags = 0;
    for (int bit : kFlagBits)
        if (rng() % 4 == 0)
            flags |= bit;
    return flags;
}

class RandomEdits : public ::testing::TestWithParam<int>
{
};

TEST_P(RandomEdits, IndexAlwaysMatchesTheText)
{
    const int seed = GetParam();
    std::mt19937 rng(static_cast<unsigned>(seed));
    const std::string start = kStartTexts[static_cast<size_t>(seed) % (sizeof kStartTexts / sizeof kStartTexts[0])];
    CXmlDocument doc(start.c_str(), static_cast<int>(start.size()));
    int edits = 0;
    std::string log;
    for (int step = 0; step < 400; ++step)
    {
        const std::string before = doc.GetDocumentText();
        // Ops 0 to 4, 18, 19 and the default only move the cursor or touch saved names. The rest
        // edit.
        const int op = static_cast<int>(rng() % 24);
        const int countBefore = doc.GetElementCount();
        bool changed = false;
        bool mayChangeWhenFalse = false;
        // The log records the cursor levels, the current node and the text before the step, and is
        // printed with any failure.
        log = "op " + std::to_string(op) + " cursor " + std::to_string(doc.GetParentPos()) + "/" +
              std::to_string(doc.GetMainPos()) + "/" + std::to_string(doc.GetChildPos()) + " node " +
              std::to_string(doc.GetNodeType()) + "@" + std::to_string(doc.GetNodeOffset()) + "+" +
              std::to_string(doc.GetNodeLength()) + "\n" + before;
        switch (op)
        {
        case 0:
            doc.FindElement(rng() % 2 ? nullptr : Pick(rng, kNames));
            break;
        case 1:
            doc.EnterElement();
            break;
        case 2:
            doc.LeaveElement();
            break;
        case 3:
            // Seeks with either 0 or a single bit from 1 to 128.
            doc.SeekNode(rng() % 3 == 0 ? 0 : (1 << (rng() % 8)));
            break;
        case 4:
            if (rng() % 4 == 0)
                doc.ResetMainPosition();
            else
                doc.FindChildElement(nullptr);
            break;
        case 5:
        case 6:
        case 7:
            changed = doc.AddElement(Pick(rng, kNames), Pick(rng, kData), RandomFlags(rng));
            break;
        case 8:
        case 9:
            if (rng() % 3 == 0)
                changed = doc.SetDataAt(static_cast<int>(rng() % static_cast<unsigned>(doc.GetElementCount())),
                                        Pick(rng, kData), RandomFlags(rng));
            else
                changed = doc.SetElementData(Pick(rng, kData), RandomFlags(rng));
            break;
        case 10:
        case 11:
            changed = doc.AppendNode(kNodeTypes[rng() % (sizeof kNodeTypes / sizeof kNodeTypes[0])],
                                     Pick(rng, kNodeTexts), RandomFlags(rng));
            break;
        case 12:
            // Answers false for pieces without exactly one element, yet adds them.
            changed = doc.AddSubDocument(Pick(rng, kMarkups), RandomFlags(rng));
            // Exempts this op from the check that a false answer changed nothing.
            mayChangeWhenFalse = true;
            break;
        case 13:
            changed = doc.ReplaceContent(Pick(rng, kMarkups));
            break;
        case 14:
            // Either the main position or any record index below the count before the step.
            changed = doc.SetAttributeAt(rng() % 2 ? doc.GetMainPos()
                                                   : static_cast<int>(rng() % static_cast<unsigned>(countBefore)),
                                         Pick(rng, kAttrNames), Pick(rng, kData));
            break;
        case 15:
            changed = doc.DeleteElement();
            break;
        case 16:
            changed = doc.DeleteChildElement();
            break;
        case 17:
            changed = doc.DeleteNode();
            break;
        case 18:
            doc.SaveNamedPosition(Pick(rng, kPositionNames));
            break;
        case 19:
            doc.RestoreNamedPosition(Pick(rng, kPositionNames));
            break;
        case 20:
            changed = doc.AddBase64Element(Pick(rng, kNames), Pick(rng, kData));
            break;
        case 21:
            changed = doc.SetBase64Data(Pick(rng, kData), RandomFlags(rng));
            break;
        case 22:
            changed = doc.SetBase64Attribute(Pick(rng, kAttrNames), Pick(rng, kData));
            break;
        default:
            doc.SeekNode(XML_NODE_PI | XML_NODE_END_TAG | XML_NODE_ERROR | XML_NODE_COMMENT);
            break;
        }
        // Counts accepted edits, so the end can demand that edits did happen.
        edits += changed;
        // Ops 18, 19 and the default never set changed, so this check also holds them to leaving
        // the text and the index alone.
        if (!changed && !mayChangeWhenFalse && op >= 5)
        {
            // A refused edit leaves the text and the index as they were.
            ASSERT_EQ(doc.GetDocumentText(), before) << log;
            ASSERT_EQ(doc.GetElementCount(), countBefore) << log;
        }
        // After every step all three cursor levels must be valid record indexes of records that
        // are not removed.
        for (int pos : {doc.GetParentPos(), doc.GetMainPos(), doc.GetChildPos()})
        {
            ASSERT_TRUE(pos >= 0 && pos < doc.GetElementCount()) << log;
            ASSERT_EQ(doc.GetRecord(pos).flags & ELEM_REMOVED, 0) << log;
        }
        ASSERT_EQ(doc.GetRecord(0).length, static_cast<int>(doc.GetDocumentText().size()));
        // A nonzero length means a current node exists. A scan from its offset must read exactly
        // that node. Only for text and whitespace are the kinds compared.
        if (doc.GetNodeLength() != 0)
        {
            ASSERT_LE(doc.GetNodeOffset() + doc.GetNodeLength(), static_cast<int>(doc.GetDocumentText().size()));
            // The current node is the node a scan of the text reads there.
            xml_detail::TagCursor cursor(doc.GetDocumentText(), doc.GetDocFlags());
            cursor.next = doc.GetNodeOffset();
            xml_detail::NodeToken token;
            const int kind = xml_detail::ScanNode(cursor, token);
            ASSERT_EQ(token.start, doc.GetNodeOffset()) << log;
            ASSERT_EQ(token.length, doc.GetNodeLength()) << log;
            if (kind == XML_NODE_TEXT || kind == XML_NODE_WHITESPACE)
            {
                ASSERT_EQ(kind, doc.GetNodeType()) << log;
            }
        }
        ExpectIndexMatchesFreshParse(doc);
        // An ASSERT inside the helper returns only from the helper, so the test checks here, names
        // the seed and step, and stops.
        if (HasFatalFailure())
        {
            ADD_FAILURE() << "seed " << seed << " step " << step << " " << log;
            return;
        }
    }
    // More than 20 accepted edits out of 400 steps keep a run from passing on refusals alone.
    EXPECT_GT(edits, 20);
}

// Seeds 0 to 119, each a separate test.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::Range(0, 120));
}  // namespace
