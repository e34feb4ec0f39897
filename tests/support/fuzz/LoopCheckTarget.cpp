// A target with a planted over-read, for the check that the loop finds a
// one-byte read past the input and leaves the input behind: an input of
// exactly five bytes starting "MVX" reads the byte behind it.
#include "FuzzTarget.h"

namespace {

volatile std::uint8_t g_sink;

void MakeSeeds(mvxfuzz::SeedList& seeds)
{
    const char seed[] = "MVX123456";
    seeds.push_back(std::vector<std::uint8_t>(seed, seed + 9));
}

}  // namespace

MVX_FUZZ_SEEDS(MakeSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 5 && data[0] == 'M' && data[1] == 'V' && data[2] == 'X')
        g_sink = data[size];
    return 0;
}
