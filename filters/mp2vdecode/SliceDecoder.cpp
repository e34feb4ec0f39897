#include "SliceDecoder.h"

#include <malloc.h>
#include <string.h>

#include "FastDctTable.h"
#include "ScanTables.h"
#include "SliceDecoderMacroblock.h"
#include "mpegcore/VlcTables.h"

SliceDecoder::SliceDecoder(const char* settingsKey)
{
    // 64 coefficients, zero between blocks, on cache lines of their own:
    // the decoders of an engine run on different threads, and a line shared
    // by two of their blocks would move between processors on every store.
    blockStorage_ = malloc(128 + 2 * 64);
    block_ = reinterpret_cast<int16_t*>((reinterpret_cast<uintptr_t>(blockStorage_) + 64) & ~(uintptr_t)63);
    memset(block_, 0, 128);
    kernels_ = SelectSliceKernels(settingsKey);
    fastZero_ = &FastDctTableZero();
    fastOne_ = &FastDctTableOne();
    memset(sequence.intraMatrix, 16, 64);
    memset(sequence.nonIntraMatrix, 16, 64);
    memset(reference_, 0, sizeof(reference_));
}

SliceDecoder::~SliceDecoder()
{
    free(blockStorage_);
}

void SliceDecoder::CopyStateFrom(const SliceDecoder& other)
{
    picture = other.picture;
    sequence = other.sequence;
    region = other.region;
    kernels_ = other.kernels_;
    memcpy(current_, other.current_, sizeof(current_));
    memcpy(reference_, other.reference_, sizeof(reference_));
    stride_ = other.stride_;
    chromaStride_ = other.chromaStride_;
    lines_ = other.lines_;
    mbWidth_ = other.mbWidth_;
    mbRows_ = other.mbRows_;
    dmvOffset_ = other.dmvOffset_;
    bottomField_ = other.bottomField_;
    weightScale_[0] = weightScale_[1] = -1;
}

void SliceDecoder::SetupPicture(const FrameStore* current, const FrameStore* forward, const FrameStore* backward)
{
    const int w = sequence.width;
    const int rowBytes[3] = {w, w / 2, w / 2};
    const bool frame = picture.pictureStructure == StructureFrame;
    weightScale_[0] = weightScale_[1] = -1;  // the matrices may be new
    bottomField_ = picture.pictureStructure == StructureBottomField ? 1 : 0;
    stride_ = frame ? w : 2 * w;
    chromaStride_ = stride_ / 2;
    lines_ = frame ? sequence.height : sequence.height / 2;
    mbWidth_ = w / 16;
    mbRows_ = lines_ / 16;
    dmvOffset_ = bottomField_ ? 1 : -1;
    for (int c = 0; c < 3; ++c)
        current_[c] = current->planes[c] + (frame ? 0 : bottomField_ * rowBytes[c]);
    const FrameStore* refs[2] = {forward, backward};
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 3; ++c) {
            reference_[d].frame[c] = refs[d]->planes[c];
            reference_[d].field[0][c] = refs[d]->planes[c];
            reference_[d].field[1][c] = refs[d]->planes[c] + rowBytes[c];
        }
    // The second field of a P picture predicts from the first field of its
    // own frame for the opposite parity.
    if (!frame && picture.secondField && picture.codingType == CodingP)
        for (int c = 0; c < 3; ++c)
            reference_[0].field[1 - bottomField_][c] = current->planes[c] + (1 - bottomField_) * rowBytes[c];
}

bool SliceDecoder::RegionPassesOver(int x0, int y0) const
{
    if (x0 < region.left || x0 >= region.right || y0 < region.top || y0 >= region.bottom)
        return true;
    if (region.rowCount != 0) {
        // Rows beyond the tables count as outside.
        if (y0 >= region.rowCount)
            return true;
        if (x0 < region.rowLeft[y0] || x0 >= region.rowRight[y0])
            return true;
    }
    return false;
}

