// Damage target: the cut library on MPEG-1 system and MPEG-2 program
// streams: analysis and cutting, then remultiplexing.
#include "CutFuzz.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DriveCut(data, size, "mpg");
    DriveRemultiplex(data, size);
    return 0;
}
