// Off-screen DCs: gradient rings, fills and tiling over a window's client.
#include <gtest/gtest.h>

#include "nBmpDC.h"

namespace {

// Checks the pixels that an off-screen DC holds after gradient, fill and tile calls. A throwaway
// popup window of known size gives the DC its dimensions, and the colours are then read back with
// GetPixel. The window is never shown, since the drawing lands in the DC and not on the screen.
class ClientWindow {
public:
    ClientWindow(int width, int height)
    {
        window = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    }
    ~ClientWindow() { DestroyWindow(window); }
    HWND window;
};

}  // namespace

TEST(nBmpDC, GradientRingsStopOneStepShortOfTheTargetColour)
{
    ClientWindow client(10, 10);
    nBmpDC dc;
    ASSERT_TRUE(dc.Create(client.window));
    RECT area;
    dc.GetClientRect(&area);
    EXPECT_EQ(area.right, 10);
    EXPECT_TRUE(dc.GradientRect(RGB(0, 0, 0), RGB(200, 100, 50)));  // 5 rings
    EXPECT_EQ(GetPixel(dc.GetDC(), 0, 0), RGB(0, 0, 0));
    // Ring n has n/5 of the target colour: ring 1 gets 200/5 = 40 of red, and pixel (5, 5) lies 4
    // in from the right edge, so it gets 4 * 40 = 160.
    EXPECT_EQ(GetPixel(dc.GetDC(), 1, 5), RGB(40, 20, 10));
    EXPECT_EQ(GetPixel(dc.GetDC(), 5, 5), RGB(160, 80, 40));

    EXPECT_TRUE(dc.FillRect(RGB(1, 1, 1), RGB(0, 90, 0), nullptr, 3));
    EXPECT_EQ(GetPixel(dc.GetDC(), 0, 0), RGB(0, 90, 0));
    EXPECT_EQ(GetPixel(dc.GetDC(), 5, 5), RGB(0, 90, 0));
    EXPECT_TRUE(dc.Release());
    EXPECT_FALSE(dc.Release());
}

TEST(nBmpDC, TilesStartShiftedByTheOffset)
{
    ClientWindow client(8, 2);
    nBmpDC dc;
    ASSERT_TRUE(dc.Create(client.window));
    HDC screen = GetDC(nullptr);
    HBITMAP tile = CreateCompatibleBitmap(screen, 4, 1);
    HDC painter = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(painter, tile);
    for (int x = 0; x < 4; ++x)
        SetPixel(painter, x, 0, RGB(x * 60, 0, 0));
    // A bitmap can be selected into one DC at a time, so the tile leaves the painter before dc
    // draws from it.
    SelectObject(painter, old);
    DeleteDC(painter);

    EXPECT_TRUE(dc.TileBitmap(tile, 3, 0));  // starts at 3 mod 4 - 4 = -1
    EXPECT_EQ(GetPixel(dc.GetDC(), 0, 0), RGB(60, 0, 0));
    EXPECT_EQ(GetPixel(dc.GetDC(), 3, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc.GetDC(), 7, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc.GetDC(), 6, 0), RGB(180, 0, 0));
    EXPECT_TRUE(dc.TileBitmap(tile, -1, 0));  // starts at -1 as well
    EXPECT_EQ(GetPixel(dc.GetDC(), 0, 0), RGB(60, 0, 0));
    EXPECT_TRUE(dc.TileBitmap(tile));
    EXPECT_EQ(GetPixel(dc.GetDC(), 5, 0), RGB(60, 0, 0));
    DeleteObject(tile);
}