namespace {

inline int QuantiserScale(bool nonLinear, int code)
{
    return nonLinear ? NonLinearQuantiserScale[code] : 2 * code;
}

// The next macroblock_address_increment; 0 when the code is invalid, which
// is how a slice ends.
inline int AddressIncrement(SliceBitReader& bits)
{
    int increment = 0;
    for (;;) {
        bits.Refill();
        const VlcTable::Entry& e = MbAddressIncrementTable.Lookup(bits.Peek16());
        if (e.length == 0)
            return 0;
        bits.Skip(e.length);
        if (e.value == MbaEscape)
            increment += 33;
        else if (e.value != MbaStuffing)
            return increment + e.value;
    }
}

}  // namespace

void SliceDecoder::DecodeSlice(int code, const uint8_t* data, const uint8_t* end)
{
    if (mbWidth_ == 0 || current_[0] == nullptr)
        return;
    Macroblock mb;
    mb.bits.Start(data, end);
    int row = code - 1;
    if (sequence.verticalPositionExtension)
        row += (int)mb.bits.Get(3) << 7;
    const int dcReset = 128 << picture.intraDcPrecision;
    mb.dcPredictor[0] = mb.dcPredictor[1] = mb.dcPredictor[2] = dcReset;
    memset(mb.pmv, 0, sizeof(mb.pmv));
    mb.previousType = 0;
    mb.quantiserScale = QuantiserScale(picture.qScaleType, (int)mb.bits.Get(5));
    // extra_information_slice, 9 bits at a time while its flag is set.
    while (mb.bits.Get1()) {
        mb.bits.Get(8);
        if (mb.bits.Overrun())
            return;
    }
    const int first = AddressIncrement(mb.bits);
    if (first == 0)
        return;
    int column = first - 1;
    while (column >= mbWidth_) {
        column -= mbWidth_;
        ++row;
    }
    if (row >= mbRows_)
        return;
    if (region.on && RegionPassesOver(column * 16, row * 16))
        return;
    mb.scan = picture.alternateScan ? AlternateScan : ZigzagScan;
    mb.x = column * 16;
    mb.y = row * 16;
    mb.dest[0] = current_[0] + row * 16 * stride_ + mb.x;
    mb.dest[1] = current_[1] + row * 8 * chromaStride_ + mb.x / 2;
    mb.dest[2] = current_[2] + row * 8 * chromaStride_ + mb.x / 2;
    DecodeMacroblocks(mb);
}

// Moves on by one macroblock; false at the end of the picture.
bool SliceDecoder::Macroblock::Advance(const SliceDecoder& d)
{
    x += 16;
    dest[0] += 16;
    dest[1] += 8;
    dest[2] += 8;
    if (x >= d.mbWidth_ * 16) {
        // MPEG-2 slices end with their row; only MPEG-1 slices run on into
        // the next one.
        if (!d.sequence.mpeg1)
            return false;
        y += 16;
        if (y >= d.mbRows_ * 16)
            return false;
        x = 0;
        dest[0] = d.current_[0] + y * d.stride_;
        dest[1] = d.current_[1] + (y / 2) * d.chromaStride_;
        dest[2] = d.current_[2] + (y / 2) * d.chromaStride_;
    }
    return true;
}

