// The AAC and AMR-NB encoder filters the MP4 and 3GP graphs create by
// class id: PCM in, one compressed frame per output sample, configured
// through IVexaCodecOpts (vexacodec.h) with the blocks below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "selectany_guid.h"
#include "vexacodec.h"

// {0296CC21-B78D-416D-846C-45E26CA46A4A}
MVX_SELECTANY_GUID(CLSID_AacEncoder, 0x0296CC21, 0xB78D, 0x416D, 0x84, 0x6C, 0x45, 0xE2, 0x6C, 0xA4, 0x6A, 0x4A);
// {10CAB930-E019-41DF-83B7-60D723706B8F}
MVX_SELECTANY_GUID(CLSID_AmrNbEncoder, 0x10CAB930, 0xE019, 0x41DF, 0x83, 0xB7, 0x60, 0xD7, 0x23, 0x70, 0x6B, 0x8F);

#pragma pack(push, 4)

// AAC-LC: bit-rate index 0..14 (384000 down to 8000 bit/s), sample-rate
// index 0..2 (48000, 44100, 32000), channel mode 2 stereo or 3 mono.
struct QORV4_AacEncoderParams : QORV4_BaseCodecOpts {
    int32_t bitrateIndex;
    int32_t sampleRateIndex;
    int32_t channelMode;
    int32_t reserved;
};

// AMR-NB: the codec mode 0..7 (4750 to 12200 bit/s); the rest unused.
struct QORV4_AMRnEncoderParams : QORV4_BaseCodecOpts {
    int32_t mode;
    int32_t reserved[4];
};

#pragma pack(pop)

static_assert(sizeof(QORV4_AacEncoderParams) == 16, "AAC block size");
static_assert(sizeof(QORV4_AMRnEncoderParams) == 20, "AMR-NB block size");

enum { kAacChannelStereo = 2, kAacChannelMono = 3 };

// The tables both sides read: an index outside gives the documented reset
// value's rate (128000 bit/s, 48000 Hz, 12200 bit/s).
inline int AacBitrateOfIndex(int index)
{
    static const int rates[15] = {384000, 320000, 256000, 224000, 192000, 160000, 128000, 96000,
                                  80000,  64000,  56000,  32000,  24000,  16000,  8000};
    return index >= 0 && index < 15 ? rates[index] : 128000;
}
inline int AacSampleRateOfIndex(int index)
{
    static const int rates[3] = {48000, 44100, 32000};
    return index >= 0 && index < 3 ? rates[index] : 48000;
}
inline int AmrNbBitrateOfMode(int mode)
{
    static const int rates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
    return mode >= 0 && mode < 8 ? rates[mode] : 12200;
}
