// Mirroring and quarter turns of packed pixels between two frame layouts
// (any row order; the output layout has the turned size).
#pragma once

#include <VideoFrameLayout.h>

struct PictureTurn {
    bool mirrorHorizontal = false;
    bool mirrorVertical = false;
    int degrees = 0;  // clockwise: 0, 90, 180 or 270

    bool SwapsSize() const { return degrees == 90 || degrees == 270; }
    // Copies the turned picture; both layouts packed with the same pixel size.
    void Apply(const VideoFrameLayout& in, const BYTE* src, const VideoFrameLayout& out, BYTE* dst) const;
};
