/*
 * Turns one decoded picture into the bytes of an output sample. LayoutOf reduces a media type to
 * the few header fields that matter; ConvertToOutputSample checks RequiredSampleBytes against the
 * buffer, then branches on the compression code to a plane copy, a YUY2 packer, a 16-bit widening
 * or an RGB conversion. The size check repeats the arithmetic of those branches, so the two have
 * to change together. CompleteOutputFormat stands apart and rebuilds a media type's format block
 * from a table.
 */
#include "FrameConverter.h"

#include <dvdmedia.h>
#include <string.h>

#include <initializer_list>

#include <DShowUtil.h>
#include <MediaType.h>
#include <dshow_subtypes.h>

#include "AcceleratedCopy.h"
#include "CpuFeatures.h"
#include "DeinterlaceMmx.h"
#include "YuvToRgbRowPair.h"

namespace {

// First character in the lowest byte, as biCompression stores it: YV12 becomes 0x32315659. The
// step through uint8_t keeps a negative char from spreading its sign over the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return (uint32_t)(uint8_t)a | ((uint32_t)(uint8_t)b << 8) | ((uint32_t)(uint8_t)c << 16) |
           ((uint32_t)(uint8_t)d << 24);
}
constexpr uint32_t kYV12 = FourCC('Y', 'V', '1', '2');
constexpr uint32_t kI420 = FourCC('I', '4', '2', '0');
constexpr uint32_t kIYUV = FourCC('I', 'Y', 'U', 'V');
constexpr uint32_t kYUY2 = FourCC('Y', 'U', 'Y', '2');
constexpr uint32_t kVY16 = FourCC('V', 'Y', '1', '6');

inline int32_t Min(int32_t a, int32_t b)
{
    return a < b ? a : b;
}
inline int32_t Abs(int32_t a)
{
    return a < 0 ? -a : a;
}

// The pitches are signed and only added to the pointers, so rows may run upwards in memory; bytes
// must already be non-negative.
void CopyRows(uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t bytes, int32_t rows)
{
    for (int32_t r = 0; r < rows; ++r, d += dp, s += sp)
        AcceleratedCopy(d, s, (size_t)bytes);
}

// The width serves only for the parity test. Each row copies the smaller of the two pitches,
// padding included, so both buffers must hold full rows of that length. Absolute values are taken
// because a negative pitch would otherwise turn into a huge byte count.
int CopyRowByRow(int32_t w, int32_t h, uint8_t* dy, uint8_t* du, uint8_t* dv, int32_t dp, const uint8_t* sy,
                 const uint8_t* su, const uint8_t* sv, int32_t sp)
{
    if (w & 1)
        return 0;
    CopyRows(dy, dp, sy, sp, Min(Abs(sp), Abs(dp)), h);
    const int32_t dc = dp >> 1, sc = sp >> 1;
    const int32_t rows = (h + 1) / 2;  // one chroma row per even luma row
    const int32_t bytes = Min(Abs(sc), Abs(dc));
    CopyRows(du, dc, su, sc, bytes, rows);
    CopyRows(dv, dc, sv, sc, bytes, rows);
    return 1;
}

// Plain YUY2 row: Y0 U Y1 V per pixel pair.
void PackRow(uint8_t* d, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t pairs)
{
    for (int32_t k = 0; k < pairs; ++k) {
        d[4 * k] = y[2 * k];
        d[4 * k + 1] = u[k];
        d[4 * k + 2] = y[2 * k + 1];
        d[4 * k + 3] = v[k];
    }
}

// The odd row between chroma rows a and b (pitch c apart).
void PackRowAveraged(uint8_t* d, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t c, int32_t pairs)
{
    // Reads one chroma row beyond the current one, so the caller must not use this for the last
    // pair of rows. Chroma values 10 and 13 give 11.
    for (int32_t k = 0; k < pairs; ++k) {
        d[4 * k] = y[2 * k];
        d[4 * k + 1] = (uint8_t)((u[k] + u[k + c]) >> 1);
        d[4 * k + 2] = y[2 * k + 1];
        d[4 * k + 3] = (uint8_t)((v[k] + v[k + c]) >> 1);
    }
}

struct FormatTemplate {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
    DWORD masks[3];
};

