// Audio elementary-stream headers: MPEG audio Layers I-III, AC-3, DTS, DVD
// linear PCM and the "SShd"/"SSbd" chunked audio of private streams.
#include "MpegHeaderReader.h"

#include "SplitterMediaType.h"

#include "mpegcore/AudioRates.h"

#include <cstring>

namespace {

// Full-range channels by acmod; the reader adds the low-frequency channel itself.
const WORD kAc3Channels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

const WORD kDtsChannels[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
// Indexed by the 4-bit frequency code; 0 stands for a code without a rate, as it does at the end
// of the bit rate table.
const DWORD kDtsSampleRates[16] = {0, 8000, 16000, 32000, 0, 0, 11025, 22050, 44100, 0, 0, 12000, 24000, 48000, 0, 0};
const DWORD kDtsBitRates[32] = {32000,   56000,   64000,   96000,   112000,  128000,  192000,  224000,
                                256000,  320000,  384000,  448000,  512000,  576000,  640000,  754500,
                                960000,  1024000, 1152000, 1280000, 1344000, 1408000, 1411200, 1472000,
                                1509750, 1920000, 2048000, 3072000, 3840000, 0,       0,       0};

const DWORD kLpcmSampleRates[4] = {48000, 96000, 44100, 32000};

// The top byte is widened to DWORD before the shift, since a byte of 0x80 or more would overflow a
// signed int. The bytes 44 AC 00 00 give 44100.
LONG LittleEndian32(const BYTE* p)
{
    return static_cast<LONG>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24));
}

}  // namespace

