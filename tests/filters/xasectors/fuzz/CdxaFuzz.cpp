// Damage target of the CD-XA reader: the input is a CD-XA file, opened as
// the reader's Load opens it (header checks and the payload probe, with the
// registered check bytes when no signature is found), then read through in
// the splitter's pieces and at positions around its start and end.
#include "support/fuzz/FuzzTarget.h"

#include <CdxaSectorStream.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CdxaSectorStream stream;
    if (!stream.OpenMemory(data, size))
        return 0;
    const LONGLONG total = stream.Size(nullptr);
    std::vector<BYTE> buffer(32768);
    DWORD got = 0;
    while (stream.Read(buffer.data(), DWORD(buffer.size()), TRUE, &got) == S_OK && got)
        ;
    for (LONGLONG pos : {LONGLONG(0), LONGLONG(2323), total / 2, total - 1, total}) {
        stream.Lock();
        if (stream.SetPointer(pos) == S_OK)
            stream.Read(buffer.data(), 5000, FALSE, &got);
        stream.Unlock();
    }
    return 0;
}
