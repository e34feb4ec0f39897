// A DVD-Video sub-picture unit: display control sequences after the pixel
// data, four-nibble run-length codes, colours from the pin and contrasts
// from the unit.
#pragma once

#include "SubpictureDecoder.h"

class DvdSubpictureDecoder : public SubpictureDecoder {
public:
    bool ParseControl(const uint8_t* bytes, size_t size) override;
    void Blend(const uint8_t* bytes, size_t size, uint8_t* const planes[3], int pitch, int height,
               const SubpictureColour colours[4]) const override;
    using SubpictureDecoder::Blend;
    using SubpictureDecoder::ParseControl;
};
