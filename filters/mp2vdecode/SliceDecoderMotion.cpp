// Motion vectors and predictions of the slice decoder (ISO/IEC 13818-2 7.6
// and ISO/IEC 11172-2).
#include <string.h>

#include "SliceDecoder.h"
#include "SliceDecoderMacroblock.h"
#include "mpegcore/VlcTables.h"

namespace {

enum MotionType { MotionField = 1, MotionFrame = 2, MotionDualPrime = 3 };
// In field pictures motion type 2 is the 16 x 8 prediction.
const int Motion16x8 = 2;

// (v * m) // 2, halves rounded away from zero.
inline int DualPrimeScale(int v, int m)
{
    return (v * m + (v > 0 ? 1 : 0)) >> 1;
}

}  // namespace

int SliceDecoder::DecodeMotionComponent(Macroblock& mb, int predicted, int rSize)
{
    SliceBitReader& bits = mb.bits;
    bits.Refill();
    const VlcTable::Entry& e = MotionCodeTable.Lookup(bits.Peek16());
    if (e.length == 0) {
        mb.failed = true;
        return predicted;
    }
    bits.Skip(e.length);
    int delta = 0;
    if (e.value != 0) {
        const bool negative = bits.Get1() != 0;
        delta = rSize == 0 ? e.value : ((e.value - 1) << rSize) + (int)bits.Get(rSize) + 1;
        if (negative)
            delta = -delta;
    }
    // Wrapped into the range that f_code allows.
    const int low = -(16 << rSize), high = (16 << rSize) - 1, range = 32 << rSize;
    int v = predicted + delta;
    if (v > high)
        v -= range;
    else if (v < low)
        v += range;
    return v;
}

int SliceDecoder::DecodeDmvector(Macroblock& mb)
{
    if (!mb.bits.Get1())
        return 0;
    return mb.bits.Get1() ? -1 : 1;
}

void SliceDecoder::Predict(const uint8_t* const ref[3], uint8_t* const dest[3], int32_t stride, int x, int y, int mvx,
                           int mvy, int height, int lines, bool average)
{
    // Vectors that leave the reference are clipped to its edges.
    int px = 2 * x + mvx, py = 2 * y + mvy;
    const int maxX = 2 * (sequence.width - 16), maxY = 2 * (lines - height);
    if (px < 0)
        px = 0;
    if (px > maxX)
        px = maxX;
    if (py < 0)
        py = 0;
    if (py > maxY)
        py = maxY;
    mvx = px - 2 * x;
    mvy = py - 2 * y;
    const McFn* table = kernels_.mcTable;
    const int base = average ? McAverage : 0;
    table[base + (px & 1) + 2 * (py & 1)](dest[0], ref[0] + (py >> 1) * stride + (px >> 1), stride, height);
    // Chroma: the luma vector halved toward zero, in half chroma samples.
    const int cx = x + mvx / 2, cy = y + mvy / 2;
    const int32_t cstride = stride / 2;
    const int index = base + McWidth8 + (cx & 1) + 2 * (cy & 1);
    const int32_t offset = (cy >> 1) * cstride + (cx >> 1);
    table[index](dest[1], ref[1] + offset, cstride, height / 2);
    table[index](dest[2], ref[2] + offset, cstride, height / 2);
    PrefetchAhead(ref, stride, x, py >> 1, px >> 1);
}

// The reference samples a macroblock four to the right would predict from
// with the same vector, asked for ahead of time: neighbours mostly move
// alike, and predictions otherwise wait on memory for most of their time.
// Four luma rows and one row of each chroma plane a call, their rows
// chosen by the macroblock's column so that four neighbours cover a block.
// A prefetch never faults, so addresses off the plane do no harm; they are
// formed as numbers for that reason.
void SliceDecoder::PrefetchAhead(const uint8_t* const ref[3], int32_t stride, int x, int lumaY, int lumaX)
{
    const int column = x >> 4;
    const uintptr_t luma = (uintptr_t)ref[0] + (uintptr_t)(intptr_t)((lumaY + (column & 3) * 4) * stride + lumaX + 64);
    for (int i = 0; i < 4; ++i)
        __builtin_prefetch((const void*)(luma + (uintptr_t)(intptr_t)(i * stride)));
    const int32_t cstride = stride / 2;
    const intptr_t chroma = (intptr_t)((lumaY / 2 + (column & 7)) * cstride + lumaX / 2 + 32);
    __builtin_prefetch((const void*)((uintptr_t)ref[1] + (uintptr_t)chroma));
    __builtin_prefetch((const void*)((uintptr_t)ref[2] + (uintptr_t)chroma));
}

