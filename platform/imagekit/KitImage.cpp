/*
 * Holds a 24-bit picture in a DIB section and blends it onto device contexts or into other
 * pictures. Drawing to a DC reads the covered area into a DCPixels copy, mixes the source in and
 * writes the area back, except where an opaque picture can be sent directly; TileInto and
 * BlendInto mix straight into the target's memory. Callers pass top-down coordinates while the
 * rows are stored bottom-up, and PixelAt does the flip. GDI may still be batching drawing made
 * through GetDC, so methods call GdiFlush before they touch the bits.
 */
#include "KitImage.h"

#include <algorithm>
#include <cstring>

namespace {

// The pixels of a rectangle of a DC, read into a top-down 24-bit section so
// that they can be blended and written back.
class DCPixels {
public:
    DCPixels(HDC target, int x, int y, int width, int height)
        : m_target(target), m_x(x), m_y(y), m_nWidth(width), m_nHeight(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows top-down, so At can use y directly as the row number.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        m_hBitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!m_hBitmap)
            return;
        m_pBits = static_cast<BYTE*>(bits);
        m_hDC = CreateCompatibleDC(target);
        m_hOld = SelectObject(m_hDC, m_hBitmap);
        // The DC's present pixels are fetched because blending needs them as the destination, and
        // pixels that are not blended must go back as they were.
        BitBlt(m_hDC, 0, 0, width, height, target, x, y, SRCCOPY);
        GdiFlush();
    }
    ~DCPixels()
    {
        if (m_hDC) {
            // A bitmap cannot be deleted properly while it is selected into a DC, so the old one
            // goes back in first.
            SelectObject(m_hDC, m_hOld);
            DeleteDC(m_hDC);
        }
        if (m_hBitmap)
            DeleteObject(m_hBitmap);
    }
    DCPixels(const DCPixels&) = delete;
    DCPixels& operator=(const DCPixels&) = delete;

    bool IsValid() const { return m_pBits != nullptr && m_hDC != nullptr; }
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    BYTE* At(int x, int y) { return m_pBits + y * ((m_nWidth * 3 + 3) & ~3) + x * 3; }
    void WriteBack()
    {
        // Direct writes to the section have to be synchronised with GDI before GDI reads it again.
        GdiFlush();
        BitBlt(m_target, m_x, m_y, m_nWidth, m_nHeight, m_hDC, 0, 0, SRCCOPY);
    }

private:
    HDC m_target;
    int m_x, m_y, m_nWidth, m_nHeight;
    HBITMAP m_hBitmap = nullptr;
    BYTE* m_pBits = nullptr;
    HDC m_hDC = nullptr;
    HGDIOBJ m_hOld = nullptr;
};

// a intersected with b; false when empty.
bool Intersect(RECT& out, const RECT& a, const RECT& b)
{
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    // Right and bottom edges are exclusive, so rectangles that merely touch count as empty.
    return out.left < out.right && out.top < out.bottom;
}

// The first copy's coordinate at or before start for copies of size step
// anchored at origin.
int FirstTile(int start, int origin, int step)
{
    // The remainder takes the sign of start - origin, so a negative one is moved up by a step. For
    // start 0, origin 5 and step 20 the offset goes from -5 to 15 and the result is -15, one copy
    // left of 5.
    int offset = (start - origin) % step;
    if (offset < 0)
        offset += step;
    return start - offset;
}

}  // namespace

KitImage::~KitImage()
{
    Destroy();
}

bool KitImage::Create(int width, int height)
{
    // The old picture goes first, so a refused size or a failed allocation also leaves this object
    // empty.
    Destroy();
    if (width < 1 || height < 1)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    m_hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_hBitmap)
        return false;
    m_pBits = static_cast<BYTE*>(bits);
    m_nWidth = width;
    m_nHeight = height;
    std::memset(m_pBits, 0, static_cast<size_t>(GetStride()) * height);
    return true;
}

// Returns to the empty state and may be called repeatedly. The maximum opacity is not reset, so it
// carries over to a picture created afterwards.
void KitImage::Destroy()
{
    if (m_hDC) {
        // The section must be out of the memory DC before it is deleted below. A DC handed out by
        // GetDC is dead from here on.
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
        m_hDC = nullptr;
        m_hOldBitmap = nullptr;
    }
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_pBits = nullptr;
    m_nWidth = m_nHeight = 0;
    m_bGray = false;
    m_alpha.clear();
}

