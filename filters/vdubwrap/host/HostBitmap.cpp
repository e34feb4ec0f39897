/*
 * Implements the pixel operations on bitmaps whose rows are stored bottom-up: copying, colour
 * conversion, table lookup, stretching, filling and counting. A rectangle operation goes through
 * ClipBlit, then RowStart turns the clipped rectangle into the address of its lowest row, and a
 * row converter picked by depth, and in some cases by processor, does the work. The stretches clip
 * with ClipSpan instead and compute source positions in fixed point. Both init overloads set the
 * geometry and let an Align method derive the pitch that all row addressing depends on; neither
 * allocates, so the pixels belong to the caller.
 */
#include "HostBitmap.h"

#include "CpuFlags.h"

#include <stdint.h>
#include <string.h>

#include <RgbRowConverters.h>
#include <YuvToRgbRowPair.h>

namespace {

inline int BytesOf(const VBitmap& b)
{
    // Rounds up to whole bytes, so a depth of 15 counts as 2 bytes.
    return (b.depth + 7) / 8;
}

// First byte of the rectangle's lowest memory row: picture row y of a
// rectangle dy rows high starting there lies (h - y - dy) rows up.
inline uint8_t* RowStart(const VBitmap& b, long x, long y, long dy)
{
    // In a bitmap 10 rows high, a rectangle at y = 2 with dy = 3 covers picture rows 2 to 4. Row 4
    // is the lowest in memory, 10 - 2 - 3 = 5 pitches above the start, and adding pitch moves one
    // picture row up. Nothing is range-checked here.
    return reinterpret_cast<uint8_t*>(b.data) + b.offset + (b.h - y - dy) * b.pitch + x * BytesOf(b);
}

// Treats the pixel as a rectangle one row high. The stretches pass an x left of the bitmap when x1
// is negative, and then index from that address only with positions ClipSpan has kept.
inline uint8_t* PixelAt(const VBitmap& b, long x, long y)
{
    return RowStart(b, x, y, 1);
}

// One axis of a destination span to fill from a source span: clips the
// destination to [0, limit) and hands back the first destination index.
struct Span {
    // first counts from the span's own start, not from the edge of the bitmap.
    long first, count;
};

// For start = -5, count = 20 and limit = 10, first becomes 5 and count 15; the end at 15 lies past
// the limit, so count is cut to 10 and indices 5 to 14 fall on pixels 0 to 9. A span wholly
// outside gives a count of 0 or less, which the callers' loops skip.
Span ClipSpan(long start, long count, long limit)
{
    long first = 0;
    if (start < 0) {
        first = -start;
        count += start;
    }
    if (start + first + count > limit)
        count = limit - start - first;
    return {first, count};
}

// Source positions in 32.32 fixed point.
inline int64_t Fixed(double v)
{
    // One whole pixel is 2^32, so 1.5 becomes 6442450944.
    return static_cast<int64_t>(v * 4294967296.0);
}

// The shift rounds down, so -0.5 gives -1 and is clamped to 0, and a position at or past n gives n
// - 1. n must be at least 1, which the stretches check before they start.
inline long ClampIndex(int64_t fixedPos, long n)
{
    const long i = static_cast<long>(fixedPos >> 32);
    return i < 0 ? 0 : i >= n ? n - 1 : i;
}

}  // namespace

// Source starts are corrected before destination starts. The first step can only raise dstX and
// the second can only raise srcX, so both end at 0 or more. With srcX = -3, dstX = -5 and dx = 20,
// the first step gives srcX 0, dstX -2, dx 17 and the second srcX 2, dstX 0, dx 15. r is modified
// even when the result is false.
bool ClipBlit(const VBitmap& dst, const VBitmap& src, BlitRect& r)
{
    if (r.dx == -1)
        r.dx = src.w;
    if (r.dy == -1)
        r.dy = src.h;
    if (r.srcX < 0) {
        r.dx += r.srcX;
        r.dstX -= r.srcX;
        r.srcX = 0;
    }
    if (r.srcY < 0) {
        r.dy += r.srcY;
        r.dstY -= r.srcY;
        r.srcY = 0;
    }
    if (r.dstX < 0) {
        r.dx += r.dstX;
        r.srcX -= r.dstX;
        r.dstX = 0;
    }
    if (r.dstY < 0) {
        r.dy += r.dstY;
        r.srcY -= r.dstY;
        r.dstY = 0;
    }
    // With src.w = 100 and srcX = 10, a dx of -1 has become 100 above and is cut to 90 here. A
    // start beyond the edge makes the size zero or negative, which the final test rejects.
    if (r.dx > src.w - r.srcX)
        r.dx = src.w - r.srcX;
    if (r.dx > dst.w - r.dstX)
        r.dx = dst.w - r.dstX;
    if (r.dy > src.h - r.srcY)
        r.dy = src.h - r.srcY;
    if (r.dy > dst.h - r.dstY)
        r.dy = dst.h - r.dstY;
    return r.dx >= 1 && r.dy >= 1;
}

