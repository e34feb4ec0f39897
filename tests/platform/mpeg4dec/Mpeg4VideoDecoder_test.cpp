// The MPEG-4 video decoder: every picture of an ffmpeg-made MPEG-4 AVI,
// packet by packet as the AVI splitter delivers them, decodes to what
// ffmpeg's own decode of the file shows; damaged packets are refused or
// concealed without harm; the filter takes the usual FOURCCs in either
// case and nothing else.
#include "AvPictureDecoder.h"
#include "Mpeg4ClassIds.h"
#include "Mpeg4VideoDecoder.h"
#include "TestFiles.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kWidth = 176, kHeight = 144;
// A row is 176 * 3 = 528 bytes, a multiple of four, so DIB rows need no padding and a picture is
// 528 * 144 = 76032 bytes.
const size_t kPictureBytes = static_cast<size_t>(kWidth) * 3 * kHeight;

// One packet's length and its byte offset in the whole AVI file.
struct Packet {
    size_t size;
    size_t pos;
};

struct Clip {
    std::vector<std::uint8_t> avi;
    std::vector<Packet> packets;
    std::vector<std::uint8_t> reference;  // ffmpeg's decode, bottom-up BGR24

    // Points into `avi`, so it is valid only as long as the clip lives.
    const std::uint8_t* Data(const Packet& p) const { return avi.data() + p.pos; }
};

// The packet list is a text file with a "size,pos" line for each packet, so the test needs no AVI
// parser.
Clip LoadClip()
{
    Clip clip;
    clip.avi = mvxtest::readWholeFile(mvxtest::fixturePath("mpeg4dec", "clip.avi"));
    clip.reference = mvxtest::readWholeFile(mvxtest::fixturePath("mpeg4dec", "clip.bgr"));
    std::ifstream in(mvxtest::fixturePath("mpeg4dec", "clip.packets"));
    std::string line;
    while (std::getline(in, line)) {
        Packet p = {};
        // Lines that do not parse or reach past the end of the file are skipped; the tests notice
        // through their check for 25 packets.
        if (std::sscanf(line.c_str(), "%zu,%zu", &p.size, &p.pos) == 2 && p.pos + p.size <= clip.avi.size())
            clip.packets.push_back(p);
    }
    return clip;
}

