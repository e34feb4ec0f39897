/*
 * Lists variable-length codes as text and turns each list, during static initialisation, into a
 * VlcTable that works in both directions. The constructor groups the codes by leading zeros, gives
 * each group a slice of one entry array wide enough for its longest code, and repeats shorter
 * codes over the slots they leave open, so that Lookup needs a single index. The same pass over a
 * list fills the array from value to code that Encode reads. The tables are const once built, so
 * readers share no changing state.
 */
#include "mpegcore/VlcTables.h"

#include <string>

namespace {

// Keeps just the digits, so the blanks in the lists are free layout. For "0000 11" it returns six
// characters: the string's size is the code length, and the position of its first '1' is the
// number of leading zeros.
std::string BitsOf(const char* text)
{
    std::string bits;
    for (const char* p = text; *p; ++p)
        if (*p == '0' || *p == '1')
            bits += *p;
    return bits;
}

// Works on arrays only; given a pointer it would divide the pointer's size instead. The joined DCT
// lists are vectors and pass their size() for that reason.
#define MVX_COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

// Values with a sign bit after the code are listed without it.
#define RL(run, level) (int16_t)((run) | ((level) << 6))

// The largest increment with a code of its own is 33; a larger one is written as escapes followed
// by a plain code. An increment of 40 is one MbaEscape and then 7, "0001 0". The two special
// values lie above 33, so they cannot be mistaken for an increment.
const VlcCode kMbAddressIncrement[] = {
    {"1", 1},
    {"011", 2},
    {"010", 3},
    {"0011", 4},
    {"0010", 5},
    {"0001 1", 6},
    {"0001 0", 7},
    {"0000 111", 8},
    {"0000 110", 9},
    {"0000 1011", 10},
    {"0000 1010", 11},
    {"0000 1001", 12},
    {"0000 1000", 13},
    {"0000 0111", 14},
    {"0000 0110", 15},
    {"0000 0101 11", 16},
    {"0000 0101 10", 17},
    {"0000 0101 01", 18},
    {"0000 0101 00", 19},
    {"0000 0100 11", 20},
    {"0000 0100 10", 21},
    {"0000 0100 011", 22},
    {"0000 0100 010", 23},
    {"0000 0100 001", 24},
    {"0000 0100 000", 25},
    {"0000 0011 111", 26},
    {"0000 0011 110", 27},
    {"0000 0011 101", 28},
    {"0000 0011 100", 29},
    {"0000 0011 011", 30},
    {"0000 0011 010", 31},
    {"0000 0011 001", 32},
    {"0000 0011 000", 33},
    {"0000 0001 111", MbaStuffing},
    {"0000 0001 000", MbaEscape},
};

// The values are sets of flags, and the same set has different codes in the three picture types:
// plain MbIntra is "1" here but "0001 1" in the P and B lists. A reader or writer must therefore
// pick the table by picture type. No listed set is 0, the value returned for bits that begin no
// code.
const VlcCode kMbTypeI[] = {
    {"1", MbIntra},
    {"01", MbIntra | MbQuant},
};

const VlcCode kMbTypeP[] = {
    {"1", MbMotionForward | MbPattern},
    {"01", MbPattern},
    {"001", MbMotionForward},
    {"0001 1", MbIntra},
    {"0001 0", MbQuant | MbMotionForward | MbPattern},
    {"0000 1", MbQuant | MbPattern},
    {"0000 01", MbQuant | MbIntra},
};

const VlcCode kMbTypeB[] = {
    {"10", MbMotionForward | MbMotionBackward},
    {"11", MbMotionForward | MbMotionBackward | MbPattern},
    {"010", MbMotionBackward},
    {"011", MbMotionBackward | MbPattern},
    {"0010", MbMotionForward},
    {"0011", MbMotionForward | MbPattern},
    {"0001 1", MbIntra},
    {"0001 0", MbQuant | MbMotionForward | MbMotionBackward | MbPattern},
    {"0000 11", MbQuant | MbMotionForward | MbPattern},
    {"0000 10", MbQuant | MbMotionBackward | MbPattern},
    {"0000 01", MbQuant | MbIntra},
};

// Each value is a mask of six blocks, the four luma blocks in the upper bits and the two chroma
// blocks in the lower ones. The shortest code goes to 60, binary 111100: all luma, no chroma. The
// value 0 is a listed code too, so a failed lookup shows in its length of 0 and not in its value.
const VlcCode kCodedBlockPattern[] = {
    {"111", 60},         {"1101", 4},         {"1100", 8},         {"1011", 16},        {"1010", 32},
    {"1001 1", 12},      {"1001 0", 48},      {"1000 1", 20},      {"1000 0", 40},      {"0111 1", 28},
    {"0111 0", 44},      {"0110 1", 52},      {"0110 0", 56},      {"0101 1", 1},       {"0101 0", 61},
    {"0100 1", 2},       {"0100 0", 62},      {"0011 11", 24},     {"0011 10", 36},     {"0011 01", 3},
    {"0011 00", 63},     {"0010 111", 5},     {"0010 110", 9},     {"0010 101", 17},    {"0010 100", 33},
    {"0010 011", 6},     {"0010 010", 10},    {"0010 001", 18},    {"0010 000", 34},    {"0001 1111", 7},
    {"0001 1110", 11},   {"0001 1101", 19},   {"0001 1100", 35},   {"0001 1011", 13},   {"0001 1010", 49},
    {"0001 1001", 21},   {"0001 1000", 41},   {"0001 0111", 14},   {"0001 0110", 50},   {"0001 0101", 22},
    {"0001 0100", 42},   {"0001 0011", 15},   {"0001 0010", 51},   {"0001 0001", 23},   {"0001 0000", 43},
    {"0000 1111", 25},   {"0000 1110", 37},   {"0000 1101", 26},   {"0000 1100", 38},   {"0000 1011", 29},
    {"0000 1010", 45},   {"0000 1001", 53},   {"0000 1000", 57},   {"0000 0111", 30},   {"0000 0110", 46},
    {"0000 0101", 54},   {"0000 0100", 58},   {"0000 0011 1", 31}, {"0000 0011 0", 47}, {"0000 0010 1", 55},
    {"0000 0010 0", 59}, {"0000 0001 1", 27}, {"0000 0001 0", 39}, {"0000 0000 1", 0},
};

// Only magnitudes are listed, so a writer has to look up the absolute value and add the sign
// itself: Encode(-3) falls below the lowest value, 0, and returns a code of length 0.
const VlcCode kMotionCode[] = {
    {"1", 0},
    {"01", 1},
    {"001", 2},
    {"0001", 3},
    {"0000 11", 4},
    {"0000 101", 5},
    {"0000 100", 6},
    {"0000 011", 7},
    {"0000 0101 1", 8},
    {"0000 0101 0", 9},
    {"0000 0100 1", 10},
    {"0000 0100 01", 11},
    {"0000 0100 00", 12},
    {"0000 0011 11", 13},
    {"0000 0011 10", 14},
    {"0000 0011 01", 15},
    {"0000 0011 00", 16},
};

// The value is the number of bits of the DC difference that follow the code. "00" has no 1 bit to
// group it by, so the constructor handles it apart; the chroma list has such a code as well, there
// standing for 0.
const VlcCode kDcSizeLuma[] = {
    {"100", 0},    {"00", 1},      {"01", 2},       {"101", 3},       {"110", 4},          {"1110", 5},
    {"1111 0", 6}, {"1111 10", 7}, {"1111 110", 8}, {"1111 1110", 9}, {"1111 1111 0", 10}, {"1111 1111 1", 11},
};

const VlcCode kDcSizeChroma[] = {
    {"00", 0},      {"01", 1},       {"10", 2},        {"110", 3},         {"1110", 4},          {"1111 0", 5},
    {"1111 10", 6}, {"1111 110", 7}, {"1111 1110", 8}, {"1111 1111 0", 9}, {"1111 1111 10", 10}, {"1111 1111 11", 11},
};

// DCT coefficients, table zero (B-14) without the codes it shares with
// table one.
const VlcCode kDctZeroOwn[] = {
    {"10", DctEndOfBlock},
    {"11", RL(0, 1)},
    {"011", RL(1, 1)},
    {"0100", RL(0, 2)},
    {"0101", RL(2, 1)},
    {"0010 1", RL(0, 3)},
    {"0011 1", RL(3, 1)},
    {"0011 0", RL(4, 1)},
    {"0001 10", RL(1, 2)},
    {"0001 11", RL(5, 1)},
    {"0001 01", RL(6, 1)},
    {"0001 00", RL(7, 1)},
    {"0000 110", RL(0, 4)},
    {"0000 100", RL(2, 2)},
    {"0000 111", RL(8, 1)},
    {"0000 101", RL(9, 1)},
    {"0000 01", DctEscape},
    {"0010 0110", RL(0, 5)},
    {"0010 0001", RL(0, 6)},
    {"0010 0101", RL(1, 3)},
    {"0010 0100", RL(3, 2)},
    {"0010 0111", RL(10, 1)},
    {"0010 0011", RL(11, 1)},
    {"0010 0010", RL(12, 1)},
    {"0010 0000", RL(13, 1)},
    {"0000 0010 10", RL(0, 7)},
    {"0000 0011 00", RL(1, 4)},
    {"0000 0010 11", RL(2, 3)},
    {"0000 0011 11", RL(4, 2)},
    {"0000 0010 01", RL(5, 2)},
    {"0000 0011 10", RL(14, 1)},
    {"0000 0011 01", RL(15, 1)},
    {"0000 0010 00", RL(16, 1)},
    {"0000 0001 1101", RL(0, 8)},
    {"0000 0001 1000", RL(0, 9)},
    {"0000 0001 0011", RL(0, 10)},
    {"0000 0001 0000", RL(0, 11)},
    {"0000 0001 1011", RL(1, 5)},
    {"0000 0001 0100", RL(2, 4)},
    {"0000 0000 1101 0", RL(0, 12)},
    {"0000 0000 1100 1", RL(0, 13)},
    {"0000 0000 1100 0", RL(0, 14)},
    {"0000 0000 1011 1", RL(0, 15)},
};

// Table one (B-15) without the shared codes.
const VlcCode kDctOneOwn[] = {
    {"0110", DctEndOfBlock},     {"10", RL(0, 1)},          {"010", RL(1, 1)},          {"110", RL(0, 2)},
    {"0010 1", RL(2, 1)},        {"0111", RL(0, 3)},        {"0011 1", RL(3, 1)},       {"0001 10", RL(4, 1)},
    {"0011 0", RL(1, 2)},        {"0001 11", RL(5, 1)},     {"0000 110", RL(6, 1)},     {"0000 100", RL(7, 1)},
    {"1110 0", RL(0, 4)},        {"0000 111", RL(2, 2)},    {"0000 101", RL(8, 1)},     {"1111 000", RL(9, 1)},
    {"0000 01", DctEscape},      {"1110 1", RL(0, 5)},      {"0001 01", RL(0, 6)},      {"1111 001", RL(1, 3)},
    {"0010 0110", RL(3, 2)},     {"1111 010", RL(10, 1)},   {"0010 0001", RL(11, 1)},   {"0010 0101", RL(12, 1)},
    {"0010 0100", RL(13, 1)},    {"0001 00", RL(0, 7)},     {"0010 0111", RL(1, 4)},    {"1111 1100", RL(2, 3)},
    {"1111 1101", RL(4, 2)},     {"0000 0010 0", RL(5, 2)}, {"0000 0010 1", RL(14, 1)}, {"0000 0011 1", RL(15, 1)},
    {"0000 0011 01", RL(16, 1)}, {"1111 011", RL(0, 8)},    {"1111 100", RL(0, 9)},     {"0010 0011", RL(0, 10)},
    {"0010 0010", RL(0, 11)},    {"0010 0000", RL(1, 5)},   {"0000 0011 00", RL(2, 4)}, {"1111 1010", RL(0, 12)},
    {"1111 1011", RL(0, 13)},    {"1111 1110", RL(0, 14)},  {"1111 1111", RL(0, 15)},
};

// The long codes both tables share.
const VlcCode kDctShared[] = {
    {"0000 0001 1100", RL(3, 3)},       {"0000 0001 0010", RL(4, 3)},       {"0000 0001 1110", RL(6, 2)},
    {"0000 0001 0101", RL(7, 2)},       {"0000 0001 0001", RL(8, 2)},       {"0000 0001 1111", RL(17, 1)},
    {"0000 0001 1010", RL(18, 1)},      {"0000 0001 1001", RL(19, 1)},      {"0000 0001 0111", RL(20, 1)},
    {"0000 0001 0110", RL(21, 1)},      {"0000 0000 1011 0", RL(1, 6)},     {"0000 0000 1010 1", RL(1, 7)},
    {"0000 0000 1010 0", RL(2, 5)},     {"0000 0000 1001 1", RL(3, 4)},     {"0000 0000 1001 0", RL(5, 3)},
    {"0000 0000 1000 1", RL(9, 2)},     {"0000 0000 1000 0", RL(10, 2)},    {"0000 0000 1111 1", RL(22, 1)},
    {"0000 0000 1111 0", RL(23, 1)},    {"0000 0000 1110 1", RL(24, 1)},    {"0000 0000 1110 0", RL(25, 1)},
    {"0000 0000 1101 1", RL(26, 1)},    {"0000 0000 0111 11", RL(0, 16)},   {"0000 0000 0111 10", RL(0, 17)},
    {"0000 0000 0111 01", RL(0, 18)},   {"0000 0000 0111 00", RL(0, 19)},   {"0000 0000 0110 11", RL(0, 20)},
    {"0000 0000 0110 10", RL(0, 21)},   {"0000 0000 0110 01", RL(0, 22)},   {"0000 0000 0110 00", RL(0, 23)},
    {"0000 0000 0101 11", RL(0, 24)},   {"0000 0000 0101 10", RL(0, 25)},   {"0000 0000 0101 01", RL(0, 26)},
    {"0000 0000 0101 00", RL(0, 27)},   {"0000 0000 0100 11", RL(0, 28)},   {"0000 0000 0100 10", RL(0, 29)},
    {"0000 0000 0100 01", RL(0, 30)},   {"0000 0000 0100 00", RL(0, 31)},   {"0000 0000 0011 000", RL(0, 32)},
    {"0000 0000 0010 111", RL(0, 33)},  {"0000 0000 0010 110", RL(0, 34)},  {"0000 0000 0010 101", RL(0, 35)},
    {"0000 0000 0010 100", RL(0, 36)},  {"0000 0000 0010 011", RL(0, 37)},  {"0000 0000 0010 010", RL(0, 38)},
    {"0000 0000 0010 001", RL(0, 39)},  {"0000 0000 0010 000", RL(0, 40)},  {"0000 0000 0011 111", RL(1, 8)},
    {"0000 0000 0011 110", RL(1, 9)},   {"0000 0000 0011 101", RL(1, 10)},  {"0000 0000 0011 100", RL(1, 11)},
    {"0000 0000 0011 011", RL(1, 12)},  {"0000 0000 0011 010", RL(1, 13)},  {"0000 0000 0011 001", RL(1, 14)},
    {"0000 0000 0001 0011", RL(1, 15)}, {"0000 0000 0001 0010", RL(1, 16)}, {"0000 0000 0001 0001", RL(1, 17)},
    {"0000 0000 0001 0000", RL(1, 18)}, {"0000 0000 0001 0100", RL(6, 3)},  {"0000 0000 0001 1010", RL(11, 2)},
    {"0000 0000 0001 1001", RL(12, 2)}, {"0000 0000 0001 1000", RL(13, 2)}, {"0000 0000 0001 0111", RL(14, 2)},
    {"0000 0000 0001 0110", RL(15, 2)}, {"0000 0000 0001 0101", RL(16, 2)}, {"0000 0000 0001 1111", RL(27, 1)},
    {"0000 0000 0001 1110", RL(28, 1)}, {"0000 0000 0001 1101", RL(29, 1)}, {"0000 0000 0001 1100", RL(30, 1)},
    {"0000 0000 0001 1011", RL(31, 1)},
};

// Appends list b to list a. The order matters only if two codes had the same value, since Encode
// returns the first one listed. The copies hold the same text pointers, which stay valid because
// they point to string literals.
std::vector<VlcCode> Join(const VlcCode* a, int na, const VlcCode* b, int nb)
{
    std::vector<VlcCode> all(a, a + na);
    all.insert(all.end(), b, b + nb);
    return all;
}

// These vectors are built at run time, so they must stay above DctTableZero and DctTableOne:
// objects of one source file are initialised in the order of their definition, and a table placed
// earlier would read a vector not yet constructed.
const std::vector<VlcCode> kDctZero = Join(kDctZeroOwn, MVX_COUNT(kDctZeroOwn), kDctShared, MVX_COUNT(kDctShared));
const std::vector<VlcCode> kDctOne = Join(kDctOneOwn, MVX_COUNT(kDctOneOwn), kDctShared, MVX_COUNT(kDctShared));

}  // namespace