void HostBitmap::Clear()
{
    data = palette = nullptr;
    depth = 0;
    w = h = pitch = modulo = size = offset = 0;
    dwFlags = 0;
    hdc = nullptr;
}

VBitmap& HostBitmap::init(void* bits, BITMAPINFOHEADER* header)
{
    data = static_cast<Pixel32*>(bits);
    // The colour table follows the header in memory, so this points into the caller's block and is
    // valid only as long as that is.
    palette = reinterpret_cast<Pixel32*>(reinterpret_cast<uint8_t*>(header) + header->biSize);
    depth = header->biBitCount;
    w = header->biWidth;
    h = header->biHeight;
    offset = 0;
    AlignTo4();
    return *this;
}

// Without a header there is no colour table, so palette is null; rows are padded to 8 bytes, not
// to 4 as in the other overload.
VBitmap& HostBitmap::init(void* bits, PixDim width, PixDim height, int bitDepth)
{
    data = static_cast<Pixel32*>(bits);
    palette = nullptr;
    depth = bitDepth;
    w = width;
    h = height;
    offset = 0;
    AlignTo8();
    return *this;
}

void HostBitmap::MakeBitmapHeader(BITMAPINFOHEADER* header) const
{
    const long dibPitch = (w * depth + 31) / 32 * 4;
    memset(header, 0, sizeof *header);
    header->biSize = sizeof *header;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(depth);
    header->biCompression = BI_RGB;
    // A DIB header has no field for the pitch, so wider padding is expressed as a wider image.
    // Three 24-bit pixels aligned to 8 have a pitch of 16 where a DIB has 12; biWidth becomes 16 *
    // 8 / 24 = 5, whose DIB pitch is 16 again. Testing depth first avoids a division by zero.
    header->biWidth = pitch == dibPitch || depth == 0 ? w : pitch * 8 / depth;
    header->biHeight = h;
    header->biSizeImage = pitch * h;
}

// Replaces the width and image size with those of the picture at DIB padding, so the header
// describes 4-byte aligned rows even when this bitmap's pitch is wider.
void HostBitmap::MakeBitmapHeaderNoPadding(BITMAPINFOHEADER* header) const
{
    MakeBitmapHeader(header);
    header->biWidth = w;
    header->biSizeImage = (w * depth + 31) / 32 * 4 * h;
}

// Three 24-bit pixels take 9 bytes: pitch is 12 and modulo, the gap between the end of one row and
// the start of the next, is 3. Only the geometry changes; pixels already in memory are not moved.
void HostBitmap::AlignTo4()
{
    pitch = (w * depth + 31) / 32 * 4;
    modulo = pitch - (w * depth + 7) / 8;
    size = h * pitch;
}

// The same three pixels give a pitch of 16 and a modulo of 7. After a change to w, h or depth one
// of the two Align methods has to run, since they derive pitch, modulo and size.
void HostBitmap::AlignTo8()
{
    pitch = (w * depth + 63) / 64 * 8;
    modulo = pitch - (w * depth + 7) / 8;
    size = h * pitch;
}

void HostBitmap::BitBlt(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                        PixDim dy) const
{
    BlitRect r{x2, y2, x1, y1, dx, dy};
    if (!ClipBlit(*this, *src, r))
        return;
    uint8_t* d = RowStart(*this, r.dstX, r.dstY, r.dy);
    const uint8_t* s = RowStart(*src, r.srcX, r.srcY, r.dy);
    // Palette sources need src's colour table and so have converters of their own; when there is
    // none for this depth, nothing is drawn.
    if (src->depth == 8) {
        if (auto convert = rowconv::PaletteConverterFor(BytesOf(*this)))
            convert(d, pitch, s, src->pitch, r.dx, r.dy, src->palette);
        return;
    }
    // BytesOf would round a depth of 15 up to 2 and select a 16-bit converter, so depths that are
    // not whole bytes stop here.
    if (depth % 8 || src->depth % 8)
        return;
    // Both features are required: comparing with the full mask fails when only one of them is
    // present.
    const bool mmx = (HostCpuFlags() & (kCpuMmx | kCpuIntegerSse)) == (kCpuMmx | kCpuIntegerSse);
    auto convert = mmx ? rowconv::RgbConverterMmxFor(BytesOf(*this), BytesOf(*src)) : nullptr;
    // Also reached when the MMX lookup has no converter for this pair of depths.
    if (!convert)
        convert = rowconv::RgbConverterFor(BytesOf(*this), BytesOf(*src));
    if (convert)
        convert(d, pitch, s, src->pitch, r.dx, r.dy);
}

