/*
 * Scales DIB frames by repeating or skipping whole pixels, never blending them. ScaleDibFrame
 * turns the mode into a source and a destination rectangle; ScaleDibRect classes the ratio of each
 * axis, picks a row routine for the width and steps through the rows with the same kind of error
 * counter. Mode 1 bypasses all this and copies rows directly.
 */
#include "DibScaler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Ratio class of one axis, from source size s to destination size d.
enum RatioClass { kSame = 1, kDouble, kQuadruple, kUp, kDown, kQuarter, kHalf };

// The order of the classes matters: those below kDown keep or grow the size, and kDown and later
// shrink it, which callers test by comparison. Exact ratios are tried before the general ones, so
// 100 to 200 is kDouble but 100 to 150 is kUp.
RatioClass Classify(int s, int d)
{
    if (d == s)
        return kSame;
    if (d == 2 * s)
        return kDouble;
    if (d == 4 * s)
        return kQuadruple;
    if (d > s)
        return kUp;
    if (s == 4 * d)
        return kQuarter;
    if (s == 2 * d)
        return kHalf;
    return kDown;
}

template <int Bytes> void CopyPixel(uint8_t* d, const uint8_t* s)
{
    std::memcpy(d, s, Bytes);
}

// Nearest neighbour growing a row: error starts at d - 1, each destination
// pixel costs s, and the source advances whenever the error goes negative.
template <int Bytes> void StepUpRow(const uint8_t* src, int s, uint8_t* dst, int d)
{
    // For s = 2 and d = 3 the error runs 2, 0, then -2 corrected to 1, giving source pixels 0, 0,
    // 1. One advance per step is enough only because d is at least s.
    int error = d - 1;
    for (int i = 0; i < d; ++i, dst += Bytes) {
        CopyPixel<Bytes>(dst, src);
        error -= s;
        if (error < 0) {
            error += d;
            src += Bytes;
        }
    }
}

// Shrinking: after each destination pixel the source skips ahead until the
// error goes negative.
template <int Bytes> void StepDownRow(const uint8_t* src, int s, uint8_t* dst, int d)
{
    // For s = 5 and d = 2 the first skip takes the error 4, 2, 0, -2 and moves three pixels, so
    // source pixels 0 and 3 are kept.
    int error = s - 1;
    for (int i = 0; i < d; ++i, dst += Bytes) {
        CopyPixel<Bytes>(dst, src);
        do {
            src += Bytes;
            error -= d;
        } while (error >= 0);
        error += s;
    }
}

template <int Bytes, int Factor> void MultiplyRow(const uint8_t* src, int s, uint8_t* dst, int)
{
    for (int i = 0; i < s; ++i, src += Bytes)
        for (int k = 0; k < Factor; ++k, dst += Bytes)
            CopyPixel<Bytes>(dst, src);
}

template <int Bytes> void CopyRow(const uint8_t* src, int s, uint8_t* dst, int)
{
    std::memcpy(dst, src, static_cast<size_t>(s) * Bytes);
}

typedef void (*RowRoutine)(const uint8_t*, int, uint8_t*, int);

template <int Bytes> RowRoutine PickRow(RatioClass c)
{
    if (c == kSame)
        return CopyRow<Bytes>;
    if (c >= kDown)
        return StepDownRow<Bytes>;
    // Doubles and quadruples without a routine of their own fall to StepUpRow, which yields the
    // same pixels: at d = 2s its error goes 2s - 1, s - 1, -1, so each pixel is written twice.
    if (c == kDouble && Bytes <= 2)
        return MultiplyRow<Bytes, 2>;
    if (c == kQuadruple && Bytes == 1)
        return MultiplyRow<Bytes, 4>;
    return StepUpRow<Bytes>;
}

RowRoutine PickRow(int bits, RatioClass c)
{
    switch (bits) {
    case 8:
        return PickRow<1>(c);
    case 16:
        return PickRow<2>(c);
    case 24:
        return PickRow<3>(c);
    default:
        return PickRow<4>(c);
    }
}

// The sign of the height plays no part: y counts rows along memory from the start of the data.
uint8_t* At(const DibFrame& f, int x, int y)
{
    return f.data + static_cast<ptrdiff_t>(y) * DibPitch(f.width, f.bits) + x * f.bits / 8;
}

// Exact 2x both ways at 8 and 16 bits: every source pixel becomes a 2 x 2 block.
void DoubleBlock(const DibFrame& src, DibRect from, const DibFrame& dst, DibRect to)
{
    const int bytes = src.bits / 8;
    for (int y = 0; y < from.height; ++y) {
        uint8_t* row0 = At(dst, to.x, to.y + 2 * y);
        uint8_t* row1 = At(dst, to.x, to.y + 2 * y + 1);
        bytes == 1 ? MultiplyRow<1, 2>(At(src, from.x, from.y + y), from.width, row0, to.width)
                   : MultiplyRow<2, 2>(At(src, from.x, from.y + y), from.width, row0, to.width);
        std::memcpy(row1, row0, static_cast<size_t>(to.width) * bytes);
    }
}

bool SameRatio(int iw, int ih, int ow, int oh)
{
    // Divides by the source sizes, so they must be nonzero; ScaleDibFrame has checked that before
    // it calls.
    return static_cast<double>(ow) / iw == static_cast<double>(oh) / ih;
}

