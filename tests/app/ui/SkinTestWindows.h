// Helpers of the window tests of the skin: pumping the thread's messages,
// reading what a window shows, and saving it for the eye.
#pragma once

#include <windows.h>

#include <string>

// Dispatches the waiting messages a few rounds (with short sleeps).
void PumpSkinMessages(int rounds = 3);
// Dispatches messages for about the given time.
void PumpSkinMessagesFor(DWORD milliseconds);
// What the window shows at a point of its client area, read from its own
// DC: tests run side by side on one display.
COLORREF WindowPixel(HWND window, int x, int y);
// The client area as a BMP under $MVX_FIXTURE_DIR/ui (nothing without it).
void SaveWindowBmp(HWND window, const std::string& name);
// Channels within one step of each other.
bool NearColor(COLORREF a, COLORREF b, int tolerance = 1);
