// The imaging kit over files it writes itself and damaged copies of them.
#include <gtest/gtest.h>

#include "KitImage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The process id in the name keeps test runs going on at the same time from writing over each
// other's files. GetTempPathA ends its result with a backslash, so no separator is added here.
std::string TempFile(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "mvx_kit_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// Binary mode keeps bytes such as 0x0D and 0x1A as they are. A file that can't be opened reads as
// an empty vector.
std::vector<BYTE> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Stores the value low byte first, the order BMP header fields use. The caller must leave four
// bytes from `at` on; nothing checks it.
void Put32(std::vector<BYTE>& bytes, size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = BYTE(value >> (8 * i));
}

// A 5 x 3 colour picture: red grows to the right, blue downwards.
void Paint(KitImage& image)
{
    ASSERT_TRUE(image.Create(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetPixel(x, y, RGB(x * 50, 7, y * 100));
}

}  // namespace

// Saves, loads, turns to gray, then saves and loads again over the same file, so the second half
// proves the 8-bit path.
TEST(KitImage, BmpRoundTripInColourAndGrayWithTheExtensionRetry)
{
    KitImage colour;
    Paint(colour);
    std::string base = TempFile("picture");
    ASSERT_TRUE(colour.SaveBmp((base + ".bmp").c_str()));
    KitImage loaded;
    ASSERT_TRUE(loaded.LoadBmp(base.c_str()));  // opened as base + ".bmp"
    EXPECT_EQ(loaded.GetWidth(), 5);
    EXPECT_FALSE(loaded.IsGrayScale());
    EXPECT_EQ(loaded.GetPixelColor(4, 2), RGB(200, 7, 0));  // top row, counted from the bottom
    EXPECT_EQ(loaded.GetPixelColor(4, 0), RGB(200, 7, 200));

    loaded.GrayScale();
    EXPECT_TRUE(loaded.IsGrayScale());
    // With red 200, green 7 and blue 200 the weights give 8613 / 100, which integer division cuts
    // to 86.
    EXPECT_EQ(loaded.GetPixelGray(4, 0), (30 * 200 + 59 * 7 + 11 * 200) / 100);
    ASSERT_TRUE(loaded.SaveBmp((base + ".bmp").c_str()));
    // Byte 28 is the low byte of the bit count: 14 bytes of file header, then offset 14 in the
    // info header.
    EXPECT_EQ(Read(base + ".bmp")[28], 8);  // an 8-bit picture with a gray ramp
    KitImage gray;
    ASSERT_TRUE(gray.LoadBmp((base + ".bmp").c_str()));
    EXPECT_TRUE(gray.IsGrayScale());
    EXPECT_EQ(gray.GetPixelGray(4, 0), loaded.GetPixelGray(4, 0));
    DeleteFileA((base + ".bmp").c_str());
    // The picture still holds the last load here, so the failed one must also clear it.
    EXPECT_FALSE(gray.LoadBmp(base.c_str()));
    EXPECT_FALSE(gray.IsValid());
}

TEST(KitImage, DamagedFilesAreRefusedAndLeaveThePictureEmpty)
{
    KitImage colour;
    Paint(colour);
    std::string path = TempFile("sound.bmp");
    ASSERT_TRUE(colour.SaveBmp(path.c_str()));
    const std::vector<BYTE> sound = Read(path);
    // 14 + 40 bytes of headers, then three rows of 5 * 3 = 15 bytes, each padded to 16. The damage
    // below relies on this layout of 102 bytes.
    ASSERT_EQ(sound.size(), 54u + 16 * 3);

    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so the table needs no
        // std::function.
        void (*damage)(std::vector<BYTE>&);
    } cases[] = {
        {"no BM", [](std::vector<BYTE>& b) { b[0] = 'X'; }},
        {"cut in the header", [](std::vector<BYTE>& b) { b.resize(30); }},
        {"cut in the pixels", [](std::vector<BYTE>& b) { b.resize(b.size() - 1); }},
        {"pixels beyond the end", [](std::vector<BYTE>& b) { Put32(b, 10, 0x7FFFFFF0); }},
        {"huge width", [](std::vector<BYTE>& b) { Put32(b, 18, 0x40000000); }},
        {"zero height", [](std::vector<BYTE>& b) { Put32(b, 22, 0); }},
        {"header size past the end", [](std::vector<BYTE>& b) { Put32(b, 14, 0xFFFFFFF0); }},
        {"compressed", [](std::vector<BYTE>& b) { Put32(b, 30, BI_RLE8); }},
        {"odd depth", [](std::vector<BYTE>& b) { b[28] = 7; }},
        {"palette past the end",
         [](std::vector<BYTE>& b) {
             // Depth 8 with 256 palette entries asks for 1024 bytes after the headers, far more
             // than the 102-byte file has.
             b[28] = 8;
             Put32(b, 46, 256);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one damage never adds to another.
        std::vector<BYTE> bytes = sound;
        c.damage(bytes);
        Write(path, bytes);
        KitImage image;
        // The image is given a picture first; otherwise the IsValid check would pass even if a
        // failed load left the old content.
        image.Create(2, 2);
        EXPECT_FALSE(image.LoadBmp(path.c_str())) << c.what;
        EXPECT_FALSE(image.IsValid()) << c.what;
    }
    // The undamaged bytes load from the same path, which shows that the refusals came from the
    // damage and not from the way the file is written.
    Write(path, sound);
    KitImage image;
    EXPECT_TRUE(image.LoadBmp(path.c_str()));
    DeleteFileA(path.c_str());
}

TEST(KitImage, AlphaComesOnlyFromAGrayPictureOfTheSameSize)
{
    KitImage picture, colourAlpha, smallAlpha, alpha;
    Paint(picture);
    Paint(colourAlpha);  // 24-bit colour: never an alpha plane
    // Gray but one column short, so size is the only reason to refuse it.
    ASSERT_TRUE(smallAlpha.Create(4, 3));
    smallAlpha.GrayScale();
    ASSERT_TRUE(alpha.Create(5, 3));
    // Equal channels keep their level through the gray weights, which add up to 100, so the alpha
    // read at the end is 64.
    alpha.FillRect(RECT{0, 0, 5, 3}, RGB(64, 64, 64));
    alpha.GrayScale();
    EXPECT_FALSE(picture.AlphaSet(colourAlpha));
    EXPECT_FALSE(picture.AlphaSet(smallAlpha));
    EXPECT_FALSE(picture.AlphaIsValid());
    // After both refusals no plane is attached, and every pixel must then read as opaque.
    EXPECT_EQ(picture.AlphaGet(1, 1), 255);
    EXPECT_TRUE(picture.AlphaSet(alpha));
    EXPECT_EQ(picture.AlphaGet(1, 1), 64);
}

// The first half tiles to a device context, the second into another picture through a mask.
TEST(KitImage, TilesAreAnchoredAtTheirOriginAndMasksWeighThem)
{
    KitImage tile, target;
    ASSERT_TRUE(tile.Create(2, 1));
    tile.SetPixel(0, 0, RGB(255, 0, 0));
    tile.SetPixel(1, 0, RGB(0, 0, 255));
    ASSERT_TRUE(target.Create(5, 1));
    // One copy's corner on x = -1: the picture starts with its second pixel.
    ASSERT_TRUE(tile.Tile(target.GetDC(), RECT{0, 0, 5, 1}, POINT{-1, 0}));
    // Target x takes tile column (x + 1) mod 2: x = 0 gives column 1, blue, and x = 1 gives column
    // 0, red.
    const COLORREF tiled[] = {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 0, 255)};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(target.GetPixelColor(x, 0), tiled[x]) << x;

    KitImage into, mask;
    ASSERT_TRUE(into.Create(4, 1));
    into.FillRect(RECT{0, 0, 4, 1}, RGB(0, 100, 0));
    ASSERT_TRUE(mask.Create(2, 1));
    mask.SetPixel(0, 0, RGB(255, 255, 255));
    mask.SetPixel(1, 0, RGB(0, 0, 0));
    mask.GrayScale();
    // The right edge is exclusive, so only x = 1 and x = 2 may change. The tile still counts from
    // the origin, which puts its blue column at x = 1, while the mask counts from the area's
    // corner: its level 255 falls on x = 1 and its level 0 on x = 2.
    RECT area = {1, 0, 3, 1};
    ASSERT_TRUE(tile.TileInto(into, POINT{0, 0}, &area, &mask));
    EXPECT_EQ(into.GetPixelColor(0, 0), RGB(0, 100, 0));  // outside the area
    EXPECT_EQ(into.GetPixelColor(1, 0), RGB(0, 0, 255));  // level 255: the tile
    EXPECT_EQ(into.GetPixelColor(2, 0), RGB(0, 100, 0));  // level 0: kept
}
