#include "AudioFrameDecoder.h"

#include "GuardedBuffer.h"

#include <gtest/gtest.h>

// libavcodec's parser and decoder read a little past the bytes they are
// given; the samples' buffers have nothing behind them. One Layer II frame
// (48 kHz, 192 kbit/s, joint stereo: 576 bytes) whose allocation bits are
// all set, cut into seven samples, each ending at a guard page.
TEST(AudioFrameDecoder, DamagedFrameAtTheEndOfTheBufferIsNotReadPast)
{
    std::vector<std::uint8_t> bytes(576, 0xFF);
    const std::uint8_t header[] = {0xFF, 0xFD, 0xA4, 0x66};
    std::copy(header, header + 4, bytes.begin());
    for (AudioFamily family : {AudioFamily::Mpeg, AudioFamily::Ac3}) {
        mvxtest::GuardedBuffer frame(bytes);
        CAudioFrameDecoder decoder(family, 48000, 2);
        std::vector<int16_t> pcm;
        const std::size_t piece = 1 + frame.size() / 7;
        for (std::size_t at = 0; at < frame.size(); at += piece) {
            mvxtest::GuardedBuffer part(frame.data() + at, std::min(piece, frame.size() - at));
            decoder.Decode(part.data(), part.size(), pcm);
        }
        decoder.Flush(pcm);
    }
    SUCCEED();
}
