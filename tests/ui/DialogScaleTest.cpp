// Dialog units to pixels: from the font, kept on the screen.
#include <gtest/gtest.h>

#include "ui/DialogScale.h"

namespace kalvor {
namespace {

// A font whose metrics grow with its size like a real one.
FontMetrics Proportional(int points, double widthPerPoint, double heightPerPoint)
{
    return FontMetrics{points * widthPerPoint, points * heightPerPoint};
}

TEST(DialogScaleTest, UnitsComeFromTheFontWhenTheDialogFits)
{
    DialogScale s = ComputeDialogScale(979, 577, 9, 3840, 2160, [](int p) { return Proportional(p, 0.7, 1.6); });
    EXPECT_EQ(s.fontPoints, 9);
    EXPECT_DOUBLE_EQ(s.x, 9 * 0.7 / 4);
    EXPECT_DOUBLE_EQ(s.y, 9 * 1.6 / 8);
}

TEST(DialogScaleTest, AlwaysFitsTheWorkArea)
{
    const struct { double w, h; int workW, workH; } cases[] = {
        {0.73, 1.67, 1920, 1080},   // slightly too tall: squeezed, same font
        {1.0, 2.2, 1920, 1080},     // far too large: smaller font
        {0.73, 1.67, 1024, 768},
        {3.0, 6.0, 800, 600},       // even the smallest font is too large
    };
    for (const auto& c : cases) {
        DialogScale s = ComputeDialogScale(979, 577, 9, c.workW, c.workH,
                                           [&](int p) { return Proportional(p, c.w, c.h); });
        EXPECT_LE(979 * s.x + 16, c.workW + 1e-9);
        EXPECT_LE(577 * s.y + 56, c.workH + 1e-9);
        EXPECT_GE(s.fontPoints, 6);
        EXPECT_LE(s.fontPoints, 9);
    }
    DialogScale slight = ComputeDialogScale(979, 577, 9, 1920, 1080, [](int p) { return Proportional(p, 0.73, 1.67); });
    EXPECT_EQ(slight.fontPoints, 9);
    DialogScale large = ComputeDialogScale(979, 577, 9, 1920, 1080, [](int p) { return Proportional(p, 1.0, 2.2); });
    EXPECT_LT(large.fontPoints, 9);
}

}  // namespace
}  // namespace kalvor
