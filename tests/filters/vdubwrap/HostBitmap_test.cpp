// The bitmap operations plug-ins call: clipping, the format converters
// against per-pixel models, dithering, histograms, stretching and fills,
// on bottom-up memory.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include <RgbRowConverters.h>

#include "HostBitmap.h"

namespace {

// A bitmap over its own memory, with picture-coordinate pixel access.
struct TestBitmap {
    // Rows are sized at 4-byte alignment, with 64 spare bytes after them: 7 pixels of 24 bits take
    // (168 + 31) / 32 * 4 = 24 bytes. Everything starts as 0xcd, so a test can tell untouched
    // pixels from written ones.
    TestBitmap(long w, long h, int depth) : memory((size_t)((w * depth + 31) / 32 * 4 * h) + 64, 0xcd)
    {
        // init alone can round rows up further, to 16 bytes for 3 pixels of 24 bits where this
        // memory holds only 12 a row, so the pitch has to come down to 4-byte alignment before the
        // bitmap is used.
        bitmap.init(memory.data(), w, h, depth);
        bitmap.AlignTo4();
    }
    // Picture row 0 is the last row in memory: with a height of 3, y = 0 skips two pitches and y =
    // 2 skips none.
    uint8_t* At(long x, long y)
    {
        return memory.data() + (bitmap.h - 1 - y) * bitmap.pitch + x * ((bitmap.depth + 7) / 8);
    }
    uint32_t Get32(long x, long y)
    {
        uint32_t v;
        memcpy(&v, At(x, y), 4);
        return v;
    }
    uint16_t Get16(long x, long y) { return (uint16_t)(At(x, y)[0] | At(x, y)[1] << 8); }
    void Fill(uint32_t seed)
    {
        // The same seed gives the same bytes on every run, row padding included. The 64 spare
        // bytes at the end keep their 0xcd.
        for (size_t i = 0; i < memory.size() - 64; ++i)
            memory[i] = (uint8_t)((i * 2654435761u + seed) >> 13);
    }
    std::vector<uint8_t> memory;
    HostBitmap bitmap;
};

TEST(HostBitmap, InitAndHeadersFollowTheDibRules)
{
    std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 16);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    *bih = {};
    bih->biSize = sizeof *bih;
    bih->biWidth = 5;
    bih->biHeight = 3;
    bih->biBitCount = 24;
    HostBitmap b;
    b.init(nullptr, bih);
    // Five pixels of 3 bytes make 15, so the pitch is 16, the modulo is the 1 byte left over and
    // the size is 16 * 3.
    EXPECT_EQ(b.pitch, 16);
    EXPECT_EQ(b.modulo, 1);
    EXPECT_EQ(b.size, 48);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b.palette), header.data() + sizeof *bih);
    b.init(nullptr, 5, 3, 24);  // 8-byte rows
    EXPECT_EQ(b.pitch, 16);
    // The pixels fill 9 bytes. Rows aligned to 4 bytes would take 12, but init rounds to 16, which
    // leaves a modulo of 7.
    b.init(nullptr, 3, 2, 24);
    EXPECT_EQ(b.pitch, 16);
    EXPECT_EQ(b.modulo, 7);
    BITMAPINFOHEADER out;
    b.MakeBitmapHeader(&out);
    // A bitmap header has no field for the pitch, so the width is raised until its DIB rows match:
    // 128 / 24 gives 5 pixels, whose rows take the 16 bytes this bitmap really has. Two such rows
    // are the 32 bytes below.
    EXPECT_EQ(out.biWidth, 16 * 8 / 24);  // the pitch is not the DIB pitch
    EXPECT_EQ(out.biSizeImage, 32u);
    b.MakeBitmapHeaderNoPadding(&out);
    // Without padding the true width comes back, and the size counts plain DIB rows: 9 bytes
    // rounded to 12, times 2.
    EXPECT_EQ(out.biWidth, 3);
    EXPECT_EQ(out.biSizeImage, 24u);
    EXPECT_EQ(out.biBitCount, 24);
    EXPECT_EQ(out.biPlanes, 1);
}

