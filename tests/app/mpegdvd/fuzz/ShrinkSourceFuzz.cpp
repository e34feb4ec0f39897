// Damage target of the shrink's source reading: a VIDEO_TS folder of the
// dvdauthor fixture in which one file is the input, either the title
// set's IFO (over the first VOBUs of the title VOB) or its title VOB (with
// the fixture's IFOs). The whole shrink runs with a requantiser that
// passes the stream, so the damaged tables and packs also reach the
// layout, the IFO patching and the rebuilt VOBs.
#include "support/fuzz/FuzzTarget.h"

#include "FileUtil.h"
#include "ShrinkDvd.h"

#include <algorithm>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The title VOB given to a damaged IFO: long enough for a few VOBUs.
constexpr std::size_t kShortVob = 96 * 2048;

std::string folder()
{
    static std::string dir;
    if (dir.empty()) {
        static const mvxfuzz::ScratchFile base("shrink");
        dir = base.path();
        qorv::makeDir(dir);
        qorv::makeDir(dir + "/in");
        qorv::makeDir(dir + "/out");
        qorv::makeDir(dir + "/tmp");
    }
    return dir;
}

bool put(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool whole = !size || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

const Bytes& fixture(const char* name)
{
    static std::vector<std::pair<std::string, Bytes>> cache;
    for (const auto& c : cache)
        if (c.first == name)
            return c.second;
    cache.emplace_back(name,
                       mvxfuzz::readFile(mvxfuzz::fixturePath((std::string("mpegdvd/dvd/VIDEO_TS/") + name).c_str())));
    return cache.back().second;
}

int passThrough(const char* in, const char* out, double)
{
    const Bytes b = mvxfuzz::readFile(in);
    return put(out, b.data(), b.size()) ? 0 : 1;
}

int quiet(int, const char*)
{
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes& vmg = fixture("VIDEO_TS.IFO");
    const Bytes& vts = fixture("VTS_01_0.IFO");
    const Bytes& vob = fixture("VTS_01_1.VOB");
    if (vmg.empty() || vts.empty() || vob.empty())
        return 0;
    const std::string dir = folder();
    const std::string in = dir + "/in/";
    put(in + "VIDEO_TS.IFO", vmg.data(), vmg.size());
    // An input that starts like an IFO is one; anything else is a VOB.
    const bool ifo = size >= 12 && std::string(reinterpret_cast<const char*>(data), 8) == "DVDVIDEO";
    if (ifo) {
        put(in + "VTS_01_0.IFO", data, size);
        put(in + "VTS_01_1.VOB", vob.data(), std::min(vob.size(), kShortVob));
    } else {
        put(in + "VTS_01_0.IFO", vts.data(), vts.size());
        put(in + "VTS_01_1.VOB", data, size);
    }
    shrinkdvd((dir + "/in").c_str(), (dir + "/out").c_str(), (dir + "/tmp").c_str(), 1LL << 33, 0, passThrough, quiet,
              nullptr, nullptr, nullptr);
    return 0;
}
