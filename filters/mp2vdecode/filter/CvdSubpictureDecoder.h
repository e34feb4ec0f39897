// A CVD subtitle unit: pixel data, then 4-byte command records; its own
// four colours, drawn centred near the bottom of the picture.
#pragma once

#include "SubpictureDecoder.h"

class CvdSubpictureDecoder : public SubpictureDecoder {
public:
    bool ParseControl(const uint8_t* bytes, size_t size) override;
    void Blend(const uint8_t* bytes, size_t size, uint8_t* const planes[3], int pitch, int height,
               const SubpictureColour colours[4]) const override;
    using SubpictureDecoder::Blend;
    using SubpictureDecoder::ParseControl;

    SubpictureColour colours[4] = {};
};