// Searched by subtype and compression together, which is why the RGB subtypes stand here twice:
// the BI_RGB entry has no masks, the BI_BITFIELDS entry has the three for red, green and blue.
const FormatTemplate kTemplates[] = {
    {&MEDIASUBTYPE_YUY2, 16, kYUY2, {0, 0, 0}},    {&MEDIASUBTYPE_YV12, 12, kYV12, {0, 0, 0}},
    {&MEDIASUBTYPE_I420, 12, kI420, {0, 0, 0}},    {&MEDIASUBTYPE_IYUV, 12, kIYUV, {0, 0, 0}},
    {&MEDIASUBTYPE_RGB32, 32, BI_RGB, {0, 0, 0}},  {&MEDIASUBTYPE_RGB32, 32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}},
    {&MEDIASUBTYPE_ARGB32, 32, BI_RGB, {0, 0, 0}}, {&MEDIASUBTYPE_ARGB32, 32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}},
    {&MEDIASUBTYPE_RGB24, 24, BI_RGB, {0, 0, 0}},  {&MEDIASUBTYPE_RGB24, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}},
    {&MEDIASUBTYPE_RGB565, 16, BI_RGB, {0, 0, 0}}, {&MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}},
    {&MEDIASUBTYPE_RGB555, 16, BI_RGB, {0, 0, 0}}, {&MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS, {0x7C00, 0x3E0, 0x1F}},
};

}  // namespace

bool IsPlanarLayout(uint32_t c)
{
    return c == kVY16 || c == kI420 || c == kYV12 || c == kIYUV;
}

OutputLayout LayoutOf(const AM_MEDIA_TYPE* mt)
{
    // A null type or one without a bitmap header keeps the zeros. Zero is also the value of
    // BI_RGB, so it is the zero sampleWidth that makes such a layout need and write nothing.
    OutputLayout layout = {};
    if (const BITMAPINFOHEADER* bih = mt ? GetBitmapHeader(mt) : nullptr) {
        layout.sampleWidth = bih->biWidth;
        layout.height = bih->biHeight;
        layout.bitCount = bih->biBitCount;
        layout.compression = bih->biCompression;
        layout.opaqueAlpha = IsEqualGUID(mt->subtype, MEDIASUBTYPE_ARGB32) != FALSE;
        layout.rgb555 = IsEqualGUID(mt->subtype, MEDIASUBTYPE_RGB555) != FALSE;
    }
    return layout;
}

size_t RequiredSampleBytes(const OutputLayout& layout, int32_t width, int32_t height)
{
    // 64-bit arithmetic, so that the products below do not overflow for large headers.
    const int64_t s = layout.sampleWidth, h = height, w8 = RoundedWidth(width);
    if (h <= 0 || s <= 0)
        return 0;
    int64_t need = 0;
    switch (layout.compression) {
    case kYV12:
    case kI420:
    case kIYUV:
        // The first term is the offset of the last chroma plane, the second that plane's size: 720
        // x 480 gives 432000 + 86400 = 518400 bytes.
        need = (s * 5 * h) / 4 + ((h + 1) / 2) * (s / 2);
        break;
    case kYUY2:
        need = (h - 1) * 2 * s + 2 * w8;
        break;
    case kVY16:
        need = h * 2 * s + 2 * ((h + 1) / 2) * s;
        break;
    case BI_RGB:
    case BI_BITFIELDS: {
        const int64_t row = (s * layout.bitCount) / 8;
        const int64_t written = (w8 * layout.bitCount) / 8;
        // The last row may reach past its own pitch because the converters write the rounded
        // width. At 24 bits and a width of 356 a row is 1068 bytes, but 360 pixels or 1080 bytes
        // are written.
        need = (h - 1) * row + (written > row ? written : row);
        break;
    }
    default:
        return 0;
    }
    return need > 0 ? (size_t)need : 0;
}

int __cdecl DefaultFrameCopy(void*, int32_t w, int32_t h, uint8_t* dy, uint8_t* du, uint8_t* dv, int32_t dp,
                             const uint8_t* sy, const uint8_t* su, const uint8_t* sv, int32_t sp)
{
    if (w & 1)
        return 0;
    // Only when both pitches equal the width are the planes free of padding and can each go in one
    // block. For 720 x 480 each chroma block is 240 * 720 / 2 = 86400 bytes.
    if (w > 0 && w == sp && w == dp) {
        AcceleratedCopy(dy, sy, (size_t)h * sp);
        const size_t chroma = (size_t)(((h / 2) * sp) / 2);
        AcceleratedCopy(du, su, chroma);
        AcceleratedCopy(dv, sv, chroma);
        return 1;
    }
    return CopyRowByRow(w, h, dy, du, dv, dp, sy, su, sv, sp);
}