// Peak signal-to-noise ratio in dB over bytes, higher meaning closer. If each byte is off by 2,
// the mean square is 4 and the result about 42.1; off by 3 it is about 38.6, below the limit of 40
// the tests use.
double Psnr(const std::uint8_t* a, const std::uint8_t* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Equal pictures would divide by zero, so they get a fixed high value.
    if (sum == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

TEST(Mpeg4PictureDecoder, EveryPictureMatchesFfmpegsDecode)
{
    const Clip clip = LoadClip();
    ASSERT_EQ(clip.packets.size(), 25u);
    ASSERT_EQ(clip.reference.size(), 25 * kPictureBytes);
    CAvPictureDecoder decoder(AV_CODEC_ID_MPEG4);
    std::vector<std::uint8_t> rgb(kPictureBytes);
    for (size_t i = 0; i < clip.packets.size(); ++i) {
        const Packet& p = clip.packets[i];
        // Each packet has to give its picture at once, which is why `i` can index the packets and
        // the reference pictures alike.
        ASSERT_EQ(decoder.Decode(clip.Data(p), p.size, rgb.data(), kWidth, kHeight), CAvPictureDecoder::Picture)
            << "picture " << i;
        // Same decoder, a scaler of another build: equal but for rounding.
        EXPECT_GT(Psnr(rgb.data(), clip.reference.data() + i * kPictureBytes, kPictureBytes), 40.0)
            << "picture " << i;
    }
}

TEST(Mpeg4PictureDecoder, DamagedPacketsAreRefusedOrConcealedAndDecodingGoesOn)
{
    const Clip clip = LoadClip();
    ASSERT_EQ(clip.packets.size(), 25u);
    CAvPictureDecoder decoder(AV_CODEC_ID_MPEG4);
    std::vector<std::uint8_t> rgb(kPictureBytes);
    // The bytes not listed are zero.
    const std::uint8_t noise[64] = {0x00, 0x00, 0x01, 0xB6, 0xFF, 0x13, 0x77, 0x00, 0x00, 0x01, 0xB6};
    // Before any header: nothing to decode against.
    EXPECT_NE(decoder.Decode(noise, sizeof noise, rgb.data(), kWidth, kHeight), CAvPictureDecoder::Picture);
    // A null input, an empty one and a null output buffer are each to be reported as Damaged, not
    // as a picture.
    EXPECT_EQ(decoder.Decode(nullptr, 10, rgb.data(), kWidth, kHeight), CAvPictureDecoder::Damaged);
    EXPECT_EQ(decoder.Decode(noise, 0, rgb.data(), kWidth, kHeight), CAvPictureDecoder::Damaged);
    EXPECT_EQ(decoder.Decode(noise, sizeof noise, nullptr, kWidth, kHeight), CAvPictureDecoder::Damaged);
    // The key picture decodes; a truncated and a zeroed picture after it
    // are at worst concealed; the next key picture decodes cleanly again.
    const Packet& key = clip.packets[0];
    ASSERT_EQ(decoder.Decode(clip.Data(key), key.size, rgb.data(), kWidth, kHeight), CAvPictureDecoder::Picture);
    const Packet& next = clip.packets[1];
    // The result is left unchecked here and for the zeroed packet: refusing and concealing are
    // both allowed, and only the state left behind matters.
    decoder.Decode(clip.Data(next), next.size / 3, rgb.data(), kWidth, kHeight);
    std::vector<std::uint8_t> zeroed(clip.Data(next), clip.Data(next) + next.size);
    // The first 8 bytes stay, so the packet still begins like a real one and the damage lies
    // behind that.
    std::fill(zeroed.begin() + 8, zeroed.end(), 0);
    decoder.Decode(zeroed.data(), zeroed.size(), rgb.data(), kWidth, kHeight);
    // Packet 12 has to be a key picture, as it must decode without the pictures damaged before it.
    // A new fixture clip would need this index checked.
    const Packet& key2 = clip.packets[12];
    ASSERT_EQ(decoder.Decode(clip.Data(key2), key2.size, rgb.data(), kWidth, kHeight), CAvPictureDecoder::Picture);
    // Compared with reference picture 12, which shows that nothing of the damage is carried over.
    EXPECT_GT(Psnr(rgb.data(), clip.reference.data() + 12 * kPictureBytes, kPictureBytes), 40.0);
}

// The code goes into both the subtype and biCompression, as in an AVI's video type. Header fields
// not set here stay zero.
CMediaType Mpeg4Type(DWORD fourcc, LONG width, LONG height)
{
    CMediaType mt;
    GUID subtype = MEDIASUBTYPE_PCM;
    subtype.Data1 = fourcc;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER vih = {};
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biCompression = fourcc;
    // SetFormat copies the block, so the local header may go out of scope.
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
    return mt;
}

// Asks the filter about types directly, without a graph or a connected pin. Besides the codes, the
// cases cover a negative height, which marks a top-down picture and is taken, and a zero width, a
// zero height and a width of 9000, which are refused.
TEST(Mpeg4VideoDecoderFilter, TakesTheMpeg4FourccsInEitherCaseAndNothingElse)
{
    HRESULT hr = S_OK;
    CUnknown* unknown = CMpeg4VideoDecoder::CreateInstance(nullptr, &hr);
    ASSERT_TRUE(unknown);
    CMpeg4VideoDecoder* filter = static_cast<CMpeg4VideoDecoder*>(unknown);
    // A base-class object starts with a count of zero; this reference keeps the filter alive until
    // the release at the end, which destroys it.
    unknown->NonDelegatingAddRef();
    const struct {
        const char* fourcc;
        LONG width, height;
        bool taken;
    } cases[] = {
        {"XVID", 640, 480, true},  {"xvid", 640, 480, true},  {"DIVX", 640, 480, true}, {"divx", 640, 480, true},
        {"DX50", 640, 480, true},  {"dx50", 640, 480, true},  {"FMP4", 640, 480, true}, {"fmp4", 640, 480, true},
        {"MP4V", 640, 480, true},  {"mp4v", 640, 480, true},  {"XVID", 320, -240, true}, {"H264", 640, 480, false},
        {"MJPG", 640, 480, false}, {"DIV3", 640, 480, false}, {"XVID", 0, 480, false},  {"XVID", 640, 0, false},
        {"XVID", 9000, 480, false},
    };
    for (const auto& c : cases) {
        // The first character lands in the lowest byte, so "XVID" becomes 0x44495658; upper and
        // lower case are therefore different codes.
        const DWORD fourcc = MAKEFOURCC(c.fourcc[0], c.fourcc[1], c.fourcc[2], c.fourcc[3]);
        const CMediaType mt = Mpeg4Type(fourcc, c.width, c.height);
        EXPECT_EQ(filter->CheckInputType(&mt) == S_OK, c.taken) << c.fourcc << " " << c.width << "x" << c.height;
    }
    // A FOURCC GUID with another tail is no FOURCC subtype.
    GUID odd = MEDIASUBTYPE_PCM;
    odd.Data1 = MAKEFOURCC('X', 'V', 'I', 'D');
    // Flips the lowest bit of the GUID's last byte, 0x71 to 0x70, while Data1 still reads XVID, so
    // a check of Data1 alone would wrongly accept it.
    odd.Data4[7] ^= 1;
    EXPECT_FALSE(IsMpeg4Subtype(odd));
    unknown->NonDelegatingRelease();
}

}  // namespace
