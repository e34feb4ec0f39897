// Damage target: the MPEG-4 picture decoder as the filter drives it, the
// input as one packet and then in pieces, into a picture buffer of a fixed
// size whatever size the stream claims.
#include "AvPictureDecoder.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int width = 176, height = 144;
    std::vector<std::uint8_t> rgb(((width * 3 + 3) & ~3) * height);
    CAvPictureDecoder decoder(AV_CODEC_ID_MPEG4);
    decoder.Decode(data, size, rgb.data(), width, height);
    decoder.Reset();
    for (std::size_t at = 0; at < size; at += 997)
        decoder.Decode(data + at, size - at < 997 ? size - at : 997, rgb.data(), width, height);
    return 0;
}
