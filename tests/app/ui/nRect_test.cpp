// Window rectangles in each coordinate system, on a child inside a framed
// top-level window.
#include <gtest/gtest.h>

#include "nRect.h"

TEST(nRect, SetFillsTheRectangleInEachMode)
{
    HWND frame = CreateWindowExA(0, "Static", "frame", WS_OVERLAPPEDWINDOW, 100, 80, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND child = CreateWindowExA(0, "Static", "child", WS_CHILD | WS_BORDER | WS_VISIBLE, 10, 20, 120, 90, frame,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);

    RECT client, window;
    GetClientRect(child, &client);
    GetWindowRect(child, &window);
    POINT origin = {0, 0};
    ClientToScreen(child, &origin);

    nRect r;
    r.Set(child, 0);
    EXPECT_EQ(CRect(r), CRect(client));
    r.Set(child, 1);  // in the frame's client coordinates
    EXPECT_EQ(CRect(r), CRect(10, 20, 130, 110));
    r.Set(child, 2);
    EXPECT_EQ(CRect(r), CRect(window));
    r.Set(child, 4);  // the client area from the window's top-left corner (inside the border)
    EXPECT_EQ(r.left, origin.x - window.left);
    EXPECT_EQ(r.top, origin.y - window.top);
    EXPECT_GT(r.left, 0);
    EXPECT_EQ(r.Width(), client.right);
    r.Set(child, 5);
    EXPECT_EQ(CRect(r), CRect(origin.x, origin.y, origin.x + client.right, origin.y + client.bottom));
    r.Set(child, 6);
    EXPECT_EQ(CRect(r), CRect(0, 0, 120, 90));

    for (int mode : {3, 7, 100}) {
        nRect kept(1, 2, 3, 4);
        kept.Set(child, mode);
        EXPECT_EQ(CRect(kept), CRect(1, 2, 3, 4)) << mode;
    }

    // The constructor fills by the same modes; a mode Set leaves alone gives
    // an empty rectangle.
    EXPECT_EQ(CRect(nRect(child, 1)), CRect(10, 20, 130, 110));
    EXPECT_EQ(CRect(nRect(child, 6)), CRect(0, 0, 120, 90));
    EXPECT_TRUE(CRect(nRect(child, 3)).IsRectNull());

    // Without a parent, mode 1 is the window rectangle on the screen.
    GetWindowRect(frame, &window);
    r.Set(frame, 1);
    EXPECT_EQ(CRect(r), CRect(window));
    DestroyWindow(frame);
}
