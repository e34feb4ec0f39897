// Damage target: the splitter on MPEG-1 system and MPEG-2 program streams.
#include "SplitterFuzz.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DriveSplitter(data, size);
    return 0;
}
