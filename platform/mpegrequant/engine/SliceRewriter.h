// Rewrites slices with coarser quantisation: every macroblock is parsed
// down to its coefficients, whatever is not a coefficient or a quantiser
// scale (addresses, types, motion vectors, DC differentials) is copied bit
// for bit, and each block's levels are requantised to the new scale and
// coded again with the same tables.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mpegrequant {

// What slices need of the sequence and picture headers.
struct SliceContext {
    bool mpeg1 = false;
    bool verticalPositionExtension = false;  // vertical size above 2800
    int codingType = 1;                      // 1 I, 2 P, 3 B (D pictures are not rewritten)
    int fCode[2][2] = {{1, 1}, {1, 1}};      // [forward/backward][horizontal/vertical]
    int pictureStructure = 3;                // 1 top field, 2 bottom field, 3 frame
    bool framePredFrameDct = true;
    bool concealmentMotionVectors = false;
    bool qScaleType = false;  // non-linear quantiser scale
    bool intraVlcFormat = false;
};

// The quantiser scale a quantiser_scale_code stands for (doubled for
// MPEG-1 and the linear scale, as MPEG-2 states it).
int QuantiserScale(bool nonLinear, int code);

// The code of the smallest scale of at least `scale`, no smaller than
// `code` itself (31 when none is that coarse).
int CoarserCode(bool nonLinear, int code, double scale);

// Parses slices once into what a rewrite needs (runs of bits passed on as
// they are, quantiser codes and each block's levels), then writes them
// again as often as a search for the right scale asks.
class SliceRewriter {
public:
    // Forgets the slices parsed so far.
    void Clear();
    // Parses the slice whose bytes (after its start code) are data; they
    // must stay in place until Clear. False when it does not parse to its
    // end (nothing of it is kept).
    bool Parse(const SliceContext& context, uint8_t startCode, const uint8_t* data, size_t size);
    int SliceCount() const { return (int)slices_.size(); }

    // Appends slice `index` to out, start code first, with each
    // quantiser_scale_code c replaced by codeMap[c] and the coefficients
    // beyond scan position lastPosition dropped.
    void Write(int index, const uint8_t codeMap[32], int lastPosition, std::vector<uint8_t>& out) const;
    // The bytes Write would append.
    size_t Measure(int index, const uint8_t codeMap[32], int lastPosition) const;

private:
    struct Coefficient {
        int16_t position;  // in scan order
        int16_t level;
    };
    enum OpKind : uint8_t { OpCopy, OpQuantiser, OpIntraBlock, OpNonIntraBlock };
    struct Op {
        OpKind kind;
        uint32_t a;  // copy: first bit; quantiser: code; block: first coefficient
        uint32_t b;  // copy: bits; block: coefficients
    };
    struct Slice {
        const uint8_t* data;
        size_t size;
        uint8_t code;
        bool mpeg1, intraVlcFormat, qScaleType;
        size_t opBegin, opEnd;
    };
    struct Parser;
    template <class Out> void Emit(const Slice& slice, const uint8_t codeMap[32], int lastPosition, Out& w) const;

    std::vector<Slice> slices_;
    std::vector<Op> ops_;
    std::vector<Coefficient> coefficients_;
};

}  // namespace mpegrequant
