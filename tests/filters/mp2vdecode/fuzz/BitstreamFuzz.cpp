// Damage target of the decoding engine: a video elementary stream fed the
// way the decoder filter feeds it (input in windows, Parse in a loop, the
// display picture taken at each picture's end), once on one thread with
// small windows and once with parallel slices, every picture read whole.
#include "support/fuzz/FuzzTarget.h"

#include "EngineDriver.h"

namespace {

void decode(const std::uint8_t* data, std::size_t size, const EngineDriverOptions& options)
{
    EngineDriver driver(options);
    unsigned sum = 0;
    driver.Decode(data, size, [&sum](const DisplayedFrame& f) {
        // Touch every displayed row: a picture whose planes are shorter
        // than its stated size faults here.
        for (int p = 0; p < 3; ++p) {
            const uint32_t rows = p ? (f.height + 1) / 2 : f.height;
            const uint32_t width = p ? (f.width + 1) / 2 : f.width;
            for (uint32_t y = 0; y < rows && width; ++y)
                sum += f.planes[p][y * f.strides[p]] + f.planes[p][y * f.strides[p] + width - 1];
        }
    });
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EngineDriverOptions serial;
    serial.window = 1500;
    decode(data, size, serial);
    EngineDriverOptions parallel;
    parallel.parallel = true;
    parallel.threads = 2;
    parallel.window = 0;
    decode(data, size, parallel);
    return 0;
}
