// Damage target of the WM ASF Reader stand-in.
#include "MediaFileReaderFuzz.h"

#include "AsfReaderFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("asf.bin");
    return FuzzMediaFileReader(file, CAsfReaderFilter::CreateInstance, data, size);
}
