// Damage target of the QuickTime source stand-in (libavformat's mov
// demuxer and the family's decoders behind the shared reader).
#include "MediaFileReaderFuzz.h"

#include "QuickTimeSourceFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("qt.bin");
    return FuzzMediaFileReader(file, CQuickTimeSourceFilter::CreateInstance, data, size);
}