// Needs a prefix-free list of codes of at most 16 bits, with no more than one made of zeros alone.
// It passes over the list to measure the groups, to find the range of values, to fill the inverse
// and, once the groups have their places, to fill the entries. The text pointers are not kept.
VlcTable::VlcTable(const VlcCode* codes, int count, int16_t invalidValue)
{
    // Until a code of zeros alone replaces it, this is the entry for "no code"; it also serves
    // below as the initial content of all slots.
    zeros_ = Entry{invalidValue, 0};
    // A code of zeros alone ("00") matches every group of at least as many
    // leading zeros, and the all-zero look-ahead too.
    int zeroCode = -1;
    for (int z = 0; z <= 16; ++z)
        bits_[z] = 0;
    // A group's index is as wide as its longest code needs after the first 1. In the
    // address-increment list, four leading zeros begin "0000 111" with two bits left and "0000
    // 1011" with three, so bits_[4] becomes 3.
    for (int i = 0; i < count; ++i) {
        const std::string bits = BitsOf(codes[i].bits);
        if (bits.find('1') == std::string::npos) {
            zeroCode = i;
            continue;
        }
        const int zeros = (int)bits.find('1');
        const int rest = (int)bits.size() - zeros - 1;
        if (rest > bits_[zeros])
            bits_[zeros] = (uint8_t)rest;
    }
    // The range of values sizes the inverse array. The DCT lists run from DctEscape, -2, to RL(0,
    // 40), which is 40 * 64 = 2560, and so get 2563 places. An empty list leaves highest below
    // lowest and the array empty, which Encode answers with length 0.
    int lowest = 0, highest = -1;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || codes[i].value < lowest)
            lowest = codes[i].value;
        if (i == 0 || codes[i].value > highest)
            highest = codes[i].value;
    }
    lowestValue_ = lowest;
    // Values inside the range that have no code, such as 34 to 99 in the address-increment table,
    // keep length 0.
    codes_.assign((size_t)(highest - lowest + 1), Code{0, 0});
    for (int i = 0; i < count; ++i) {
        const std::string bits = BitsOf(codes[i].bits);
        Code& c = codes_[(size_t)(codes[i].value - lowest)];
        // A later code for the same value is passed over, which keeps the first one listed.
        if (c.length != 0)
            continue;
        // The first character ends up as the highest bit: "0011" gives 3. The number alone loses
        // the leading zeros, so a writer needs the length, here 4, as well.
        for (char b : bits)
            c.bits = c.bits * 2 + (uint32_t)(b - '0');
        c.length = (uint8_t)bits.size();
    }
    size_t total = 0;
    // The groups lie one after another, each taking 2^bits_ slots. In the address-increment table
    // groups 0 to 3 take 1, 2, 2 and 2 slots, so group 4 starts at 7. A group without codes still
    // takes one slot, which keeps Lookup's index within the array for bits that begin no code.
    for (int z = 0; z <= 16; ++z) {
        base_[z] = (uint16_t)total;
        total += (size_t)1 << bits_[z];
    }
    // Slots that no code fills below stay invalid with length 0, for instance those between "0000
    // 0001 000" and "0000 0001 111" of the address increments.
    entries_.assign(total, zeros_);
    for (int i = 0; i < count; ++i) {
        const std::string bits = BitsOf(codes[i].bits);
        if (i == zeroCode) {
            const Entry e{codes[i].value, (uint8_t)bits.size()};
            // With "00", any input with two or more leading zeros decodes to this code, so groups
            // 2 to 16 are filled with it entirely. That overwrites nothing, since another code
            // starting with as many zeros would break the prefix rule.
            for (int z = (int)bits.size(); z <= 16; ++z)
                for (uint32_t k = 0; k < (1u << bits_[z]); ++k)
                    entries_[base_[z] + k] = e;
            // Lookup answers sixteen zero bits from zeros_ without touching the groups, so it
            // needs the code here too.
            zeros_ = e;
            continue;
        }
        const int zeros = (int)bits.find('1');
        const int rest = (int)bits.size() - zeros - 1;
        uint32_t prefix = 0;
        // The first 1 is left out because the group already implies it; Lookup shifts it away in
        // the same manner.
        for (int k = zeros + 1; k < (int)bits.size(); ++k)
            prefix = prefix * 2 + (uint32_t)(bits[k] - '0');
        // The index bits beyond the end of a short code belong to whatever follows it in the
        // stream, so the code is entered for each of their values. "0000 111" has prefix 3 and one
        // free bit in group 4, which gives slots 6 and 7 of the group, entries 13 and 14 of the
        // array.
        const int free = bits_[zeros] - rest;
        for (uint32_t low = 0; low < (1u << free); ++low)
            entries_[base_[zeros] + ((prefix << free) | low)] = Entry{codes[i].value, (uint8_t)bits.size()};
    }
}

