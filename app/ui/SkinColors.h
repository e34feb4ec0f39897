// The colours and alpha levels of the loaded skin, read by every skinned
// control; all 0 until a skin is loaded (SkinManager::LoadSkin fills them
// from the skin's skin.ini). Colours are COLORREF values (0x00BBGGRR),
// alpha levels 0 (transparent) .. 255 (opaque).
#pragma once

#include <windows.h>

struct SkinColorSet {
    COLORREF ModuleDisabledTextColor;
    COLORREF ModuleTextColor;
    COLORREF ModuleTextColorOver;
    COLORREF ListTextColor;
    COLORREF ListSelectionTextColor;
    COLORREF ListSelectionBackgroundColor;
    COLORREF ListFocusTextColor;
    COLORREF ListFocusBackgroundColor;
    COLORREF MenuTextColor;
    COLORREF MenuTextColorOver;
    int GroupCaptionBackgroundAlpha;
    int GroupBorderAlpha;
    int GroupBackgroundAlpha;
};

extern SkinColorSet SkinColors;

// While false, back buffers are rendered without the tiled background
// picture (a conversion switches it off while it runs).
extern bool SkinBackgroundEnabled;

// A colour of skin.ini: hexadecimal BBGGRR, with or without a leading 0x;
// empty or missing gives 0 (black).
COLORREF ParseSkinColor(const char* text);
