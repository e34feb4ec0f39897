// SkinWindowInfo: what the skin engine keeps for one skinned window, and the
// steps that compose its background.
//
// A background owner (a top-level window, or a child skinned with its own
// background) keeps a back buffer of its client size: the skin's background
// picture tiled from the main window's client origin (so every skinned
// window shows one continuous surface), the module overlay for windows with
// their own background, and its group boxes redrawn as translucent panels of
// the foreground picture. A child without its own background shows the
// picture of its nearest owning ancestor. Controls ask for that picture with
// WM_SKIN_PAINTBKGND and WM_SKIN_GETBKGND (SkinMessages.h).
//
// The infos live in SkinWindows() from the first SkinWindow of a window until
// the process ends, also after the window is destroyed.
#pragma once

#include "KitImage.h"
#include "nMap.h"

#include <windows.h>

class SkinManager;

struct SkinWindowInfo {
    nMap<HWND, HWND, HWND, HWND> groupBoxes;
    // Labels with SS_NOTIFY and edit fields; nothing is drawn for them.
    nMap<HWND, HWND, HWND, HWND> framedChildren;
    HWND window = nullptr;
    KitImage backBuffer;
    bool ownBackground = false;
    bool isChild = false;
    // The main window's client origin minus this window's, on screen, as of
    // the last rendering.
    int offsetX = 0;
    int offsetY = 0;
    WNDPROC previousProc = nullptr;
    // The engine that skinned the window: its pictures are drawn.
    SkinManager* manager = nullptr;

    bool IsBackgroundOwner() const { return !isChild || ownBackground; }
};

// Every skinned window, in the order it was first skinned.
nMap<HWND, HWND, SkinWindowInfo, SkinWindowInfo&>& SkinWindows();

// The procedure put on every skinned window.
LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Composes the back buffer of a background owner (nothing for other windows).
void RenderSkinWindow(SkinWindowInfo& info);
// WM_ERASEBKGND of a skinned window.
void PaintSkinBackground(SkinWindowInfo& info, HDC dc);
void DrawSkinGroupBoxes(SkinWindowInfo& info);
// The main window's client origin minus the window's, on screen; the main
// window counts as empty at (0, 0) while there is none.
POINT GetMainWindowOffset(HWND window);