void HostBitmap::BitBltDither(PixCoord x2, PixCoord y2, const VBitmap* src, PixDim x1, PixDim y1, PixDim dx, PixDim dy,
                              bool to565) const
{
    // Only 32-bit to 16-bit is dithered. Other pairs become a plain copy, on which to565 has no
    // effect.
    if (depth != 16 || src->depth != 32) {
        BitBlt(x2, y2, src, x1, y1, dx, dy);
        return;
    }
    BlitRect r{x2, y2, x1, y1, dx, dy};
    if (!ClipBlit(*this, *src, r))
        return;
    const bool mmx = (HostCpuFlags() & kCpuMmx) != 0;
    auto dither = mmx ? (to565 ? rowconv::DitherRgb32ToRgb565Mmx : rowconv::DitherRgb32ToRgb555Mmx)
                      : (to565 ? rowconv::DitherRgb32ToRgb565 : rowconv::DitherRgb32ToRgb555);
    dither(RowStart(*this, r.dstX, r.dstY, r.dy), pitch, RowStart(*src, r.srcX, r.srcY, r.dy), src->pitch, r.dx, r.dy);
}

// Depth 16 alone does not tell 565 from 555, so the caller picks the layout by calling this
// method. For other destination depths the question does not arise and BitBlt does the copy.
void HostBitmap::BitBlt565(PixCoord x2, PixCoord y2, const VBitmap* src, PixDim x1, PixDim y1, PixDim dx,
                           PixDim dy) const
{
    if (depth != 16) {
        BitBlt(x2, y2, src, x1, y1, dx, dy);
        return;
    }
    BlitRect r{x2, y2, x1, y1, dx, dy};
    if (!ClipBlit(*this, *src, r))
        return;
    uint8_t* d = RowStart(*this, r.dstX, r.dstY, r.dy);
    const uint8_t* s = RowStart(*src, r.srcX, r.srcY, r.dy);
    if (src->depth == 8)
        rowconv::Rgb565FromPalette(d, pitch, s, src->pitch, r.dx, r.dy, src->palette);
    else if (auto convert = src->depth % 8 ? nullptr : rowconv::Rgb565ConverterFor(BytesOf(*src)))
        convert(d, pitch, s, src->pitch, r.dx, r.dy);
}

bool HostBitmap::BitBltXlat1(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                             PixDim dy, const Pixel8* table) const
{
    BlitRect r{x2, y2, x1, y1, dx, dy};
    // False covers both an unsupported depth and a rectangle that clips to nothing; the
    // destination is untouched in either case.
    if (depth != 32 || src->depth != 32 || !ClipBlit(*this, *src, r))
        return false;
    rowconv::XlatRgb32(RowStart(*this, r.dstX, r.dstY, r.dy), pitch, RowStart(*src, r.srcX, r.srcY, r.dy), src->pitch,
                       r.dx, r.dy, table);
    return true;
}

bool HostBitmap::BitBltXlat3(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                             PixDim dy, const Pixel32* table) const
{
    BlitRect r{x2, y2, x1, y1, dx, dy};
    if (depth != 32 || src->depth != 32 || !ClipBlit(*this, *src, r))
        return false;
    rowconv::XlatRgb32Wide(RowStart(*this, r.dstX, r.dstY, r.dy), pitch, RowStart(*src, r.srcX, r.srcY, r.dy),
                           src->pitch, r.dx, r.dy, table);
    return true;
}

