// Damage target of the requantiser engine: an elementary stream fed the
// way the filter feeds it (pieces of changing sizes), once at 70 % whole
// and once at 60 % with a reset (a seek) halfway. The output can never be
// longer than the input: pictures never grow and everything else passes
// as it came, so a longer output is a fault too.
#include "support/fuzz/FuzzTarget.h"

#include "MpegRequantiser.h"

namespace {

void requantise(const std::uint8_t* data, std::size_t size, int percent, bool resetHalfway)
{
    std::size_t out = 0;
    mpegrequant::MpegRequantiser engine([&out](const uint8_t*, size_t n, uint64_t) { out += n; });
    engine.SetQuality(percent);
    std::size_t pos = 0, piece = 1;
    std::size_t fedAfterReset = 0;
    while (pos < size) {
        const std::size_t n = piece < size - pos ? piece : size - pos;
        if (resetHalfway && pos <= size / 2 && pos + n > size / 2) {
            engine.Reset();
            out = 0;
            fedAfterReset = 0;
        }
        engine.Write(data + pos, n);
        fedAfterReset += n;
        pos += n;
        piece = piece * 3 % 4099 + 1;
    }
    engine.Finish();
    if (out > fedAfterReset)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    requantise(data, size, 70, false);
    requantise(data, size, 60, true);
    return 0;
}
