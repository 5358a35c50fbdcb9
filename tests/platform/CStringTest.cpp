/*
 * Checks CString's searching, slicing, replacing, growing Format and embedded NUL handling, and
 * that CList keeps tail order and empties.
 */
#include <gtest/gtest.h>

#include "platform/CList.h"
#include "platform/CString.h"

TEST(CString, FindMidAndReplace)
{
    CString s("PtzControl/1/Up");
    // Positions count from 0: "PtzControl" has 10 characters, so the slashes sit at 10 and 12.
    EXPECT_EQ(s.Find('/'), 10);
    EXPECT_EQ(s.ReverseFind('/'), 12);
    EXPECT_EQ(s.Find("Up"), 13);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Mid(11, 1), "1");
    EXPECT_EQ(s.Left(3), "Ptz");
    EXPECT_EQ(s.Right(2), "Up");
    EXPECT_EQ(s.Mid(100), "");
    CString r("a-b-a");
    EXPECT_EQ(r.Replace("a", "xy"), 2);
    EXPECT_EQ(r, "xy-b-xy");
}

TEST(CString, FormatGrowsPastAnyFixedSize)
{
    CString s;
    std::string big(5000, 'q');
    s.Format("%s:%d", big.c_str(), 7);
    // 5000 q's, the colon and the 7 make 5002.
    EXPECT_EQ(s.GetLength(), 5002);
    s.AppendFormat("%c", '!');
    EXPECT_EQ(s.Right(3), ":7!");
}

TEST(CString, KeepsEmbeddedNul)
{
    CString s("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
}

TEST(CList, AppendsAtTailInOrder)
{
    CList<int> list;
    list.AddTail(1);
    list.AddTail(2);
    int expect = 1;
    for (int v : list) EXPECT_EQ(v, expect++);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}
