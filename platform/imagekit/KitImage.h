// KitImage: a picture for skin drawing. Its pixels are a 24-bit bottom-up
// DIB section (so GDI can draw into it through GetDC), optionally with an
// alpha plane of one byte per pixel, and a maximum opacity that scales that
// alpha when the picture is drawn.
//
//   KitImage art;
//   art.LoadBmp("skins\\blue\\buttons");      // tries "buttons", then "buttons.bmp"
//   art.Draw(dc, 10, 10);                     // alpha-blended at its own size
//   art.Tile(dc, client, CPoint(-5, -5));     // copies anchored at (-5, -5)
//
// Coordinates are top-down (y = 0 is the top row), except GetPixelGray and
// GetPixelColor, which count rows from the bottom like the BMP files do.
// Blending: a pixel with alpha a is drawn with the weight
//   w = (alpha present ? a : 255) * (max opacity + 1) / 256
// as out = (src * w + dst * (255 - w)) / 255 (see KitImage::BlendChannel).
#pragma once

#include <windows.h>

#include <vector>

class KitImage {
public:
    KitImage() = default;
    ~KitImage();
    KitImage(const KitImage&) = delete;
    KitImage& operator=(const KitImage&) = delete;

    // A black 24-bit picture of the size (no alpha); false for a size < 1.
    bool Create(int width, int height);
    // Frees the pixels, the alpha plane and the memory DC.
    void Destroy();
    bool IsValid() const { return m_hBitmap != nullptr; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Copies another picture (pixels, alpha, gray flag and opacity).
    bool Copy(const KitImage& other);

    // A BMP file (1, 4, 8 bits with a palette, 16, 24 or 32 bits, not
    // compressed); a path that cannot be opened is tried once more with
    // ".bmp" appended. False leaves the picture empty.
    bool LoadBmp(const char* path);
    // An 8-bit BMP with a gray palette for gray pictures, else 24 bits.
    bool SaveBmp(const char* path) const;

    // A gray picture: loaded from an 8-bit BMP whose palette is the ramp
    // (i, i, i), or converted by GrayScale.
    bool IsGrayScale() const { return IsValid() && m_bGray; }
    // Every pixel becomes (30 R + 59 G + 11 B) / 100 in all three channels.
    void GrayScale();
    // Rows counted from the bottom; 0 outside the picture.
    BYTE GetPixelGray(int x, int yFromBottom) const;
    COLORREF GetPixelColor(int x, int yFromBottom) const;
    // Top-down; outside the picture nothing happens.
    void SetPixel(int x, int y, COLORREF color);
    // A rectangle (top-down, clipped) in one colour.
    void FillRect(const RECT& rect, COLORREF color);

    // The gray levels of a gray picture of exactly this size become the
    // alpha plane. Refused (false, nothing changed) for a picture that is
    // not gray or of another size: the alpha would be read past its end.
    bool AlphaSet(const KitImage& gray);
    bool AlphaIsValid() const { return !m_alpha.empty(); }
    void AlphaDelete() { m_alpha.clear(); }
    // Top-down; 255 without an alpha plane.
    BYTE AlphaGet(int x, int y) const;
    void SetMaxOpacity(BYTE opacity) { m_nMaxOpacity = opacity; }
    BYTE GetMaxOpacity() const { return m_nMaxOpacity; }

    // A memory DC with the pixels selected, made on first use and kept
    // until Destroy; GDI drawing into it changes the pixels.
    HDC GetDC();

    // Draws at (x, y), stretched (nearest pixel) to width x height (-1: the
    // picture's own size), blended by alpha and opacity.
    bool Draw(HDC dc, int x, int y, int width = -1, int height = -1) const;
    // Draws the part src (top-down, clipped to the picture) at (x, y),
    // unscaled, blended.
    bool DrawPart(HDC dc, int x, int y, const RECT& src) const;
    // Copies tiled over rect of the DC, so that one copy's top-left corner
    // falls on origin; blended.
    bool Tile(HDC dc, const RECT& rect, POINT origin) const;
    // Copies tiled into another picture (over rect, or all of it when null)
    // so that one copy's top-left corner falls on origin. With a mask (a
    // gray picture of rect's size) each level is the opacity of the copy:
    // 255 takes the source, 0 keeps the destination.
    bool TileInto(KitImage& target, POINT origin, const RECT* rect = nullptr, const KitImage* mask = nullptr) const;
    // The part src of this picture blended (alpha, opacity) into target
    // with its top-left corner at at.
    bool BlendInto(KitImage& target, const RECT& src, POINT at) const;
    // The pixels of this picture inside zoneRect whose level in zones (a
    // gray picture, same size) equals zoneId, put at the same place of the
    // DC, blended over background (seen through its offset) when given,
    // else over backColor when it is not 0, else over the DC's pixels.
    bool DrawZone(HDC dc, const KitImage& zones, int zoneId, const RECT& zoneRect, const KitImage* background,
                  POINT backgroundOffset, COLORREF backColor) const;

    // The weighting every blend of the kit uses.
    static BYTE BlendChannel(BYTE source, BYTE destination, int weight)
    {
        return static_cast<BYTE>((source * weight + destination * (255 - weight)) / 255);
    }
    // The weight of a pixel of alpha a at opacity o.
    static int BlendWeight(int alpha, int opacity) { return alpha * (opacity + 1) / 256; }

    // Raw access for the codec: bottom-up rows of GetStride() bytes, BGR.
    BYTE* GetBits() { return m_pBits; }
    const BYTE* GetBits() const { return m_pBits; }
    int GetStride() const { return (m_nWidth * 3 + 3) & ~3; }
    void SetGrayFlag(bool gray) { m_bGray = gray; }

private:
    const BYTE* PixelAt(int x, int y) const { return m_pBits + (m_nHeight - 1 - y) * GetStride() + x * 3; }
    BYTE* PixelAt(int x, int y) { return m_pBits + (m_nHeight - 1 - y) * GetStride() + x * 3; }
    int Weight(int x, int y) const { return BlendWeight(AlphaGet(x, y), m_nMaxOpacity); }

    HBITMAP m_hBitmap = nullptr;
    BYTE* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bGray = false;
    BYTE m_nMaxOpacity = 255;
    std::vector<BYTE> m_alpha;  // top-down, m_nWidth bytes a row
    HDC m_hDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
};