void SliceDecoder::DecodeMacroblocks(Macroblock& mb)
{
    const bool frame = picture.pictureStructure == StructureFrame;
    const VlcTable* typeTable = nullptr;
    switch (picture.codingType) {
    case CodingI:
        typeTable = &MbTypeITable;
        break;
    case CodingP:
        typeTable = &MbTypePTable;
        break;
    case CodingB:
        typeTable = &MbTypeBTable;
        break;
    case CodingD:
        break;
    default:
        return;  // nothing of such a picture can be decoded
    }
    for (;;) {
        if (mb.bits.Overrun())
            return;
        SliceBitReader& bits = mb.bits;
        bits.Refill();
        int type;
        if (typeTable) {
            const VlcTable::Entry& e = typeTable->Lookup(bits.Peek16());
            if (e.length == 0)
                return;
            bits.Skip(e.length);
            type = e.value;
        } else {
            if (!bits.Get1())
                return;  // D pictures: intra, one bit
            type = MbIntra;
        }
        int motionType = frame ? 2 : 1;  // frame prediction, or field prediction in a field
        bool fieldDct = false;
        if (frame) {
            if (!picture.framePredFrameDct) {
                if (type & (MbMotionForward | MbMotionBackward))
                    motionType = (int)bits.Get(2);
                if (type & (MbIntra | MbPattern))
                    fieldDct = bits.Get1() != 0;
            }
        } else if (type & (MbMotionForward | MbMotionBackward)) {
            motionType = (int)bits.Get(2);
        }
        if (motionType == 0)
            return;  // reserved
        if (type & MbQuant)
            mb.quantiserScale = QuantiserScale(picture.qScaleType, (int)bits.Get(5));

        if (type & MbIntra) {
            if (picture.concealmentMotionVectors) {
                ConcealmentVectors(mb);
            } else {
                memset(mb.pmv, 0, sizeof(mb.pmv));
            }
            DecodeIntraBlocks(mb, fieldDct);
            if (picture.codingType == CodingD)
                bits.Get1();  // end_of_macroblock
        } else {
            const int dcReset = 128 << picture.intraDcPrecision;
            mb.dcPredictor[0] = mb.dcPredictor[1] = mb.dcPredictor[2] = dcReset;
            bool predicted = false;
            if (type & MbMotionForward) {
                if (!MotionVectors(mb, 0, motionType, true, false))
                    return;
                predicted = true;
            } else if (picture.codingType == CodingP) {
                // No motion vector: a (0, 0) prediction from the same-parity field
                // or the frame, and the forward predictors start again.
                mb.pmv[0][0][0] = mb.pmv[0][0][1] = mb.pmv[1][0][0] = mb.pmv[1][0][1] = 0;
                PredictFrame(mb, 0, 0, 0, false);
                predicted = true;
            }
            if (type & MbMotionBackward) {
                if (!MotionVectors(mb, 1, motionType, true, predicted))
                    return;
            }
            if (type & MbPattern) {
                bits.Refill();
                const VlcTable::Entry& e = CodedBlockPatternTable.Lookup(bits.Peek16());
                if (e.length == 0)
                    return;
                bits.Skip(e.length);
                DecodeNonIntraBlocks(mb, e.value, fieldDct);
            }
        }
        mb.previousType = type;

        if (!mb.Advance(*this))
            return;
        const int increment = AddressIncrement(bits);
        if (increment == 0)
            return;
        if (increment > 1) {
            const int dcReset = 128 << picture.intraDcPrecision;
            mb.dcPredictor[0] = mb.dcPredictor[1] = mb.dcPredictor[2] = dcReset;
            for (int k = 1; k < increment; ++k) {
                PredictSkipped(mb);
                if (!mb.Advance(*this))
                    return;
            }
        }
    }
}

void SliceDecoder::DecodeIntraBlocks(Macroblock& mb, bool fieldDct)
{
    const int32_t stride = fieldDct ? 2 * stride_ : stride_;
    uint8_t* y = mb.dest[0];
    uint8_t* lower = fieldDct ? y + stride_ : y + 8 * stride_;
    uint8_t* dests[4] = {y, y + 8, lower, lower + 8};
    auto decode = sequence.mpeg1 ? &SliceDecoder::DecodeBlock<true, true> : &SliceDecoder::DecodeBlock<false, true>;
    for (int b = 0; b < 4; ++b)
        if (!(this->*decode)(mb, 0, dests[b], stride))
            return;
    if (!(this->*decode)(mb, 1, mb.dest[1], chromaStride_))
        return;
    (this->*decode)(mb, 2, mb.dest[2], chromaStride_);
}

