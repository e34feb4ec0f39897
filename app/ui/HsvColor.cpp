/*
 * Converts by way of the largest and smallest channel and the part of the colour circle the hue
 * lies in, cutting results to whole numbers, so a round trip can lose a step.
 */
#include "HsvColor.h"

#include <algorithm>

HsvColor RgbToHsv(COLORREF color)
{
    const double r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    HsvColor hsv = {0, 0, static_cast<int>(high)};
    // Greys, black included, stop here with hue and saturation 0, as range and high are divisors
    // below.
    if (high == low)
        return hsv;
    const double range = high - low;
    hsv.saturation = static_cast<int>(range / high * 255.0);
    double hue;
    if (r == high)
        hue = 60.0 * ((g - b) / range);
    else if (g == high)
        hue = 60.0 * ((b - r) / range + 2.0);
    else
        hue = 60.0 * ((r - g) / range + 4.0);
    // Red with more blue than green comes out negative: (255, 0, 128) gives about -30.1 and ends
    // as 329.
    if (hue < 0)
        hue += 360.0;
    if (hue >= 360.0)
        hue = 0;
    hsv.hue = static_cast<int>(hue);
    return hsv;
}

COLORREF HsvToRgb(int hue, int saturation, int value)
{
    // c is the spread between the channels and m the lowest one: hue 210, saturation 255, value
    // 200 give c 200, m 0 and the colour (0, 100, 200).
    const double v = value, c = saturation * v / 255.0, m = v - c, f = hue / 60.0;
    double r, g, b;
    if (hue <= 60) {
        r = v, g = f * c + m, b = m;
    } else if (hue <= 119) {
        r = m - (f - 2) * c, g = v, b = m;
    } else if (hue <= 179) {
        r = m, g = v, b = (f - 2) * c + m;
    } else if (hue <= 239) {
        r = m, g = m - (f - 4) * c, b = v;
    } else if (hue <= 300) {
        r = (f - 4) * c + m, g = m, b = v;
    } else {
        r = v, g = m, b = m - (hue - 360) / 60.0 * c;
    }
    auto channel = [](double x) { return static_cast<BYTE>(std::clamp(static_cast<int>(x), 0, 255)); };
    return RGB(channel(r), channel(g), channel(b));
}

COLORREF AdjustColorValue(COLORREF color, int delta)
{
    // (255, 128, 0) moved by -55 keeps hue 30 and becomes (200, 100, 0).
    HsvColor hsv = RgbToHsv(color);
    return HsvToRgb(hsv.hue, hsv.saturation, std::clamp(hsv.value + delta, 0, 255));
}
