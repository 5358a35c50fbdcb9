// After every random editing step the index must describe the text exactly:
// the text's length is record 0's length and a fresh parse of the text gives
// the same records for every element.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "XmlDocument.h"
#include "XmlIndexCheck.h"

namespace
{
const char* const kStartTexts[] = {
    "",
    "<r/>",
    "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ELEMENT r ANY> ]>\n<r a='1'>\n  <x>t&amp;u</x>\n  <!-- c -->\n"
    "  <y><![CDATA[d]]></y>\n  <z/>\n</r>\n",
    "<config><a/><b></b><c>text<d/>more</c><?pi x?></config>",
    "<r>\r\n\t<e>1</e>\r\n\t<e>2</e>\r\n\t<f><g><h/></g></f>\r\n</r>",
};

const char* const kNames[] = {"a", "item", "ns:e", "x_1", "\xC3\xA9t\xC3\xA9"};
const char* const kData[] = {"", "v", "1 < 2 & 3 > 0", "quote ' and \"", "]]>", "a]]>b]]>", "&amp; &x; &#65; &",
                             "--", "?>", "  ", "line\r\nbreak", "\xE2\x82\xAC"};
const int kFlagBits[] = {EDIT_CDATA,    EDIT_NO_BREAK,      EDIT_SPACED_EMPTY,  EDIT_KEEP_REFS,
                         EDIT_NO_END_TAG, EDIT_ESCAPE_QUOTES, EDIT_INSERT_BEFORE, EDIT_CHILD};

template <size_t N>
const char* Pick(std::mt19937& rng, const char* const (&items)[N])
{
    return items[rng() % N];
}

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
        const int op = static_cast<int>(rng() % 10);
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
            edits += doc.AddElement(Pick(rng, kNames), Pick(rng, kData), RandomFlags(rng));
            break;
        default:
            if (rng() % 3 == 0)
                edits += doc.SetDataAt(static_cast<int>(rng() % static_cast<unsigned>(doc.GetElementCount())),
                                       Pick(rng, kData), RandomFlags(rng));
            else
                edits += doc.SetElementData(Pick(rng, kData), RandomFlags(rng));
            break;
        }
        ASSERT_EQ(doc.GetRecord(0).length, static_cast<int>(doc.GetDocumentText().size()));
        if (doc.GetNodeLength() != 0)
        {
            ASSERT_LE(doc.GetNodeOffset() + doc.GetNodeLength(), static_cast<int>(doc.GetDocumentText().size()));
        }
        ExpectIndexMatchesFreshParse(doc);
        if (HasFatalFailure())
        {
            ADD_FAILURE() << "seed " << seed << " step " << step << " " << log;
            return;
        }
    }
    EXPECT_GT(edits, 20);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::Range(0, 60));
}  // namespace
