/*
 * Turns brightness and contrast into one luma table, and hue and saturation into two tables
 * indexed by a U and V pair, so that pictures are recoloured by lookup alone. A colour setter
 * stores its value and rebuilds just the tables that depend on it. The private builders and
 * activity tests take no lock themselves and count on their caller. ApplyColour tests again what
 * ColourActive reported, because a setter may run between the two calls.
 */
#include "PictureSettings.h"

#include <math.h>

namespace {

inline int32_t Clamp(int32_t x, int32_t lo, int32_t hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}
// Control values this close to neutral count as untouched, which absorbs rounding in the doubles.
const double kNeutralMargin = 0.0001;

}  // namespace

PictureSettings::PictureSettings()
{
    BuildLuma();
    BuildChroma();
}

void PictureSettings::SetDeinterlace(int32_t mode)
{
    CAutoLock l(&lock_);
    deinterlace_ = mode;
}
int32_t PictureSettings::Deinterlace()
{
    CAutoLock l(&lock_);
    return deinterlace_;
}
void PictureSettings::SetBrightness(double value)
{
    CAutoLock l(&lock_);
    brightness_ = value;
    BuildLuma();
}
void PictureSettings::SetContrast(double value)
{
    CAutoLock l(&lock_);
    contrast_ = value;
    BuildLuma();
}
void PictureSettings::SetHue(double degrees)
{
    CAutoLock l(&lock_);
    hue_ = degrees;
    BuildChroma();
}
void PictureSettings::SetSaturation(double value)
{
    CAutoLock l(&lock_);
    saturation_ = value;
    BuildChroma();
}
double PictureSettings::Brightness()
{
    CAutoLock l(&lock_);
    return brightness_;
}
double PictureSettings::Contrast()
{
    CAutoLock l(&lock_);
    return contrast_;
}
double PictureSettings::Hue()
{
    CAutoLock l(&lock_);
    return hue_;
}
double PictureSettings::Saturation()
{
    CAutoLock l(&lock_);
    return saturation_;
}
void PictureSettings::SetOptionFlag(bool on)
{
    CAutoLock l(&lock_);
    option_ = on;
}
bool PictureSettings::OptionFlag()
{
    CAutoLock l(&lock_);
    return option_;
}
void PictureSettings::SetYuvPlanar(bool on)
{
    CAutoLock l(&lock_);
    planar_ = on;
}
bool PictureSettings::YuvPlanar()
{
    CAutoLock l(&lock_);
    return planar_;
}
void PictureSettings::SetYuvPacked(bool on)
{
    CAutoLock l(&lock_);
    packed_ = on;
}
bool PictureSettings::YuvPacked()
{
    CAutoLock l(&lock_);
    return packed_;
}
void PictureSettings::SetRgb(bool on)
{
    CAutoLock l(&lock_);
    rgb_ = on;
}
bool PictureSettings::Rgb()
{
    CAutoLock l(&lock_);
    return rgb_;
}

void PictureSettings::BuildLuma()
{
    // Contrast is fixed point with 512 as 1.0, and scales around black at 16. Contrast 1.5 and
    // brightness 10 turn 116 into 10 + 16 + (100 * 768 >> 9) = 176.
    const int32_t c = (int32_t)(contrast_ * 512), b = (int32_t)brightness_;
    for (int32_t i = 0; i < 256; ++i)
        luma_[i] = (uint8_t)Clamp(b + 16 + (((i - 16) * c) >> 9), 0, 255);
}

void PictureSettings::BuildChroma()
{
    const double theta = hue_ * 3.1415926 / 180;
    const int32_t s = (int32_t)(saturation_ * 512), S = (int32_t)(sin(theta) * 4096), C = (int32_t)(cos(theta) * 4096);
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t u = 0; u < 256; ++u) {
            // Rotates the pair around 128 by the hue, then scales it by the saturation. With hue 0
            // and saturation 2, a U of 148 becomes 20 * 1024 >> 9, plus 128, which is 168. Grey,
            // 128 in both, stays grey at any setting.
            const int32_t uu = ((((u - 128) * C + (v - 128) * S) >> 12) * s >> 9) + 128;
            const int32_t vv = ((((v - 128) * C - (u - 128) * S) >> 12) * s >> 9) + 128;
            chromaU_[v * 256 + u] = (uint8_t)Clamp(uu, 16, 235);
            chromaV_[v * 256 + u] = (uint8_t)Clamp(vv, 16, 235);
        }
}

bool PictureSettings::LumaActive() const
{
    return fabs(brightness_) > kNeutralMargin || fabs(contrast_ - 1) > kNeutralMargin;
}
bool PictureSettings::ChromaActive() const
{
    return fabs(hue_) > kNeutralMargin || fabs(saturation_ - 1) > kNeutralMargin;
}

bool PictureSettings::ColourActive()
{
    CAutoLock l(&lock_);
    return LumaActive() || ChromaActive();
}

void PictureSettings::ApplyColour(uint8_t* y, uint8_t* u, uint8_t* v, int32_t width, int32_t height, int32_t pitch)
{
    CAutoLock l(&lock_);
    if (LumaActive())
        for (int32_t r = 0; r < height; ++r) {
            uint8_t* row = y + (size_t)r * pitch;
            for (int32_t i = 0; i < width; ++i)
                row[i] = luma_[row[i]];
        }
    if (ChromaActive()) {
        const int32_t cw = width / 2, ch = height / 2, cp = pitch / 2;
        for (int32_t r = 0; r < ch; ++r) {
            uint8_t* ur = u + (size_t)r * cp;
            uint8_t* vr = v + (size_t)r * cp;
            for (int32_t i = 0; i < cw; ++i) {
                // Each result depends on both old values, so the index is formed before either is
                // overwritten.
                const int32_t index = vr[i] * 256 + ur[i];
                ur[i] = chromaU_[index];
                vr[i] = chromaV_[index];
            }
        }
    }
}
