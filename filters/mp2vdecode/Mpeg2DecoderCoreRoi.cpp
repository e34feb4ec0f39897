// Region of interest, engine side: slices whose first macroblock lies
// outside the region are passed over.
#include <limits.h>
#include <stdlib.h>

#include "DebugTrace.h"
#include "Mpeg2DecoderCore.h"

int Mpeg2DecoderCore::ApplyRoi(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    SliceRegion& r = decoders_[0]->region;
    // Four zeros switch the region off; any other values switch it on, even when clamping leaves
    // it empty.
    r.on = !(left == 0 && top == 0 && right == 0 && bottom == 0);
    // Left and top move outwards to a macroblock border, so 100 becomes 96, and negative values
    // become 0. Right and bottom are only clamped at 0, as rounding them down would cut off wanted
    // pixels.
    const int32_t l = left < 0 ? 0 : left & ~15;
    const int32_t t = top < 0 ? 0 : top & ~15;
    if (left > 0 && l != left)
        DbgLog((LOG_TRACE, 0, "ROI: Rounded left border from %d to %d (nearest lower multiple of 16)", left, l));
    if (top > 0 && t != top)
        DbgLog((LOG_TRACE, 0, "ROI: Rounded top border from %d to %d (nearest lower multiple of 16)", top, t));
    r.left = l;
    r.top = t;
    r.right = right < 0 ? 0 : right;
    r.bottom = bottom > 0 ? bottom : 0;
    return 0;
}

int Mpeg2DecoderCore::ApplyRoiRows(int32_t top, int32_t bottom, int32_t /*border*/, const int32_t* lefts,
                                   const int32_t* rights, int32_t count)
{
    if (count < 0 || (count > 0 && (!lefts || !rights)))
        return 0;
    // The new tables first: when memory is short the old region stays whole.
    const size_t n = count > 0 ? (size_t)count : 1;
    // At least one element is requested, because malloc(0) may return null and would look like a
    // lack of memory.
    int32_t* newLeft = static_cast<int32_t*>(malloc(n * sizeof(int32_t)));
    int32_t* newRight = static_cast<int32_t*>(malloc(n * sizeof(int32_t)));
    if (!newLeft || !newRight) {
        free(newLeft);
        free(newRight);
        return 0;
    }
    // The region may still point to the old tables until one of the two branches below replaces
    // its pointers, so no slice may be decoded in between.
    free(roiRowLeft_);
    free(roiRowRight_);
    roiRowLeft_ = newLeft;
    roiRowRight_ = newRight;
    SliceRegion& r = decoders_[0]->region;
    if (top == 0 && bottom == 0) {
        r.on = false;
        r.rowLeft = r.rowRight = nullptr;
        r.rowCount = 0;
        return 0;
    }
    r.on = true;
    r.rowCount = count;
    r.rowLeft = roiRowLeft_;
    r.rowRight = roiRowRight_;
    const int32_t givenTop = top < 1 ? 0 : top;
    const int32_t roundedTop = givenTop & ~15;
    const int32_t givenBottom = bottom < 1 ? 0 : bottom;
    // These starting values make an empty table show as smallest > largest, which gives a left
    // border of 0 below.
    int32_t smallest = INT_MAX, largest = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t l = lefts[i] < 1 ? 0 : lefts[i];
        const int32_t rt = rights[i] < 1 ? 0 : rights[i];
        DbgLog((LOG_TRACE, 0, "SetROI2 Left/Right %04d %d %d", i, l, rt));
        roiRowLeft_[i] = l & ~15;
        roiRowRight_[i] = rt;
        if (roiRowLeft_[i] != l)
            DbgLog(
                (LOG_TRACE, 0, "Rounded left border from %d to %d (nearest lower multiple of 16)", l, roiRowLeft_[i]));
        if (roundedTop != top)
            DbgLog((LOG_TRACE, 0, "Rounded top border from %d to %d (nearest lower multiple of 16)", top, roundedTop));
        // The region's overall borders enclose all rows: lefts 40 and 20 with rights 200 and 300
        // store row lefts 32 and 16, and give a region from 16 to 300.
        if (l < smallest)
            smallest = l;
        if (rt > largest)
            largest = rt;
    }
    const int32_t left = smallest > largest ? 0 : smallest & ~15;
    if (smallest <= largest && left != smallest)
        DbgLog((LOG_TRACE, 0, "ROI2: Rounded left ROI border from %d to %d (nearest lower multiple of 16)", smallest,
                left));
    if (roundedTop != top)
        DbgLog((LOG_TRACE, 0, "ROI2: Rounded top ROI border from %d to %d (nearest lower multiple of 16)", top,
                roundedTop));
    r.left = left;
    r.right = largest;
    r.top = roundedTop;
    r.bottom = givenBottom;
    return 0;
}