bool HostBitmap::StretchBltNearestFast(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, const VBitmap* src, double x2,
                                       double y2, double dx1, double dy1) const
{
    if (depth != 32 || src->depth != 32 || dx <= 0 || dy <= 0 || src->w <= 0 || src->h <= 0)
        return false;
    // Destination centres (i + 0.5) map to x2 + (i + 0.5) * dx1 / dx; a
    // position outside the source takes its edge pixel.
    const int64_t stepX = Fixed(dx1 / dx), stepY = Fixed(dy1 / dy);
    const Span sx = ClipSpan(x1, dx, w), sy = ClipSpan(y1, dy, h);
    for (long j = sy.first; j < sy.first + sy.count; ++j) {
        const long srcRow = ClampIndex(Fixed(y2) + stepY * j + stepY / 2, src->h);
        const Pixel32* s = reinterpret_cast<const Pixel32*>(PixelAt(*src, 0, srcRow));
        Pixel32* d = reinterpret_cast<Pixel32*>(PixelAt(*this, x1, y1 + j));
        // Half a step puts the sample at the pixel's centre. Stretching 4 source pixels to 8 from
        // x2 = 0 gives a step of 0.5 and positions 0.25, 0.75, 1.25 and so on, hence source pixels
        // 0, 0, 1, 1, 2, 2, 3, 3. Starting at sx.first skips clipped pixels without shifting the
        // picture.
        int64_t u = Fixed(x2) + stepX * sx.first + stepX / 2;
        for (long i = sx.first; i < sx.first + sx.count; ++i, u += stepX)
            d[i] = s[ClampIndex(u, src->w)];
    }
    return true;
}