// Reads the 32-bit header and derives frame size, duration and byte rate from it; the media type
// is built only when one is passed. On false, h can be partly filled and must not be used.
bool MpegHeaderReader::ReadMpegAudioHeader(MpegAudioHeader& h, int limit, bool allow11BitSync, CMediaType* mediaType)
{
    std::memset(&h, 0, sizeof(h));
    if (allow11BitSync ? !FindSync(0x7FF, 11, limit, 4) : !FindSync(0xFFF, 12, limit, 4))
        return false;

    // Only 11 bits are taken even after a 12-bit search, because the twelfth is also the upper
    // version bit. It is 0 for MPEG-2.5, so those streams are found only with allow11BitSync.
    h.sync = static_cast<WORD>(ReadBits(11));
    h.version = static_cast<BYTE>(ReadBits(2));
    h.layer = static_cast<BYTE>(ReadBits(2));
    h.protection = static_cast<BYTE>(ReadBits(1));
    h.bitRateIndex = static_cast<BYTE>(ReadBits(4));
    h.sampleRateIndex = static_cast<BYTE>(ReadBits(2));
    h.padding = static_cast<BYTE>(ReadBits(1));
    h.privateBit = static_cast<BYTE>(ReadBits(1));
    h.mode = static_cast<BYTE>(ReadBits(2));
    h.modeExtension = static_cast<BYTE>(ReadBits(2));
    h.copyright = static_cast<BYTE>(ReadBits(1));
    h.original = static_cast<BYTE>(ReadBits(1));
    h.emphasis = static_cast<BYTE>(ReadBits(2));

    // Refuses the reserved codes before they can index the rate tables. The layer is still the raw
    // header code here.
    if (h.version == 1 || h.layer == 0 || h.sampleRateIndex == 3 || h.bitRateIndex == 15 || h.emphasis == 2)
        return false;
    // Header codes 3, 2 and 1 become Layers 1, 2 and 3; all code below relies on the converted
    // number.
    h.layer = static_cast<BYTE>(4 - h.layer);

    const bool mpeg1 = h.version == 3;
    const int column = mpegcore::mpegAudioBitRateColumn(mpeg1, h.layer);
    const int bitRate = mpegcore::kMpegAudioBitRates[column][h.bitRateIndex] * 1000;
    // Without a bit rate, as in the standard's free format, no frame size can be derived.
    if (bitRate == 0)
        return false;
    const bool lsfLayer3 = h.layer == 3 && !mpeg1;

    h.sampleRate = mpegcore::kMpegAudioSampleRates[mpeg1            ? mpegcore::kMpeg1Audio
                                                   : h.version == 2 ? mpegcore::kMpeg2Audio
                                                                    : mpegcore::kMpeg25Audio][h.sampleRateIndex];
    if (h.layer == 1)
        h.frameSize = (12 * bitRate / h.sampleRate + h.padding) * 4;
    else
        h.frameSize = (lsfLayer3 ? 72 : 144) * bitRate / h.sampleRate + h.padding;
    // Samples in one frame. 1152 samples at 48000 Hz last 240000 units of 100 ns, which is 24 ms.
    const int samples = h.layer == 1 ? 384 : lsfLayer3 ? 576 : 1152;
    h.frameDuration = 10000000LL * samples / h.sampleRate;
    h.byteRate = bitRate / 8;

    if (!mediaType)
        return true;

    MPEG1WAVEFORMAT format;
    std::memset(&format, 0, sizeof(format));
    static_assert(sizeof(MPEG1WAVEFORMAT) == 40, "MPEG1WAVEFORMAT layout");
    const WORD blockLength = h.layer == 3 ? sizeof(WAVEFORMATEX) : sizeof(MPEG1WAVEFORMAT);
    WAVEFORMATEX& wf = format.wfx;
    wf.cbSize = static_cast<WORD>(blockLength - sizeof(WAVEFORMATEX));
    if (h.layer == 3) {
        wf.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    } else {
        wf.wFormatTag = WAVE_FORMAT_MPEG;
        // The ACM fields for layer, mode and mode extension are single bits where the header has
        // plain codes: Layer II becomes 2 and mode 3 becomes 8. Emphasis stays a number, one above
        // the header code.
        format.fwHeadLayer = static_cast<WORD>(1 << (h.layer - 1));
        format.dwHeadBitrate = static_cast<DWORD>(bitRate);
        format.fwHeadMode = static_cast<WORD>(1 << h.mode);
        format.fwHeadModeExt = static_cast<WORD>(1 << h.modeExtension);
        format.wHeadEmphasis = static_cast<WORD>(h.emphasis + 1);
        // The protection bit is inverted in the header: 0 means a CRC is present, and that sets
        // the flag.
        format.fwHeadFlags =
            static_cast<WORD>((h.privateBit ? ACM_MPEG_PRIVATEBIT : 0) | (h.copyright ? ACM_MPEG_COPYRIGHT : 0) |
                              (h.original ? ACM_MPEG_ORIGINALHOME : 0) |
                              (h.protection == 0 ? ACM_MPEG_PROTECTIONBIT : 0) | (mpeg1 ? ACM_MPEG_ID_MPEG1 : 0));
    }
    wf.nChannels = h.mode == 3 ? 1 : 2;
    wf.nSamplesPerSec = static_cast<DWORD>(h.sampleRate);
    wf.nAvgBytesPerSec = static_cast<DWORD>(h.byteRate);
    wf.nBlockAlign = static_cast<WORD>(h.frameSize);
    wf.wBitsPerSample = 0;
    return SetMediaType(mediaType, MEDIATYPE_Audio, FourCCSubtype(wf.wFormatTag), FORMAT_WaveFormatEx, &format,
                        blockLength);
}

