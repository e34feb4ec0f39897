// Where a picture lands in the output frame: scale factors, the crop into
// the source and the padding before the first destination pixel, worked
// out once per frame from the sizes and the geometry mode.
#pragma once

struct ResizeGeometry {
    double sx = 1.0;
    double sy = 1.0;
    int lumaCropX = 0;
    int lumaCropY = 0;
    int chromaCropX = 0;
    int chromaCropY = 0;
    // Destination pixels of the plane before the picture's first pixel.
    int lumaOffset = 0;
    int chromaOffset = 0;
};

// stride is the output luma pitch in pixels; mode a ResizeMode (others
// stretch).
ResizeGeometry ComputeResizeGeometry(int inWidth, int inHeight, int outWidth, int outHeight, int stride, long mode);