TEST(HostBitmap, ClippingTable)
{
    TestBitmap dst(10, 8, 32), src(6, 5, 32);
    // Both rectangles hold destination x and y, source x and y, then width and height; -1 for the
    // sizes asks for the whole source, 6 x 5 here. Moving a negative start to 0 moves the other
    // side's start by the same amount and shortens the run. Source start (-1, -2) with destination
    // (1, 1) becomes (0, 0) with (2, 3), and 6 x 5 shrinks to 5 x 3.
    struct Case {
        BlitRect in;
        bool ok;
        BlitRect out;
    } cases[] = {
        {{0, 0, 0, 0, -1, -1}, true, {0, 0, 0, 0, 6, 5}},
        {{2, 1, 1, 1, 4, 3}, true, {2, 1, 1, 1, 4, 3}},
        {{-2, 0, 0, 0, 5, 5}, true, {0, 0, 2, 0, 3, 5}},   // negative destination x
        {{0, -3, 0, 0, 6, 5}, true, {0, 0, 0, 3, 6, 2}},   // negative destination y
        {{1, 1, -1, -2, 6, 5}, true, {2, 3, 0, 0, 5, 3}},  // negative source start
        {{8, 6, 0, 0, -1, -1}, true, {8, 6, 0, 0, 2, 2}},  // cut by the destination
        {{0, 0, 4, 3, 10, 10}, true, {0, 0, 4, 3, 2, 2}},  // cut by the source
        {{10, 0, 0, 0, 3, 3}, false, {}},                  // past the right edge
        {{0, 0, 0, 0, 0, 3}, false, {}},
        {{-7, 0, 0, 0, 6, 5}, false, {}},
    };
    for (const Case& c : cases) {
        // ClipBlit rewrites the rectangle it is given, so it works on a copy and the table entry
        // stays intact for the failure message.
        BlitRect r = c.in;
        const bool ok = ClipBlit(dst.bitmap, src.bitmap, r);
        EXPECT_EQ(ok, c.ok) << c.in.dstX << "," << c.in.dstY << " " << c.in.srcX << "," << c.in.srcY;
        // The rows that expect a refusal have an empty output rectangle, so the fields are
        // compared only after a successful clip.
        if (ok && c.ok) {
            EXPECT_EQ(r.dstX, c.out.dstX);
            EXPECT_EQ(r.dstY, c.out.dstY);
            EXPECT_EQ(r.srcX, c.out.srcX);
            EXPECT_EQ(r.srcY, c.out.srcY);
            EXPECT_EQ(r.dx, c.out.dx);
            EXPECT_EQ(r.dy, c.out.dy);
        }
    }
}

TEST(HostBitmap, BlitPlacesTheRectangleAndLeavesTheRest)
{
    TestBitmap dst(10, 8, 32), src(6, 5, 32);
    src.Fill(7);
    // The snapshot is taken before the blit, so pixels outside the rectangle are checked for being
    // unchanged, not for holding some fixed value.
    const std::vector<uint8_t> before = dst.memory;
    dst.bitmap.BitBlt(-1, 2, &src.bitmap, 0, 1, 4, 3);  // x clipped to 0, source x 1
    for (long y = 0; y < 8; ++y)
        for (long x = 0; x < 10; ++x) {
            // Losing one column on the left leaves columns 0 to 2, read from source columns 1 to
            // 3. Rows 2 to 4 come from source rows 1 to 3, hence the x + 1 and y - 1 below.
            const bool inside = x < 3 && y >= 2 && y < 5;
            if (inside)
                ASSERT_EQ(dst.Get32(x, y), src.Get32(x + 1, y - 1)) << x << "," << y;
            else
                ASSERT_EQ(0, memcmp(dst.At(x, y), &before[dst.At(x, y) - dst.memory.data()], 4)) << x << "," << y;
        }
}