bool MpegHeaderReader::ReadAc3Header(Ac3Header& h, int limit, CMediaType* mediaType)
{
    std::memset(&h, 0, sizeof(h));
    if (!FindSync(0x0B77, 16, limit, 7))
        return false;

    h.sync = static_cast<WORD>(ReadBits(16));
    h.crc1 = static_cast<WORD>(ReadBits(16));
    h.fscod = static_cast<BYTE>(ReadBits(2));
    h.frmsizecod = static_cast<BYTE>(ReadBits(6));
    h.bsid = static_cast<BYTE>(ReadBits(5));
    h.bsmod = static_cast<BYTE>(ReadBits(3));
    h.acmod = static_cast<BYTE>(ReadBits(3));
    // These fields are in the stream only for certain channel modes, and reading an absent one
    // would shift lfeon. Mode 7 has both mix levels, mode 2 only dsurmod and mode 1 none of them.
    if ((h.acmod & 1) && h.acmod != 1)
        h.cmixlev = static_cast<BYTE>(ReadBits(2));
    if (h.acmod & 4)
        h.surmixlev = static_cast<BYTE>(ReadBits(2));
    if (h.acmod == 2)
        h.dsurmod = static_cast<BYTE>(ReadBits(2));
    h.lfeon = static_cast<BYTE>(ReadBits(1));

    // Tested before the return for a null media type, so a caller that only probes gets the same
    // checks. The limits on fscod and frmsizecod also keep the table lookups below in range.
    if (h.bsid >= 12 || h.fscod == 3 || h.frmsizecod >= 38)
        return false;
    if (!mediaType)
        return true;

    WAVEFORMATEX wf;
    std::memset(&wf, 0, sizeof(wf));
    wf.wFormatTag = 0x2000;
    wf.nChannels = static_cast<WORD>(kAc3Channels[h.acmod] + h.lfeon);
    DWORD rate = static_cast<DWORD>(mpegcore::kAc3SampleRates[h.fscod]);
    // These stream versions mark reduced sample rates: 48000 becomes 24000, 12000 or 6000.
    if (h.bsid == 9)
        rate /= 2;
    else if (h.bsid == 10)
        rate /= 4;
    else if (h.bsid == 11)
        rate /= 8;
    wf.nSamplesPerSec = rate;
    // Two neighbouring size codes share one bit rate, hence the halved index.
    wf.nAvgBytesPerSec = static_cast<DWORD>(mpegcore::kAc3BitRates[h.frmsizecod / 2]) * 1000 / 8;
    // A frame holds 1536 samples: 56000 bytes per second at 48000 Hz give 1792 bytes.
    wf.nBlockAlign = static_cast<WORD>(wf.nAvgBytesPerSec * 1536 / wf.nSamplesPerSec);
    return SetMediaType(mediaType, MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3, FORMAT_WaveFormatEx, &wf, sizeof(wf));
}

bool MpegHeaderReader::ReadDtsHeader(DtsHeader& h, int limit, CMediaType* mediaType)
{
    std::memset(&h, 0, sizeof(h));
    if (!FindSync(0x7FFE8001, 32, limit, 10))
        return false;

    h.sync = static_cast<DWORD>(ReadBits(32));
    h.frameType = static_cast<BYTE>(ReadBits(1));
    h.deficitSamples = static_cast<BYTE>(ReadBits(5));
    h.crcPresent = static_cast<BYTE>(ReadBits(1));
    h.blocks = static_cast<BYTE>(ReadBits(7));
    // The stream stores the length less one. The largest code, 16383, becomes 16384 and still fits
    // the WORD.
    h.frameBytes = static_cast<WORD>(ReadBits(14) + 1);
    h.amode = static_cast<BYTE>(ReadBits(6));
    h.sampleFrequency = static_cast<BYTE>(ReadBits(4));
    h.rate = static_cast<BYTE>(ReadBits(5));
    if (!mediaType)
        return true;

    WAVEFORMATEX wf;
    std::memset(&wf, 0, sizeof(wf));
    wf.wFormatTag = 0x2001;
    // amode has 6 bits but the table covers only the first 16 arrangements; the others are
    // reported as 0 channels.
    wf.nChannels = h.amode < 16 ? kDtsChannels[h.amode] : 0;
    wf.nSamplesPerSec = kDtsSampleRates[h.sampleFrequency];
    wf.nAvgBytesPerSec = kDtsBitRates[h.rate] / 8;
    wf.nBlockAlign = h.frameBytes;
    return SetMediaType(mediaType, MEDIATYPE_Audio, MEDIASUBTYPE_DTS, FORMAT_WaveFormatEx, &wf, sizeof(wf));
}