bool KitImage::Copy(const KitImage& other)
{
    // Without this test Create would free the very pixels that are to be copied.
    if (&other == this)
        return true;
    if (!other.IsValid()) {
        Destroy();
        return false;
    }
    if (!Create(other.m_nWidth, other.m_nHeight))
        return false;
    GdiFlush();
    // Both pictures now have the same size and therefore the same stride, so one block copy covers
    // all rows with their padding.
    std::memcpy(m_pBits, other.m_pBits, static_cast<size_t>(GetStride()) * m_nHeight);
    m_alpha = other.m_alpha;
    m_bGray = other.m_bGray;
    m_nMaxOpacity = other.m_nMaxOpacity;
    return true;
}

void KitImage::GrayScale()
{
    if (!IsValid())
        return;
    GdiFlush();
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x) {
            BYTE* p = PixelAt(x, y);
            // The weights add up to 100, so white stays 255; pure red becomes 30 * 255 / 100 = 76.
            BYTE gray = static_cast<BYTE>((30 * p[2] + 59 * p[1] + 11 * p[0]) / 100);
            p[0] = p[1] = p[2] = gray;
        }
    m_bGray = true;
}

BYTE KitImage::GetPixelGray(int x, int yFromBottom) const
{
    if (!IsValid() || x < 0 || yFromBottom < 0 || x >= m_nWidth || yFromBottom >= m_nHeight)
        return 0;
    GdiFlush();
    // Turns the row around: in a picture 10 high, row 0 from the bottom is top-down row 9.
    const BYTE* p = PixelAt(x, m_nHeight - 1 - yFromBottom);
    return static_cast<BYTE>((30 * p[2] + 59 * p[1] + 11 * p[0]) / 100);
}

COLORREF KitImage::GetPixelColor(int x, int yFromBottom) const
{
    if (!IsValid() || x < 0 || yFromBottom < 0 || x >= m_nWidth || yFromBottom >= m_nHeight)
        return 0;
    GdiFlush();
    const BYTE* p = PixelAt(x, m_nHeight - 1 - yFromBottom);
    return RGB(p[2], p[1], p[0]);
}

void KitImage::SetPixel(int x, int y, COLORREF color)
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return;
    GdiFlush();
    BYTE* p = PixelAt(x, y);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

void KitImage::FillRect(const RECT& rect, COLORREF color)
{
    RECT all = {0, 0, m_nWidth, m_nHeight}, area;
    if (!IsValid() || !Intersect(area, rect, all))
        return;
    GdiFlush();
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            BYTE* p = PixelAt(x, y);
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
        }
}

bool KitImage::AlphaSet(const KitImage& gray)
{
    if (!IsValid() || !gray.IsGrayScale() || gray.m_nWidth != m_nWidth || gray.m_nHeight != m_nHeight)
        return false;
    GdiFlush();
    // The new plane is built aside and swapped in when complete, so a failed allocation leaves the
    // old one in place. It is stored top-down, unlike the pixels. One channel is enough, since a
    // gray picture has the same level in all three.
    std::vector<BYTE> alpha(static_cast<size_t>(m_nWidth) * m_nHeight);
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x)
            alpha[static_cast<size_t>(y) * m_nWidth + x] = gray.PixelAt(x, y)[0];
    m_alpha.swap(alpha);
    return true;
}

