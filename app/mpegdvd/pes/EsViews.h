// Views of elementary-stream headers: the MPEG audio frame header, the
// MPEG video sequence and picture headers and the AC-3 sync frame header.
#pragma once

#include "ByteCursor.h"

#include "mpegcore/StartCodes.h"
#include "mpegcore/VideoSequence.h"

namespace qorv {
namespace aes {

// MPEG audio frame header, 4 bytes.
class Header : public View {
public:
    static constexpr int kSize = 4;
    Header() = default;
    explicit Header(const u8* p) : View(p) {}

    // The 12-bit sync word 0xFFF.
    bool isSync() const { return p_[0] == 0xFF && (p_[1] & 0xF0) == 0xF0; }
    unsigned id() const { return (p_[1] >> 3) & 1u; }
    // 3 layer I, 2 layer II, 1 layer III, 0 reserved.
    unsigned layer() const { return (p_[1] >> 1) & 3u; }
    unsigned protection() const { return p_[1] & 1u; }
    unsigned bitRateIndex() const { return p_[2] >> 4; }
    unsigned samplingIndex() const { return (p_[2] >> 2) & 3u; }
    unsigned padding() const { return (p_[2] >> 1) & 1u; }
    unsigned privateBit() const { return p_[2] & 1u; }
    unsigned mode() const { return p_[3] >> 6; }
    unsigned modeExtension() const { return (p_[3] >> 4) & 3u; }
    unsigned copyright() const { return (p_[3] >> 3) & 1u; }
    unsigned original() const { return (p_[3] >> 2) & 1u; }
    unsigned emphasis() const { return p_[3] & 3u; }

    // Sampling frequency in Hz; 1 for the reserved index 3. MPEG-2 low
    // sampling rates (id 0) give half the MPEG-1 rates.
    int sampleRate() const;
    // Bit rate in bit/s: 0 for the free format index 0 and a reserved
    // layer, -1 for the forbidden index 15.
    int bitRate() const;
    // Samples of one frame: 384 for layer I, 576 for layer III at low
    // sampling rates, else 1152.
    int samplesPerFrame() const;
    // Frame length in bytes including the padding slot; 0 when it cannot
    // be computed from this header.
    int frameLength() const;
};

}  // namespace aes

namespace ves {

// MPEG video sequence header (00 00 01 B3 and 8 bytes of fields).
class SequenceHeader : public View {
public:
    static constexpr int kSize = 12;
    SequenceHeader() = default;
    explicit SequenceHeader(const u8* p) : View(p) {}

    bool isSync() const { return p_[0] == 0 && p_[1] == 0 && p_[2] == 1 && p_[3] == mpegcore::kSequenceHeaderCode; }
    unsigned horizontalSize() const { return mpegcore::seq::horizontalSize(p_ + 4); }
    unsigned verticalSize() const { return mpegcore::seq::verticalSize(p_ + 4); }
    unsigned aspectRatio() const { return mpegcore::seq::aspectRatio(p_ + 4); }
    unsigned frameRateCode() const { return mpegcore::seq::frameRateCode(p_ + 4); }
    // 18 bits in units of 400 bit/s.
    unsigned bitRateValue() const { return mpegcore::seq::bitRateValue(p_ + 4); }
    unsigned marker() const { return mpegcore::seq::marker(p_ + 4); }
    unsigned vbvBufferSize() const { return mpegcore::seq::vbvBufferSize(p_ + 4); }
    unsigned constrained() const { return mpegcore::seq::constrained(p_ + 4); }
    unsigned loadIntraMatrix() const { return mpegcore::seq::loadIntraMatrix(p_ + 4); }
    unsigned lastBit() const { return mpegcore::seq::lastBit(p_ + 4); }
};

// Picture coding types.
enum PictureType { PICTURE_I = 1, PICTURE_P = 2, PICTURE_B = 3, PICTURE_D = 4 };

// MPEG video picture header (00 00 01 00 and the first 4 bytes of fields).
class PictureHeader : public View {
public:
    static constexpr int kSize = 8;
    PictureHeader() = default;
    explicit PictureHeader(const u8* p) : View(p) {}

    bool isSync() const { return p_[0] == 0 && p_[1] == 0 && p_[2] == 1 && p_[3] == 0x00; }
    unsigned temporalReference() const { return (unsigned(p_[4]) << 2) | (p_[5] >> 6); }
    unsigned codingType() const { return (p_[5] >> 3) & 7u; }
    unsigned vbvDelay() const { return ((p_[5] & 7u) << 13) | (unsigned(p_[6]) << 5) | (p_[7] >> 3); }
};

// Frame rate of a frame_rate_code 1 to 8 (ISO/IEC 13818-2); 0 otherwise.
double frameRateOfCode(unsigned code);

}  // namespace ves

namespace ac3 {

// AC-3 sync frame header: sync word 0B 77, CRC, then fscod and frmsizecod.
class Header : public View {
public:
    static constexpr int kSize = 5;
    Header() = default;
    explicit Header(const u8* p) : View(p) {}

    bool isSync() const { return p_[0] == 0x0B && p_[1] == 0x77; }
    unsigned fscod() const { return p_[4] >> 6; }
    unsigned frmsizecod() const { return p_[4] & 0x3Fu; }
    // Frame length in bytes (twice the frame size table's word count); 0
    // without sync, for frmsizecod 38 or above and for fscod 3.
    int frameLength() const;
    // Nominal bit rate in bit/s; 0 when frmsizecod is out of range.
    int bitRate() const;
};

}  // namespace ac3
}  // namespace qorv