// Takes three bytes at the current position. There is no sync word to search for, so the caller
// must have placed the reader exactly on the header.
bool MpegHeaderReader::ReadLpcmHeader(LpcmHeader& h, CMediaType* mediaType)
{
    std::memset(&h, 0, sizeof(h));
    h.emphasis = static_cast<BYTE>(ReadBits(1));
    h.mute = static_cast<BYTE>(ReadBits(1));
    h.reserved1 = static_cast<BYTE>(ReadBits(1));
    h.frameNumber = static_cast<BYTE>(ReadBits(5));
    h.quantisation = static_cast<BYTE>(ReadBits(2));
    h.sampleFrequency = static_cast<BYTE>(ReadBits(2));
    h.reserved2 = static_cast<BYTE>(ReadBits(1));
    h.channelsMinus1 = static_cast<BYTE>(ReadBits(3));
    h.dynamicRange = static_cast<BYTE>(ReadBits(8));

    // With no sync word, the reserved bits and the channel count are the only signs that this is
    // not such a header.
    if (h.channelsMinus1 > 2 || h.reserved1 || h.reserved2)
        return false;
    if (!mediaType)
        return true;

    WAVEFORMATEX wf;
    std::memset(&wf, 0, sizeof(wf));
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = static_cast<WORD>(h.channelsMinus1 + 1);
    wf.nSamplesPerSec = kLpcmSampleRates[h.sampleFrequency];
    // Delivered as 16-bit samples whatever the quantisation field says.
    wf.wBitsPerSample = 16;
    // Two bytes per sample: stereo at 48000 Hz gives a block of 4 and 192000 bytes per second.
    wf.nBlockAlign = static_cast<WORD>(wf.nChannels * 2);
    wf.nAvgBytesPerSec = wf.nBlockAlign * wf.nSamplesPerSec;
    return SetMediaType(mediaType, MEDIATYPE_Audio, MEDIASUBTYPE_DVD_LPCM_AUDIO, FORMAT_WaveFormatEx, &wf, sizeof(wf));
}

// Succeeds as soon as the next two bytes are "SS". If no "SShd" chunk follows, the fields of h
// stay zero and the result is still true.
bool MpegHeaderReader::ReadSsAudioHeader(SsAudioHeader& h, CMediaType* mediaType)
{
    std::memset(&h, 0, sizeof(h));
    AlignToByte();
    if (ReadBits(16, true) != 0x5353)
        return false;
    // Remembered because the scan consumes chunks; the Seek below puts the reader back on the
    // first one, whichever way the loop ends.
    const LONGLONG start = GetPosition();

    // The tag is peeked at first and consumed only once recognised. After an "SShd" chunk the loop
    // looks for another, whose values would replace the first ones; "SSbd" ends the scan.
    while (ReadBits(16, true) == 0x5353) {
        const ULONGLONG tag = ReadBits(32, true);
        if (tag == 0x53536864) {  // "SShd"
            ReadBits(32);
            ReadBits(32);  // chunk size, not used
            // Exactly these 16 bytes are read as four little-endian numbers, whatever size the
            // chunk states.
            BYTE values[16];
            if (ReadBytes(values, sizeof(values)) != S_OK)
                break;
            h.formatType = LittleEndian32(values);
            h.sampleRate = LittleEndian32(values + 4);
            h.channels = LittleEndian32(values + 8);
            h.interleave = LittleEndian32(values + 12);
        } else if (tag == 0x53536264) {  // "SSbd"
            ReadBits(32);
            ReadBits(32);
            break;
        } else {
            break;  // an unknown chunk ends the scan
        }
    }
    Seek(start);
    if (!mediaType)
        return true;

    // 18 bytes of WAVEFORMATEX and the 6 that cbSize announces: two zero bytes, then the
    // interleave at offset 20.
    BYTE block[24];
    std::memset(block, 0, sizeof(block));
    WAVEFORMATEX wf;
    std::memset(&wf, 0, sizeof(wf));
    // Format types 1 and 16 have tags of their own; other types get tag 0, and the subtype is made
    // from the same tag.
    wf.wFormatTag = h.formatType == 1 ? 0xF521 : h.formatType == 16 ? 0xF522 : 0;
    wf.nChannels = static_cast<WORD>(h.channels);
    wf.nSamplesPerSec = static_cast<DWORD>(h.sampleRate);
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = static_cast<WORD>(wf.nChannels * 2);
    wf.nAvgBytesPerSec = wf.nBlockAlign * static_cast<DWORD>(h.sampleRate);
    wf.cbSize = 6;
    std::memcpy(block, &wf, sizeof(wf));
    const DWORD interleave = static_cast<DWORD>(h.interleave);
    std::memcpy(block + 20, &interleave, sizeof(interleave));
    return SetMediaType(mediaType, MEDIATYPE_Audio, FourCCSubtype(wf.wFormatTag), FORMAT_WaveFormatEx, block,
                        sizeof(block));
}
