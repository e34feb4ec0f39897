// MPEG audio, AC-3, DTS, LPCM, chunked private-stream audio and AAC headers.
#include "TestBitWriter.h"
#include "ReaderOver.h"

#include <SplitterMediaType.h>

#include <gtest/gtest.h>

using mvxtest::BitWriter;

namespace {

// Field values of one MPEG audio header, stored as coded except layer, which is the layer's own
// number. The defaults give a valid frame: version code 3 is MPEG-1, protection 1 means no CRC
// follows, and with Layer II bit rate index 11 is 224 kbit/s and sample rate index 1 is 48 kHz.
// Tests change single fields and let MpegAudioFrame pack the bits.
struct MpegAudio {
    int version = 3, layer = 2, protection = 1, bitRateIndex = 11, sampleRateIndex = 1, padding = 0;
    int privateBit = 0, mode = 0, copyright = 0, original = 1, emphasis = 0;
};

// Coded layer: 3 for Layer I, 2 for II, 1 for III.
std::vector<BYTE> MpegAudioFrame(const MpegAudio& a, int leading = 0)
{
    BitWriter w;
    // Zeros counts bytes, not bits: a lead of 3 puts the sync word at byte offset 3.
    w.Zeros(static_cast<size_t>(leading));
    // Sync, version and layer fill the first 15 bits. Subtracting the layer from 4 codes it, so
    // layer 4 becomes the reserved code 0.
    w.Bits(0x7FF, 11).Bits(static_cast<unsigned>(a.version), 2).Bits(static_cast<unsigned>(4 - a.layer), 2);
    w.Bit(a.protection)
        .Bits(static_cast<unsigned>(a.bitRateIndex), 4)
        .Bits(static_cast<unsigned>(a.sampleRateIndex), 2);
    // The 2-bit mode extension is fixed at 1, which the Layer II block must later report as 2.
    w.Bit(a.padding).Bit(a.privateBit).Bits(static_cast<unsigned>(a.mode), 2).Bits(1, 2).Bit(a.copyright);
    // Emphasis completes the 32 header bits; 20 zero bytes follow as the start of the frame body.
    w.Bit(a.original).Bits(static_cast<unsigned>(a.emphasis), 2).Zeros(20);
    return w.Data();
}

// The pointer goes into the media type's own format block, so it must be fetched again after the
// media type is refilled.
const WAVEFORMATEX* Wave(const CMediaType& mt)
{
    return reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
}

}  // namespace

TEST(MpegAudioHeader, FrameSizesRatesAndTypes)
{
    // Durations are in 100 ns units. A block length of 40 is a whole MPEG1WAVEFORMAT, 18 a bare
    // WAVEFORMATEX.
    struct Case {
        MpegAudio a;
        int frameSize, byteRate;
        LONGLONG duration;
        WORD tag;
        ULONG blockLength;
    };
    MpegAudio layer2;  // MPEG-1 Layer II, 224 kbit/s, 48 kHz
    MpegAudio layer3;  // MPEG-2 Layer III, 64 kbit/s, 24 kHz
    layer3.version = 2;
    layer3.layer = 3;
    layer3.bitRateIndex = 8;
    MpegAudio layer3Padded = layer3;
    layer3Padded.padding = 1;
    MpegAudio layer1;  // MPEG-1 Layer I, 448 kbit/s, 44.1 kHz, padded
    layer1.layer = 1;
    layer1.bitRateIndex = 14;
    layer1.sampleRateIndex = 0;
    layer1.padding = 1;
    const Case cases[] = {
        {layer2, 672, 28000, 240000, 0x50, 40},
        {layer3, 192, 8000, 240000, 0x55, 18},
        {layer3Padded, 193, 8000, 240000, 0x55, 18},
        {layer1, 488, 56000, 87074, 0x50, 40},
    };
    for (const Case& c : cases) {
        // Three zero bytes ahead of the frame make the reader search for the sync word instead of
        // finding it at once.
        ReaderOver in(MpegAudioFrame(c.a, 3));
        MpegAudioHeader h;
        CMediaType mt;
        ASSERT_TRUE(in.reader.ReadMpegAudioHeader(h, 40, false, &mt));
        EXPECT_EQ(h.layer, c.a.layer);
        EXPECT_EQ(h.frameSize, c.frameSize);
        EXPECT_EQ(h.byteRate, c.byteRate);
        EXPECT_EQ(h.frameDuration, c.duration);
        // The reader stops right behind the 4-byte header, which began at offset 3.
        EXPECT_EQ(in.reader.GetPosition(), 3 + 4);
        EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
        EXPECT_EQ(mt.formattype, FORMAT_WaveFormatEx);
        EXPECT_EQ(mt.subtype, FourCCSubtype(c.tag));
        ASSERT_EQ(mt.FormatLength(), c.blockLength);
        const WAVEFORMATEX* wf = Wave(mt);
        EXPECT_EQ(wf->wFormatTag, c.tag);
        // cbSize counts what follows the 18 bytes of WAVEFORMATEX: 22 for a 40-byte block, 0 for
        // Layer III.
        EXPECT_EQ(wf->cbSize, c.blockLength - 18);
        EXPECT_EQ(wf->nBlockAlign, c.frameSize);
        EXPECT_EQ(wf->nChannels, 2);
    }
    // The Layer II block in detail.
    ReaderOver in(MpegAudioFrame(layer2));
    MpegAudioHeader h;
    CMediaType mt;
    ASSERT_TRUE(in.reader.ReadMpegAudioHeader(h, 40, false, &mt));
    const MPEG1WAVEFORMAT* m = reinterpret_cast<const MPEG1WAVEFORMAT*>(mt.Format());
    EXPECT_EQ(m->fwHeadLayer, 2);
    EXPECT_EQ(m->dwHeadBitrate, 224000u);
    // Mode and mode extension are delivered as single-bit flags, 1 shifted left by the coded
    // value: mode 0 gives 1 and extension 1 gives 2. Emphasis is the coded value plus one.
    EXPECT_EQ(m->fwHeadMode, 1);
    EXPECT_EQ(m->fwHeadModeExt, 2);
    EXPECT_EQ(m->wHeadEmphasis, 1);
    // 0x10 marks MPEG-1 and 0x04 the original bit. The protection flag 0x08 stays clear because
    // the frame has no CRC.
    EXPECT_EQ(m->fwHeadFlags, 0x10 | 0x04);
}