BYTE KitImage::AlphaGet(int x, int y) const
{
    if (m_alpha.empty() || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return 255;
    return m_alpha[static_cast<size_t>(y) * m_nWidth + x];
}

HDC KitImage::GetDC()
{
    if (!IsValid())
        return nullptr;
    // The DC is made once and reused; if making it fails, null is returned and the next call tries
    // again.
    if (!m_hDC) {
        m_hDC = CreateCompatibleDC(nullptr);
        if (m_hDC)
            m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    }
    return m_hDC;
}

bool KitImage::Draw(HDC dc, int x, int y, int width, int height) const
{
    if (!IsValid() || !dc)
        return false;
    if (width < 0)
        width = m_nWidth;
    if (height < 0)
        height = m_nHeight;
    if (width == 0 || height == 0)
        return false;
    // At its own size the picture needs no scaling, and DrawPart can take its direct route when
    // there is nothing to blend.
    if (width == m_nWidth && height == m_nHeight) {
        RECT all = {0, 0, m_nWidth, m_nHeight};
        return DrawPart(dc, x, y, all);
    }
    GdiFlush();
    DCPixels target(dc, x, y, width, height);
    if (!target.IsValid())
        return false;
    for (int ty = 0; ty < height; ++ty) {
        // Picks the source row by rounding down: 10 rows stretched to 25 map target row 24 to 240
        // / 25 = 9, so the index stays inside the picture. The 64-bit product keeps large sizes
        // from overflowing.
        int sy = static_cast<int>(static_cast<long long>(ty) * m_nHeight / height);
        for (int tx = 0; tx < width; ++tx) {
            int sx = static_cast<int>(static_cast<long long>(tx) * m_nWidth / width);
            const BYTE* s = PixelAt(sx, sy);
            BYTE* d = target.At(tx, ty);
            int w = Weight(sx, sy);
            for (int c = 0; c < 3; ++c)
                d[c] = BlendChannel(s[c], d[c], w);
        }
    }
    target.WriteBack();
    return true;
}

bool KitImage::DrawPart(HDC dc, int x, int y, const RECT& src) const
{
    RECT all = {0, 0, m_nWidth, m_nHeight}, part;
    if (!IsValid() || !dc || !Intersect(part, src, all))
        return false;
    // What clipping cuts off at the left or top moves the destination by the same amount: a
    // src.left of -3 becomes 0 and x grows by 3, so the visible pixels stay where they belong.
    x += part.left - src.left;
    y += part.top - src.top;
    int width = part.right - part.left, height = part.bottom - part.top;
    GdiFlush();
    // Without an alpha plane and at opacity 255 every weight is 255 * 256 / 256 = 255, which
    // replaces the destination entirely, so reading the DC back would be wasted work.
    if (m_alpha.empty() && m_nMaxOpacity == 255) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = m_nWidth;
        info.bmiHeader.biHeight = m_nHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        // SetDIBitsToDevice counts source rows from the bottom.
        return SetDIBitsToDevice(dc, x, y, width, height, part.left, m_nHeight - part.bottom, 0, m_nHeight, m_pBits,
                                 &info, DIB_RGB_COLORS) > 0;
    }
    DCPixels target(dc, x, y, width, height);
    if (!target.IsValid())
        return false;
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx) {
            int sx = part.left + tx, sy = part.top + ty;
            const BYTE* s = PixelAt(sx, sy);
            BYTE* d = target.At(tx, ty);
            int w = Weight(sx, sy);
            for (int c = 0; c < 3; ++c)
                d[c] = BlendChannel(s[c], d[c], w);
        }
    target.WriteBack();
    return true;
}

bool KitImage::Tile(HDC dc, const RECT& rect, POINT origin) const
{
    if (!IsValid() || !dc || rect.left >= rect.right || rect.top >= rect.bottom)
        return false;
    // Starts at the copy that covers the rectangle's top-left corner, which may begin outside it,
    // so that no gap is left at the edges.
    for (int y = FirstTile(rect.top, origin.y, m_nHeight); y < rect.bottom; y += m_nHeight)
        for (int x = FirstTile(rect.left, origin.x, m_nWidth); x < rect.right; x += m_nWidth) {
            RECT copy = {x, y, x + m_nWidth, y + m_nHeight}, shown;
            if (!Intersect(shown, copy, rect))
                continue;
            // The visible part of the copy in the picture's own coordinates; copies that cross the
            // edge of rect are cut there and do not paint beyond it.
            RECT src = {shown.left - x, shown.top - y, shown.right - x, shown.bottom - y};
            DrawPart(dc, shown.left, shown.top, src);
        }
    return true;
}

