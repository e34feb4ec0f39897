/*
 * Pumps a file through the requantiser in 1 MiB pieces; the engine's callback writes the output,
 * and read and write errors are judged together at the end.
 */
#include "EngineRequant.h"

#include <MpegRequantiser.h>
#include <irequant.h>

#include <cstdio>
#include <vector>

namespace shrinktest {

int requantWithEngine(const char* in, const char* out, double factor)
{
    FILE* source = std::fopen(in, "rb");
    if (!source)
        return 1;
    FILE* target = std::fopen(out, "wb");
    if (!target) {
        std::fclose(source);
        return 1;
    }
    bool written = true;
    mpegrequant::MpegRequantiser engine([&](const uint8_t* data, size_t size, uint64_t) {
        if (written && std::fwrite(data, 1, size, target) != size)
            written = false;
    });
    engine.SetQuality(RequantQualityForFactor(factor));
    std::vector<uint8_t> piece(1 << 20);
    size_t got;
    while ((got = std::fread(piece.data(), 1, piece.size(), source)) > 0)
        engine.Write(piece.data(), got);
    // A read error ends the loop just as the end of the file does, so ferror tells them apart
    // while source is still open.
    const bool read = !std::ferror(source);
    engine.Finish();
    std::fclose(source);
    // fclose stands first so that it runs even after a failed write; its flush can itself fail.
    written = std::fclose(target) == 0 && written;
    if (read && written)
        return 0;
    std::remove(out);
    return 1;
}

}  // namespace shrinktest