TEST(MpegAudioHeader, InvalidFieldsAndSyncWidths)
{
    // Each case changes one field of an otherwise valid frame, so a refusal can be put down to
    // that field.
    auto with = [](void (*change)(MpegAudio&)) {
        MpegAudio a;
        change(a);
        return MpegAudioFrame(a);
    };
    // Apart from free format, these are the forbidden or reserved codes of bit rate, sample rate,
    // emphasis, version and layer.
    const std::vector<std::vector<BYTE>> refused = {
        with([](MpegAudio& a) { a.bitRateIndex = 0; }),  // free format
        with([](MpegAudio& a) { a.bitRateIndex = 15; }), with([](MpegAudio& a) { a.sampleRateIndex = 3; }),
        with([](MpegAudio& a) { a.emphasis = 2; }),      with([](MpegAudio& a) { a.version = 1; }),
        with([](MpegAudio& a) { a.layer = 4; }),  // coded 0
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        ReaderOver in(refused[i]);
        MpegAudioHeader h;
        EXPECT_FALSE(in.reader.ReadMpegAudioHeader(h, 24, false, nullptr)) << i;
    }
    // An MPEG-2.5 header (11-bit sync only) is passed over unless allowed.
    MpegAudio mpeg25;
    // Version code 0 clears the bit right after the 11 sync bits. MPEG-1 and MPEG-2 have it set,
    // so the strict search can ask for 12 set bits.
    mpeg25.version = 0;
    mpeg25.layer = 3;
    mpeg25.bitRateIndex = 4;
    ReaderOver strict(MpegAudioFrame(mpeg25));
    MpegAudioHeader h;
    EXPECT_FALSE(strict.reader.ReadMpegAudioHeader(h, 24, false, nullptr));
    ReaderOver loose(MpegAudioFrame(mpeg25));
    ASSERT_TRUE(loose.reader.ReadMpegAudioHeader(h, 24, true, nullptr));
    // Sample rate index 1 is 48000 in MPEG-1, halved for MPEG-2 and halved again here.
    EXPECT_EQ(h.sampleRate, 12000);
    // Fewer than four bytes left in the limit.
    ReaderOver shortLimit(MpegAudioFrame(MpegAudio(), 2));
    // The header starts at byte 2, so a limit of 5 leaves three bytes for it.
    EXPECT_FALSE(shortLimit.reader.ReadMpegAudioHeader(h, 5, false, nullptr));
}

