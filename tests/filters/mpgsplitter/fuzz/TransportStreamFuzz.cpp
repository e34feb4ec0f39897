// Damage target: the splitter on transport streams (188- and 192-byte
// packets, one or more programs).
#include "SplitterFuzz.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DriveSplitter(data, size);
    return 0;
}
