// Where the pixels of one uncompressed video frame lie in its buffer, for
// the packed RGB and YUV types and the planar 4:2:0 types. Rows are counted
// as shown on screen: for a bottom-up DIB row 0 is the last row in memory.
#pragma once

#include <DShowBase.h>

struct VideoPlane {
    int offset = 0;  // bytes from the buffer start to the plane's first row in memory
    int stride = 0;  // bytes from one row to the next in memory
    int rowBytes = 0;
    int rows = 0;
};

struct VideoFrameLayout {
    GUID subtype = GUID_NULL;
    int width = 0;
    int height = 0;
    bool bottomUp = false;  // RGB with a positive biHeight
    int bytesPerPixel = 0;  // packed formats; 0 for planar
    int planeCount = 0;     // 1 packed, 3 planar (Y, then the two chroma planes in buffer order)
    VideoPlane planes[3];
    int frameBytes = 0;

    // The first byte of a row counted from the top of the picture.
    BYTE* Row(BYTE* base, int plane, int y) const
    {
        const VideoPlane& p = planes[plane];
        const int memRow = bottomUp ? p.rows - 1 - y : y;
        return base + p.offset + memRow * p.stride;
    }
    const BYTE* Row(const BYTE* base, int plane, int y) const { return Row(const_cast<BYTE*>(base), plane, y); }
    // The signed step from one displayed row to the next.
    int DisplayStride(int plane) const { return bottomUp ? -planes[plane].stride : planes[plane].stride; }
};

// The layout of a FORMAT_VideoInfo or FORMAT_VideoInfo2 video type of
// RGB555, RGB565, RGB24, RGB32, ARGB32, YUY2, UYVY, YV12, I420 or IYUV; false
// for anything else, an empty or odd-sized 4:2:0 or 4:2:2 frame included.
bool DescribeVideoFrame(const AM_MEDIA_TYPE* pmt, VideoFrameLayout* layout);

// The frame duration field of a FORMAT_VideoInfo or FORMAT_VideoInfo2 type
// (null for other format blocks), and its value (0 where there is none).
REFERENCE_TIME* AvgTimePerFrameField(AM_MEDIA_TYPE* pmt);
REFERENCE_TIME AvgTimePerFrameOf(const AM_MEDIA_TYPE* pmt);

// A video type with an 88-byte VIDEOINFOHEADER for a subtype DescribeVideoFrame
// knows: RGB types bottom-up unless topDown, fixed-size samples of the
// frame's size.
CMediaType MakeVideoInfoType(const GUID& subtype, int width, int height, REFERENCE_TIME avgTimePerFrame = 0,
                             bool topDown = false);