namespace {

// Packs an AC-3 sync frame up to the LFE bit. The optional 2-bit mix fields before that bit depend
// on acmod, so leaving one out or adding one would shift lfeon and change the channel count read.
std::vector<BYTE> Ac3Frame(int fscod, int frmsizecod, int bsid, int acmod, int lfeon)
{
    BitWriter w;
    w.Bytes({0x0B, 0x77, 0x00, 0x00}).Bits(static_cast<unsigned>(fscod), 2).Bits(static_cast<unsigned>(frmsizecod), 6);
    w.Bits(static_cast<unsigned>(bsid), 5).Bits(0, 3).Bits(static_cast<unsigned>(acmod), 3);
    // Centre mix level, present with three front channels: odd acmod values other than 1.
    if ((acmod & 1) && acmod != 1)
        w.Bits(0, 2);
    // Surround mix level, present when acmod has a surround channel.
    if (acmod & 4)
        w.Bits(0, 2);
    // Dolby Surround mode, present for plain stereo.
    if (acmod == 2)
        w.Bits(0, 2);
    w.Bit(lfeon).Align().Zeros(16);
    return w.Data();
}

}  // namespace

TEST(Ac3Header, ChannelsRatesAndRefusals)
{
    // A block is the bytes of 1536 samples: 48000 * 1536 / 48000 = 1536. With bsid 9 the sample
    // rate is halved and with 10 quartered while the byte rate stays, so the block grows: 48000 *
    // 1536 / 12000 = 6144. Fractions are cut: 10000 * 1536 / 44100 gives 348.
    struct Case {
        int fscod, frmsizecod, bsid, acmod, lfeon;
        WORD channels;
        DWORD rate, byteRate;
        WORD blockAlign;
    } cases[] = {
        {0, 28, 8, 7, 1, 6, 48000, 48000, 1536},  // 384 kbit/s 3/2 + LFE
        {0, 28, 10, 2, 0, 2, 12000, 48000, 6144},
        {1, 10, 8, 1, 0, 1, 44100, 10000, 348},
        {2, 37, 9, 0, 0, 2, 16000, 80000, 7680},
    };
    for (const Case& c : cases) {
        ReaderOver in(Ac3Frame(c.fscod, c.frmsizecod, c.bsid, c.acmod, c.lfeon));
        Ac3Header h;
        CMediaType mt;
        ASSERT_TRUE(in.reader.ReadAc3Header(h, 20, &mt));
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_DOLBY_AC3);
        const WAVEFORMATEX* wf = Wave(mt);
        EXPECT_EQ(wf->wFormatTag, 0x2000);
        EXPECT_EQ(wf->nChannels, c.channels);
        EXPECT_EQ(wf->nSamplesPerSec, c.rate);
        EXPECT_EQ(wf->nAvgBytesPerSec, c.byteRate);
        EXPECT_EQ(wf->nBlockAlign, c.blockAlign);
    }
    // In turn: the reserved sample rate code, a frame size code past the last one (37), and a bsid
    // above the values accepted earlier.
    for (const std::vector<BYTE>& bad :
         {Ac3Frame(3, 10, 8, 2, 0), Ac3Frame(0, 38, 8, 2, 0), Ac3Frame(0, 10, 12, 2, 0)}) {
        ReaderOver in(bad);
        Ac3Header h;
        EXPECT_FALSE(in.reader.ReadAc3Header(h, 20, nullptr));
    }
}

TEST(DtsHeader, TablesAndUnknownCodes)
{
    // Codes without a table value give 0 in the media type instead of a refusal: rate 29 has no
    // fixed bit rate, and amode 16 and sfreq 4 leave channels and sample rate at 0. Byte rates are
    // cut down, so 754.5 kbit/s becomes 94312.
    struct Case {
        int amode, sfreq, rate;
        WORD channels;
        DWORD sampleRate, byteRate;
    } cases[] = {{9, 13, 15, 5, 48000, 94312}, {2, 8, 29, 2, 44100, 0}, {16, 4, 24, 0, 0, 188718}};
    for (const Case& c : cases) {
        BitWriter w;
        // The frame size field holds the size less one: 2011 is read as 2012 bytes.
        w.Bytes({0x7F, 0xFE, 0x80, 0x01}).Bit(1).Bits(31, 5).Bit(0).Bits(15, 7).Bits(2011, 14);
        w.Bits(static_cast<unsigned>(c.amode), 6).Bits(static_cast<unsigned>(c.sfreq), 4);
        w.Bits(static_cast<unsigned>(c.rate), 5).Align().Zeros(8);
        ReaderOver in(w.Data());
        DtsHeader h;
        CMediaType mt;
        ASSERT_TRUE(in.reader.ReadDtsHeader(h, 20, &mt));
        EXPECT_EQ(h.frameBytes, 2012);
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_DTS);
        const WAVEFORMATEX* wf = Wave(mt);
        EXPECT_EQ(wf->wFormatTag, 0x2001);
        EXPECT_EQ(wf->nChannels, c.channels);
        EXPECT_EQ(wf->nSamplesPerSec, c.sampleRate);
        EXPECT_EQ(wf->nAvgBytesPerSec, c.byteRate);
        EXPECT_EQ(wf->nBlockAlign, 2012);
    }
}

