// MPEG video sequence headers, H.264 parameter sets and the sub-picture types.
#include "TestBitWriter.h"
#include "ReaderOver.h"

#include <SplitterMediaType.h>

#include <gtest/gtest.h>

#include <cstring>

using mvxtest::BitWriter;

namespace {

// The defaults describe 720x576 at 25 frames per second. The bit-rate field counts units of 400
// bits per second, so 15000 means 6,000,000. Clearing marker breaks a bit that a valid header must
// have set.
struct Sequence {
    int width = 720, height = 576, aspect = 3, frameRate = 3;
    unsigned bitRate = 15000, vbv = 112;
    bool intra = false, nonIntra = false, marker = true;
};

// The start code, 62 bits of fields and the two matrix flags make 12 bytes without matrices. The
// intra matrix begins one bit before a byte boundary, so its values straddle bytes; the non-intra
// flag then fills the last bit and the second matrix is aligned again.
void WriteSequenceHeader(BitWriter& w, const Sequence& s)
{
    w.Bytes({0x00, 0x00, 0x01, 0xB3});
    w.Bits(s.width, 12).Bits(s.height, 12).Bits(s.aspect, 4).Bits(s.frameRate, 4);
    w.Bits(s.bitRate, 18).Bit(s.marker).Bits(s.vbv, 10).Bit(0);
    w.Bit(s.intra);
    if (s.intra)
        for (int i = 0; i < 64; ++i)
            w.Byte(8 + i);
    w.Bit(s.nonIntra);
    if (s.nonIntra)
        for (int i = 0; i < 64; ++i)
            w.Byte(100 + i);
    w.Align();
}

// The frame rate of the sequence header is scaled by (n + 1) / (d + 1), so the zeros here leave it
// as it is.
struct Extension {
    int profile = 4, level = 8, n = 0, d = 0;
    unsigned bitRateExtension = 0;
    bool marker = true;
};

// The fields take 48 bits behind the start code, 10 bytes in all, and end on a byte boundary
// without an Align.
void WriteSequenceExtension(BitWriter& w, const Extension& e)
{
    w.Bytes({0x00, 0x00, 0x01, 0xB5});
    // The leading 4-bit 1 tells a sequence extension from the other extensions that share start
    // code B5.
    w.Bits(1, 4).Bit(0).Bits(e.profile, 3).Bits(e.level, 4).Bit(1).Bits(1, 2);
    // The two 2-bit zeros extend width and height, so the sizes stay those of the header.
    // bitRateExtension supplies bits 18 to 29 of the bit rate.
    w.Bits(0, 2).Bits(0, 2).Bits(e.bitRateExtension, 12).Bit(e.marker).Bits(0, 8).Bit(0);
    w.Bits(e.n, 2).Bits(e.d, 5);
}

std::vector<BYTE> Mpeg1(const Sequence& s)
{
    BitWriter w;
    WriteSequenceHeader(w, s);
    w.Bytes({0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00});  // a GOP header follows
    return w.Data();
}

// The extension must follow the header directly: without one close by, the reader reports MPEG-1.
std::vector<BYTE> Mpeg2(const Sequence& s, const Extension& e = Extension())
{
    BitWriter w;
    WriteSequenceHeader(w, s);
    WriteSequenceExtension(w, e);
    w.Bytes({0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00});
    return w.Data();
}

const MPEG1VIDEOINFO* Mpeg1Info(const CMediaType& mt)
{
    return reinterpret_cast<const MPEG1VIDEOINFO*>(mt.Format());
}
const MPEG2VIDEOINFO* Mpeg2Info(const CMediaType& mt)
{
    return reinterpret_cast<const MPEG2VIDEOINFO*>(mt.Format());
}

}  // namespace

