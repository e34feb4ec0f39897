// Pictures in memory: sizes, the archive round trip and damaged archives,
// drawing fitted into a rectangle and scaling.
#include <gtest/gtest.h>

#include "GuardedBuffer.h"
#include "nArchive.h"
#include "nDib.h"

#include <memory>
#include <vector>

namespace {

// Holds the one reference CreateArchive gives and releases it on scope exit, so a test that leaves
// early through an ASSERT still frees the archive.
struct ArchiveHolder {
    ArchiveHolder() : ar(CreateArchive()) {}
    ~ArchiveHolder() { ar->Release(); }
    iArchive* operator->() { return ar; }
    iArchive* ar;
};

// A memory DC over a 24-bit section filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill) : m_nWidth(width), m_nHeight(height)
    {
        BITMAPINFO info = {};
        // The negative height makes the section top-down, so its first row in memory is the top
        // row on screen.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        m_hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_pBits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // The DC's former bitmap is kept because a bitmap can't be deleted while it is selected;
        // the destructor puts it back first.
        m_hOld = SelectObject(dc, m_hBitmap);
        RECT all = {0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        SelectObject(dc, m_hOld);
        DeleteDC(dc);
        DeleteObject(m_hBitmap);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc;

private:
    int m_nWidth, m_nHeight;
    HBITMAP m_hBitmap;
    void* m_pBits = nullptr;
    HGDIOBJ m_hOld;
};

// A 2 x 1 picture, 24 bits, both pixels white.
std::unique_ptr<nDib> White2x1()
{
    auto dib = std::make_unique<nDib>();
    // Two pixels take 6 bytes; the two zero bytes pad the row to the next multiple of four.
    const BYTE row[8] = {255, 255, 255, 255, 255, 255, 0, 0};
    dib->Create(2, 1, 24, row);
    return dib;
}

}  // namespace

TEST(nDib, CreateSizesRowsToFourBytesAndCopiesExactlyThePictureBytes)
{
    struct Case {
        int width, height, bits;
        // Each row is rounded up to four bytes before it is multiplied by the height: 3 pixels at
        // 24 bits are 9 bytes, padded to 12, times 2 rows gives 24. A width of 0 is valid and
        // gives no bytes.
        DWORD size;
    } cases[] = {{3, 2, 24, 24}, {1, 1, 24, 4}, {5, 3, 32, 60}, {7, 2, 8, 16}, {0, 5, 24, 0}};
    for (const Case& c : cases) {
        DWORD size = nDib::ImageSize(c.width, c.height, c.bits);
        EXPECT_EQ(size, c.size) << c.width << "x" << c.height << "x" << c.bits;
        // The source ends at a guard page: reading one byte more would fault.
        mvxtest::GuardedBuffer source(size);
        for (DWORD i = 0; i < size; ++i)
            source.data()[i] = BYTE(i);
        nDib dib;
        EXPECT_TRUE(dib.Create(c.width, c.height, c.bits, source.data()));
        EXPECT_EQ(dib.GetHeader().biSizeImage, c.size);
        EXPECT_EQ(dib.GetHeader().biSize, 40u);
        // With size 0, size - 1 would wrap around in the unsigned DWORD and index far outside the
        // picture.
        if (size) {
            EXPECT_EQ(dib.GetPixels()[size - 1], BYTE(size - 1));
        }
    }
}

TEST(nDib, ArchiveRoundTripKeepsHeaderAndPixels)
{
    std::vector<BYTE> rows(24);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = BYTE(i * 9);
    nDib stored;
    stored.Create(3, 2, 24, rows.data());
    ArchiveHolder ar;
    ar->SetStoring(1);
    stored.Serialize(ar.ar);
    // The same archive is turned from writing to reading; Serialize takes its direction from it.
    ar->SetStoring(0);
    nDib loaded;
    loaded.Serialize(ar.ar);
    ASSERT_FALSE(loaded.IsEmpty());
    EXPECT_EQ(memcmp(&loaded.GetHeader(), &stored.GetHeader(), sizeof(BITMAPINFOHEADER)), 0);
    EXPECT_EQ(memcmp(loaded.GetPixels(), rows.data(), rows.size()), 0);

    // A picture without pixels stores an empty "Pixels" value.
    ArchiveHolder empty;
    empty->SetStoring(1);
    nDib none;
    none.Serialize(empty.ar);
    empty->SetStoring(0);
    // Starts non-empty so that the empty result below proves ReadString wrote to it.
    CString hex = "x";
    EXPECT_TRUE(empty->ReadString("Pixels", hex));
    EXPECT_STREQ(hex, "");

    nDib copy;
    EXPECT_EQ(copy.Assign(&stored), &copy);
    EXPECT_EQ(memcmp(copy.GetPixels(), rows.data(), rows.size()), 0);
}

TEST(nDib, AHeaderThatDoesNotDescribeTheStoredPixelsLeavesThePictureEmpty)
{
    BITMAPINFOHEADER sound = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
    // Each case breaks one agreement between header and data. The first claims 100 rows of 300
    // bytes, 30000 in all, while only 24 bytes are stored; the third keeps the sound header but
    // stores 12 bytes of its 24.
    struct Case {
        const char* what;
        BITMAPINFOHEADER head;
        int pixels;
    } cases[] = {
        {"more rows than stored", {sizeof(BITMAPINFOHEADER), 100, 100, 1, 24, BI_RGB, 30000, 0, 0, 0, 0}, 24},
        {"size field larger than the rows", {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 4096, 0, 0, 0, 0}, 24},
        {"fewer pixel bytes than claimed", sound, 12},
        {"unknown depth", {sizeof(BITMAPINFOHEADER), 3, 2, 1, 7, BI_RGB, 24, 0, 0, 0, 0}, 24},
        {"compressed", {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RLE8, 24, 0, 0, 0, 0}, 24},
    };
    for (const Case& c : cases) {
        mvxtest::GuardedBuffer pixels(static_cast<size_t>(c.pixels));
        ArchiveHolder ar;
        ar->SetStoring(1);
        // The values are written by hand under the names Serialize reads, since a picture storing
        // itself would write a matching pair.
        ar->WriteBinary("Head", &c.head, sizeof c.head);
        ar->WriteBinary("Pixels", pixels.data(), c.pixels);
        ar->SetStoring(0);
        nDib dib;
        dib.Serialize(ar.ar);
        EXPECT_TRUE(dib.IsEmpty()) << c.what;
        // The header has to be reset with the pixels, or the picture would still claim a size it
        // has no bytes for.
        EXPECT_EQ(dib.GetHeader().biSizeImage, 0u) << c.what;
        Canvas canvas(8, 8, RGB(1, 2, 3));
        EXPECT_FALSE(dib.Draw(canvas.dc, 0, 0, 8, 8, 1, nullptr)) << c.what;
    }
}

TEST(nDib, DrawFitsLetterboxesAndStretches)
{
    auto dib = White2x1();
    RECT placed;
    EXPECT_FALSE(dib->Draw(nullptr, 0, 0, 10, 10, 0, nullptr));  // nothing to compute into
    // Without a DC nothing is painted and Draw only computes the rectangle. The width allows a
    // factor of 5 and the height 10; the smaller gives 10 x 5, and the 5 spare rows halve to 2
    // above.
    EXPECT_TRUE(dib->Draw(nullptr, 0, 0, 10, 10, 0, &placed));
    EXPECT_EQ(placed.top, 2);  // 10 x 5, centred
    EXPECT_EQ(placed.bottom, 7);
    EXPECT_TRUE(dib->Draw(nullptr, 4, 4, 10, 10, 3, &placed));  // fitted at the corner
    EXPECT_EQ(placed.left, 4);
    EXPECT_EQ(placed.top, 4);
    EXPECT_EQ(placed.right, 14);
    EXPECT_TRUE(dib->Draw(nullptr, 4, 4, 10, 10, 9, &placed));  // its own size at the origin
    // Mode 9 ignores both the corner (4, 4) and the 10 x 10 area.
    EXPECT_EQ(placed.right, 2);
    EXPECT_EQ(placed.bottom, 1);

    Canvas letterbox(10, 10, RGB(0, 200, 0));
    EXPECT_TRUE(dib->Draw(letterbox.dc, 0, 0, 10, 10, 0, nullptr));
    // The canvas starts green, so black here shows that mode 0 painted the bars: rows 0 to 1 above
    // the picture and 7 to 9 below it.
    EXPECT_EQ(letterbox.At(5, 1), RGB(0, 0, 0));  // the bar above
    EXPECT_EQ(letterbox.At(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(letterbox.At(5, 9), RGB(0, 0, 0));

    Canvas fitted(10, 10, RGB(0, 200, 0));
    EXPECT_TRUE(dib->Draw(fitted.dc, 0, 0, 10, 10, 2, nullptr));
    EXPECT_EQ(fitted.At(5, 1), RGB(0, 200, 0));  // no fill
    Canvas stretched(10, 10, RGB(0, 200, 0));
    EXPECT_TRUE(dib->Draw(stretched.dc, 0, 0, 10, 10, 1, nullptr));
    // Mode 1 drops the proportions, so row 1, a bar in mode 0, is covered by the picture.
    EXPECT_EQ(stretched.At(5, 1), RGB(255, 255, 255));
}

TEST(nDib, ScaleInMode2GivesTheFittedSize)
{
    auto dib = White2x1();
    nDib* scaled = nullptr;
    // The result is a separate object that the caller must release. The width allows a factor of
    // 20 and the height 40, so the size becomes 40 x 20.
    EXPECT_TRUE(dib->Scale(40, 40, 2, &scaled));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetWidth(), 40);
    EXPECT_EQ(scaled->GetHeight(), 20);
    EXPECT_EQ(scaled->GetPixels()[0], 255);
    scaled->Release();

    EXPECT_TRUE(dib->Scale(30, 30, 1, nullptr));  // taken over by the picture itself
    EXPECT_EQ(dib->GetWidth(), 30);
    EXPECT_EQ(dib->GetHeight(), 30);
    // The header must follow the new size: 30 pixels are 90 bytes, padded to 92, times 30 rows
    // gives 2760.
    EXPECT_EQ(dib->GetHeader().biSizeImage, nDib::ImageSize(30, 30, 24));
}