bool KitImage::TileInto(KitImage& target, POINT origin, const RECT* rect, const KitImage* mask) const
{
    // Tiling a picture into itself is refused, because pixels already written would be read again
    // as source.
    if (!IsValid() || !target.IsValid() || &target == this)
        return false;
    RECT all = {0, 0, target.m_nWidth, target.m_nHeight}, area = all;
    if (rect && !Intersect(area, *rect, all))
        return false;
    // The mask is anchored to the rectangle as given, not as clipped. With rect.left at -4 the
    // first target column 0 reads mask column 4, so clipping does not shift the mask.
    RECT maskRect = rect ? *rect : all;
    GdiFlush();
    for (int y = area.top; y < area.bottom; ++y) {
        // The remainder can be negative left of or above the origin and is brought into 0 to size
        // - 1, so the pattern continues unbroken there.
        int sy = (y - origin.y) % m_nHeight;
        if (sy < 0)
            sy += m_nHeight;
        for (int x = area.left; x < area.right; ++x) {
            int sx = (x - origin.x) % m_nWidth;
            if (sx < 0)
                sx += m_nWidth;
            int w = Weight(sx, sy);
            if (mask) {
                // Past the mask's right or bottom edge its last column or row is repeated, and a
                // mask without pixels counts as fully open.
                int level = mask->IsValid() ? mask->PixelAt(std::min<int>(x - maskRect.left, mask->m_nWidth - 1),
                                                            std::min<int>(y - maskRect.top, mask->m_nHeight - 1))[0]
                                            : 255;
                // The mask scales the picture's own weight instead of replacing it: weight 128
                // under level 128 gives 16384 / 255 = 64.
                w = w * level / 255;
            }
            const BYTE* s = PixelAt(sx, sy);
            BYTE* d = target.PixelAt(x, y);
            for (int c = 0; c < 3; ++c)
                d[c] = BlendChannel(s[c], d[c], w);
        }
    }
    return true;
}

bool KitImage::BlendInto(KitImage& target, const RECT& src, POINT at) const
{
    RECT all = {0, 0, m_nWidth, m_nHeight}, part;
    if (!IsValid() || !target.IsValid() || &target == this || !Intersect(part, src, all))
        return false;
    GdiFlush();
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) {
            // Measured from the unclipped corner of src, so at keeps its meaning when src reaches
            // outside this picture. Pixels that land outside the target are skipped one by one.
            int tx = at.x + x - src.left, ty = at.y + y - src.top;
            if (tx < 0 || ty < 0 || tx >= target.m_nWidth || ty >= target.m_nHeight)
                continue;
            const BYTE* s = PixelAt(x, y);
            BYTE* d = target.PixelAt(tx, ty);
            int w = Weight(x, y);
            for (int c = 0; c < 3; ++c)
                d[c] = BlendChannel(s[c], d[c], w);
        }
    return true;
}

bool KitImage::DrawZone(HDC dc, const KitImage& zones, int zoneId, const RECT& zoneRect, const KitImage* background,
                        POINT backgroundOffset, COLORREF backColor) const
{
    // Limited to the size both pictures share, so the zone lookup below stays inside zones even
    // when it is the smaller one.
    RECT all = {0, 0, std::min(m_nWidth, zones.m_nWidth), std::min(m_nHeight, zones.m_nHeight)}, area;
    if (!IsValid() || !zones.IsValid() || !dc || !Intersect(area, zoneRect, all))
        return false;
    GdiFlush();
    int width = area.right - area.left, height = area.bottom - area.top;
    DCPixels target(dc, area.left, area.top, width, height);
    if (!target.IsValid())
        return false;
    bool useImage = background && background->IsValid();
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const BYTE* z = zones.PixelAt(x, y);
            // The same formula as GrayScale: a pixel (v, v, v) gives 100 v / 100 = v, so the
            // comparison with zoneId is exact.
            if ((30 * z[2] + 59 * z[1] + 11 * z[0]) / 100 != zoneId)
                continue;
            // The background goes into the copy first and then serves as the destination of the
            // blend, so it shows through wherever the weight is below 255.
            BYTE* d = target.At(x - area.left, y - area.top);
            if (useImage) {
                int bx = x + backgroundOffset.x, by = y + backgroundOffset.y;
                // Where the background picture does not reach, the DC's own pixel stays
                // underneath; backColor is not used as a substitute.
                if (bx >= 0 && by >= 0 && bx < background->m_nWidth && by < background->m_nHeight) {
                    const BYTE* b = background->PixelAt(bx, by);
                    d[0] = b[0];
                    d[1] = b[1];
                    d[2] = b[2];
                }
            } else if (backColor != 0) {
                d[0] = GetBValue(backColor);
                d[1] = GetGValue(backColor);
                d[2] = GetRValue(backColor);
            }
            const BYTE* s = PixelAt(x, y);
            int w = Weight(x, y);
            for (int c = 0; c < 3; ++c)
                d[c] = BlendChannel(s[c], d[c], w);
        }
    // The whole rectangle is written, but pixels of other zones still hold what was read from the
    // DC and so do not change.
    target.WriteBack();
    return true;
}
