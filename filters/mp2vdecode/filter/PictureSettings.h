// The picture settings of a decoder filter behind one lock: deinterlace
// mode, colour controls with their lookup tables, the output families
// offered to negotiation and a stored option flag. The setters rebuild the
// tables inside the lock, so a picture being adjusted never sees a
// half-built table.
#pragma once

#include <stdint.h>

#include <CritSec.h>

class PictureSettings {
public:
    PictureSettings();

    void SetDeinterlace(int32_t mode);
    int32_t Deinterlace();
    void SetBrightness(double value);
    void SetContrast(double value);
    void SetHue(double degrees);
    void SetSaturation(double value);
    double Brightness();
    double Contrast();
    double Hue();
    double Saturation();
    void SetOptionFlag(bool on);
    bool OptionFlag();
    void SetYuvPlanar(bool on);
    bool YuvPlanar();
    void SetYuvPacked(bool on);
    bool YuvPacked();
    void SetRgb(bool on);
    bool Rgb();

    // True when the controls would change a picture (luma, chroma or both).
    bool ColourActive();
    // Applies the active tables in place to 4:2:0 planes: Y rows of width
    // bytes, U and V rows of width / 2, pitches luma / 2 for chroma.
    void ApplyColour(uint8_t* y, uint8_t* u, uint8_t* v, int32_t width, int32_t height, int32_t pitch);

    // The tables, for tests; read them only while no setter runs.
    const uint8_t* LumaTable() const { return luma_; }
    const uint8_t* ChromaTableU() const { return chromaU_; }
    const uint8_t* ChromaTableV() const { return chromaV_; }

private:
    void BuildLuma();
    void BuildChroma();
    bool LumaActive() const;
    bool ChromaActive() const;

    CCritSec lock_;
    int32_t deinterlace_ = 1;
    double brightness_ = 0.0, contrast_ = 1.0, hue_ = 0.0, saturation_ = 1.0;
    bool option_ = true, planar_ = true, packed_ = true, rgb_ = true;
    uint8_t luma_[256];
    uint8_t chromaU_[65536];
    uint8_t chromaV_[65536];
};