// The source holds a valid header, so only the limit can cause the refusal. The empty read list
// shows that the limit is checked before the source is touched.
TEST(SequenceHeader, NoLimitMeansNoRead)
{
    for (int limit : {0, -5}) {
        ReaderOver in(Mpeg1(Sequence()));
        SequenceHeader h;
        EXPECT_FALSE(in.reader.ReadSequenceHeader(h, limit, nullptr));
        EXPECT_TRUE(in.source.Reads().empty());
    }
}

TEST(SequenceHeader, Mpeg1TypeWithPelAspect)
{
    Sequence s;
    s.width = 352;
    s.height = 288;
    s.aspect = 8;
    BitWriter w;
    w.Bytes({0x12, 0x00, 0x00, 0x01, 0x00});  // leading bytes and a picture start code
    w.Append(Mpeg1(s));
    ReaderOver in(w.Data());
    SequenceHeader h;
    CMediaType mt;
    ASSERT_TRUE(in.reader.ReadSequenceHeader(h, 100, &mt));
    EXPECT_FALSE(h.mpeg2);
    // 352 / 1056 is 1/3 and 288 / 1152 is 1/4, so the pel densities checked below work out to a
    // 4:3 picture.
    EXPECT_EQ(h.aspectX, 4u);
    EXPECT_EQ(h.aspectY, 3u);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_MPEG1Payload);
    EXPECT_EQ(mt.formattype, FORMAT_MPEGVideo);
    // 96 is the offset of bSequenceHeader in MPEG1VIDEOINFO. sizeof would not do here, as it
    // includes the array's first byte and padding.
    ASSERT_EQ(mt.FormatLength(), 96u + 12u);
    const MPEG1VIDEOINFO* info = Mpeg1Info(mt);
    EXPECT_EQ(info->hdr.bmiHeader.biXPelsPerMeter, 1056);
    EXPECT_EQ(info->hdr.bmiHeader.biYPelsPerMeter, 1152);
    EXPECT_EQ(info->hdr.bmiHeader.biWidth, 352);
    // 10,000,000 units of 100 ns divided by 25 frames is 400,000.
    EXPECT_EQ(info->hdr.AvgTimePerFrame, 400000);
    EXPECT_EQ(info->hdr.dwBitRate, 15000u * 400u);
    EXPECT_EQ(info->cbSequenceHeader, 12u);
    // The copy starts at the header's own start code, behind the five leading bytes.
    EXPECT_EQ(0, std::memcmp(info->bSequenceHeader, w.Data().data() + 5, 12));
}

TEST(SequenceHeader, Mpeg2AspectCodes)
{
    // Codes 3, 2 and 4 name a display aspect. For the others the reader falls back to the frame
    // size in lowest terms: 720:576 divided by 144 is 5:4.
    struct Case {
        int code;
        DWORD x, y;
    } cases[] = {{3, 16, 9}, {2, 4, 3}, {4, 221, 100}, {1, 5, 4}, {0, 5, 4}, {7, 5, 4}};
    for (const Case& c : cases) {
        Sequence s;
        s.aspect = c.code;
        ReaderOver in(Mpeg2(s));
        SequenceHeader h;
        CMediaType mt;
        ASSERT_TRUE(in.reader.ReadSequenceHeader(h, 100, &mt)) << c.code;
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_MPEG2_VIDEO);
        EXPECT_EQ(mt.formattype, FORMAT_MPEG2Video);
        const MPEG2VIDEOINFO* info = Mpeg2Info(mt);
        EXPECT_EQ(info->hdr.dwPictAspectRatioX, c.x) << c.code;
        EXPECT_EQ(info->hdr.dwPictAspectRatioY, c.y) << c.code;
        EXPECT_EQ(info->dwProfile, 4u);
        EXPECT_EQ(info->dwLevel, 8u);
        EXPECT_EQ(info->cbSequenceHeader, 22u);
        // 132 is the offset of dwSequenceHeader, and 22 is the 12-byte header plus the 10-byte
        // extension.
        EXPECT_EQ(mt.FormatLength(), 132u + 22u);
    }
}