// A 16 x 16 prediction from the frame, or in a field picture from the
// field of the same parity.
void SliceDecoder::PredictFrame(Macroblock& mb, int direction, int mvx, int mvy, bool average)
{
    const MotionReference& ref = reference_[direction];
    const uint8_t* const* planes = picture.pictureStructure == StructureFrame ? ref.frame : ref.field[bottomField_];
    Predict(planes, mb.dest, stride_, mb.x, mb.y, mvx, mvy, 16, lines_, average);
}

bool SliceDecoder::MotionVectors(Macroblock& mb, int s, int motionType, bool predict, bool average)
{
    const int* fCode = picture.fCodeMinus1[s];
    const MotionReference& ref = reference_[s];
    int(&pmv)[2][2][2] = mb.pmv;
    mb.failed = false;

    if (sequence.mpeg1) {
        const int mvx = DecodeMotionComponent(mb, pmv[0][s][0], fCode[0]);
        const int mvy = DecodeMotionComponent(mb, pmv[0][s][1], fCode[0]);
        pmv[0][s][0] = pmv[1][s][0] = mvx;
        pmv[0][s][1] = pmv[1][s][1] = mvy;
        if (mb.failed)
            return false;
        const int scale = picture.fullPel[s] ? 2 : 1;
        if (predict)
            PredictFrame(mb, s, mvx * scale, mvy * scale, average);
        return true;
    }

    if (picture.pictureStructure == StructureFrame) {
        // The two fields of the macroblock: rows of one parity, stride doubled.
        uint8_t* top[3] = {mb.dest[0], mb.dest[1], mb.dest[2]};
        uint8_t* bottom[3] = {mb.dest[0] + stride_, mb.dest[1] + chromaStride_, mb.dest[2] + chromaStride_};
        uint8_t* const* fields[2] = {top, bottom};
        const int fieldY = mb.y / 2, fieldLines = lines_ / 2;
        switch (motionType) {
        case MotionFrame: {
            const int mvx = DecodeMotionComponent(mb, pmv[0][s][0], fCode[0]);
            const int mvy = DecodeMotionComponent(mb, pmv[0][s][1], fCode[1]);
            pmv[0][s][0] = pmv[1][s][0] = mvx;
            pmv[0][s][1] = pmv[1][s][1] = mvy;
            if (mb.failed)
                return false;
            if (predict)
                Predict(ref.frame, mb.dest, stride_, mb.x, mb.y, mvx, mvy, 16, lines_, average);
            return true;
        }
        case MotionField: {
            // Vertical vectors in field units; the predictors hold frame units.
            for (int r = 0; r < 2; ++r) {
                const int select = (int)mb.bits.Get1();
                const int mvx = DecodeMotionComponent(mb, pmv[r][s][0], fCode[0]);
                const int mvy = DecodeMotionComponent(mb, pmv[r][s][1] >> 1, fCode[1]);
                pmv[r][s][0] = mvx;
                pmv[r][s][1] = mvy * 2;
                if (mb.failed)
                    return false;
                if (predict)
                    Predict(ref.field[select], fields[r], 2 * stride_, mb.x, fieldY, mvx, mvy, 8, fieldLines, average);
            }
            return true;
        }
        default: {  // dual prime
            const int mvx = DecodeMotionComponent(mb, pmv[0][s][0], fCode[0]);
            const int dmx = DecodeDmvector(mb);
            const int mvy = DecodeMotionComponent(mb, pmv[0][s][1] >> 1, fCode[1]);
            const int dmy = DecodeDmvector(mb);
            pmv[0][s][0] = pmv[1][s][0] = mvx;
            pmv[0][s][1] = pmv[1][s][1] = mvy * 2;
            if (mb.failed)
                return false;
            if (!predict)
                return true;
            // Each field from the same parity with the vector, averaged with
            // the opposite parity through the derived vector.
            const int mTop = picture.topFieldFirst ? 1 : 3, mBottom = picture.topFieldFirst ? 3 : 1;
            Predict(ref.field[0], top, 2 * stride_, mb.x, fieldY, mvx, mvy, 8, fieldLines, average);
            Predict(ref.field[1], bottom, 2 * stride_, mb.x, fieldY, mvx, mvy, 8, fieldLines, average);
            Predict(ref.field[1], top, 2 * stride_, mb.x, fieldY, DualPrimeScale(mvx, mTop) + dmx,
                    DualPrimeScale(mvy, mTop) + dmy - 1, 8, fieldLines, true);
            Predict(ref.field[0], bottom, 2 * stride_, mb.x, fieldY, DualPrimeScale(mvx, mBottom) + dmx,
                    DualPrimeScale(mvy, mBottom) + dmy + 1, 8, fieldLines, true);
            return true;
        }
        }
    }

    switch (motionType) {
    case MotionField: {
        const int select = (int)mb.bits.Get1();
        const int mvx = DecodeMotionComponent(mb, pmv[0][s][0], fCode[0]);
        const int mvy = DecodeMotionComponent(mb, pmv[0][s][1], fCode[1]);
        pmv[0][s][0] = pmv[1][s][0] = mvx;
        pmv[0][s][1] = pmv[1][s][1] = mvy;
        if (mb.failed)
            return false;
        if (predict)
            Predict(ref.field[select], mb.dest, stride_, mb.x, mb.y, mvx, mvy, 16, lines_, average);
        return true;
    }
    case Motion16x8: {
        for (int r = 0; r < 2; ++r) {
            const int select = (int)mb.bits.Get1();
            const int mvx = DecodeMotionComponent(mb, pmv[r][s][0], fCode[0]);
            const int mvy = DecodeMotionComponent(mb, pmv[r][s][1], fCode[1]);
            pmv[r][s][0] = mvx;
            pmv[r][s][1] = mvy;
            if (mb.failed)
                return false;
            if (predict) {
                uint8_t* half[3] = {mb.dest[0] + r * 8 * stride_, mb.dest[1] + r * 4 * chromaStride_,
                                    mb.dest[2] + r * 4 * chromaStride_};
                Predict(ref.field[select], half, stride_, mb.x, mb.y + 8 * r, mvx, mvy, 8, lines_, average);
            }
        }
        return true;
    }
    default: {  // dual prime
        const int mvx = DecodeMotionComponent(mb, pmv[0][s][0], fCode[0]);
        const int dmx = DecodeDmvector(mb);
        const int mvy = DecodeMotionComponent(mb, pmv[0][s][1], fCode[1]);
        const int dmy = DecodeDmvector(mb);
        pmv[0][s][0] = pmv[1][s][0] = mvx;
        pmv[0][s][1] = pmv[1][s][1] = mvy;
        if (mb.failed)
            return false;
        if (!predict)
            return true;
        Predict(ref.field[bottomField_], mb.dest, stride_, mb.x, mb.y, mvx, mvy, 16, lines_, average);
        Predict(ref.field[1 - bottomField_], mb.dest, stride_, mb.x, mb.y, DualPrimeScale(mvx, 1) + dmx,
                DualPrimeScale(mvy, 1) + dmy + dmvOffset_, 16, lines_, true);
        return true;
    }
    }
}

