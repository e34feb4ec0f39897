// AAC in ADTS framing, and the decoder configuration an AAC type carries.
#include "MpegHeaderReader.h"

#include "SplitterMediaType.h"

#include <cstring>

namespace {

const int kAacSampleRates[12] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
// The lowest rate that still maps to each sampling-frequency index.
const int kAacRateThresholds[11] = {92017, 75132, 55426, 46009, 37566, 27713, 23004, 18783, 13856, 11502, 9391};

}  // namespace

// Packs the two-byte AudioSpecificConfig: 5 bits of object type, 4 of rate index, 4 of channels
// and 3 zero bits. The ADTS profile is one less than the object type, hence the + 1. Profile 1 at
// 44100 Hz with 2 channels gives 0x12 0x10.
int BuildAacDecoderConfig(BYTE* out, int profile, int sampleRate, int channels)
{
    // The thresholds descend, so the first one the rate reaches wins: 44100 misses 46009 but
    // reaches 37566, index 4. Rates below 9391, such as 8000, keep 11.
    int index = 11;
    for (int i = 0; i < 11; ++i) {
        if (sampleRate >= kAacRateThresholds[i]) {
            index = i;
            break;
        }
    }
    out[0] = static_cast<BYTE>((((profile & 3) + 1) << 3) | (index >> 1));
    out[1] = static_cast<BYTE>(((index & 1) << 7) | ((channels & 15) << 3));
    return 2;
}

bool MpegHeaderReader::ReadAacHeader(AacHeader& h, int limit, CMediaType* mediaType)
{
    std::memset(&h, 0, sizeof(h));
    if (!FindSync(0xFFF, 12, limit, 7))
        return false;

    h.sync = static_cast<WORD>(ReadBits(12));
    h.id = static_cast<BYTE>(ReadBits(1));
    h.layer = static_cast<BYTE>(ReadBits(2));
    h.protectionAbsent = static_cast<BYTE>(ReadBits(1));
    h.profile = static_cast<BYTE>(ReadBits(2));
    h.sampleRateIndex = static_cast<BYTE>(ReadBits(4));
    h.privateBit = static_cast<BYTE>(ReadBits(1));
    h.channelConfig = static_cast<BYTE>(ReadBits(3));
    h.originalCopy = static_cast<BYTE>(ReadBits(1));
    h.home = static_cast<BYTE>(ReadBits(1));
    h.copyrightIdBit = static_cast<BYTE>(ReadBits(1));
    h.copyrightIdStart = static_cast<BYTE>(ReadBits(1));
    h.frameLength = static_cast<WORD>(ReadBits(13));
    h.bufferFullness = static_cast<WORD>(ReadBits(11));
    h.rawDataBlocks = static_cast<BYTE>(ReadBits(2));
    if (h.protectionAbsent == 0)
        h.crc = static_cast<WORD>(ReadBits(16));

    const int headerSize = h.protectionAbsent ? 7 : 9;
    // The frame length includes the header, with its two CRC bytes when present, so a length no
    // greater than the header leaves no payload. The index test also guards the 12-entry rate
    // table. On false, h may already hold the fields read.
    if (h.layer != 0 || h.sampleRateIndex >= 12 || h.frameLength <= headerSize)
        return false;

    const int sampleRate = kAacSampleRates[h.sampleRateIndex];
    h.frameSize = h.frameLength - headerSize;
    // A frame is taken as 1024 samples. At 48000 Hz a 512-byte frame gives 24000 bytes per second
    // and a duration of 213333 units of 100 ns. The byte rate follows this one frame's length.
    h.byteRate = h.frameLength * sampleRate / 1024;
    h.frameDuration = 10240000000LL / sampleRate;
    if (!mediaType)
        return true;

    BYTE block[sizeof(WAVEFORMATEX) + 2];
    std::memset(block, 0, sizeof(block));
    WAVEFORMATEX wf;
    std::memset(&wf, 0, sizeof(wf));
    wf.wFormatTag = 0x00FF;
    wf.nChannels = h.channelConfig > 6 ? 2 : h.channelConfig;
    wf.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    wf.nBlockAlign = h.frameLength;
    wf.nAvgBytesPerSec = static_cast<DWORD>(h.byteRate);
    wf.wBitsPerSample = 0;
    // The config bytes go straight behind the WAVEFORMATEX in the block. The structure is copied
    // in only afterwards, because cbSize comes from this call.
    wf.cbSize =
        static_cast<WORD>(BuildAacDecoderConfig(block + sizeof(WAVEFORMATEX), h.profile, sampleRate, wf.nChannels));
    std::memcpy(block, &wf, sizeof(wf));
    return SetMediaType(mediaType, MEDIATYPE_Audio, MEDIASUBTYPE_AAC, FORMAT_WaveFormatEx, block,
                        static_cast<ULONG>(sizeof(WAVEFORMATEX) + wf.cbSize));
}
