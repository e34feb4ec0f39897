// One DV frame (a PAL frame is 144,000 bytes, an NTSC one 120,000) taken
// apart: its 16-bit PCM through libavformat's DV demuxer and its picture
// decoded to bottom-up RGB24 through libavcodec's dvvideo (CAvPictureDecoder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AvPictureDecoder.h"

// The size of a DV frame from its header: 144,000 for the 625-line
// system, 120,000 for 525 lines; 0 when the bytes are no DV frame.
size_t DvFrameSize(const uint8_t* data, size_t length);

struct DvAudio {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> pcm;  // interleaved
};

// The frame's audio; false when it holds none or is no DV frame.
bool ExtractDvAudio(const uint8_t* frame, size_t length, DvAudio& audio);

class CDvPictureDecoder {
public:
    CDvPictureDecoder();

    // Decodes the frame into width × height RGB24, rows bottom-up with the
    // stride rounded to four bytes. False when it does not decode.
    bool Decode(const uint8_t* frame, size_t length, uint8_t* rgb, int width, int height);

private:
    CAvPictureDecoder m_picture;
};
