/*
 * Checks that the built-in main dialog template has its expected id, size and count of controls,
 * and which ids from 1000 to 1030 it holds. Then checks that the template parser refuses text
 * without a leading DIALOG line or with an unknown flag, and names the failing line.
 */
#include <gtest/gtest.h>

#include "view/DialogTemplate.h"

using namespace kalvor;

TEST(DialogTemplate, BuiltInTemplateHasAllControls)
{
    const DialogTemplate& t = GetMainDialogTemplate();
    EXPECT_EQ(t.id, 102);
    EXPECT_EQ(t.cx, 979);
    EXPECT_EQ(t.cy, 577);
    EXPECT_EQ(t.controls.size(), 39u);
    int labelsWithoutId = 0;
    for (const ControlTemplate& c : t.controls) labelsWithoutId += c.id == -1;
    EXPECT_EQ(labelsWithoutId, 10);
    for (int id = 1000; id <= 1030; ++id) {
        // Of 1000 to 1030, only 1027 and 1029 have no control.
        bool expected = id <= 1026 || id == 1028 || id == 1030;
        EXPECT_EQ(t.Find(id) != nullptr, expected) << id;
    }
    ASSERT_NE(t.Find(1017), nullptr);
    EXPECT_TRUE(IsSingleLineEdit(*t.Find(1017)));
    EXPECT_TRUE(t.Find(1003)->hidden);
    EXPECT_EQ(t.Find(1003)->caption, "清除");
}

TEST(DialogTemplate, BadLinesAreReported)
{
    DialogTemplate t;
    std::string error;
    EXPECT_FALSE(ParseDialogTemplate("EDIT 1 0 0 1 1 - \"x\"\n", t, error));   // no DIALOG line first
    EXPECT_FALSE(ParseDialogTemplate("DIALOG 1 2 3 \"f\" 9\nEDIT 1 0 0 1 1 BOGUS \"x\"\n", t, error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_TRUE(ParseDialogTemplate("DIALOG 1 2 3 \"f\" 9\nEDIT 1 0 0 1 1 - \"\"\n", t, error));
}
