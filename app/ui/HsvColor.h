// Conversions between RGB colours and hue (degrees 0..359), saturation and
// value (0..255 each), and a darkening or lightening by HSV value, for the
// shaded parts of the skinned controls.
#pragma once

#include <windows.h>

struct HsvColor {
    int hue;
    int saturation;
    int value;
};

HsvColor RgbToHsv(COLORREF color);
COLORREF HsvToRgb(int hue, int saturation, int value);
// The colour with its HSV value moved by delta, clamped to 0..255.
COLORREF AdjustColorValue(COLORREF color, int delta);