bool HostBitmap::StretchBltBilinearFast(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, const VBitmap* src, double x2,
                                        double y2, double dx1, double dy1) const
{
    // dx and dy must exceed 1 because the steps below divide by dx - 1 and dy - 1.
    if (depth != 32 || src->depth != 32 || dx <= 1 || dy <= 1 || src->w <= 0 || src->h <= 0)
        return false;
    // The first and last destination pixels land on the first and last
    // source pixel centres; between them the step is (n - 1) / (m - 1).
    const int64_t stepX = Fixed((dx1 - 1) / (dx - 1)), stepY = Fixed((dy1 - 1) / (dy - 1));
    const Span sx = ClipSpan(x1, dx, w), sy = ClipSpan(y1, dy, h);
    for (long j = sy.first; j < sy.first + sy.count; ++j) {
        const int64_t v = Fixed(y2) + stepY * j;
        // The two rows to blend. At the last source row both clamp to h - 1, so the blend yields
        // that row whatever the fraction.
        const long r0 = ClampIndex(v, src->h), r1 = ClampIndex(v + (int64_t(1) << 32), src->h);
        // The top 8 fraction bits serve as the weight of the second row. For a position above the
        // source the weight is forced to 0, so row 0 is used alone.
        const int fy = v < 0 ? 0 : static_cast<int>((v >> 24) & 0xff);
        const uint8_t* s0 = PixelAt(*src, 0, r0);
        const uint8_t* s1 = PixelAt(*src, 0, r1);
        uint8_t* d = PixelAt(*this, x1, y1 + j);
        for (long i = sx.first; i < sx.first + sx.count; ++i) {
            const int64_t u = Fixed(x2) + stepX * i;
            const long c0 = ClampIndex(u, src->w), c1 = ClampIndex(u + (int64_t(1) << 32), src->w);
            const int fx = u < 0 ? 0 : static_cast<int>((u >> 24) & 0xff);
            for (int k = 0; k < 4; ++k) {
                const int top = s0[c0 * 4 + k] * (256 - fx) + s0[c1 * 4 + k] * fx;
                const int bottom = s1[c0 * 4 + k] * (256 - fx) + s1[c1 * 4 + k] * fx;
                // The weights of each direction add up to 256, so the sum is scaled by 65536, and
                // 32768 rounds it to the nearest value. Stretching 4 pixels to 7 gives a step of
                // 0.5, so pixel 1 has fx = 128; values 10 and 20, the same in both rows, give 15.
                d[i * 4 + k] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
    return true;
}

bool HostBitmap::RectFill(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, Pixel32 colour) const
{
    if (depth != 32)
        return false;
    // With this bitmap as both source and destination, ClipBlit clips against it alone. For x1 =
    // -3 the source step shortens dx by 3 and moves dstX to 0, leaving the destination step
    // nothing to do. A dx or dy of -1 stands for the full width or height.
    BlitRect r{x1, y1, x1, y1, dx, dy};
    if (!ClipBlit(*this, *this, r))
        return false;
    uint8_t* row = RowStart(*this, r.dstX, r.dstY, r.dy);
    for (long j = 0; j < r.dy; ++j, row += pitch)
        for (long i = 0; i < r.dx; ++i)
            reinterpret_cast<Pixel32*>(row)[i] = colour;
    return true;
}

bool HostBitmap::Histogram(PixCoord x, PixCoord y, PixCoord dx, PixCoord dy, long* counts, int type) const
{
    if (depth != 16 && depth != 24 && depth != 32)
        return false;
    // A type above 4 counts as success but leaves counts untouched, even for an empty rectangle.
    if (type > 4)
        return true;
    BlitRect r{x, y, x, y, dx, dy};
    if (!ClipBlit(*this, *this, r))
        return false;
    rowconv::HistogramRect(RowStart(*this, r.dstX, r.dstY, r.dy), pitch, BytesOf(*this), r.dx, r.dy, counts, type);
    return true;
}

bool HostBitmap::BitBltFromYUY2(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                                PixDim dy) const
{
    const bool mmx = (HostCpuFlags() & kCpuMmx) != 0;
    auto convert = depth % 8 ? nullptr
                   : mmx     ? rowconv::Yuy2ConverterMmxFor(BytesOf(*this))
                             : rowconv::Yuy2ConverterFor(BytesOf(*this));
    if (!convert)
        return false;
    BlitRect r{x2, y2, x1, y1, dx, dy};
    if (!ClipBlit(*this, *src, r))
        return false;
    // Pixel pairs share their chroma, so conversion starts on a source pair
    // (the destination's parity does not matter to the pixels).
    if (r.srcX & 1) {
        ++r.dstX;
        ++r.srcX;
        --r.dx;
    }
    // For srcX = 3 and dx = 6 the start has moved to 4 and dx to 5, which is now cut to 4: pixels
    // 4 to 7 are drawn, 3 and 8 are not.
    r.dx &= ~1L;
    if (r.dx < 2)
        return false;
    convert(RowStart(*this, r.dstX, r.dstY, r.dy), pitch, RowStart(*src, r.srcX, r.srcY, r.dy), src->pitch, r.dx, r.dy);
    return true;
}

bool HostBitmap::BitBltFromI420(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                                PixDim dy) const
{
    YuvToRgbRowPair convert = depth == 32   ? rowconv::I420ToRgb32RowPair
                              : depth == 24 ? rowconv::I420ToRgb24RowPair
                              : depth == 16 ? rowconv::I420ToRgb555RowPair
                                            : nullptr;
    if (!convert)
        return false;
    BlitRect r{x2, y2, x1, y1, dx, dy};
    if (!ClipBlit(*this, *src, r))
        return false;
    // Chroma covers 2 x 2 luma samples: start on a whole block.
    if (r.srcX & 1) {
        ++r.srcX;
        ++r.dstX;
        --r.dx;
    }
    if (r.srcY & 1) {
        ++r.srcY;
        ++r.dstY;
        --r.dy;
    }
    // Columns are converted in groups of 8 and rows in pairs, so up to 7 columns and one row at
    // the far edges stay undrawn. Less than one such group returns false.
    r.dx &= ~7L;
    r.dy &= ~1L;
    if (r.dx <= 7 || r.dy <= 1)
        return false;
    // The planes are stored top-down: luma w x h, then U and V of a quarter
    // each.
    const uint8_t* luma = reinterpret_cast<const uint8_t*>(src->data);
    const long cw = src->w / 2;
    const uint8_t* u = luma + src->w * src->h;
    const uint8_t* v = u + cw * (src->h / 2);
    for (long j = 0; j < r.dy; j += 2) {
        const long sy = r.srcY + j;
        // Two luma rows share one chroma row: for sy = 6, luma rows 6 and 7 go with chroma row 3,
        // and srcX = 10 starts at chroma sample 5. Both starts are even by now, so the halves are
        // exact. The destination rows go through PixelAt because they are bottom-up, unlike the
        // planes.
        convert(PixelAt(*this, r.dstX, r.dstY + j), PixelAt(*this, r.dstX, r.dstY + j + 1), luma + sy * src->w + r.srcX,
                luma + (sy + 1) * src->w + r.srcX, u + sy / 2 * cw + r.srcX / 2, v + sy / 2 * cw + r.srcX / 2,
                static_cast<int>(r.dx / 2));
    }
    return true;
}

// In the usual C++ object layouts a polymorphic object begins with the pointer to its virtual
// table, so the first word of a prototype yields the table. The prototype serves no other purpose.
void* HostBitmap::VTable()
{
    static const HostBitmap prototype;
    return *reinterpret_cast<void* const*>(&prototype);
}
