#include "SliceRewriter.h"

#include "RequantBits.h"
#include "mpegcore/VlcTables.h"

namespace mpegrequant {

int QuantiserScale(bool nonLinear, int code)
{
    return nonLinear ? NonLinearQuantiserScale[code & 31] : 2 * (code & 31);
}

int CoarserCode(bool nonLinear, int code, double scale)
{
    int c = code;
    while (c < 31 && QuantiserScale(nonLinear, c) < scale)
        ++c;
    return c;
}

void SliceRewriter::Clear()
{
    slices_.clear();
    ops_.clear();
    coefficients_.clear();
}

// The parse of one slice: what is passed on unchanged becomes runs of
// bits (adjacent runs merge), the rest ops of their own.
struct SliceRewriter::Parser {
    Parser(const SliceContext& ctx, const uint8_t* data, size_t size, std::vector<Op>& o, std::vector<Coefficient>& k)
        : c(ctx), r(data, size), ops(o), coefficients(k)
    {}
    const SliceContext& c;
    BitReader r;
    std::vector<Op>& ops;
    std::vector<Coefficient>& coefficients;

    void Keep(size_t from, size_t bits)
    {
        if (!ops.empty() && ops.back().kind == OpCopy && ops.back().a + ops.back().b == from)
            ops.back().b += (uint32_t)bits;
        else
            ops.push_back(Op{OpCopy, (uint32_t)from, (uint32_t)bits});
    }
    void KeepBits(int n)
    {
        if (n <= 0)
            return;
        Keep(r.Position(), (size_t)n);
        r.Skip(n);
    }
    // A code of the table, kept; false for bits that begin none.
    bool KeepCode(const VlcTable& table, int& value)
    {
        const VlcTable::Entry& e = table.Lookup(r.Peek(16));
        if (e.length == 0)
            return false;
        KeepBits(e.length);
        value = e.value;
        return !r.Overrun();
    }
    bool Quantiser()
    {
        const int code = (int)r.Get(5);
        if (code == 0)
            return false;
        ops.push_back(Op{OpQuantiser, (uint32_t)code, 0});
        return true;
    }