void SliceDecoder::DecodeNonIntraBlocks(Macroblock& mb, int pattern, bool fieldDct)
{
    const int32_t stride = fieldDct ? 2 * stride_ : stride_;
    uint8_t* y = mb.dest[0];
    uint8_t* lower = fieldDct ? y + stride_ : y + 8 * stride_;
    uint8_t* dests[6] = {y, y + 8, lower, lower + 8, mb.dest[1], mb.dest[2]};
    for (int b = 0; b < 6; ++b) {
        if (!(pattern & (32 >> b)))
            continue;
        const int32_t s = b < 4 ? stride : chromaStride_;
        const bool ok = sequence.mpeg1 ? DecodeBlock<true, false>(mb, 0, dests[b], s)
                                       : DecodeBlock<false, false>(mb, 0, dests[b], s);
        if (!ok)
            return;
    }
}

int SliceDecoder::DecodeDcDifferential(Macroblock& mb, int component)
{
    SliceBitReader& bits = mb.bits;
    bits.Refill();
    const VlcTable& table = component == 0 ? DcSizeLumaTable : DcSizeChromaTable;
    const VlcTable::Entry& e = table.Lookup(bits.Peek16());
    bits.Skip(e.length);
    const int size = e.value;
    if (size == 0)
        return 0;
    const int v = (int)bits.Get(size);
    return v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
}

const uint16_t* SliceDecoder::Weights(bool intra, int scale)
{
    const int k = intra ? 1 : 0;
    if (weightScale_[k] != scale) {
        const uint8_t* matrix = intra ? sequence.intraMatrix : sequence.nonIntraMatrix;
        for (int i = 0; i < 64; ++i)
            weights_[k][i] = (uint16_t)(scale * matrix[i]);
        weightScale_[k] = scale;
    }
    return weights_[k];
}

namespace {

// MPEG-1 reconstruction makes every non-zero value odd, toward zero.
inline int Oddify(int magnitude)
{
    return magnitude ? (magnitude - 1) | 1 : 0;
}

// Every reconstructed coefficient is saturated to 12 bits (ISO/IEC 13818-2
// 7.4.3, ISO/IEC 11172-2 2.4.4): an escape level times a large weight would
// otherwise wrap in 16 bits into a wrong block.
inline int16_t Saturate(int value)
{
    return (int16_t)(value > 2047 ? 2047 : value < -2048 ? -2048 : value);
}

// An MPEG-1 escape level: 8 bits or, after a byte of 0 or -128, 16.
inline int Mpeg1EscapeLevel(SliceBitReader& bits)
{
    int level = bits.GetSigned(8);
    if (level == 0)
        level = (int)bits.Get(8);
    else if (level == -128)
        level = (int)bits.Get(8) - 256;
    return level;
}

}  // namespace

