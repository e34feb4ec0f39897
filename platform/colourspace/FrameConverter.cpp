#include "FrameConverter.h"

#include <uuids.h>

#include <dshow_subtypes.h>

#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Rows of a working copy: top-down, every row padded to a multiple of 64
// bytes beyond 16 more pixels. libswscale's SIMD paths work in blocks of 8
// or 16 pixels and skip a block that would run past the stride, and not
// every path walks negative (bottom-up) strides correctly.
VideoFrameLayout Padded(const VideoFrameLayout& l)
{
    VideoFrameLayout p = l;
    p.bottomUp = false;
    int offset = 0;
    for (int i = 0; i < l.planeCount; i++) {
        const int pixelBytes = l.planes[i].rowBytes / (i == 0 ? l.width : l.width / 2);
        const int stride = ((l.planes[i].rowBytes + 16 * pixelBytes) + 63) / 64 * 64;
        p.planes[i] = {offset, stride, l.planes[i].rowBytes, l.planes[i].rows};
        offset += stride * l.planes[i].rows;
    }
    p.frameBytes = offset + 64;
    return p;
}

// Plane pointers and strides in libswscale's order (Y, U, V: YV12 keeps V
// first in its buffer).
void Planes(const VideoFrameLayout& l, BYTE* base, uint8_t* ptr[4], int stride[4])
{
    for (int i = 0; i < 4; i++) {
        ptr[i] = nullptr;
        stride[i] = 0;
    }
    for (int p = 0; p < l.planeCount; p++) {
        int slot = p;
        if (l.planeCount == 3 && IsEqualGUID(l.subtype, MEDIASUBTYPE_YV12))
            slot = p == 1 ? 2 : (p == 2 ? 1 : 0);
        ptr[slot] = base + l.planes[p].offset;
        stride[slot] = l.planes[p].stride;
    }
}

// Every displayed row of every plane from one layout to another.
void CopyRows(const VideoFrameLayout& from, const BYTE* src, const VideoFrameLayout& to, BYTE* dst)
{
    for (int p = 0; p < from.planeCount; p++)
        for (int y = 0; y < from.planes[p].rows; y++)
            std::memcpy(to.Row(dst, p, y), from.Row(src, p, y), static_cast<size_t>(from.planes[p].rowBytes));
}

}  // namespace

FrameConverter::~FrameConverter()
{
    Close();
}

int FrameConverter::PixelFormatOf(const GUID& subtype)
{
    struct Entry {
        const GUID* subtype;
        AVPixelFormat format;
    };
    static const Entry kFormats[] = {
        {&MEDIASUBTYPE_RGB555, AV_PIX_FMT_RGB555LE}, {&MEDIASUBTYPE_RGB565, AV_PIX_FMT_RGB565LE},
        {&MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24},     {&MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGRA},
        {&MEDIASUBTYPE_ARGB32, AV_PIX_FMT_BGRA},     {&MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422},
        {&MEDIASUBTYPE_UYVY, AV_PIX_FMT_UYVY422},    {&MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P},
        {&MEDIASUBTYPE_I420, AV_PIX_FMT_YUV420P},    {&MEDIASUBTYPE_IYUV, AV_PIX_FMT_YUV420P},
    };
    for (const Entry& e : kFormats)
        if (IsEqualGUID(*e.subtype, subtype))
            return e.format;
    return AV_PIX_FMT_NONE;
}

bool FrameConverter::Open(const VideoFrameLayout& in, const VideoFrameLayout& out)
{
    Close();
    int src = PixelFormatOf(in.subtype);
    const int dst = PixelFormatOf(out.subtype);
    if (src == AV_PIX_FMT_NONE || dst == AV_PIX_FMT_NONE || in.width != out.width || in.height != out.height)
        return false;
    // RGB32 input carries no alpha worth keeping: read it as padding.
    if (IsEqualGUID(in.subtype, MEDIASUBTYPE_RGB32))
        src = AV_PIX_FMT_BGR0;
    // libswscale's defaults are what DirectShow's YUV types carry and a
    // DIB shows: the studio-range BT.601 matrix into full-range RGB.
    m_ctx = sws_getContext(in.width, in.height, static_cast<AVPixelFormat>(src), out.width, out.height,
                           static_cast<AVPixelFormat>(dst), SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_ctx)
        return false;
    m_in = in;
    m_out = out;
    m_inWork = Padded(in);
    m_outWork = Padded(out);
    m_inBuffer.assign(static_cast<size_t>(m_inWork.frameBytes), 0);
    m_outBuffer.assign(static_cast<size_t>(m_outWork.frameBytes), 0);
    return true;
}

void FrameConverter::Close()
{
    if (m_ctx)
        sws_freeContext(m_ctx);
    m_ctx = nullptr;
}

void FrameConverter::Convert(const BYTE* src, BYTE* dst)
{
    CopyRows(m_in, src, m_inWork, m_inBuffer.data());
    uint8_t* sp[4];
    int ss[4];
    Planes(m_inWork, m_inBuffer.data(), sp, ss);
    uint8_t* dp[4];
    int ds[4];
    Planes(m_outWork, m_outBuffer.data(), dp, ds);
    sws_scale(m_ctx, sp, ss, 0, m_in.height, dp, ds);
    CopyRows(m_outWork, m_outBuffer.data(), m_out, dst);
}