    bool Slice();
    bool Macroblock();
    bool MotionVectors(int direction, int count, bool fieldFormat, bool dualPrime);
    bool Block(bool intra);
};

bool SliceRewriter::Parse(const SliceContext& context, uint8_t startCode, const uint8_t* data, size_t size)
{
    const size_t ops = ops_.size(), coefficients = coefficients_.size();
    Parser p(context, data, size, ops_, coefficients_);
    if (!p.Slice() || p.r.Overrun()) {
        ops_.resize(ops);
        coefficients_.resize(coefficients);
        return false;
    }
    slices_.push_back(
        Slice{data, size, startCode, context.mpeg1, context.intraVlcFormat, context.qScaleType, ops, ops_.size()});
    return true;
}

bool SliceRewriter::Parser::Slice()
{
    if (c.verticalPositionExtension)
        KeepBits(3);
    if (!Quantiser())
        return false;
    // extra_bit_slice, each 1 followed by 8 bits (MPEG-2's intra_slice
    // fields among them), then a 0.
    while (r.Peek(1)) {
        KeepBits(9);
        if (r.Overrun())
            return false;
    }
    KeepBits(1);
    // A slice holds at least one macroblock and ends in zeros only.
    do {
        if (!Macroblock())
            return false;
    } while (!r.OnlyZerosLeft());
    return true;
}

bool SliceRewriter::Parser::Macroblock()
{
    int value = 0;
    // macroblock_address_increment, after any escapes and stuffing.
    do {
        if (!KeepCode(MbAddressIncrementTable, value))
            return false;
    } while (value == MbaEscape || value == MbaStuffing);

    const VlcTable& typeTable = c.codingType == 1 ? MbTypeITable : c.codingType == 2 ? MbTypePTable : MbTypeBTable;
    int type = 0;
    if (!KeepCode(typeTable, type))
        return false;
    const bool intra = (type & MbIntra) != 0;
    const bool motion = (type & (MbMotionForward | MbMotionBackward)) != 0;
    const bool frame = c.pictureStructure == 3;
    // Motion types as tables 6-17 and 6-18 give them: frame prediction in
    // frame pictures that send none, field prediction in field pictures.
    int motionType = frame ? 2 : 1;
    int count = 1;
    bool fieldFormat = false, dualPrime = false;
    if (!c.mpeg1) {
        if (frame) {
            if (!c.framePredFrameDct) {
                if (motion) {
                    motionType = (int)r.Peek(2);
                    KeepBits(2);
                }
                if (intra || (type & MbPattern))
                    KeepBits(1);  // dct_type
            }
            count = motionType == 1 ? 2 : 1;
            fieldFormat = motionType != 2;
        } else {
            if (motion) {
                motionType = (int)r.Peek(2);
                KeepBits(2);
            }
            count = motionType == 2 ? 2 : 1;
            fieldFormat = true;
        }
        if (motionType == 0)
            return false;  // reserved
        dualPrime = motionType == 3;
    }
    if ((type & MbQuant) && !Quantiser())
        return false;

    if (intra && c.concealmentMotionVectors) {
        // One concealment vector, frame-based in frame pictures, then a marker.
        if (!MotionVectors(0, 1, !frame, false))
            return false;
        KeepBits(1);
    }
    if ((type & MbMotionForward) && !MotionVectors(0, count, fieldFormat, dualPrime))
        return false;
    if ((type & MbMotionBackward) && !MotionVectors(1, count, fieldFormat, dualPrime))
        return false;

    if (intra) {
        for (int b = 0; b < 6; ++b) {
            int size = 0;
            if (!KeepCode(b < 4 ? DcSizeLumaTable : DcSizeChromaTable, size))
                return false;
            KeepBits(size);  // dc_dct_differential: DC is not requantised
            if (!Block(true))
                return false;
        }
    } else if (type & MbPattern) {
        int pattern = 0;
        if (!KeepCode(CodedBlockPatternTable, pattern))
            return false;
        for (int b = 0; b < 6; ++b)
            if ((pattern & (32 >> b)) && !Block(false))
                return false;
    }
    return !r.Overrun();
}

bool SliceRewriter::Parser::MotionVectors(int direction, int count, bool fieldFormat, bool dualPrime)
{
    for (int v = 0; v < count; ++v) {
        if (count == 2 || (fieldFormat && !dualPrime))
            KeepBits(1);  // motion_vertical_field_select
        for (int t = 0; t < 2; ++t) {
            int code = 0;
            if (!KeepCode(MotionCodeTable, code))
                return false;
            if (code != 0)
                KeepBits(c.fCode[direction][t]);  // sign, and motion_residual of f_code - 1 bits
            if (dualPrime)
                KeepBits(r.Peek(1) ? 2 : 1);  // dmvector: 0, 10 or 11
        }
    }
    return !r.Overrun();
}

// A block's run and level codes up to its end; false for an invalid code,
// a forbidden escape or a block that runs past 64 coefficients.
bool SliceRewriter::Parser::Block(bool intra)
{
    const size_t first = coefficients.size();
    const VlcTable& table = intra && !c.mpeg1 && c.intraVlcFormat ? DctTableOne : DctTableZero;
    int position = intra ? 0 : -1;
    if (!intra && r.Peek(1)) {
        // The first coefficient of a non-intra block codes (0, 1) as "1s".
        r.Skip(1);
        position = 0;
        coefficients.push_back({0, (int16_t)(r.Get(1) ? -1 : 1)});
    }
    for (;;) {
        const VlcTable::Entry& e = table.Lookup(r.Peek(16));
        int run, level;
        if (e.length == 0) {
            return false;
        } else if (e.value >= 0) {
            r.Skip(e.length);
            run = DctRun(e.value);
            level = DctLevel(e.value);
            if (r.Get(1))
                level = -level;
        } else if (e.value == DctEndOfBlock) {
            r.Skip(e.length);
            break;
        } else {
            r.Skip(6);  // escape
            run = (int)r.Get(6);
            if (c.mpeg1) {
                level = (int)(int8_t)r.Get(8);
                if (level == 0)
                    level = (int)r.Get(8);
                else if (level == -128)
                    level = (int)r.Get(8) - 256;
                if (level == 0 || level == -128 || level == 128 || level < -255)
                    return false;
            } else {
                level = (int)(r.Get(12) << 20) >> 20;
                if (level == 0 || level == -2048)
                    return false;
            }
        }
        position += run + 1;
        if (position > 63 || r.Overrun())
            return false;
        coefficients.push_back({(int16_t)position, (int16_t)level});
    }
    if (r.Overrun())
        return false;
    ops.push_back(Op{intra ? OpIntraBlock : OpNonIntraBlock, (uint32_t)first, (uint32_t)(coefficients.size() - first)});
    return true;
}

namespace {

// Counts what a BitWriter would write, for a search that only needs sizes.
class BitCounter {
public:
    void Put(uint32_t, int n) { bits_ += (size_t)n; }
    void Copy(const BitReader&, size_t, size_t n) { bits_ += n; }
    void Align() { bits_ = (bits_ + 7) & ~(size_t)7; }
    size_t Bytes() const { return bits_ / 8; }

private:
    size_t bits_ = 0;
};

}  // namespace

void SliceRewriter::Write(int index, const uint8_t codeMap[32], int lastPosition, std::vector<uint8_t>& out) const
{
    const Slice& slice = slices_[(size_t)index];
    out.push_back(0);
    out.push_back(0);
    out.push_back(1);
    out.push_back(slice.code);
    BitWriter w(out);
    Emit(slice, codeMap, lastPosition, w);
}

size_t SliceRewriter::Measure(int index, const uint8_t codeMap[32], int lastPosition) const
{
    BitCounter w;
    Emit(slices_[(size_t)index], codeMap, lastPosition, w);
    return 4 + w.Bytes();
}

template <class Out>
void SliceRewriter::Emit(const Slice& slice, const uint8_t codeMap[32], int lastPosition, Out& w) const
{
    BitReader r(slice.data, slice.size);
    int oldScale = 0, newScale = 0;
    Coefficient kept[64];
    for (size_t o = slice.opBegin; o < slice.opEnd; ++o) {
        const Op& op = ops_[o];
        if (op.kind == OpCopy) {
            w.Copy(r, op.a, op.b);
            continue;
        }
        if (op.kind == OpQuantiser) {
            oldScale = QuantiserScale(slice.qScaleType, (int)op.a);
            newScale = QuantiserScale(slice.qScaleType, codeMap[op.a]);
            w.Put(codeMap[op.a], 5);
            continue;
        }
        // Requantise the block's levels to the new scale. Matrix weights
        // cancel out of the ratio: a level keeps its reconstruction when
        // level' scale' = level scale (intra) or (2 level' + 1) scale' =
        // (2 level + 1) scale (non-intra), so only the two scales matter.
        const bool intra = op.kind == OpIntraBlock;
        const Coefficient* in = coefficients_.data() + op.a;
        int n = 0;
        for (uint32_t i = 0; i < op.b; ++i) {
            if (in[i].position > lastPosition)
                break;
            const int magnitude = in[i].level < 0 ? -in[i].level : in[i].level;
            int m = magnitude;
            if (newScale != oldScale) {
                if (intra)
                    m = (2 * magnitude * oldScale + newScale - 1) / (2 * newScale);  // nearest, ties down
                else
                    m = (2 * magnitude + 1) * oldScale / (2 * newScale);  // a dead zone below one step
            }
            if (m != 0)
                kept[n++] = Coefficient{in[i].position, (int16_t)(in[i].level < 0 ? -m : m)};
        }
        if (!intra && n == 0 && op.b > 0) {
            // A block the coded pattern names keeps one level: its first, at 1.
            kept[n++] = Coefficient{in[0].position, (int16_t)(in[0].level < 0 ? -1 : 1)};
        }
        const VlcTable& table = intra && !slice.mpeg1 && slice.intraVlcFormat ? DctTableOne : DctTableZero;
        int last = intra ? 0 : -1;
        for (int i = 0; i < n; ++i) {
            const int level = kept[i].level;
            const int m = level < 0 ? -level : level;
            const uint32_t sign = level < 0 ? 1u : 0u;
            const int run = kept[i].position - last - 1;
            last = kept[i].position;
            if (!intra && i == 0 && run == 0 && m == 1) {
                w.Put(2u | sign, 2);  // "1s"
                continue;
            }
            const VlcTable::Code code = m < 64 ? table.Encode(run | (m << 6)) : VlcTable::Code{0, 0};
            if (code.length != 0) {
                w.Put((code.bits << 1) | sign, code.length + 1);
            } else {
                w.Put((1u << 6) | (uint32_t)run, 12);  // escape, run
                if (!slice.mpeg1)
                    w.Put((uint32_t)level & 0xFFF, 12);
                else if (level > 127)
                    w.Put((uint32_t)level, 16);  // 0x00, then the level
                else if (level < -127)
                    w.Put(0x8000u | (uint32_t)(level + 256), 16);
                else
                    w.Put((uint32_t)level & 0xFF, 8);
            }
        }
        const VlcTable::Code eob = table.Encode(DctEndOfBlock);
        w.Put(eob.bits, eob.length);
    }
    w.Align();
}

}  // namespace mpegrequant
