// Damage target: the cut library on MPEG-1/2 video elementary streams.
#include "CutFuzz.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DriveCut(data, size, "m2v");
    return 0;
}
