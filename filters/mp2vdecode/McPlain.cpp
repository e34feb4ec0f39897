// The plain motion-compensation kernels: the standard's formulas one sample
// at a time.
#include "McKernels.h"

namespace {

inline int Avg2(int u, int v)
{
    return (u + v + 1) >> 1;
}

// HalfX reads one sample past Width, and HalfY one row past height, so ref must have both
// readable.
template <int Width, int HalfX, int HalfY, bool Average>
void Mc(uint8_t* dest, const uint8_t* ref, int32_t stride, int32_t height)
{
    for (int i = 0; i < height; ++i, dest += stride, ref += stride) {
        const uint8_t* below = ref + stride;
        for (int j = 0; j < Width; ++j) {
            int p;
            // Summed first and rounded once: samples 0, 0, 0, 1 give 3 >> 2 = 0, where nested Avg2
            // calls would give 1.
            if (HalfX && HalfY)
                p = (ref[j] + ref[j + 1] + below[j] + below[j + 1] + 2) >> 2;
            else if (HalfX)
                p = Avg2(ref[j], ref[j + 1]);
            else if (HalfY)
                p = Avg2(ref[j], below[j]);
            else
                p = ref[j];
            // With Average, dest must already hold the other prediction.
            dest[j] = (uint8_t)(Average ? Avg2(p, dest[j]) : p);
        }
    }
}

}  // namespace

const McTable McTablePlain = MVX_MC_TABLE_OF(Mc);
