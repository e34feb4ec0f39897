/*
 * Compares the width to height ratios of both rectangles: a relatively wider outer one gives inner
 * its full height, otherwise inner gets the full width, and the space left over is split evenly.
 */
#include "FitRectToAspect.h"

#include <cmath>

namespace {

double Ratio(const RECT& r)
{
    long width = r.right - r.left;
    long height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return 0.0;
    return static_cast<double>(width) / static_cast<double>(height);
}

}  // namespace

void FitRectToAspect(const RECT* outer, RECT* inner)
{
    if (!outer || !inner)
        return;
    double outerRatio = Ratio(*outer);
    double innerRatio = Ratio(*inner);
    long outerWidth = outer->right - outer->left;
    long outerHeight = outer->bottom - outer->top;
    if (outerRatio > innerRatio) {
        // The window is relatively wider: full height, bars left and right.
        long width = std::lround(outerHeight * innerRatio);
        inner->top = outer->top;
        inner->bottom = outer->bottom;
        inner->left = outer->left + (outerWidth - width) / 2;
        inner->right = inner->left + width;
    } else if (innerRatio == 0.0) {
        *inner = *outer;
    } else {
        // A 640 × 360 picture in 720 × 576 gets height 405 and top 85. The branch above keeps a
        // ratio of 0 from becoming the divisor.
        long height = std::lround(outerWidth / innerRatio);
        inner->left = outer->left;
        inner->right = outer->right;
        inner->top = outer->top + (outerHeight - height) / 2;
        inner->bottom = inner->top + height;
    }
}
