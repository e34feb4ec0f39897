#include "SkinColors.h"

#include <cstdlib>

SkinColorSet SkinColors = {};
bool SkinBackgroundEnabled = true;

COLORREF ParseSkinColor(const char* text)
{
    if (!text || !*text)
        return 0;
    // strtol takes the 0x itself in base 16.
    return static_cast<COLORREF>(std::strtol(text, nullptr, 16));
}
