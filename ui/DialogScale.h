// Converts the template's dialog units to pixels. A dialog unit is a quarter
// of the dialog font's average character width across and an eighth of its
// height down; when that makes the dialog larger than the screen's work area,
// the font is made smaller first and the remainder is squeezed out of the
// unit sizes, so the whole dialog stays on the screen.
#pragma once

#include <algorithm>

namespace kalvor {

struct FontMetrics {
    double averageCharWidth = 0;   // pixels
    double charHeight = 0;         // pixels
};

struct DialogScale {
    double x = 1;                  // pixels per horizontal dialog unit
    double y = 1;                  // pixels per vertical dialog unit
    int fontPoints = 9;
};

// measure(points) gives the metrics of the dialog font at that size.
// Frame allowances cover the title bar and borders the window manager adds.
template <typename Measure>
DialogScale ComputeDialogScale(int dialogCx, int dialogCy, int fontPoints, int workWidth, int workHeight,
                               Measure measure)
{
    const int kFrameWidth = 16, kFrameHeight = 56;
    const int kSmallestPoints = 6;
    // Up to this much squeezing of the unit sizes keeps the captions inside
    // their controls; beyond it the font gets smaller.
    const double kTolerableSqueeze = 0.92;
    const double maxX = double(workWidth - kFrameWidth) / dialogCx;
    const double maxY = double(workHeight - kFrameHeight) / dialogCy;

    DialogScale scale;
    for (int points = fontPoints;; --points) {
        const FontMetrics m = measure(points);
        scale.fontPoints = points;
        scale.x = m.averageCharWidth / 4.0;
        scale.y = m.charHeight / 8.0;
        const double fit = std::min(maxX / scale.x, maxY / scale.y);
        if (fit >= kTolerableSqueeze || points <= kSmallestPoints) break;
    }
    scale.x = std::min(scale.x, maxX);
    scale.y = std::min(scale.y, maxY);
    return scale;
}

}  // namespace kalvor