// One coded block: run and level codes, the position from the scan in use,
// dequantisation as ISO/IEC 13818-2 7.4.2 (or ISO/IEC 11172-2: odd values),
// saturation, MPEG-2's mismatch control (7.4.4: an even sum of the
// coefficients toggles the lowest bit of coefficient 63, which is at 63 in
// every layout), then the inverse DCT into the picture. Without the
// mismatch control the rounding of the inverse transform drifts from
// other decoders' through every predicted picture. The quantiser scale is
// held doubled, as MPEG-2 states it, for MPEG-1 too. False when a code was
// invalid (the block ends there).
template <bool Mpeg1, bool Intra>
bool SliceDecoder::DecodeBlock(Macroblock& mb, int component, uint8_t* dest, int32_t stride)
{
    if (Intra)
        mb.dcPredictor[component] += DecodeDcDifferential(mb, component);
    // A copy of the reader that the compiler may keep in registers.
    SliceBitReader bits = mb.bits;
    int16_t* block = block_;
    const uint8_t* scan = mb.scan;
    const uint16_t* weight = Weights(Intra, mb.quantiserScale);
    const bool tableOne = !Mpeg1 && Intra && picture.intraVlcFormat;
    const VlcTable& table = tableOne ? DctTableOne : DctTableZero;
    const FastDctTable& fast = tableOne ? *fastOne_ : *fastZero_;
    // The weight of a level, before the shift.
    auto dequantise = [&](int magnitude, int pos) {
        const int v = ((Intra ? magnitude : 2 * magnitude + 1) * weight[pos]) >> (Intra ? 4 : 5);
        return Mpeg1 ? Oddify(v) : v;
    };
    int i;
    int last = 64;
    bool ok = true;
    int parity = 0;  // of the coefficients' sum: the lowest bit of their XOR
    if (Intra) {
        block[0] = Saturate(mb.dcPredictor[component] << (3 - (Mpeg1 ? 0 : picture.intraDcPrecision)));
        parity = block[0];
        i = 0;
        if (Mpeg1 && picture.codingType == CodingD) {  // DC only
            kernels_.idctCopy(block, dest, stride);
            mb.bits = bits;
            return true;
        }
    } else {
        i = -1;
        bits.Refill();
        if (bits.Peek(1)) {
            // The first coefficient's "1s" is (0, 1).
            bits.Skip(1);
            i = 0;
            const int pos = scan[0];
            const int magnitude = dequantise(1, pos);
            block[pos] = Saturate(bits.Get1() ? -magnitude : magnitude);
            parity ^= block[pos];
        }
    }
    for (;;) {
        bits.Refill();
        int level;
        const FastDctTable::Entry& f = fast.Lookup(bits.Peek16());
        if (f.level > 0) {
            bits.Skip(f.length);
            i += f.run + 1;
            if (i > 63) {
                last = i;  // ran past the block
                break;
            }
            level = f.level;
            if (bits.TakeBit())
                level = -level;  // the 17th bit is still in the window
            const int pos = scan[i];
            const int magnitude = dequantise(level < 0 ? -level : level, pos);
            block[pos] = Saturate(level < 0 ? -magnitude : magnitude);
            parity ^= block[pos];
            continue;
        }
        // End of block and escape come from the same step; bits that begin
        // no code go to the full table, which says so.
        const VlcTable::Entry e = f.level != 0 ? VlcTable::Entry{f.level, f.length} : table.Lookup(bits.Peek16());
        if (e.value >= 0) {
            bits.Skip(e.length);
            i += DctRun(e.value) + 1;
            if (i > 63) {
                last = i;  // ran past the block
                break;
            }
            level = DctLevel(e.value);
            if (bits.TakeBit())
                level = -level;  // the 17th bit is still in the window
        } else if (e.value == DctEndOfBlock) {
            bits.Skip(e.length);
            last = i + 129;
            break;
        } else if (e.value == DctEscape) {
            bits.Skip(6);
            i += (int)bits.Get(6) + 1;
            level = Mpeg1 ? Mpeg1EscapeLevel(bits) : bits.GetSigned(12);
            if (i > 63) {
                last = i;
                break;
            }
        } else {
            ok = false;
            break;
        }
        const int pos = scan[i];
        const int magnitude = dequantise(level < 0 ? -level : level, pos);
        block[pos] = Saturate(level < 0 ? -magnitude : magnitude);
        parity ^= block[pos];
    }
    mb.bits = bits;
    if (!Mpeg1 && !(parity & 1)) {
        block[63] ^= 1;
        // No longer a block of its DC alone.
        if (last == IdctLastDcOnly)
            last = 64;
    }
    if (Intra)
        kernels_.idctCopy(block, dest, stride);
    else
        kernels_.idctAdd(last, block, dest, stride);
    return ok;
}
