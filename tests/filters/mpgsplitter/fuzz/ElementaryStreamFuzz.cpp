// Damage target: the splitter on bare PES and elementary streams: the
// parser as on any input, then every header reader at the start.
#include "SplitterFuzz.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DriveSplitter(data, size);
    DriveHeaderReaders(data, size);
    return 0;
}
