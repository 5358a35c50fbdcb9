// Named positions: saving the cursor under a name and restoring it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/XmlDocument.h"

namespace
{
// Builds the document from the given length, so an embedded NUL would not end the text.
CXmlDocument Parse(const std::string& text)
{
    return CXmlDocument(text.c_str(), static_cast<int>(text.size()));
}

// Names whose bytes add up to 6 modulo 7, as a, h and o do.
std::vector<std::string> NamesOfBucketSix(size_t count)
{
    // 'a', 'h', 'o' and 'v' are 97, 104, 111 and 118, each 6 modulo 7. The loop adds two-letter
    // names whose byte sum is 6 modulo 7, until count names exist.
    std::vector<std::string> names = {"a", "h", "o", "v"};
    for (char c1 = 'a'; names.size() < count; ++c1)
        for (char c2 = 'a'; c2 <= 'z' && names.size() < count; ++c2)
            if ((c1 + c2) % 7 == 6)
                names.push_back(std::string(1, c1) + c2);
    return names;
}

// All fifteen names share a's bucket. The first save makes 2 slots. The third grows the bucket to
// 2 × 2 + 10 = 14, and the fifteenth grows it to 2 × 14 + 10 = 38. Every name must still restore
// after the growth.
TEST(XmlPositions, BucketArraysGrowTwiceTheirSizePlusTen)
{
    CXmlDocument doc = Parse("<r/>");
    const std::vector<std::string> names = NamesOfBucketSix(15);
    const int expected[] = {2, 2, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 38};
    for (size_t i = 0; i < names.size(); ++i)
    {
        ASSERT_TRUE(doc.SaveNamedPosition(names[i].c_str()));
        EXPECT_EQ(doc.GetNamedPositionBucketSize("a"), expected[i]) << names[i];
    }
    for (const std::string& name : names)
        EXPECT_TRUE(doc.RestoreNamedPosition(name.c_str())) << name;
}

// 0xFF summed as unsigned is 255, and 255 modulo 7 is 3. A size of 2 shows that bucket 3 was
// created with its first slots. "\xFE" (254, bucket 2) was never saved, so its restore fails.
TEST(XmlPositions, BytesAboveTheAsciiRangeCountAsUnsigned)
{
    CXmlDocument doc = Parse("<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindChildElement("b"));
    ASSERT_TRUE(doc.SaveNamedPosition("\xE9t\xC3\xA9"));
    ASSERT_TRUE(doc.SaveNamedPosition("\xFF"));
    // 0xFF is 255, which falls into bucket 3 with the name of byte 3.
    EXPECT_EQ(doc.GetNamedPositionBucketSize("\x03"), 2);
    // The cursor is moved away first, so the restore alone brings child b back.
    doc.ResetMainPosition();
    ASSERT_TRUE(doc.RestoreNamedPosition("\xE9t\xC3\xA9"));
    EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "b");
    EXPECT_TRUE(doc.RestoreNamedPosition("\xFF"));
    EXPECT_FALSE(doc.RestoreNamedPosition("\xFE"));
}

// A saved name holds all three cursor levels. "top" has parent and main at 0. "start of r" has
// parent r and no main element (main 0, node type 0), so the next FindElement starts from r's
// first child and finds a.
TEST(XmlPositions, EachLevelRestoresAsSaved)
{
    CXmlDocument doc = Parse("<r><a><b/><c/></a></r>");
    ASSERT_TRUE(doc.SaveNamedPosition("top"));
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.SaveNamedPosition("start of r"));
    ASSERT_TRUE(doc.FindElement("a"));
    ASSERT_TRUE(doc.FindChildElement("c"));
    ASSERT_TRUE(doc.SaveNamedPosition("child"));
    doc.ResetMainPosition();

    ASSERT_TRUE(doc.RestoreNamedPosition("child"));
    EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "c");
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "a");
    EXPECT_EQ(doc.GetElementName(doc.GetParentPos()), "r");
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_ELEMENT);

    ASSERT_TRUE(doc.RestoreNamedPosition("start of r"));
    EXPECT_EQ(doc.GetElementName(doc.GetParentPos()), "r");
    EXPECT_EQ(doc.GetMainPos(), 0);
    EXPECT_EQ(doc.GetNodeType(), 0);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "a");

    ASSERT_TRUE(doc.RestoreNamedPosition("top"));
    EXPECT_EQ(doc.GetParentPos(), 0);
    EXPECT_EQ(doc.GetMainPos(), 0);
}

// Saving p again overwrites its slot. p, then w in the same bucket, still fit in the first 2
// slots, and restoring p gives the later save, b.
TEST(XmlPositions, SavingANameAgainKeepsOneSlot)
{
    CXmlDocument doc = Parse("<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindChildElement("a"));
    ASSERT_TRUE(doc.SaveNamedPosition("p"));
    ASSERT_TRUE(doc.FindChildElement("b"));
    ASSERT_TRUE(doc.SaveNamedPosition("p"));
    ASSERT_TRUE(doc.SaveNamedPosition("w"));  // same bucket as p (112 and 119)
    EXPECT_EQ(doc.GetNamedPositionBucketSize("p"), 2);
    ASSERT_TRUE(doc.RestoreNamedPosition("p"));
    EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "b");
}

