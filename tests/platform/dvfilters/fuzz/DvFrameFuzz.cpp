// Damage target: a DV frame as it arrives from a camera, taken apart the
// way the DV splitter and the DV video decoder do: its size from its
// header, its PCM, and its picture decoded into the RGB buffer of each
// picture system's connection.
#include "support/fuzz/FuzzTarget.h"

#include "DvFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DvFrameSize(data, size);
    DvAudio audio;
    ExtractDvAudio(data, size, audio);
    static CDvPictureDecoder decoder;
    static std::vector<std::uint8_t> rgb(720 * 576 * 3);
    for (int height : {576, 480})
        decoder.Decode(data, size, rgb.data(), 720, height);
    return 0;
}