// Channels of a source pixel at either depth, 5-5-5 widened by 3 bits.
void Channels(const uint8_t* p, int depth, int c[3])
{
    // The channels come out in memory order: blue in c[0], green in c[1], red in c[2]. A full
    // 5-bit channel widens to 31 << 3 = 248, not 255, and the expected values below rely on that.
    if (depth == 16) {
        const int v = p[0] | p[1] << 8;
        c[0] = (v & 31) << 3, c[1] = (v >> 5 & 31) << 3, c[2] = (v >> 10 & 31) << 3;
    } else {
        c[0] = p[0], c[1] = p[1], c[2] = p[2];
    }
}

TEST(HostBitmap, BitBltConvertsEveryPackedPair)
{
    for (int sd : {16, 24, 32})
        for (int dd : {16, 24, 32}) {
            // An odd width of 7 leaves pixels over after any step of 2 or 4, and makes 16-bit and
            // 24-bit rows end in padding.
            TestBitmap src(7, 3, sd), dst(7, 3, dd);
            src.Fill(sd * 31 + dd);
            dst.bitmap.BitBlt(0, 0, &src.bitmap, 0, 0, -1, -1);
            for (long y = 0; y < 3; ++y)
                for (long x = 0; x < 7; ++x) {
                    int c[3], d[3];
                    Channels(src.At(x, y), sd, c);
                    Channels(dst.At(x, y), dd, d);
                    for (int k = 0; k < 3; ++k) {
                        // A 16-bit destination keeps the top 5 bits of a channel and drops the
                        // rest without rounding: 0x9f is expected back as 0x98. The wider
                        // destinations must carry the source value through exactly, including one
                        // already widened from 5 bits.
                        const int want = dd == 16 ? c[k] & 0xf8 : c[k];
                        ASSERT_EQ(d[k], want) << dd << "<-" << sd << " at " << x << "," << y;
                    }
                    // Widening from 16 bits must clear the fourth byte, which held 0xcd before the
                    // blit. For the other sources this loop does not check that byte.
                    if (dd == 32 && sd == 16) {
                        ASSERT_EQ(dst.At(x, y)[3], 0);
                    }
                }
        }
}