// These tables use the default invalid value 0, which is also a real value in the pattern, motion
// and DC size tables. Callers have to test the length to detect bad bits.
const VlcTable MbAddressIncrementTable(kMbAddressIncrement, MVX_COUNT(kMbAddressIncrement));
const VlcTable MbTypeITable(kMbTypeI, MVX_COUNT(kMbTypeI));
const VlcTable MbTypePTable(kMbTypeP, MVX_COUNT(kMbTypeP));
const VlcTable MbTypeBTable(kMbTypeB, MVX_COUNT(kMbTypeB));
const VlcTable CodedBlockPatternTable(kCodedBlockPattern, MVX_COUNT(kCodedBlockPattern));
const VlcTable MotionCodeTable(kMotionCode, MVX_COUNT(kMotionCode));
const VlcTable DcSizeLumaTable(kDcSizeLuma, MVX_COUNT(kDcSizeLuma));
const VlcTable DcSizeChromaTable(kDcSizeChroma, MVX_COUNT(kDcSizeChroma));
// The DCT tables get an invalid value of their own, distinct from end of block, escape and the run
// and level pairs, which are all positive.
const VlcTable DctTableZero(kDctZero.data(), (int)kDctZero.size(), DctInvalid);
const VlcTable DctTableOne(kDctOne.data(), (int)kDctOne.size(), DctInvalid);

// The steps double along the table: 1 up to 8, 2 up to 24, 4 up to 56 and 8 up to 112. Code 0
// gives 0, which must not be used as a divisor.
const uint8_t NonLinearQuantiserScale[32] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112,
};

// Code that works in raster order has to undo the scan first: entry 3 is the 19 of row 2, column
// 0, and entry 4 the 16 of row 1, column 1.
const uint8_t DefaultIntraMatrixZigzag[64] = {
    8,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27, 27, 27, 26, 26, 26, 26,
    27, 27, 27, 29, 29, 29, 34, 34, 34, 29, 29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38,
    37, 35, 35, 34, 35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83,
};
