// dvbtodvd's reader over damaged program streams: the check's walk of
// packs and sequence headers, and the edits it would make, stay inside the
// data.
#include <cstdlib>
#include <cstring>

#include "DvdHeaderScan.h"
#include "support/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto read = [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) -> std::size_t {
        if (offset >= size)
            return 0;
        std::size_t got = std::min<std::size_t>(n, size - offset);
        std::memcpy(out, data + offset, got);
        return got;
    };
    dvbtodvd::ScanResult r = dvbtodvd::ScanProgramStream(read, size);
    for (const dvbtodvd::ByteEdit& e : r.edits)
        if (e.offset >= size || data[e.offset] != e.before)
            std::abort();
    return 0;
}