TEST(SequenceHeader, FrameRatesAndBitRates)
{
    // period is in 100 ns units, rounded down: code 4 is 30000/1001 frames per second, so
    // 333666.67 becomes 333666, and n = 1 doubles the rate to give 166833. An extension of 1 adds
    // 1 << 18 to the bit-rate field, so (2 + 262144) * 400 = 104,858,400. Codes 0 and 12 give
    // period 0 but do not fail the header.
    struct Case {
        int code, n, d;
        bool mpeg2;
        unsigned bitRate, extension;
        LONGLONG period;
        DWORD bitsPerSecond;
    } cases[] = {
        {4, 0, 0, false, 0x3FFFF, 0, 333666, 104857200},  // the 18-bit maximum is a rate
        {4, 1, 0, true, 0x3FFFF, 0xFFF, 166833, 0},       // all 30 bits set: unknown
        {1, 0, 0, false, 1, 0, 417083, 400},
        {8, 0, 0, true, 2, 1, 166666, (2u + (1u << 18)) * 400u},
        {0, 0, 0, false, 1, 0, 0, 400},
        {12, 0, 0, false, 1, 0, 0, 400},
    };
    for (const Case& c : cases) {
        Sequence s;
        s.frameRate = c.code;
        s.bitRate = c.bitRate;
        Extension e;
        e.n = c.n;
        e.d = c.d;
        e.bitRateExtension = c.extension;
        ReaderOver in(c.mpeg2 ? Mpeg2(s, e) : Mpeg1(s));
        SequenceHeader h;
        ASSERT_TRUE(in.reader.ReadSequenceHeader(h, 100, nullptr));
        EXPECT_EQ(h.framePeriod, c.period) << c.code;
        EXPECT_EQ(h.bitRate, c.bitsPerSecond) << c.code;
    }
}

TEST(SequenceHeader, QuantiserMatricesAreCarried)
{
    Sequence s;
    s.intra = s.nonIntra = true;
    for (bool mpeg2 : {false, true}) {
        const std::vector<BYTE> data = mpeg2 ? Mpeg2(s) : Mpeg1(s);
        ReaderOver in(data);
        SequenceHeader h;
        CMediaType mt;
        ASSERT_TRUE(in.reader.ReadSequenceHeader(h, 100, &mt));
        // The last intra entry comes out right only if the unaligned values before it were read
        // correctly, and the first non-intra entry only if the flag between the matrices was taken
        // as a single bit.
        EXPECT_EQ(h.intraMatrix[63], 8 + 63);
        EXPECT_EQ(h.nonIntraMatrix[0], 100);
        const DWORD length = mpeg2 ? Mpeg2Info(mt)->cbSequenceHeader : Mpeg1Info(mt)->cbSequenceHeader;
        // Two matrices add 128 bytes to the 12 of the plain header, which makes 140; the extension
        // brings it to 150.
        EXPECT_EQ(length, mpeg2 ? 150u : 140u);
        const BYTE* raw =
            mpeg2 ? reinterpret_cast<const BYTE*>(Mpeg2Info(mt)->dwSequenceHeader) : Mpeg1Info(mt)->bSequenceHeader;
        EXPECT_EQ(0, std::memcmp(raw, data.data(), length));
    }
}

// A cleared marker fails the read in the extension too, with no fallback to MPEG-1. A distant
// extension is no error and only leaves the type at MPEG-1.
TEST(SequenceHeader, BrokenMarkersAndDistantExtensions)
{
    Sequence bad;
    bad.marker = false;
    ReaderOver badHeader(Mpeg1(bad));
    SequenceHeader h;
    EXPECT_FALSE(badHeader.reader.ReadSequenceHeader(h, 100, nullptr));

    Extension badExt;
    badExt.marker = false;
    ReaderOver badExtension(Mpeg2(Sequence(), badExt));
    EXPECT_FALSE(badExtension.reader.ReadSequenceHeader(h, 100, nullptr));

    // An extension that does not start within 8 bytes is not looked for.
    BitWriter w;
    WriteSequenceHeader(w, Sequence());
    // Six zeros put the extension's start code at bytes 6 to 9 behind the header, so it runs past
    // the eight bytes.
    w.Zeros(6);
    WriteSequenceExtension(w, Extension());
    ReaderOver distant(w.Data());
    CMediaType mt;
    ASSERT_TRUE(distant.reader.ReadSequenceHeader(h, 100, &mt));
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_MPEG1Payload);
}

