// The host's bitmap: the 17 operations plug-ins call through the bitmap
// table, over bottom-up DIB memory. Blits clip their rectangle to both
// bitmaps and do nothing once it is empty.
#pragma once

#include <VdfPluginApi.h>

class HostBitmap final : public VFBitmap {
public:
    HostBitmap() = default;
    // Every field 0, as a fresh activation's bitmaps start.
    void Clear();

    VBitmap& init(void* data, BITMAPINFOHEADER* header) override;
    VBitmap& init(void* data, PixDim w, PixDim h, int depth) override;
    void MakeBitmapHeader(BITMAPINFOHEADER* header) const override;
    void AlignTo4() override;
    void AlignTo8() override;
    void BitBlt(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                PixDim dy) const override;
    void BitBltDither(PixCoord x2, PixCoord y2, const VBitmap* src, PixDim x1, PixDim y1, PixDim dx, PixDim dy,
                      bool to565) const override;
    void BitBlt565(PixCoord x2, PixCoord y2, const VBitmap* src, PixDim x1, PixDim y1, PixDim dx,
                   PixDim dy) const override;
    bool BitBltXlat1(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx, PixDim dy,
                     const Pixel8* table) const override;
    bool BitBltXlat3(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx, PixDim dy,
                     const Pixel32* table) const override;
    bool StretchBltNearestFast(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, const VBitmap* src, double x2, double y2,
                               double dx1, double dy1) const override;
    bool StretchBltBilinearFast(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, const VBitmap* src, double x2,
                                double y2, double dx1, double dy1) const override;
    bool RectFill(PixCoord x1, PixCoord y1, PixDim dx, PixDim dy, Pixel32 colour) const override;
    bool Histogram(PixCoord x, PixCoord y, PixCoord dx, PixCoord dy, long* counts, int type) const override;
    bool BitBltFromYUY2(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                        PixDim dy) const override;
    bool BitBltFromI420(PixCoord x2, PixCoord y2, const VBitmap* src, PixCoord x1, PixCoord y1, PixDim dx,
                        PixDim dy) const override;
    void MakeBitmapHeaderNoPadding(BITMAPINFOHEADER* header) const override;

    // The table every host bitmap uses, which InitVTables hands out.
    static void* VTable();
};

// The clipping of every blit: -1 sizes take the source's, negative starts
// shorten the size and move both starts, then the size is cut to both
// bitmaps. False when nothing is left.
struct BlitRect {
    long dstX, dstY, srcX, srcY, dx, dy;
};
bool ClipBlit(const VBitmap& dst, const VBitmap& src, BlitRect& r);
