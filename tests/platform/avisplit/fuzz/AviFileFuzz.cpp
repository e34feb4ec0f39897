// Damage target: the AVI splitter's reader as the filter drives it: open,
// type every stream, find where a few seeks begin and walk the chunks.
#include "../MemoryAviSource.h"
#include "support/fuzz/FuzzTarget.h"

#include <DShowBase.h>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryAviSource source(data, size);
    AviFile avi;
    if (!avi.Open(source))
        return 0;
    for (size_t s = 0; s < avi.Streams().size(); ++s) {
        AM_MEDIA_TYPE mt;
        if (avi.MediaType(s, mt))
            FreeMediaType(mt);
    }
    std::vector<size_t> first;
    for (REFERENCE_TIME t : {REFERENCE_TIME(0), avi.Duration() / 2, avi.Duration()}) {
        size_t from = avi.FindStart(t, first);
        BYTE probe[16];
        for (size_t i = from; i < avi.Chunks().size() && i < from + 64; ++i)
            source.Read(avi.Chunks()[i].offset, probe, std::min<LONG>(16, avi.Chunks()[i].size));
    }
    return 0;
}