TEST(LpcmHeader, AlwaysSixteenBitsAndAtMostThreeChannels)
{
    // The second byte holds, from the top, 2 bits of quantisation, 2 of sample rate, a reserved
    // bit and 3 bits of channel count less one. So 0x12 is 96 kHz with 2 + 1 = 3 channels.
    struct Case {
        BYTE second;
        bool ok;
        WORD channels;
        DWORD rate;
    } cases[] = {
        {0x81, true, 2, 48000},  // 24-bit quantisation, delivered as 16
        {0x12, true, 3, 96000},
        {0x03, false, 0, 0},  // four channels
        {0x09, false, 0, 0},  // reserved bit
    };
    for (const Case& c : cases) {
        ReaderOver in({0x01, c.second, 0x80});
        LpcmHeader h;
        CMediaType mt;
        // The expected result differs by case, and a refused header has no format block to look
        // at.
        ASSERT_EQ(in.reader.ReadLpcmHeader(h, &mt), c.ok);
        if (!c.ok)
            continue;
        const WAVEFORMATEX* wf = Wave(mt);
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_DVD_LPCM_AUDIO);
        EXPECT_EQ(wf->nChannels, c.channels);
        EXPECT_EQ(wf->nSamplesPerSec, c.rate);
        EXPECT_EQ(wf->wBitsPerSample, 16);
        // Two bytes per sample whatever the coded width: 2 * 2 * 48000 = 192000 for the 24-bit
        // case.
        EXPECT_EQ(wf->nAvgBytesPerSec, c.channels * 2u * c.rate);
    }
    // The second byte is valid here, so the refusal comes from the reserved bit 0x20 in the first.
    ReaderOver reservedFirst({0x20, 0x01, 0x80});
    LpcmHeader h;
    EXPECT_FALSE(reservedFirst.reader.ReadLpcmHeader(h, nullptr));
}

TEST(SsAudioHeader, ChunksAndTheirMediaType)
{
    BitWriter w;
    // Chunk lengths are big-endian while the fields inside the chunk are little-endian: 44 AC 00
    // 00 is 44100 and 00 10 00 00 is 0x1000.
    w.Bytes({'S', 'S', 'h', 'd', 0, 0, 0, 16});
    w.Bytes({1, 0, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 0, 0, 0x00, 0x10, 0, 0});
    w.Bytes({'S', 'S', 'b', 'd', 0, 0, 0x10, 0}).Zeros(8);
    ReaderOver in(w.Data());
    SsAudioHeader h;
    CMediaType mt;
    ASSERT_TRUE(in.reader.ReadSsAudioHeader(h, &mt));
    // The call only looks ahead: afterwards the reader is back at the start, with the chunks still
    // to be read.
    EXPECT_EQ(in.reader.GetPosition(), 0);
    EXPECT_EQ(h.sampleRate, 44100);
    EXPECT_EQ(h.channels, 2);
    ASSERT_EQ(mt.FormatLength(), 24u);
    const WAVEFORMATEX* wf = Wave(mt);
    EXPECT_EQ(wf->wFormatTag, 0xF521);
    EXPECT_EQ(wf->cbSize, 6);
    EXPECT_EQ(wf->nAvgBytesPerSec, 4u * 44100u);
    // The last header field goes behind WAVEFORMATEX at offset 20, after two of the six extra
    // bytes.
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(mt.Format() + 20), 0x1000u);
    EXPECT_EQ(mt.subtype, FourCCSubtype(0xF521));

    // A body chunk without a header chunk before it is accepted. h and mt still hold the previous
    // result, so the zeros show that the call resets them.
    ReaderOver bodyFirst({'S', 'S', 'b', 'd', 0, 0, 0, 0, 1, 2});
    ASSERT_TRUE(bodyFirst.reader.ReadSsAudioHeader(h, &mt));
    EXPECT_EQ(h.formatType, 0);
    EXPECT_EQ(Wave(mt)->wFormatTag, 0);

    ReaderOver unknownChunk({'S', 'S', 'x', 'x', 0, 0, 0, 0});  // ends the scan
    EXPECT_TRUE(unknownChunk.reader.ReadSsAudioHeader(h, nullptr));
    // The first two letters must be SS; anything else is refused outright.
    ReaderOver notSs({'S', 'T', 'h', 'd'});
    EXPECT_FALSE(notSs.reader.ReadSsAudioHeader(h, nullptr));
}

