/*
 * Appends video elementary-stream headers and pictures of intra macroblocks to one bit buffer, in
 * the order of the calls. Sequence belongs before Picture: the fields it stores decide whether a
 * coding extension follows the picture header and how many macroblocks the slices cover. Picture
 * writes its headers and hands over to IntraSlices, which sends each DC value as a difference from
 * its predictor, so one value at the start of a slice colours the whole row. The remaining calls
 * append one unit each without consulting the stored fields.
 */
#include "StreamBuilder.h"

void StreamBuilder::Sequence(const SequenceFields& s)
{
    seq_ = s;
    w_.StartCode(0xB3);
    // Only the low 12 bits fit here; the MPEG-2 extension carries the two bits above them. A width
    // of 4160 (0x1040) goes out as 64 here and 1 there.
    w_.Bits((uint32_t)s.width & 0xFFF, 12);
    w_.Bits((uint32_t)s.height & 0xFFF, 12);
    w_.Bits((uint32_t)s.aspect, 4);
    w_.Bits((uint32_t)s.frameRateCode, 4);
    w_.Bits((uint32_t)s.bitRate & 0x3FFFF, 18);
    w_.Bits(1, 1);    // marker
    w_.Bits(20, 10);  // vbv_buffer_size
    w_.Bits(0, 1);    // constrained
    w_.Bits(0, 1);    // default intra matrix
    w_.Bits(0, 1);    // default non-intra matrix
    if (!s.mpeg2)
        return;
    w_.StartCode(0xB5);
    w_.Bits(1, 4);
    w_.Bits(0x48, 8);  // main profile, main level
    w_.Bits(s.progressive ? 1 : 0, 1);
    w_.Bits((uint32_t)s.chromaFormat, 2);
    w_.Bits((uint32_t)s.width >> 12, 2);
    w_.Bits((uint32_t)s.height >> 12, 2);
    w_.Bits(0, 12);  // bit_rate_extension
    w_.Bits(1, 1);
    w_.Bits(0, 8);
    w_.Bits(s.lowDelay ? 1 : 0, 1);
    w_.Bits((uint32_t)s.frameRateN, 2);
    w_.Bits((uint32_t)s.frameRateD, 5);
    if (s.displayExtension) {
        w_.StartCode(0xB5);
        w_.Bits(2, 4);
        w_.Bits(5, 3);
        w_.Bits(0, 1);
        w_.Bits((uint32_t)s.displayWidth, 14);
        w_.Bits(1, 1);
        w_.Bits((uint32_t)s.displayHeight, 14);
    }
}

void StreamBuilder::Gop(bool closed)
{
    w_.StartCode(0xB8);
    w_.Bits(0, 1);
    w_.Bits(0, 5);
    w_.Bits(0, 6);
    w_.Bits(1, 1);
    w_.Bits(0, 6);
    w_.Bits(0, 6);
    w_.Bits(closed ? 1 : 0, 1);
    w_.Bits(0, 1);
}

void StreamBuilder::Picture(const PictureFields& p)
{
    w_.StartCode(0x00);
    w_.Bits((uint32_t)p.temporalReference, 10);
    w_.Bits((uint32_t)p.codingType, 3);
    w_.Bits(0xFFFF, 16);
    if (p.codingType == 2 || p.codingType == 3) {
        w_.Bits(0, 1);
        w_.Bits(1, 3);
        w_.Bits(0, 1);
        w_.Bits(1, 3);
    }
    if (seq_.mpeg2) {
        w_.StartCode(0xB5);
        w_.Bits(8, 4);
        for (int i = 0; i < 4; ++i)
            w_.Bits(p.codingType == 1 ? 15 : 1, 4);
        // At 8 bits the DC predictors start each slice at 128, which is why IntraSlices codes luma
        // - 128.
        w_.Bits(0, 2);  // intra_dc_precision 8 bits
        w_.Bits((uint32_t)p.structure, 2);
        w_.Bits(0, 1);  // top_field_first
        w_.Bits(1, 1);  // frame_pred_frame_dct
        w_.Bits(0, 1);  // concealment
        w_.Bits(0, 1);  // q_scale_type
        // Zero selects the coefficient table whose end-of-block code is 10, the one IntraSlices
        // writes.
        w_.Bits(0, 1);  // intra_vlc_format
        w_.Bits(0, 1);  // alternate_scan
        w_.Bits(0, 1);  // repeat_first_field
        w_.Bits(1, 1);  // chroma_420_type
        w_.Bits(seq_.progressive ? 1 : 0, 1);
        w_.Bits(0, 1);  // composite_display
    }
    IntraSlices(p);
}