namespace {

// Sizes count macroblocks of 16 pixels. heightUnits means single rows when frameMbsOnly is 1 and
// pairs of rows when it is 0, so 68 and 34 can both stand for 1088 lines.
struct Sps {
    int profile = 66, level = 40;
    int widthMbs = 120, heightUnits = 68, frameMbsOnly = 1;
    int pocType = 0, pocCycle = 0;
    bool scaling8x8 = false;
};

// 00 00 00 01 and an SPS NAL unit (header byte 0x67).
void WriteSps(BitWriter& w, const Sps& s)
{
    w.Bytes({0, 0, 0, 1, 0x67}).Byte(s.profile).Byte(0).Byte(s.level).ExpGolomb(0);
    // Only the high profiles carry these fields; written for profile 66 they would shift
    // everything behind them.
    if (s.profile >= 100) {
        w.ExpGolomb(1).ExpGolomb(0).ExpGolomb(0).Bit(0).Bit(s.scaling8x8);
        if (s.scaling8x8) {
            for (int list = 0; list < 8; ++list) {
                // Only list 6, the first 8x8 list, is present. Its deltas of 1 raise the scale
                // from 8 to 72 and never reach 0, which would end the list early, so 64 codes have
                // to be stepped over.
                w.Bit(list == 6);
                if (list == 6)
                    for (int j = 0; j < 64; ++j)
                        w.SignedExpGolomb(1);
            }
        }
    }
    w.ExpGolomb(0).ExpGolomb(static_cast<unsigned>(s.pocType));
    if (s.pocType == 0)
        w.ExpGolomb(2);
    if (s.pocType == 1) {
        // The cycle count goes out as given, but at most eight offsets follow. A reader that
        // believed 300 would run on into unrelated bits.
        w.Bit(0).SignedExpGolomb(-1).SignedExpGolomb(2).ExpGolomb(static_cast<unsigned>(s.pocCycle));
        for (int i = 0; i < s.pocCycle && i < 8; ++i)
            w.SignedExpGolomb(i);
    }
    // Sizes are stored less one, so a width of 120 macroblocks goes out as 119.
    w.ExpGolomb(1).Bit(0).ExpGolomb(static_cast<unsigned>(s.widthMbs - 1));
    w.ExpGolomb(static_cast<unsigned>(s.heightUnits - 1)).Bit(s.frameMbsOnly).Bit(1).Align();
}

const std::vector<BYTE> kPps = {0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80};
const std::vector<BYTE> kSlice = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};

// The slice matters for its start code, which marks where the PPS ends.
std::vector<BYTE> AvcWindow(const Sps& s, const std::vector<BYTE>& pps = kPps, bool slice = true)
{
    BitWriter w;
    WriteSps(w, s);
    w.Append(pps);
    if (slice)
        w.Append(kSlice);
    return w.Data();
}

}  // namespace