TEST(AacConfig, AudioSpecificConfigBytes)
{
    // The two bytes pack 5 bits of profile plus one, 4 bits of rate index, 4 bits of channels and
    // 3 zero bits. Profile 1 at 48 kHz stereo is 00010 0011 0010 000, which is 0x11 0x90. A rate
    // between table entries takes a nearby one: 47000 counts as 48000, 46008 as 44100.
    struct Case {
        int profile, rate, channels;
        BYTE b0, b1;
    } cases[] = {
        {1, 48000, 2, 0x11, 0x90}, {1, 44100, 2, 0x12, 0x10}, {1, 22050, 1, 0x13, 0x88},
        {1, 47000, 2, 0x11, 0x90}, {1, 46008, 2, 0x12, 0x10}, {0, 8000, 0, 0x0D, 0x80},
    };
    for (const Case& c : cases) {
        BYTE out[2];
        EXPECT_EQ(BuildAacDecoderConfig(out, c.profile, c.rate, c.channels), 2);
        EXPECT_EQ(out[0], c.b0) << c.rate;
        EXPECT_EQ(out[1], c.b1) << c.rate;
    }
}

namespace {

// Packs an ADTS header of 7 bytes, or 9 with the CRC. frameLength is the coded length, which
// includes the header itself.
std::vector<BYTE> Adts(int profile, int rateIndex, int channels, int frameLength, bool crc)
{
    BitWriter w;
    // The bit is set when no CRC follows, hence the negation.
    w.Bits(0xFFF, 12).Bit(0).Bits(0, 2).Bit(!crc).Bits(static_cast<unsigned>(profile), 2);
    w.Bits(static_cast<unsigned>(rateIndex), 4).Bit(0).Bits(static_cast<unsigned>(channels), 3).Bits(0, 4);
    w.Bits(static_cast<unsigned>(frameLength), 13).Bits(0x7FF, 11).Bits(0, 2);
    if (crc)
        w.Bits(0x1234, 16);
    w.Zeros(8);
    return w.Data();
}

}  // namespace

TEST(AacHeader, FramesAndTheirType)
{
    ReaderOver in(Adts(1, 3, 2, 768, false));
    AacHeader h;
    CMediaType mt;
    ASSERT_TRUE(in.reader.ReadAacHeader(h, 20, &mt));
    // The size leaves out the header, 768 - 7 = 761, but the byte rate counts the whole frame: 768
    // * 48000 / 1024 = 36000. 1024 samples at 48 kHz last 213333 units.
    EXPECT_EQ(h.frameSize, 761);
    EXPECT_EQ(h.byteRate, 36000);
    EXPECT_EQ(h.frameDuration, 213333);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_AAC);
    ASSERT_EQ(mt.FormatLength(), 20u);
    const WAVEFORMATEX* wf = Wave(mt);
    EXPECT_EQ(wf->wFormatTag, 0xFF);
    EXPECT_EQ(wf->nBlockAlign, 768);
    EXPECT_EQ(wf->cbSize, 2);
    // The decoder configuration sits directly behind the 18 bytes of WAVEFORMATEX.
    EXPECT_EQ(mt.Format()[18], 0x11);
    EXPECT_EQ(mt.Format()[19], 0x90);

    ReaderOver seven(Adts(1, 3, 7, 768, false));  // configuration 7 is delivered as stereo
    ASSERT_TRUE(seven.reader.ReadAacHeader(h, 20, &mt));
    EXPECT_EQ(Wave(mt)->nChannels, 2);
    EXPECT_EQ(mt.Format()[19], 0x90);
    ReaderOver zero(Adts(1, 3, 0, 768, false));
    ASSERT_TRUE(zero.reader.ReadAacHeader(h, 20, &mt));
    // Configuration 0 names no channel count in the header; it is accepted and passed on as 0.
    EXPECT_EQ(Wave(mt)->nChannels, 0);

    ReaderOver withCrc(Adts(1, 3, 2, 10, true));
    ASSERT_TRUE(withCrc.reader.ReadAacHeader(h, 20, nullptr));
    // 10 - 9 = 1 byte is the smallest payload here; a length of 9 with CRC, refused below, leaves
    // none.
    EXPECT_EQ(h.frameSize, 1);
    // The other two use sample rate index 12, just past the 8000 Hz entry, and 15.
    for (const std::vector<BYTE>& bad :
         {Adts(1, 3, 2, 9, true), Adts(1, 12, 2, 768, false), Adts(1, 15, 2, 768, false)}) {
        ReaderOver refused(bad);
        EXPECT_FALSE(refused.reader.ReadAacHeader(h, 20, nullptr));
    }
}
