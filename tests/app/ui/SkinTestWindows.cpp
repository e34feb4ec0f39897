/*
 * Lets window tests run without a message loop of their own: they pump the thread's queue for some
 * rounds or some time, then read single pixels or save the client area through the window's DC.
 */
#include "SkinTestWindows.h"

#include "KitImage.h"

#include <cstdlib>

void PumpSkinMessages(int rounds)
{
    MSG msg;
    for (int round = 0; round < rounds; ++round) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
}

void PumpSkinMessagesFor(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to zero; the last round's
    // sleep can overrun the time a little.
    while (GetTickCount() - start < milliseconds)
        PumpSkinMessages(1);
}

COLORREF WindowPixel(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

void SaveWindowBmp(HWND window, const std::string& name)
{
    const char* root = std::getenv("MVX_FIXTURE_DIR");
    if (!root || !*root)
        return;
    std::string folder = std::string(root) + "\\ui";
    CreateDirectoryA(folder.c_str(), nullptr);
    RECT client;
    GetClientRect(window, &client);
    KitImage picture;
    if (!picture.Create(client.right, client.bottom))
        return;
    HDC dc = GetDC(window);
    BitBlt(picture.GetDC(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    // GDI may batch drawing calls, so the copy is completed before the picture is read.
    GdiFlush();
    picture.SaveBmp((folder + "\\" + name + ".bmp").c_str());
}

bool NearColor(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}