// A null name is refused by both calls. The empty string is an ordinary name, and saving it makes
// no other name known.
TEST(XmlPositions, NullNamesAndUnknownNames)
{
    CXmlDocument doc = Parse("<r/>");
    EXPECT_FALSE(doc.RestoreNamedPosition("x"));
    EXPECT_FALSE(doc.SaveNamedPosition(nullptr));
    EXPECT_FALSE(doc.RestoreNamedPosition(nullptr));
    ASSERT_TRUE(doc.SaveNamedPosition(""));
    EXPECT_TRUE(doc.RestoreNamedPosition(""));
    EXPECT_FALSE(doc.RestoreNamedPosition("x"));
}

// Setting text again, even the same text, forgets every saved name.
TEST(XmlPositions, AParseForgetsThemAll)
{
    CXmlDocument doc = Parse("<r><a/></r>");
    ASSERT_TRUE(doc.FindChildElement("a"));
    ASSERT_TRUE(doc.SaveNamedPosition("a"));
    doc.SetDocumentText("<r><a/></r>");
    EXPECT_FALSE(doc.RestoreNamedPosition("a"));
}

// ReplaceContent on b removes c, so "c" and "c2" no longer restore. Deleting b removes "b". The
// siblings a and d keep their names, and d even keeps its name after an element is inserted before
// it.
TEST(XmlPositions, RemovedElementsCannotBeRestored)
{
    CXmlDocument doc = Parse("<r><a/><b><c/></b><d/></r>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    const char* const names[] = {"a", "b", "d"};
    for (const char* name : names)
    {
        ASSERT_TRUE(doc.FindElement(name));
        ASSERT_TRUE(doc.SaveNamedPosition(name));
    }
    // The search starts over from the first sibling, so it finds b although the cursor is at d.
    ASSERT_TRUE(doc.FindFirstElement("b"));
    ASSERT_TRUE(doc.FindChildElement("c"));
    ASSERT_TRUE(doc.SaveNamedPosition("c"));
    ASSERT_TRUE(doc.SaveNamedPosition("c2"));

    // Replacing b's content drops c; removing b drops b.
    ASSERT_TRUE(doc.FindFirstElement("b"));
    ASSERT_TRUE(doc.ReplaceContent("<n/>"));
    EXPECT_FALSE(doc.RestoreNamedPosition("c"));
    EXPECT_FALSE(doc.RestoreNamedPosition("c2"));
    EXPECT_TRUE(doc.RestoreNamedPosition("b"));
    ASSERT_TRUE(doc.DeleteElement());
    EXPECT_FALSE(doc.RestoreNamedPosition("b"));

    ASSERT_TRUE(doc.RestoreNamedPosition("a"));
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "a");
    ASSERT_TRUE(doc.RestoreNamedPosition("d"));
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "d");
    // Positions survive edits that keep the element.
    ASSERT_TRUE(doc.AddElement("e", "x", EDIT_INSERT_BEFORE));
    ASSERT_TRUE(doc.RestoreNamedPosition("d"));
    EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "d");
    // A removed name's slot is free again.
    ASSERT_TRUE(doc.SaveNamedPosition("b"));
    EXPECT_TRUE(doc.RestoreNamedPosition("b"));
}

// Removing an element frees its name's slot: a, h and o share a bucket of two
// slots, so with a's slot free again h and o fit without the bucket growing.
TEST(XmlPositions, ARemovedNamesSlotIsUsedAgain)
{
    // Deleting x frees the slot "a" held, so h and o fill the bucket's 2 slots without it growing.
    CXmlDocument doc = Parse("<r><x/><y/></r>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement("x"));
    ASSERT_TRUE(doc.SaveNamedPosition("a"));
    ASSERT_EQ(doc.GetNamedPositionBucketSize("a"), 2);
    ASSERT_TRUE(doc.DeleteElement());
    ASSERT_TRUE(doc.FindElement("y"));
    ASSERT_TRUE(doc.SaveNamedPosition("h"));
    ASSERT_TRUE(doc.SaveNamedPosition("o"));
    EXPECT_EQ(doc.GetNamedPositionBucketSize("a"), 2);
    EXPECT_FALSE(doc.RestoreNamedPosition("a"));
    for (const char* name : {"h", "o"})
    {
        ASSERT_TRUE(doc.RestoreNamedPosition(name)) << name;
        EXPECT_EQ(doc.GetElementName(doc.GetMainPos()), "y") << name;
    }
}

// Assignment copies the saved names, so a later save on doc does not reach copy. A move takes the
// names, and the moved-from document has none.
TEST(XmlPositions, CopiesHoldTheirOwnPositions)
{
    CXmlDocument doc = Parse("<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindChildElement("a"));
    ASSERT_TRUE(doc.SaveNamedPosition("x"));
    CXmlDocument copy;
    copy = doc;
    ASSERT_TRUE(doc.FindChildElement("b"));
    ASSERT_TRUE(doc.SaveNamedPosition("x"));
    ASSERT_TRUE(copy.RestoreNamedPosition("x"));
    EXPECT_EQ(copy.GetElementName(copy.GetChildPos()), "a");
    ASSERT_TRUE(doc.RestoreNamedPosition("x"));
    EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "b");
    CXmlDocument moved(std::move(copy));
    EXPECT_TRUE(moved.RestoreNamedPosition("x"));
    EXPECT_FALSE(copy.RestoreNamedPosition("x"));
}
}  // namespace