namespace {

// dct_dc_size_luminance codes by size.
const char* const kLumaDcSize[12] = {"100",   "00",     "01",      "101",      "110",       "1110",
                                     "11110", "111110", "1111110", "11111110", "111111110", "111111111"};

void PutDcDifferential(mvxtest::BitWriter& w, int diff, bool luma)
{
    // The size is the number of bits in the magnitude. A negative value is sent as diff + 2^size -
    // 1, which leaves its top bit 0: 5 has size 3 and bits 101, while -5 has size 3 and bits 010.
    // The luma table ends at size 11.
    int size = 0;
    for (int a = diff < 0 ? -diff : diff; a; a >>= 1)
        ++size;
    if (luma)
        w.BitsText(kLumaDcSize[size]);
    else
        w.BitsText(size == 0 ? "00" : "01");  // chroma: only sizes 0 and 1 are used
    if (size)
        w.Bits((uint32_t)(diff > 0 ? diff : diff + (1 << size) - 1), size);
}

}  // namespace

void StreamBuilder::IntraSlices(const PictureFields& p)
{
    const int mbWidth = (seq_.width + 15) / 16;
    int height = (seq_.height + 15) & ~15;
    // Interlaced frames round up to 32 lines so that each field has whole macroblock rows: 48
    // lines become 64, which gives 4 rows in a frame picture and 2 in a field picture.
    if (seq_.mpeg2 && !seq_.progressive)
        height = (seq_.height + 31) & ~31;
    const int lines = p.structure == 3 ? height : height / 2;
    const int rows = lines / 16;
    // Intra macroblock type codes of I, P, B and D pictures.
    const char* type = p.codingType == 1 ? "1" : p.codingType == 4 ? "1" : "00011";
    for (int row = 0; row < rows; ++row) {
        w_.StartCode((uint8_t)(row == 0 ? p.firstSlice : row + 1));
        w_.Bits((uint32_t)p.quantiserCode, 5);  // quantiser_scale_code
        w_.Bits(0, 1);                          // no extra information
        for (int mb = 0; mb < mbWidth; ++mb) {
            w_.BitsText("1");  // address increment 1
            w_.BitsText(type);
            for (int b = 0; b < 6; ++b) {
                // The first luma block of the slice carries the value; the rest
                // repeat their predictors.
                const int diff = (b == 0 && mb == 0) ? p.luma - 128 : 0;
                PutDcDifferential(w_, diff, b < 4);
                if (p.firstAcLevel && b == 0 && mb == 0 && row == 0) {
                    w_.BitsText("000001");  // escape, run 0
                    w_.Bits(0, 6);
                    // The level is in 12-bit two's complement, so -3 goes out as 0xFFD.
                    w_.Bits((uint32_t)p.firstAcLevel & 0xFFF, 12);
                }
                // D pictures hold DC values alone: their blocks have no end code, and a single bit
                // closes the macroblock instead.
                if (p.codingType != 4)
                    w_.BitsText("10");  // end of block
            }
            if (p.codingType == 4)
                w_.BitsText("1");  // end of macroblock
        }
    }
}

void StreamBuilder::Padding()
{
    w_.StartCode(0xBE);
    w_.Bits(0xFFFF, 16);
}

void StreamBuilder::SequenceEnd()
{
    w_.StartCode(0xB7);
}

void StreamBuilder::Bytes(const std::vector<uint8_t>& raw)
{
    w_.Align().Append(raw);
}