int CopyPlanarFrame(int32_t w, int32_t h, uint8_t* dy, uint8_t* du, uint8_t* dv, int32_t dp, const uint8_t* sy,
                    const uint8_t* su, const uint8_t* sv, int32_t sp)
{
    return CopyRowByRow(w, h, dy, du, dv, dp, sy, su, sv, sp);
}

bool ConvertPlanarToYuy2(int32_t w, int32_t h, uint8_t* d, int32_t dp, const uint8_t* y, const uint8_t* u,
                         const uint8_t* v, int32_t sp)
{
    if (w <= 0 || h <= 0 || (w & 1) || (h & 1))
        return false;
    if (sp == 0)
        sp = w;
    const int32_t c = sp / 2, pairs = w / 2;
    int32_t rows = h;
    // Stops with two rows left, since the averaged row needs a chroma row below it. With h = 6 the
    // loop runs twice, and the last pair then shares the third chroma row.
    while (rows > 2) {
        PackRow(d, y, u, v, pairs);
        PackRowAveraged(d + dp, y + sp, u, v, c, pairs);
        d += 2 * dp;
        y += 2 * sp;
        u += c;
        v += c;
        rows -= 2;
    }
    PackRow(d, y, u, v, pairs);
    PackRow(d + dp, y + sp, u, v, pairs);
    return true;
}