// In the format block each parameter set stands behind a two-byte big-endian length instead of its
// start code.
TEST(AvcHeader, ParameterSetsGoIntoTheFormatBlock)
{
    const std::vector<BYTE> data = AvcWindow(Sps());
    ReaderOver in(data);
    AvcHeader h;
    CMediaType mt;
    ASSERT_TRUE(in.reader.ReadAvcHeader(h, static_cast<int>(data.size()), &mt));
    EXPECT_EQ(h.width, 1920);
    EXPECT_EQ(h.height, 1088);  // 68 macroblock rows; no cropping applied
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_AVC1);
    EXPECT_EQ(mt.formattype, FORMAT_MPEG2Video);
    const MPEG2VIDEOINFO* info = reinterpret_cast<const MPEG2VIDEOINFO*>(mt.Format());
    // The default window has 29 bytes, and 29 - 8 - 8 - 4 leaves an SPS unit of 9. The stored
    // header is then 9 + 2 + 4 + 2 = 17 bytes.
    const size_t spsUnit = data.size() - kPps.size() - kSlice.size() - 4;
    EXPECT_EQ(info->cbSequenceHeader, spsUnit + 2 + 4 + 2);
    EXPECT_EQ(mt.FormatLength(), 132u + info->cbSequenceHeader);
    EXPECT_EQ(info->dwFlags, 4u);
    EXPECT_EQ(info->dwProfile, 66u);
    EXPECT_EQ(info->dwLevel, 40u);
    EXPECT_EQ(info->hdr.bmiHeader.biCompression, 0x31435641u);
    const BYTE* seq = reinterpret_cast<const BYTE*>(info->dwSequenceHeader);
    EXPECT_EQ(seq[0] * 256 + seq[1], static_cast<int>(spsUnit));
    EXPECT_EQ(0, std::memcmp(seq + 2, data.data() + 4, spsUnit));
    EXPECT_EQ(seq[2 + spsUnit] * 256 + seq[3 + spsUnit], 4);
    EXPECT_EQ(0, std::memcmp(seq + 4 + spsUnit, kPps.data() + 4, 4));
}

TEST(AvcHeader, AThreeByteStartCodeEndsAParameterSet)
{
    // An SEI behind a three-byte start code right after the PPS (as x264
    // writes it) ends the PPS; no four-byte code needs to follow in the window.
    BitWriter w;
    WriteSps(w, Sps());
    w.Append(kPps).Bytes({0, 0, 1, 0x06, 0x05, 0x10, 0xAA, 0xBB, 0xCC});
    ReaderOver in(w.Data());
    AvcHeader h;
    CMediaType mt;
    ASSERT_TRUE(in.reader.ReadAvcHeader(h, static_cast<int>(w.Size()), &mt));
    const MPEG2VIDEOINFO* info = reinterpret_cast<const MPEG2VIDEOINFO*>(mt.Format());
    const BYTE* seq = reinterpret_cast<const BYTE*>(info->dwSequenceHeader);
    const DWORD spsUnit = seq[0] * 256 + seq[1];
    EXPECT_EQ(seq[2 + spsUnit] * 256 + seq[3 + spsUnit], 4);  // 68 CE 38 80 only
    EXPECT_EQ(info->cbSequenceHeader, spsUnit + 2 + 4 + 2);
}

// The picture size stands near the end of the SPS, so it comes out right only if the optional
// fields before it, the scaling lists or the cycle offsets, were stepped over exactly.
TEST(AvcHeader, SizesFromTheSequenceParameterSet)
{
    struct Case {
        Sps sps;
        int width, height;
    };
    Sps fields;
    fields.frameMbsOnly = 0;
    fields.heightUnits = 34;
    Sps high;
    high.profile = 100;
    high.scaling8x8 = true;
    high.widthMbs = 80;
    high.heightUnits = 45;
    Sps poc1;
    poc1.pocType = 1;
    poc1.pocCycle = 3;
    poc1.widthMbs = 20;
    poc1.heightUnits = 15;
    const Case cases[] = {{fields, 1920, 1088}, {high, 1280, 720}, {poc1, 320, 240}};
    for (const Case& c : cases) {
        const std::vector<BYTE> data = AvcWindow(c.sps);
        ReaderOver in(data);
        AvcHeader h;
        ASSERT_TRUE(in.reader.ReadAvcHeader(h, static_cast<int>(data.size()), nullptr));
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.profile, c.sps.profile);
    }
}