TEST(HostBitmap, PaletteAnd565Blits)
{
    TestBitmap src(5, 2, 8);
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = (uint32_t)(i * 0x010305 + 0x40);
    // The bitmap only points at this local table, so the table has to stay alive through the three
    // blits below.
    src.bitmap.palette = palette;
    for (long x = 0; x < 5; ++x)
        src.At(x, 0)[0] = (uint8_t)(x * 50), src.At(x, 1)[0] = (uint8_t)(x * 3 + 1);
    TestBitmap d32(5, 2, 32), d16(5, 2, 16), d565(5, 2, 16);
    d32.bitmap.BitBlt(0, 0, &src.bitmap, 0, 0, -1, -1);
    d16.bitmap.BitBlt(0, 0, &src.bitmap, 0, 0, -1, -1);
    d565.bitmap.BitBlt565(0, 0, &src.bitmap, 0, 0, -1, -1);
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 5; ++x) {
            // Index 10, at x = 3 in row 1, gives blue 10 * 5 + 64 = 114, green 30 and red 10. In
            // 5-5-5 that is 1 << 10 | 3 << 5 | 14; in 5-6-5 green keeps one more bit, so it is 1
            // << 11 | 7 << 5 | 14.
            const uint32_t e = palette[src.At(x, y)[0]];
            const int b = e & 255, g = e >> 8 & 255, r = e >> 16 & 255;
            EXPECT_EQ(d32.Get32(x, y), e);
            EXPECT_EQ(d16.Get16(x, y), (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
            EXPECT_EQ(d565.Get16(x, y), (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        }
    // 5-5-5 to 5-6-5 repeats green's top bit as its lowest.
    TestBitmap s555(2, 1, 16), o565(2, 1, 16);
    const uint16_t in[2] = {0x7fff, 0x0200};  // white; green 0x10 (top bit set), blue 0
    memcpy(s555.At(0, 0), in, 4);
    o565.bitmap.BitBlt565(0, 0, &s555.bitmap, 0, 0, -1, -1);
    EXPECT_EQ(o565.Get16(0, 0), 0xffff);
    // Green 16 is 10000 in binary and becomes 100001, or 33, which is what lets a full 31 reach 63
    // and keeps white white.
    EXPECT_EQ(o565.Get16(1, 0), 0x10 << 6 | 1 << 5);
}

TEST(HostBitmap, DitherMatchesItsMultiplierModel)
{
    // Each form against the model of its multipliers: the plain one scales
    // by 249/256 and dithers pixel pairs; the MMX one scales 5-bit channels
    // by 241/256 and 6-bit green by 249/256 and dithers groups of four. The
    // pixels past the last pair (group) go out undithered.
    struct Form {
        // The table drives one loop over all the converters. The 6-bit scale matters only to the
        // 5-6-5 forms, since 5-5-5 never asks the model for a 6-bit channel.
        rowconv::RgbRectConverter convert;
        bool to565;
        int scale5, scale6, group;
    };
    const Form forms[] = {
        {rowconv::DitherRgb32ToRgb555, false, 249, 249, 2},
        {rowconv::DitherRgb32ToRgb565, true, 249, 249, 2},
        {rowconv::DitherRgb32ToRgb555Mmx, false, rowconv::kDitherScale5, rowconv::kDitherScale5, 4},
        {rowconv::DitherRgb32ToRgb565Mmx, true, rowconv::kDitherScale5, rowconv::kDitherScale6, 4},
    };
    // Eleven pixels leave one over after pairs and three over after groups of four, so both kinds
    // of undithered tail are exercised.
    const int w = 11, h = 4;
    std::vector<uint8_t> src(w * h * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (uint8_t)(i * 37 + (i >> 2) * 11);
    src[0] = src[1] = src[2] = 255;  // white must not carry past the top
    for (const Form& f : forms) {
        std::vector<uint16_t> dst(w * h);
        // Pitches are in bytes, not pixels, and these rows have no padding.
        f.convert(dst.data(), w * 2, src.data(), w * 4, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &src[(y * w + x) * 4];
                // Integer division drops the incomplete group: 11 / 4 * 4 = 8, so pixels 8 to 10
                // are plain truncations in the MMX forms, while the pair forms dither up to pixel
                // 9.
                const bool dither = x < w / f.group * f.group;
                auto ch = [&](int c, int bits) {
                    if (!dither)
                        return c >> (8 - bits);
                    const int scale = bits == 6 ? f.scale6 : f.scale5;
                    // Scaling comes before the offset because it makes the headroom the offset
                    // needs. Full white scales to 255 * 249 / 256 = 248, so an offset of up to 7
                    // still gives 31 after the shift instead of running into the next field.
                    return (c * scale / 256 + rowconv::DitherOffset(bits, x, y)) >> (8 - bits);
                };
                const int want = f.to565 ? ch(p[2], 5) << 11 | ch(p[1], 6) << 5 | ch(p[0], 5)
                                         : ch(p[2], 5) << 10 | ch(p[1], 5) << 5 | ch(p[0], 5);
                ASSERT_EQ(dst[y * w + x], want) << f.to565 << " group " << f.group << " at " << x << "," << y;
            }
    }
    // The host's blit takes one of the forms, its pattern starting at the
    // rectangle's first memory row.
    for (bool to565 : {false, true}) {
        TestBitmap in(w, h, 32), out(w, h, 16);
        in.Fill(to565 ? 3 : 5);
        out.bitmap.BitBltDither(0, 0, &in.bitmap, 0, 0, -1, -1, to565);
        // The reference runs use the bitmaps' own pitches and walk memory upwards. The offset
        // depends on the row number, so starting from picture row 0 instead could shift the
        // pattern.
        const ptrdiff_t op = out.bitmap.pitch, ip = in.bitmap.pitch;
        std::vector<uint8_t> plain(op * h), mmx(op * h);
        const uint8_t* first = in.At(0, h - 1);  // bottom-up: the last picture row comes first
        (to565 ? rowconv::DitherRgb32ToRgb565 : rowconv::DitherRgb32ToRgb555)(plain.data(), op, first, ip, w, h);
        (to565 ? rowconv::DitherRgb32ToRgb565Mmx : rowconv::DitherRgb32ToRgb555Mmx)(mmx.data(), op, first, ip, w, h);
        // Each flag must hold over all rows, so a blit that matched one form on some rows and the
        // other form on the rest would fail. Only w * 2 bytes are compared, which leaves out the
        // row padding.
        bool asPlain = true, asMmx = true;
        for (int y = 0; y < h; ++y) {
            asPlain = asPlain && memcmp(out.At(0, h - 1) + y * op, &plain[y * op], w * 2) == 0;
            asMmx = asMmx && memcmp(out.At(0, h - 1) + y * op, &mmx[y * op], w * 2) == 0;
        }
        EXPECT_TRUE(asPlain || asMmx) << to565;
    }
    // The pattern really varies, and never carries past the top.
    EXPECT_NE(rowconv::DitherOffset(5, 0, 0), rowconv::DitherOffset(5, 1, 0));
    EXPECT_NE(rowconv::DitherOffset(5, 0, 0), rowconv::DitherOffset(5, 0, 1));
    // With white scaled to 248, this bounds the 5-bit offset at 7. A larger one would give 32
    // after the shift and spill into the neighbouring channel.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_LE(255 * 249 / 256 + rowconv::DitherOffset(5, x, y), 255);
}

TEST(HostBitmap, MmxWideningEqualsThePlainForms)
{
    // 32 bits from 5-5-5 and from 24 bits, over widths that leave every
    // remainder of the MMX steps (4 and 8 pixels) and with a negative pitch;
    // a guard byte after each row stays untouched.
    for (int srcBytes : {2, 3})
        for (int w : {1, 7, 8, 13, 16}) {
            // The extra byte in the pitch is the guard. It also puts each following row at an odd
            // distance from the one before, so the rows cannot all be aligned.
            const int h = 3, dstPitch = w * 4 + 1;
            std::vector<uint8_t> src(w * srcBytes * h);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = (uint8_t)(i * 151 + 7);
            std::vector<uint8_t> plain(dstPitch * h, 0xee), mmx(dstPitch * h, 0xee);
            // The source is read from its last row back to its first, the way a bottom-up picture
            // is turned over, so the pitch must be negative and the pointer must start at the last
            // row.
            const ptrdiff_t sp = -(ptrdiff_t)(w * srcBytes);
            const uint8_t* lastRow = src.data() + (h - 1) * w * srcBytes;
            rowconv::RgbConverterFor(4, srcBytes)(plain.data(), dstPitch, lastRow, sp, w, h);
            rowconv::RgbConverterMmxFor(4, srcBytes)(mmx.data(), dstPitch, lastRow, sp, w, h);
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(mmx[y * dstPitch + w * 4], 0xee) << srcBytes << " bytes, width " << w;
            // Only blue, green and red have to agree. The fourth byte of each pixel is left out of
            // the comparison.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(mmx[y * dstPitch + x * 4 + k], plain[y * dstPitch + x * 4 + k])
                            << srcBytes << " bytes, width " << w << " at " << x << "," << y;
        }
    // Not every pair of depths has an MMX form; null stands for that, so a caller has to test the
    // pointer before calling it.
    EXPECT_EQ(rowconv::RgbConverterMmxFor(3, 4), nullptr);
}

TEST(HostBitmap, TranslationTablesAndFills)
{
    TestBitmap src(4, 2, 32), dst(4, 2, 32), d24(4, 2, 24);
    src.Fill(11);
    // The single table serves all three channels. The wide one packs a table for each: blue in the
    // low byte, green in the next, red in the third. Their XOR values differ, so a mixed-up
    // channel shows: 0x10 gives 0x4a as blue, 0x23 as green and 0x1f as red.
    uint8_t table[256];
    uint32_t wide[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (uint8_t)(255 - i),
        wide[i] = (uint32_t)(i ^ 0x5a) | (uint32_t)(i ^ 0x33) << 8 | (uint32_t)(i ^ 0x0f) << 16;
    EXPECT_FALSE(d24.bitmap.BitBltXlat1(0, 0, &src.bitmap, 0, 0, -1, -1, table));
    ASSERT_TRUE(dst.bitmap.BitBltXlat1(0, 0, &src.bitmap, 0, 0, -1, -1, table));
    for (long x = 0; x < 4; ++x) {
        const uint8_t* p = src.At(x, 1);
        // The whole 32-bit value is compared, so the fourth byte must come out 0 whatever the
        // source held there.
        EXPECT_EQ(dst.Get32(x, 1), (uint32_t)(255 - p[0]) | (uint32_t)(255 - p[1]) << 8 | (uint32_t)(255 - p[2]) << 16);
    }
    ASSERT_TRUE(dst.bitmap.BitBltXlat3(0, 0, &src.bitmap, 0, 0, -1, -1, wide));
    for (long x = 0; x < 4; ++x) {
        const uint8_t* p = src.At(x, 0);
        EXPECT_EQ(dst.Get32(x, 0),
                  (uint32_t)(p[0] ^ 0x5a) | (uint32_t)(p[1] ^ 0x33) << 8 | (uint32_t)(p[2] ^ 0x0f) << 16);
    }
    // The rectangle starts one column left of the picture and runs past its bottom, so of 3 x 5
    // only columns 0 and 1 of row 1 remain.
    EXPECT_TRUE(dst.bitmap.RectFill(-1, 1, 3, 5, 0x11223344));
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 4; ++x)
            EXPECT_EQ(dst.Get32(x, y) == 0x11223344, y == 1 && x < 2) << x << "," << y;
    // A rectangle that lies wholly outside reports false, unlike one that is merely cut.
    EXPECT_FALSE(dst.bitmap.RectFill(4, 0, 2, 2, 0));
    EXPECT_FALSE(d24.bitmap.RectFill(0, 0, 2, 2, 0));
}

TEST(HostBitmap, HistogramTypes)
{
    for (int depth : {16, 24, 32}) {
        TestBitmap b(6, 3, depth);
        b.Fill((uint32_t)depth);
        for (int type = 0; type <= 5; ++type) {
            // Type 5 is accepted but has no model below, so its expected counts stay all zero: the
            // call must succeed without counting anything.
            long counts[256] = {}, want[256] = {};
            ASSERT_TRUE(b.bitmap.Histogram(1, 1, 4, 5, counts, type));  // clipped to 4 x 2
            if (type <= 4)
                for (long y = 1; y < 3; ++y)
                    for (long x = 1; x < 5; ++x) {
                        int c[3];
                        Channels(b.At(x, y), depth, c);
                        // The weights 19, 183 and 54 add up to 256, so grey keeps its value and
                        // white lands in bin 255, inside the array.
                        if (type == 0)
                            ++want[(c[0] * 19 + c[1] * 183 + c[2] * 54) / 256];
                        // Each pixel counts three times here, once per channel, so the 8 pixels of
                        // the rectangle give 24 counts.
                        if (type == 1)
                            ++want[c[0]], ++want[c[1]], ++want[c[2]];
                        if (type >= 2)
                            ++want[c[4 - type]];  // 2 red, 3 green, 4 blue
                    }
            // At 16 bits the channels are widened by 3 bits first, so the single-channel types
            // fill only bins that are multiples of 8, up to 248.
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(counts[i], want[i]) << "depth " << depth << " type " << type << " bin " << i;
        }
    }
    TestBitmap b8(2, 2, 8);
    long counts[256] = {};
    EXPECT_FALSE(b8.bitmap.Histogram(0, 0, -1, -1, counts, 0));
}

TEST(HostBitmap, NearestStretchDoublesAndRepeatsEdges)
{
    TestBitmap src(5, 3, 32), dst(10, 6, 32);
    src.Fill(21);
    ASSERT_TRUE(dst.bitmap.StretchBltNearestFast(0, 0, 10, 6, &src.bitmap, 0, 0, 5, 3));
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 10; ++x)
            ASSERT_EQ(dst.Get32(x, y), src.Get32(x / 2, y / 2)) << x << "," << y;
    // A source rectangle reaching left of the picture repeats column 0.
    ASSERT_TRUE(dst.bitmap.StretchBltNearestFast(0, 0, 10, 6, &src.bitmap, -2, 0, 5, 3));
    // Destination column x reads source column x / 2 - 2. Columns 0 and 3 would read -2 and -1,
    // which are held at 0, while column 9 reads 4 - 2 = 2.
    EXPECT_EQ(dst.Get32(0, 0), src.Get32(0, 0));
    EXPECT_EQ(dst.Get32(3, 0), src.Get32(0, 0));
    EXPECT_EQ(dst.Get32(9, 0), src.Get32(2, 0));
    EXPECT_FALSE(dst.bitmap.StretchBltNearestFast(0, 0, 0, 6, &src.bitmap, 0, 0, 5, 3));
}

TEST(HostBitmap, BilinearStretchKeepsCornersAndInterpolates)
{
    TestBitmap src(2, 2, 32), dst(3, 3, 32);
    // In reading order the grey levels are 0, 200 above 100, 50. The corners of the 3 x 3 result
    // fall exactly on them, and the middle row and column fall halfway between.
    const uint32_t px[4] = {0x00000000, 0x00c8c8c8, 0x00646464, 0x00323232};
    memcpy(src.At(0, 0), &px[0], 4), memcpy(src.At(1, 0), &px[1], 4);
    memcpy(src.At(0, 1), &px[2], 4), memcpy(src.At(1, 1), &px[3], 4);
    ASSERT_TRUE(dst.bitmap.StretchBltBilinearFast(0, 0, 3, 3, &src.bitmap, 0, 0, 2, 2));
    EXPECT_EQ(dst.Get32(0, 0), px[0]);
    EXPECT_EQ(dst.Get32(2, 0), px[1]);
    EXPECT_EQ(dst.Get32(0, 2), px[2]);
    EXPECT_EQ(dst.Get32(2, 2), px[3]);
    EXPECT_EQ(dst.At(1, 0)[0], 100);
    EXPECT_EQ(dst.At(1, 1)[0], (0 + 200 + 100 + 50) / 4 + 1);  // 87.5 rounds up
    // One destination column cannot hold both the left and the right corner, and the call is
    // refused.
    EXPECT_FALSE(dst.bitmap.StretchBltBilinearFast(0, 0, 1, 3, &src.bitmap, 0, 0, 2, 2));
}

// Reference conversion for video-range input: luma 16 is black, and chroma 128 adds nothing. The
// channel numbers follow memory order, 0 blue, 1 green, 2 red. Luma 235 with neutral chroma gives
// 1.164 * 219 = 254.9, which rounds to 255; values outside 0 to 255 are clamped.
int Bt601(double y, double u, double v, int channel)
{
    const double c = 1.164 * (y - 16);
    const double value = channel == 2   ? c + 1.596 * (v - 128)
                         : channel == 1 ? c - 0.813 * (v - 128) - 0.391 * (u - 128)
                                        : c + 2.018 * (u - 128);
    return value < 0 ? 0 : value > 255 ? 255 : (int)lround(value);
}

TEST(HostBitmap, YuvSourcesWithinOneOfBt601)
{
    // YUY2: 8 x 2 into x 1 (clipped to 7 pixels, converted as 3 pairs);
    // an odd source x starts at the next pair.
    TestBitmap yuy2(8, 2, 16), out(8, 2, 32), odd(8, 2, 32);
    yuy2.Fill(9);
    ASSERT_TRUE(out.bitmap.BitBltFromYUY2(1, 0, &yuy2.bitmap, 0, 0, -1, -1));
    ASSERT_TRUE(odd.bitmap.BitBltFromYUY2(0, 0, &yuy2.bitmap, 1, 0, -1, -1));
    // Skipping to source pixel 2 moves the destination along with it, to column 1. In the other
    // blit, source pixel 2 lands in column 3, so the four pixels from there must be identical.
    EXPECT_EQ(0, memcmp(odd.At(1, 0), out.At(3, 0), 4 * 4));
    EXPECT_EQ(odd.Get32(7, 0), 0xcdcdcdcdu);  // 7 source pixels left, 6 converted
    EXPECT_EQ(out.Get32(7, 0), 0xcdcdcdcdu);
    // The blit takes the MMX member where the processor has it: within 2.
    for (long y = 0; y < 2; ++y)
        for (long x = 1; x < 7; ++x) {
            // Destination x holds source pixel x - 1, and two pixels share 4 bytes: luma, U, luma,
            // V. For x = 4 the source pixel is 3, its pair starts at pixel 2, and its luma is byte
            // 2 of the pair.
            const uint8_t* pair = yuy2.At(((x - 1) & ~1L), y);
            const int luma = pair[((x - 1) & 1) * 2];
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(out.At(x, y)[k], Bt601(luma, pair[1], pair[3], k), 2) << x << "," << y << " ch " << k;
        }
    // The MMX members against the plain ones, over every chroma pair a
    // row of 256 pixels can carry.
    std::vector<uint8_t> row(256 * 2);
    // Even pixels carry U and odd ones V, so the row holds 128 chroma pairs.
    for (int i = 0; i < 256; ++i)
        row[i * 2] = (uint8_t)(i * 89), row[i * 2 + 1] = (uint8_t)(i * 7 + (i & 1) * 101);
    for (int bytes : {2, 3, 4}) {
        std::vector<uint8_t> plain(256 * bytes), mmx(256 * bytes);
        rowconv::Yuy2ConverterFor(bytes)(plain.data(), 0, row.data(), 0, 256, 1);
        rowconv::Yuy2ConverterMmxFor(bytes)(mmx.data(), 0, row.data(), 0, 256, 1);
        for (int x = 0; x < 256; ++x) {
            int a[3], b[3];
            Channels(&plain[x * bytes], bytes * 8, a);
            Channels(&mmx[x * bytes], bytes * 8, b);
            const uint8_t* pair = &row[(x & ~1) * 2];
            for (int k = 0; k < 3; ++k) {
                // In 5-5-5 neighbouring levels are 8 apart once widened, so a difference of one
                // level has to be allowed there.
                ASSERT_NEAR(a[k], b[k], bytes == 2 ? 8 : 2) << bytes << " bytes, pixel " << x << " ch " << k;
                // The comparison with the reference is left out for 16 bits, where dropping the
                // low 3 bits alone can take a channel further off than 1.
                if (bytes > 2) {
                    ASSERT_NEAR(a[k], Bt601(pair[(x & 1) * 2], pair[1], pair[3], k), 1) << "plain, pixel " << x;
                }
            }
        }
    }
    // I420: planes top-down, luma 16 x 4 then U and V 8 x 2.
    const long w = 16, h = 4;
    // Luma takes 64 bytes and each chroma plane 16, 96 in all. The values run from 16 to 235, the
    // video range of luma.
    std::vector<uint8_t> planes(w * h * 3 / 2);
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = (uint8_t)(16 + (i * 37) % 220);
    HostBitmap i420;
    i420.init(planes.data(), w, h, 12);
    TestBitmap rgb(w, h, 24);
    ASSERT_TRUE(rgb.bitmap.BitBltFromI420(0, 0, &i420, 0, 0, -1, -1));
    const uint8_t* u = planes.data() + w * h;
    const uint8_t* v = u + w * h / 4;
    // Each chroma sample covers a 2 x 2 block: pixel (5, 3) takes luma 3 * 16 + 5 = 53 and chroma
    // 1 * 8 + 2 = 10 in both planes.
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(rgb.At(x, y)[k], Bt601(planes[y * w + x], u[y / 2 * 8 + x / 2], v[y / 2 * 8 + x / 2], k), 1)
                    << x << "," << y;
    EXPECT_FALSE(rgb.bitmap.BitBltFromI420(0, 0, &i420, 0, 0, 7, 4));  // narrower than 8
}

}  // namespace
