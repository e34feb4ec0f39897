// Damage target: MPEG-1 video as the MPEG-1 decoder filter reads it, the
// input in pieces framed into pictures and each decoded into a picture
// buffer of a fixed size whatever size the stream claims.
#include "Mpeg1VideoDecoder.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int width = 320, height = 240;
    std::vector<std::uint8_t> rgb(((width * 3 + 3) & ~3) * height);
    CAvPictureDecoder decoder(AV_CODEC_ID_MPEG1VIDEO);
    CMpeg1Framer framer;
    for (std::size_t at = 0; at < size; at += 1499) {
        const std::uint8_t* piece = data + at;
        long length = static_cast<long>(size - at < 1499 ? size - at : 1499);
        const std::uint8_t* picture = nullptr;
        int pictureLength = 0;
        while (length > 0 && framer.Next(piece, length, &picture, &pictureLength))
            if (picture)
                decoder.Decode(picture, static_cast<size_t>(pictureLength), rgb.data(), width, height);
    }
    return 0;
}