TEST(AvcHeader, IncompleteOrUnusableWindowsAreRefused)
{
    Sps hugeCycle;
    hugeCycle.pocType = 1;
    hugeCycle.pocCycle = 300;  // beyond any picture-order cycle
    BitWriter threeByte;
    WriteSps(threeByte, Sps());
    // The SPS still has its four-byte start code; the PPS and the slice have three-byte ones. Such
    // a code can end a parameter set but does not open one.
    threeByte.Bytes({0, 0, 1, 0x68, 0xCE, 0x38, 0x80, 0, 0, 1, 0x65, 0x88});
    const std::vector<std::vector<BYTE>> windows = {
        AvcWindow(Sps(), kPps, false),                           // the PPS is never measured
        AvcWindow(Sps(), {0, 0, 0, 1, 0x08, 0xCE, 0x38, 0x80}),  // nal_ref_idc 0: no PPS
        threeByte.Data(),                                        // three-byte start codes only
        AvcWindow(hugeCycle),
        {0x00, 0x00, 0x01, 0x67, 0x42},  // no four-byte start code at all
    };
    for (size_t i = 0; i < windows.size(); ++i) {
        ReaderOver in(windows[i]);
        AvcHeader h;
        EXPECT_FALSE(in.reader.ReadAvcHeader(h, static_cast<int>(windows[i].size()), nullptr)) << i;
    }
}

TEST(AvcHeader, AParameterSetTooLongForItsLengthFieldIsRefused)
{
    BitWriter w;
    WriteSps(w, Sps());
    w.Append(kPps);
    // The filler holds no zero byte, so no start code can form in it and the PPS unit grows to
    // 70004 bytes.
    for (int i = 0; i < 70000; ++i)
        w.Byte(0x11);  // the PPS runs on past 65535 bytes
    w.Append(kSlice);
    ReaderOver in(w.Data());
    AvcHeader h;
    const int limit = static_cast<int>(w.Size());
    EXPECT_TRUE(in.reader.ReadAvcHeader(h, limit, nullptr));  // complete, but it cannot be carried
    // The second call has to start at the first byte again for limit to cover the same window.
    in.reader.Seek(0);
    CMediaType mt;
    EXPECT_FALSE(in.reader.ReadAvcHeader(h, limit, &mt));
    EXPECT_EQ(mt.FormatLength(), 0u);
}

// These readers accept a null type and take nothing from the stream: the position is still 0 after
// two calls.
TEST(SubpictureTypes, TypeOnlyReaders)
{
    struct Case {
        bool (MpegHeaderReader::*read)(SubpictureHeader&, CMediaType*);
        GUID major, subtype;
    } cases[] = {
        {&MpegHeaderReader::ReadDvdSubpictureHeader, MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE},
        {&MpegHeaderReader::ReadCvdSubpictureHeader, MEDIATYPE_Video, MEDIASUBTYPE_CVD_SUBPICTURE},
        {&MpegHeaderReader::ReadSvcdSubpictureHeader, MEDIATYPE_Video, MEDIASUBTYPE_SVCD_SUBPICTURE},
        {&MpegHeaderReader::ReadFf90SubtitleHeader, MEDIATYPE_Subtitle, MEDIASUBTYPE_FF90_SUBTITLE},
    };
    for (const Case& c : cases) {
        ReaderOver in({1, 2, 3});
        SubpictureHeader h;
        EXPECT_TRUE((in.reader.*c.read)(h, nullptr));
        CMediaType mt;
        EXPECT_TRUE((in.reader.*c.read)(h, &mt));
        EXPECT_EQ(mt.majortype, c.major);
        EXPECT_EQ(mt.subtype, c.subtype);
        EXPECT_EQ(mt.formattype, FORMAT_None);
        EXPECT_EQ(mt.FormatLength(), 0u);
        EXPECT_EQ(in.reader.GetPosition(), 0);
    }
}
