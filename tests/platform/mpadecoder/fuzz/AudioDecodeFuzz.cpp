// Damage target: the audio decoders' frame decoder (MPEG audio of any
// layer and AC-3, the bytes cut into pieces as samples arrive) and the
// audio null's reading of the first frame header, on the same bytes.
// Seeds are the decoder tests' streams.
#include "support/fuzz/FuzzTarget.h"

#include <AudioFrameDecoder.h>
#include <MpegAudioFormat.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (AudioFamily family : {AudioFamily::Mpeg, AudioFamily::Ac3}) {
        CAudioFrameDecoder decoder(family, 44100, 2);
        std::vector<int16_t> pcm;
        const std::size_t piece = 1 + size / 7;
        for (std::size_t at = 0; at < size; at += piece)
            decoder.Decode(data + at, at + piece < size ? piece : size - at, pcm);
        decoder.Flush(pcm);
    }
    MPEG1WAVEFORMAT format;
    MpegAudioFormatOfFrame(data, size, &format);
    return 0;
}