bool ConvertPlanarToRgb(int32_t w, int32_t h, uint8_t* d, int32_t dp, const OutputLayout& layout, const uint8_t* y,
                        const uint8_t* u, const uint8_t* v, int32_t sp)
{
    const int32_t bpp = layout.bitCount;
    if (w <= 0 || h <= 0 || (w & 1) || (h & 1))
        return false;
    if (bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // 16 bits always takes the plain form.
    const bool whole = (w % 8) == 0 && bpp != 16;
    // The SIMD forms need a width divisible by 8. SSE is preferred, and MMX is considered only
    // without it.
    const bool sse = whole && (CpuFeatures & CpuSse), mmx = whole && !sse && (CpuFeatures & CpuMmx);
    YuvToRgbRowPair convert = bpp == 16 ? (layout.rgb555 ? rowconv::I420ToRgb555RowPair : rowconv::I420ToRgb565RowPair)
                              : bpp == 24 ? (sse   ? rowconv::I420ToRgb24RowPairSse
                                             : mmx ? rowconv::I420ToRgb24RowPairMmx
                                                   : rowconv::I420ToRgb24RowPair)
                                          : (sse   ? rowconv::I420ToRgb32RowPairSse
                                             : mmx ? rowconv::I420ToRgb32RowPairMmx
                                                   : rowconv::I420ToRgb32RowPair);
    // One chroma row serves two luma rows, so the even height checked above keeps the second row
    // of each pair inside the picture.
    for (int32_t r = 0; r < h; r += 2) {
        convert(d + dp, d, y + sp, y, u, v, w / 2);
        if (bpp == 32 && layout.opaqueAlpha)
            for (uint8_t* row : {d, d + dp})
                for (int32_t x = 0; x < w; ++x)
                    row[4 * x + 3] = 0xFF;
        d += 2 * dp;
        y += 2 * sp;
        u += sp / 2;
        v += sp / 2;
    }
    // MMX registers overlap the x87 floating-point registers, so the state has to be ended before
    // other code uses floating point. Once after the last pair is enough.
    if (sse || mmx)
        rowconv::EndMmxRows(sse);
    return true;
}

void ExpandRowTo16Bit(uint16_t* d, const uint8_t* s, int32_t n)
{
    // The MMX form takes the row's last whole blocks of 16; the samples
    // before them go one by one.
    const int32_t head = (CpuFeatures & CpuMmxExt) ? n % 16 : n;
    // With n = 360 and the MMX form present, head is 8 and the other 352 samples make 22 blocks.
    // Without it head equals n and the block call is skipped.
    for (int32_t i = 0; i < head; ++i)
        d[i] = s[i];
    if (head < n)
        ExpandBlocksTo16BitMmx(d + head, s + head, (n - head) / 16);
}

bool ConvertToOutputSample(uint8_t* base, size_t size, const OutputLayout& layout, const SourcePicture& p,
                           FrameCopyFunction copy)
{
    const size_t need = RequiredSampleBytes(layout, p.width, p.height);
    // Checked before the first write, so a refused sample keeps its old contents.
    if (need > size)
        return false;
    const int32_t s = layout.sampleWidth, h = p.height, w8 = RoundedWidth(p.width), sp = p.pitch;
    const uint8_t *y = p.planes[0], *u = p.planes[1], *v = p.planes[2];
    if (!copy)
        copy = DefaultFrameCopy;
    switch (layout.compression) {
    case kYV12: {
        // YV12 stores V ahead of U: at 720 x 480 V starts at 345600 and U at 432000. The I420 case
        // passes the same two offsets the other way round.
        uint8_t* vd = base + (size_t)s * h;
        uint8_t* ud = base + ((size_t)s * 5 * h) / 4;
        if (p.chroma422)
            CopyPlanarFrame(w8, h, base, ud, vd, s, y, u, v, sp);
        else
            copy(nullptr, w8, h, base, ud, vd, s, y, u, v, sp);
        return true;
    }
    case kI420:
    case kIYUV:
        copy(nullptr, w8, h, base, base + (size_t)s * h, base + ((size_t)s * 5 * h) / 4, s, y, u, v, sp);
        return true;
    case kYUY2:
        ConvertPlanarToYuy2(w8, h, base, 2 * s, y, u, v, sp);
        return true;
    case kVY16: {
        uint8_t* d = base;
        // Counted in samples, not bytes: a destination luma row is s samples or 2 * s bytes, and a
        // chroma row half of that. The smaller pitch keeps both the read and the write inside
        // their rows.
        const int32_t luma = Min(sp, s);
        for (int32_t r = 0; r < h; ++r, d += 2 * s)
            ExpandRowTo16Bit(reinterpret_cast<uint16_t*>(d), y + (size_t)r * sp, luma);
        const int32_t chroma = Min(sp / 2, s / 2), rows = (h + 1) / 2;
        // d runs on from the end of the luma plane, so U follows it directly and V follows U.
        for (const uint8_t* plane : {u, v})
            for (int32_t r = 0; r < rows; ++r, d += s)
                ExpandRowTo16Bit(reinterpret_cast<uint16_t*>(d), plane + (size_t)r * (sp / 2), chroma);
        return true;
    }
    case BI_RGB:
    case BI_BITFIELDS: {
        const int32_t row = (s * layout.bitCount) >> 3;
        // A positive biHeight means bottom-up: the picture's first row goes to the last row in
        // memory and a negative pitch walks back from there.
        uint8_t* start = layout.height > 0 ? base + (size_t)(h - 1) * row : base;
        const int32_t pitch = layout.height > 0 ? -row : row;
        // A size or depth the converter refuses gives a sample cleared to zero instead of whatever
        // the buffer held before.
        if (!ConvertPlanarToRgb(w8, h, start, pitch, layout, y, u, v, sp))
            for (int32_t r = 0; r < h; ++r)
                memset(start + (ptrdiff_t)r * pitch, 0, (size_t)row);
        return true;
    }
    default:
        return true;
    }
}

// Types with another format type, without a bitmap header or without a matching template stay as
// they are, and so does the type when the allocation fails.
void CompleteOutputFormat(AM_MEDIA_TYPE* mt)
{
    const bool vih = mt->formattype == FORMAT_VideoInfo, vih2 = mt->formattype == FORMAT_VideoInfo2;
    if (!vih && !vih2)
        return;
    const BITMAPINFOHEADER* bih = GetBitmapHeader(mt);
    if (!bih)
        return;
    const ULONG header = vih ? sizeof(VIDEOINFOHEADER) : sizeof(VIDEOINFOHEADER2);
    for (const FormatTemplate& t : kTemplates) {
        if (!IsEqualGUID(*t.subtype, mt->subtype) || t.compression != bih->biCompression)
            continue;
        const bool masks = t.compression == BI_BITFIELDS;
        const ULONG size = header + (masks ? 12 : 0);
        BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
        if (!block)
            return;
        memset(block, 0, size);
        BITMAPINFOHEADER* tb = reinterpret_cast<BITMAPINFOHEADER*>(block + header - sizeof(BITMAPINFOHEADER));
        tb->biSize = sizeof(BITMAPINFOHEADER);
        tb->biPlanes = 1;
        tb->biBitCount = t.bitCount;
        tb->biCompression = t.compression;
        if (masks)
            memcpy(block + header, t.masks, 12);
        // The type's own header overwrites the template values, which remain only where the old
        // block was shorter. The masks lie behind the header and are not touched by this copy. The
        // old block may be freed only afterwards.
        memcpy(block, mt->pbFormat, mt->cbFormat < header ? mt->cbFormat : header);
        CoTaskMemFree(mt->pbFormat);
        mt->pbFormat = block;
        mt->cbFormat = size;
        return;
    }
}
