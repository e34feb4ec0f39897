// Where the picture lands for the sizes the controllers use.
#include <gtest/gtest.h>

#include "ResizeGeometry.h"

namespace {

// The sizes and mode go in; the rest is what ComputeResizeGeometry must return. Crops count input
// pixels per side, offsets count bytes from the start of an output plane to the picture.
struct Case {
    int iw, ih, ow, oh;
    long mode;
    double sx, sy;
    int cropX, cropY, chromaCropX, chromaCropY, lumaOffset, chromaOffset;
};

// Mode 3 takes the larger scale: for 352 x 288 that is 0.5, which needs 352 / 0.5 = 704 input
// columns, so (720 - 704) / 2 = 8 are cropped at each side and 4 in chroma.
const Case kCases[] = {
    {720, 576, 720, 480, 2, 600.0 / 720, 480.0 / 576, 0, 0, 0, 0, 60, 30},
    {720, 576, 352, 288, 2, 352.0 / 720, 352.0 / 720, 0, 0, 0, 0, 352 * 3, 176},
    {720, 576, 352, 288, 3, 0.5, 0.5, 8, 0, 4, 0, 0, 0},
    {720, 480, 720, 576, 2, 1.0, 1.0, 0, 0, 0, 0, 720 * 48, 360 * 24},
    {720, 576, 720, 480, 3, 1.0, 1.0, 0, 48, 0, 24, 0, 0},
    // No scaling: larger output pads both ways, smaller crops.
    {352, 288, 720, 576, 1, 1.0, 1.0, 0, 0, 0, 0, 720 * 144 + 184, 360 * 72 + 92},
    {720, 576, 704, 480, 1, 1.0, 1.0, 8, 48, 4, 24, 0, 0},
    // Equal aspect ratios: no bars, no crop; unknown modes stretch.
    {720, 576, 360, 288, 2, 0.5, 0.5, 0, 0, 0, 0, 0, 0},
    {720, 576, 352, 480, 9, 352.0 / 720, 480.0 / 576, 0, 0, 0, 0, 0, 0},
};

TEST(ResizeGeometry, Table)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.iw << "x" << c.ih << " -> " << c.ow << "x" << c.oh << " mode " << c.mode);
        // The stride is passed as the output width, which is why the offsets in the table are
        // multiples of it plus a column.
        const ResizeGeometry g = ComputeResizeGeometry(c.iw, c.ih, c.ow, c.oh, c.ow, c.mode);
        EXPECT_NEAR(g.sx, c.sx, 1e-12);
        EXPECT_NEAR(g.sy, c.sy, 1e-12);
        EXPECT_EQ(g.lumaCropX, c.cropX);
        EXPECT_EQ(g.lumaCropY, c.cropY);
        EXPECT_EQ(g.chromaCropX, c.chromaCropX);
        EXPECT_EQ(g.chromaCropY, c.chromaCropY);
        EXPECT_EQ(g.lumaOffset, c.lumaOffset);
        EXPECT_EQ(g.chromaOffset, c.chromaOffset);
    }
}

}  // namespace
