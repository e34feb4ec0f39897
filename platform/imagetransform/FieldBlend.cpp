/*
 * Blends each plane of a frame row by row with weights 1:2:1, reading src and writing dst at the
 * same offsets.
 */
#include "FieldBlend.h"

void BlendFields(const VideoFrameLayout& layout, const BYTE* src, BYTE* dst)
{
    for (int p = 0; p < layout.planeCount; p++) {
        const VideoPlane& plane = layout.planes[p];
        for (int y = 0; y < plane.rows; y++) {
            const BYTE* above = src + plane.offset + (y > 0 ? y - 1 : y) * plane.stride;
            const BYTE* row = src + plane.offset + y * plane.stride;
            const BYTE* below = src + plane.offset + (y + 1 < plane.rows ? y + 1 : y) * plane.stride;
            BYTE* out = dst + plane.offset + y * plane.stride;
            // Adding 2 rounds to nearest: 1, 0, 1 gives (1 + 0 + 1 + 2) >> 2 = 1.
            for (int x = 0; x < plane.rowBytes; x++)
                out[x] = static_cast<BYTE>((above[x] + 2 * row[x] + below[x] + 2) >> 2);
        }
    }
}
