// Text forms of the header views.
#include "HeaderText.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qorv;

namespace {

// A fresh stream for each print keeps the number base or fill left by one view out of the next
// text.
template <class V> std::string text(const V& v)
{
    std::ostringstream os;
    os << v;
    return os.str();
}

}  // namespace

TEST(HeaderText, SyncedViewsPrintTheirFieldsAndOthersTheirNosyncText)
{
    u8 pack[14];
    prs::PackHeader(pack).write(Timestamp(300, 1), 5, 25200, 0);
    EXPECT_EQ("scr:1|300 ext:5 muxrate:25200 stLength 0", text(prs::PackHeader(pack)));
    // The start code stays whole; byte 4 no longer begins with the bits 01, and that alone loses
    // sync.
    pack[4] = 0x21;
    EXPECT_EQ("nosync( prs::PackHeader )", text(prs::PackHeader(pack)));

    const u8 padding[6] = {0, 0, 1, 0xBE, 0x07, 0xEC};
    EXPECT_EQ("0xbe 2028", text(pes::Header(padding)));
    const u8 bad[6] = {0, 1, 1, 0xBE, 0, 0};
    EXPECT_EQ("nosync( pes::Header )", text(pes::Header(bad)));

    const u8 sh[3] = {0x81, 0x80, 5};
    EXPECT_EQ(" ORI PTS 5", text(pes::StreamHeader(sh)));
    // 0x90 holds the marker bits 10 and the scrambling bits 01; the text shows the latter masked
    // but not shifted, hence 16 and not 1.
    const u8 scrambled[3] = {0x90, 0x00, 0};
    EXPECT_EQ("scr16 0", text(pes::StreamHeader(scrambled)));
    const u8 allFlags[3] = {0x8F, 0xFF, 20};
    EXPECT_EQ(" PRI ALI CPY ORI PTS DTS ESCR ESRT TM CINF CRC EXT 20", text(pes::StreamHeader(allFlags)));
    const u8 noMarker[3] = {0x41, 0, 0};
    EXPECT_EQ("nosync( pes::StreamHeader )", text(pes::StreamHeader(noMarker)));

    const struct {
        u8 b;
        const char* s;
    } subs[] = {{0x82, "AC3 2"}, {0x80, "AC3"},         {0x20, "SubPicture"}, {0x3F, "SubPicture 31"},
                {0xFF, "FREE"},  {0x43, "UNDEFINED 3"}, {0x00, "PCI"},        {0xA1, "PCM 1"}};
    // The number comes from the low bits, as in 0x3F & 0x1F = 31, and a zero is left out, so 0x80
    // prints a plain AC3.
    for (const auto& s : subs)
        EXPECT_EQ(s.s, text(pes::SubstreamId(&s.b)));
    EXPECT_EQ("", text(pes::SubstreamClass(10)));

    const u8 seq[12] = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0x17, 0xED, 0x23, 0x80};
    EXPECT_EQ("hsize = 720, vsize = 576, aratio = 2, frate = 3, brate = 24500, mark = 1, vbv = 112, conpar = 0, "
              "iqmat = 0, xbit = 0",
              text(ves::SequenceHeader(seq)));
    EXPECT_EQ("nosync( ves::SequenceHeader )", text(ves::SequenceHeader(padding)));
    // Byte 5 is 10 001 111 in bits: the end of tempref (2), type 1 and the first three of the
    // sixteen set vbv bits.
    const u8 pic[8] = {0, 0, 1, 0, 0x00, 0x8F, 0xFF, 0xF8};
    EXPECT_EQ("tempref = 2 ctype1 vbv65535", text(ves::PictureHeader(pic)));

    const u8 entry[3] = {0xB9, 0xE0, 0xE8};
    EXPECT_EQ("b9 scale 232", text(pes::PSTDBuffer(entry)));
    const u8 lpcm[6] = {7, 0, 4, 0x13, 0x01, 0x80};
    EXPECT_EQ("numFrameHeaders 7, fauPointer 4, emphasis 0, mute 0, frameNum 19, quantWordLength 0, frequency 0, "
              "numChannels 1, dynamicRange 128",
              text(pes::LpcmHeader(lpcm)));
    const u8 ac3[3] = {2, 0x01, 0x00};
    EXPECT_EQ("numFrameHeaders 2, fauPointer 256", text(pes::Ac3Header(ac3)));

    u8 sys[12];
    prs::SystemHeader s(sys);
    s.setStartCode();
    s.setHeaderLength(18);
    s.setRateBound(25200);
    s.setAudioBound(1, false, true);
    s.setVideoBound(true, true, 1);
    s.setRateRestriction(false);
    // Flags set to false leave no word in the text, as the second argument of setAudioBound shows.
    EXPECT_EQ("len:18 rb:25200 ab:1 csps alk vlk vb:1", text(s));

    // The stream's number base survives a printer.
    std::ostringstream os;
    // The length must print in decimal although hex is already set; the 255 behind it shows that
    // hex is back.
    os << std::hex << pes::Header(padding) << ' ' << 255;
    EXPECT_EQ("0xbe 2028 ff", os.str());
}