void SliceDecoder::ConcealmentVectors(Macroblock& mb)
{
    // Read as a frame vector in frame pictures and a field vector in field
    // pictures; they only update the forward predictors.
    const int type = picture.pictureStructure == StructureFrame ? MotionFrame : MotionField;
    MotionVectors(mb, 0, type, false, false);
    mb.bits.Get1();  // marker
}

void SliceDecoder::PredictSkipped(Macroblock& mb)
{
    if (picture.codingType == CodingP) {
        mb.pmv[0][0][0] = mb.pmv[0][0][1] = mb.pmv[1][0][0] = mb.pmv[1][0][1] = 0;
        PredictFrame(mb, 0, 0, 0, false);
        return;
    }
    if (picture.codingType != CodingB)
        return;
    // The directions of the macroblock before, with the first predictor of
    // each.
    int directions = mb.previousType & (MbMotionForward | MbMotionBackward);
    if (directions == 0)
        directions = MbMotionForward;
    bool predicted = false;
    for (int s = 0; s < 2; ++s) {
        if (!(directions & (s == 0 ? MbMotionForward : MbMotionBackward)))
            continue;
        const int scale = sequence.mpeg1 && picture.fullPel[s] ? 2 : 1;
        PredictFrame(mb, s, mb.pmv[0][s][0] * scale, mb.pmv[0][s][1] * scale, predicted);
        predicted = true;
    }
}