void CopyCentred(const DibFrame& src, const DibFrame& dst)
{
    const int iw = src.width, ih = std::abs(src.height), ow = dst.width, oh = std::abs(dst.height);
    // Either shift is negative when the source is the larger on that axis; the source is then
    // cropped instead of the output bordered.
    const int s = (ow - iw) >> 1, t = (oh - ih) >> 1;
    // Byte offset of the horizontal shift, rounded up to whole 32-bit words.
    const int bitsShift = src.bits * s;
    // At 8 bits a shift of 5 pixels is 40 bits and becomes 64, or 8 bytes; a shift of -5 becomes
    // -32, so 4 source bytes are skipped.
    const int b = bitsShift >= 0 ? (bitsShift + 31) / 32 * 32 : -((-bitsShift) / 32 * 32);
    const int inPitch = DibPitch(iw, src.bits), outPitch = DibPitch(ow, dst.bits);
    const int rows = t >= 0 ? ih : oh;
    for (int r = 0; r < rows; ++r) {
        // With t = -2, output row 0 takes source row 2.
        const int outRow = t >= 0 ? t + r : r, inRow = t >= 0 ? r : r - t;
        if (outRow >= oh || inRow >= ih)
            break;
        uint8_t* o = dst.data + static_cast<ptrdiff_t>(outRow) * outPitch;
        const uint8_t* i = src.data + static_cast<ptrdiff_t>(inRow) * inPitch;
        // The count stops at the end of the shorter row, so a copy does not run into the next one.
        if (s >= 0)
            std::memcpy(o + b / 8, i, static_cast<size_t>(std::min(inPitch, outPitch - b / 8)));
        else
            std::memcpy(o, i - b / 8, static_cast<size_t>(std::min(outPitch, inPitch + b / 8)));
    }
}

}  // namespace

int DibPitch(int width, int bits)
{
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits and take 16 bytes.
    return (width * bits + 31) / 32 * 4;
}

size_t DibImageBytes(const DibFrame& f)
{
    return static_cast<size_t>(DibPitch(f.width, f.bits)) * static_cast<size_t>(std::abs(f.height));
}

void ScaleDibRect(const DibFrame& src, DibRect from, const DibFrame& dst, DibRect to)
{
    if (src.bits != dst.bits)
        return;
    if (src.bits != 8 && src.bits != 16 && src.bits != 24 && src.bits != 32)
        return;
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0)
        return;
    const RatioClass cx = Classify(from.width, to.width), cy = Classify(from.height, to.height);
    if (cx == kDouble && cy == kDouble && (src.bits == 8 || src.bits == 16)) {
        DoubleBlock(src, from, dst, to);
        return;
    }
    const RowRoutine row = PickRow(src.bits, cx);
    const size_t rowBytes = static_cast<size_t>(to.width) * (src.bits / 8);
    if (cy < kDown) {
        // Growing: a source row is scaled once; repeats copy the row above.
        int error = to.height - 1, sy = 0;
        // Row 0 has no row above to copy, so it must be scaled.
        bool fresh = true;
        for (int y = 0; y < to.height; ++y) {
            uint8_t* d = At(dst, to.x, to.y + y);
            if (fresh)
                row(At(src, from.x, from.y + sy), from.width, d, to.width);
            else
                std::memcpy(d, At(dst, to.x, to.y + y - 1), rowBytes);
            // Growing 2 rows to 3 uses source rows 0, 0, 1. At equal heights the error turns
            // negative every time, so each row is fresh.
            error -= from.height;
            fresh = error < 0;
            if (fresh) {
                error += to.height;
                ++sy;
            }
        }
    } else {
        int error = from.height - 1, sy = 0;
        for (int y = 0; y < to.height; ++y) {
            row(At(src, from.x, from.y + sy), from.width, At(dst, to.x, to.y + y), to.width);
            // Shrinking 5 rows to 2 uses source rows 0 and 3, as StepDownRow does with pixels.
            do {
                ++sy;
                error -= to.height;
            } while (error >= 0);
            error += from.height;
        }
    }
}

void ScaleDibFrame(const DibFrame& src, const DibFrame& dst, long mode)
{
    const int iw = src.width, ih = std::abs(src.height), ow = dst.width, oh = std::abs(dst.height);
    // Whatever the picture does not cover stays zero: the borders of modes 1 and 2, or the whole
    // frame when the depths differ.
    std::memset(dst.data, 0, DibImageBytes(dst));
    if (iw <= 0 || ih <= 0 || ow <= 0 || oh <= 0)
        return;
    const DibRect whole = {0, 0, iw, ih}, wholeOut = {0, 0, ow, oh};
    if (mode == 1) {
        if (src.bits == dst.bits)
            CopyCentred(src, dst);
        return;
    }
    if ((mode == 2 || mode == 3) && !SameRatio(iw, ih, ow, oh)) {
        const bool taller = static_cast<double>(oh) / ih >= static_cast<double>(ow) / iw;
        if (mode == 2) {
            if (taller) {
                // Mode 2 fits the whole picture inside: 640 x 480 into 640 x 640 gives v = 480 and
                // a top border of 80. A v rounded down to 0 draws nothing.
                const int v = ih * ow / iw;
                ScaleDibRect(src, whole, dst, {0, (oh - v) >> 1, ow, v});
            } else {
                const int v = oh * iw / ih;
                ScaleDibRect(src, whole, dst, {(ow - v) >> 1, 0, v, oh});
            }
        } else {
            if (taller) {
                // Mode 3 fills the output and crops the source: for the same sizes v = 480
                // columns, starting at column 80.
                const int v = ih * ow / oh;
                ScaleDibRect(src, {(iw - v) >> 1, 0, v, ih}, dst, wholeOut);
            } else {
                // 640 x 480 into 1280 x 480 keeps v = 240 source rows, starting at row 120.
                const int v = oh * iw / ow;
                ScaleDibRect(src, {0, (ih - v) >> 1, iw, v}, dst, wholeOut);
            }
        }
        return;
    }
    // Equal ratios in modes 2 and 3 also end here, needing neither border nor crop.
    ScaleDibRect(src, whole, dst, wholeOut);
}
