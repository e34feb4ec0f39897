// Damage target: a WAV track's audio converted to LPCM the way the DVD road
// authors it, through libavformat, libavcodec and libswresample.
#include "support/fuzz/FuzzTarget.h"

#include <string>

#include "LpcmAudio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("audio.wav");
    static const mvxfuzz::ScratchFile lpcm("audio.pcm");
    if (!file.write(data, size))
        return 0;
    std::string error;
    WavToLpcm(file.path(), lpcm.path(), error);
    return 0;
}
