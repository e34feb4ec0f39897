/*
 * Maps DirectShow media types to the codec codes and TrackFormat values the MP4 writer works with.
 * GetCodecFromMediaType picks the video or audio mapping by major type, and FillTrackFormat calls
 * it first, since a type without a code gets no track format. The fields are then read from the
 * format block the type names, once the block has proved long enough for that structure. Sequence
 * headers and the bytes behind a wave format go into extra, from which the movie box takes decoder
 * set-up data.
 */
#include "Mp4MediaType.h"

#include <dshow.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <cstring>

namespace {

// {E06D8026-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeMpeg2Video = {0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
// {E06D80E3-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kFormatMpeg2Video = {0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
// An H.264 subtype some encoders use instead of a FourCC one.
const GUID kSubtypeH264Alt = {0x8D2D71CB, 0x243F, 0x45E3, {0xB5, 0xD8, 0x5F, 0xD7, 0x96, 0x7E, 0xC0, 0x9B}};
// MPEG-1 audio payload.
const GUID kSubtypeMpeg1AudioPayload = {0xE436EB87, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The first 32 bits of a FourCC or format-tag subtype, 0 for any other GUID.
uint32_t SubtypeTag(const GUID& g)
{
    // FourCC and format-tag subtypes share one base GUID, xxxxxxxx-0000-0010-8000-00AA00389B71,
    // and differ only in Data1.
    static const BYTE tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (g.Data2 != 0 || g.Data3 != 0x0010 || std::memcmp(g.Data4, tail, 8) != 0)
        return 0;
    return g.Data1;
}

// The little-endian FourCC of a subtype as written ("H264" -> 0x34363248).
constexpr uint32_t Tag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

uint32_t VideoCodec(const GUID& subtype)
{
    // Neither of these two GUIDs follows the FourCC pattern, so SubtypeTag would give 0 for them;
    // they have to be compared whole first.
    if (subtype == kSubtypeMpeg2Video)
        return Fcc("mpgv");
    if (subtype == kSubtypeH264Alt)
        return Fcc("h264");
    const uint32_t t = SubtypeTag(subtype);
    if (!t)
        return 0;
    struct Entry {
        uint32_t tag;
        uint32_t codec;
    };
    // Tags match by exact case, hence a row each for avc1 and AVC1. A code found here does not
    // guarantee a track: Mp4AddTrack refuses those missing from its own list, such as dvsd.
    static const Entry table[] = {
        {Tag("H263"), Fcc("H263")}, {Tag("H264"), Fcc("h264")}, {Tag("avc1"), Fcc("h264")}, {Tag("AVC1"), Fcc("h264")},
        {Tag("MP4V"), Fcc("mp4v")}, {Tag("mp4v"), Fcc("mp4v")}, {Tag("MP4S"), Fcc("mp4v")}, {Tag("MP42"), Fcc("mp4v")},
        {Tag("DIVX"), Fcc("mp4v")}, {Tag("XVID"), Fcc("mp4v")}, {Tag("DV50"), Fcc("mp4v")}, {Tag("M4S2"), Fcc("m4s2")},
        {Tag("MP41"), Fcc("mp41")}, {Tag("dvsl"), Fcc("dvsl")}, {Tag("dvsd"), Fcc("dvsd")}, {Tag("dvhd"), Fcc("dvhd")},
        {Tag("MJPG"), Fcc("MJPG")},
    };
    for (const Entry& e : table)
        if (e.tag == t)
            return e.codec;
    return 0;
}

uint32_t AudioCodec(const GUID& subtype)
{
    if (subtype == kSubtypeMpeg1AudioPayload)
        return Fcc("mpga");
    // Wave format tags and FourCCs can share one switch because both sit in Data1 of the subtype.
    switch (SubtypeTag(subtype)) {
    case 0x0001:
        return Fcc("araw");
    case 0x0003:
        return Fcc("fl32");
    case 0x0050:
    case 0x0055:
        return Fcc("mpga");
    case 0x00FF:
        return Fcc("mp4a");
    case 0x00FE:
    case Tag("SAMR"):
    case Tag("samr"):
        return Fcc("samr");
    default:
        return 0;
    }
}

void FillVideoHeader(TrackFormat* f, const VIDEOINFOHEADER2& vih)
{
    f->width = vih.bmiHeader.biWidth;
    // A negative height marks a top-down bitmap; the track needs only the size, so -480 becomes
    // 480.
    f->height = vih.bmiHeader.biHeight < 0 ? -vih.bmiHeader.biHeight : vih.bmiHeader.biHeight;
    // The frame time counts 100 ns units, so the rate is kept as a fraction: 400000 gives
    // 10000000/400000, or 25 frames per second. Zero leaves both fields 0, which
    // Mp4BuildPspProfileBox tests before it divides.
    if (vih.AvgTimePerFrame != 0) {
        f->frameRate = 10000000;
        f->frameRateBase = vih.AvgTimePerFrame;
    }
    if (vih.dwBitRate != 0)
        f->bitRate = vih.dwBitRate;
}

}  // namespace

uint32_t GetCodecFromMediaType(const AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return 0;
    if (mt->majortype == MEDIATYPE_Video)
        return VideoCodec(mt->subtype);
    if (mt->majortype == MEDIATYPE_Audio && mt->formattype == FORMAT_WaveFormatEx)
        return AudioCodec(mt->subtype);
    return 0;
}

bool FillTrackFormat(TrackFormat* format, const AM_MEDIA_TYPE* mt)
{
    const uint32_t codec = GetCodecFromMediaType(mt);
    if (!codec || !mt->pbFormat || mt->cbFormat == 0)
        return false;
    TrackFormat f;
    f.codec = codec;
    if (mt->majortype == MEDIATYPE_Video) {
        f.kind = kTrackVideo;
        if (mt->formattype == kFormatMpeg2Video) {
            // The structure ends in a one-DWORD array for the sequence header, so a block without
            // any header bytes is one DWORD shorter and still accepted.
            if (mt->cbFormat < sizeof(MPEG2VIDEOINFO) - sizeof(DWORD))
                return false;
            const auto* info = reinterpret_cast<const MPEG2VIDEOINFO*>(mt->pbFormat);
            FillVideoHeader(&f, info->hdr);
            const size_t headerEnd = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
            // The stated length is cut to what the block holds: 40 stated bytes with 24 behind
            // headerEnd give 24. Without the cut the copy would read past the block.
            size_t n = info->cbSequenceHeader;
            if (n > mt->cbFormat - headerEnd)
                n = mt->cbFormat - headerEnd;
            const uint8_t* seq = reinterpret_cast<const uint8_t*>(info->dwSequenceHeader);
            f.extra.assign(seq, seq + n);
        } else if (mt->formattype == FORMAT_VideoInfo2) {
            if (mt->cbFormat < sizeof(VIDEOINFOHEADER2))
                return false;
            FillVideoHeader(&f, *reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat));
        } else {
            if (mt->cbFormat < sizeof(VIDEOINFOHEADER))
                return false;
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            f.width = vih->bmiHeader.biWidth;
            f.height = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
            if (vih->AvgTimePerFrame != 0) {
                f.frameRate = 10000000;
                f.frameRateBase = vih->AvgTimePerFrame;
            }
            if (vih->dwBitRate != 0)
                f.bitRate = vih->dwBitRate;
        }
    } else {
        // 14 + 2 = 16 bytes reach up to wBitsPerSample but not cbSize, which is why cbSize is read
        // only after the longer check below.
        if (mt->cbFormat < sizeof(WAVEFORMAT) + sizeof(WORD))
            return false;
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
        f.kind = kTrackAudio;
        f.channels = wfx->nChannels;
        f.sampleRate = int(wfx->nSamplesPerSec);
        f.bitsPerSample = wfx->wBitsPerSample;
        // The sample rate is the track's time scale: without one no table can be built.
        if (f.sampleRate <= 0)
            return false;
        // The uncompressed rate serves when the block gives no average: 2 channels of 16 bits at
        // 48000 Hz make 1536000.
        f.bitRate = int64_t(f.channels) * f.bitsPerSample * f.sampleRate;
        if (wfx->nAvgBytesPerSec != 0)
            f.bitRate = int64_t(wfx->nAvgBytesPerSec) * 8;
        if (mt->cbFormat >= sizeof(WAVEFORMATEX)) {
            size_t n = wfx->cbSize;
            if (n > mt->cbFormat - sizeof(WAVEFORMATEX))
                n = mt->cbFormat - sizeof(WAVEFORMATEX);
            const uint8_t* x = mt->pbFormat + sizeof(WAVEFORMATEX);
            f.extra.assign(x, x + n);
        }
    }
    *format = std::move(f);
    return true;
}
