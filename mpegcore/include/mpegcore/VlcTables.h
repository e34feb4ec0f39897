// Variable-length code tables of MPEG-1/2 video (ISO/IEC 13818-2 annex B)
// and the small constant tables of slice data. One definition serves the
// decoder, which looks codes up by their bits, and the requantiser, which
// also writes them back by their values.
#pragma once

#include <stdint.h>

#include <vector>

// One code of a table: its bits as text ("0000 11", blanks ignored) and the
// value it stands for.
struct VlcCode {
    const char* bits;
    int16_t value;
};

// A prefix code looked up from the next 16 bits of the stream. Codes are
// grouped by their number of leading zeros; each group has a small table
// indexed by the bits after its first one, so one lookup decodes any code
// of up to 16 bits. The inverse, from a value to its code, is kept beside
// it for writers.
class VlcTable {
public:
    struct Entry {
        int16_t value;
        uint8_t length;  // 0: no code begins with these bits
    };

    // Bits that begin no code look up as invalidValue with length 0.
    VlcTable(const VlcCode* codes, int count, int16_t invalidValue = 0);

    // The code that begins the 16 bits of peek16 (the next bit in bit 15).
    const Entry& Lookup(uint32_t peek16) const
    {
        if (peek16 == 0)
            return zeros_;
        const int zeros = __builtin_clz(peek16) - 16;
        const uint32_t rest = (peek16 << (zeros + 1)) & 0xFFFF;
        return entries_[base_[zeros] + (rest >> (16 - bits_[zeros]))];
    }

    struct Code {
        uint32_t bits;   // the code in its low `length` bits
        uint8_t length;  // 0: no code stands for the value
    };
    // The code of a value of the table (the first listed, should two share it).
    Code Encode(int value) const
    {
        const int k = value - lowestValue_;
        if (k < 0 || k >= (int)codes_.size())
            return Code{0, 0};
        return codes_[k];
    }

private:
    std::vector<Entry> entries_;
    std::vector<Code> codes_;  // by value - lowestValue_
    int lowestValue_ = 0;
    uint16_t base_[17];
    uint8_t bits_[17];
    Entry zeros_ = {0, 0};  // what 16 zero bits decode to
};

// Macroblock type bits (tables B-2 to B-4 and the D-picture type).
enum MacroblockTypeBits {
    MbQuant = 1,
    MbMotionForward = 2,
    MbMotionBackward = 4,
    MbPattern = 8,
    MbIntra = 16,
};

// Special values of the address-increment table.
const int16_t MbaEscape = 100;    // adds 33
const int16_t MbaStuffing = 101;  // passed over

// DCT coefficient entries: run in bits 0 to 5, level in bits 6 and up.
const int16_t DctEndOfBlock = -1;
const int16_t DctEscape = -2;
const int16_t DctInvalid = -3;
inline int DctRun(int16_t value)
{
    return value & 63;
}
inline int DctLevel(int16_t value)
{
    return value >> 6;
}

extern const VlcTable MbAddressIncrementTable;  // B-1
extern const VlcTable MbTypeITable;             // B-2
extern const VlcTable MbTypePTable;             // B-3
extern const VlcTable MbTypeBTable;             // B-4
extern const VlcTable CodedBlockPatternTable;   // B-9
extern const VlcTable MotionCodeTable;          // B-10, magnitude; a sign bit follows all but 0
extern const VlcTable DcSizeLumaTable;          // B-12
extern const VlcTable DcSizeChromaTable;        // B-13
extern const VlcTable DctTableZero;             // B-14, (0, 1) as "11"; a sign bit follows
extern const VlcTable DctTableOne;              // B-15

// Table 7-6: the non-linear quantiser scale by quantiser_scale_code.
extern const uint8_t NonLinearQuantiserScale[32];

// The default intra quantiser matrix (ISO/IEC 13818-2 6.3.11) in the order
// of the zigzag scan, as a sequence header would carry it.
extern const uint8_t DefaultIntraMatrixZigzag[64];
