/*
 * Finds an MPEG audio frame header in a run of bytes and translates its bit fields into an
 * MPEG1WAVEFORMAT. MpegAudioFormatOfFrame tries one offset after another, and
 * MpegAudioFormatOfHeader checks and decodes the four bytes there. The format is written only once
 * a header has passed the checks.
 */
#include "MpegAudioFormat.h"

#include <cstring>

namespace {

// kbit/s by [MPEG-1?][layer - 1][index].
const int kBitrates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};
// MPEG-1 rates in the order of the header's index; the lower versions are derived from them by
// shifting.
const int kRates[3] = {44100, 48000, 32000};

}  // namespace

bool MpegAudioFormatOfHeader(const BYTE* h, MPEG1WAVEFORMAT* format)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    // The bytes FF FB 90 00 give version 3, layer 3, bitrate index 9 and rate index 0: MPEG-1
    // Layer 3 at 128 kbit/s and 44100 Hz.
    const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = 4 - ((h[1] >> 1) & 3);
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    // Refuses reserved values and bitrate indexes without a fixed rate. This also keeps layer 4
    // and rate index 3 from reading past the tables.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    const bool mpeg1 = version == 3;
    // 44100 becomes 22050 for MPEG-2 and 11025 for MPEG-2.5.
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int bitrate = kBitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex] * 1000;
    const int mode = h[3] >> 6;

    std::memset(format, 0, sizeof *format);
    WAVEFORMATEX& wf = format->wfx;
    wf.wFormatTag = WAVE_FORMAT_MPEG;
    wf.nChannels = static_cast<WORD>(mode == 3 ? 1 : 2);
    wf.nSamplesPerSec = static_cast<DWORD>(rate);
    wf.nAvgBytesPerSec = static_cast<DWORD>(bitrate / 8);
    // The frame length without padding.
    const int samples = layer == 1 ? 384 : (layer == 3 && !mpeg1 ? 576 : 1152);
    const int unit = layer == 1 ? 4 : 1;
    // MPEG-1 Layer 3 at 128000 bit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes. Layer 1
    // counts in 4-byte slots, so 384000 bit/s at 44100 Hz gives 417 cut to 416.
    wf.nBlockAlign = static_cast<WORD>((samples / 8 * bitrate / rate) / unit * unit);
    wf.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    format->fwHeadLayer = static_cast<WORD>(layer == 1   ? ACM_MPEG_LAYER1
                                            : layer == 2 ? ACM_MPEG_LAYER2
                                                         : ACM_MPEG_LAYER3);
    format->dwHeadBitrate = static_cast<DWORD>(bitrate);
    static const WORD modes[4] = {ACM_MPEG_STEREO, ACM_MPEG_JOINTSTEREO, ACM_MPEG_DUALCHANNEL, ACM_MPEG_SINGLECHANNEL};
    format->fwHeadMode = modes[mode];
    // The two-bit field becomes a single flag bit: 2 gives 4.
    format->fwHeadModeExt = static_cast<WORD>(1 << ((h[3] >> 4) & 3));
    format->wHeadEmphasis = static_cast<WORD>((h[3] & 3) + 1);
    format->fwHeadFlags =
        static_cast<WORD>(((h[2] & 1) ? ACM_MPEG_PRIVATEBIT : 0) | ((h[3] & 8) ? ACM_MPEG_COPYRIGHT : 0) |
                          ((h[3] & 4) ? ACM_MPEG_ORIGINALHOME : 0) | ((h[1] & 1) == 0 ? ACM_MPEG_PROTECTIONBIT : 0) |
                          (mpeg1 ? ACM_MPEG_ID_MPEG1 : 0));
    return true;
}

bool MpegAudioFormatOfFrame(const BYTE* data, size_t length, MPEG1WAVEFORMAT* format)
{
    // Adding 4 to i, rather than subtracting from length, keeps the test right for fewer than four
    // bytes.
    for (size_t i = 0; i + 4 <= length; ++i)
        if (MpegAudioFormatOfHeader(data + i, format))
            return true;
    return false;
}
