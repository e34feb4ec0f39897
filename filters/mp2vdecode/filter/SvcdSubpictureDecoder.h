// An SVCD subtitle unit: a fixed header with the area and a four-colour
// palette, then 2-bit pixel codes; placed as a CVD unit is.
#pragma once

#include "SubpictureDecoder.h"

class SvcdSubpictureDecoder : public SubpictureDecoder {
public:
    bool ParseControl(const uint8_t* bytes, size_t size) override;
    void Blend(const uint8_t* bytes, size_t size, uint8_t* const planes[3], int pitch, int height,
               const SubpictureColour colours[4]) const override;
    using SubpictureDecoder::Blend;
    using SubpictureDecoder::ParseControl;

    SubpictureColour colours[4] = {};
};
