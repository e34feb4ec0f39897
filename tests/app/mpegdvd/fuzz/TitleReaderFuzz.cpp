// Damage target of the title reader: a damaged VIDEO_TS.IFO and title-set
// IFO handed over through its file-reader hook, loaded, and every title
// set's program chains and cells selected, sized and read as the title copy
// does. The input is a 4-byte little-endian length, that many bytes of the
// video manager's IFO and then the title set's IFO (every set gets it).
#include "support/fuzz/FuzzTarget.h"

#include "DvdTitleReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace qorv;

namespace {

int quietLog(int, const char*)
{
    return 0;
}

void MakeFolderSeeds(mvxfuzz::SeedList& seeds)
{
    const std::vector<u8> vmg = mvxfuzz::readFile(mvxfuzz::fixturePath("mpegdvd/dvd/VIDEO_TS/VIDEO_TS.IFO"));
    const std::vector<u8> vts = mvxfuzz::readFile(mvxfuzz::fixturePath("mpegdvd/dvd/VIDEO_TS/VTS_01_0.IFO"));
    if (vmg.empty() || vts.empty())
        return;
    std::vector<u8> seed(4);
    const u32 n = u32(vmg.size());
    for (int i = 0; i < 4; ++i)
        seed[size_t(i)] = u8(n >> (8 * i));
    seed.insert(seed.end(), vmg.begin(), vmg.end());
    seed.insert(seed.end(), vts.begin(), vts.end());
    seeds.push_back(seed);
}

bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

MVX_FUZZ_SEEDS(MakeFolderSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const size_t split =
        std::min<size_t>(size - 4, u32(data[0]) | u32(data[1]) << 8 | u32(data[2]) << 16 | u32(data[3]) << 24);
    const u8* vmg = data + 4;
    const u8* vts = vmg + split;
    const size_t vtsSize = size - 4 - split;

    DvdTitleReader reader(&quietLog);
    reader.setFileReader([&](const std::string& path, u8* buffer, int maximum) {
        std::string upper = path;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const u8* from = nullptr;
        size_t n = 0;
        if (endsWith(upper, "VIDEO_TS.IFO")) {
            from = vmg;
            n = split;
        } else if (endsWith(upper, "_0.IFO")) {
            from = vts;
            n = vtsSize;
        }
        n = std::min(n, size_t(maximum));
        if (n)
            std::memcpy(buffer, from, n);
        return int(n);
    });
    // A folder that holds no VOBs: the ranges come from the IFOs alone.
    if (reader.load("Z:\\mvxfuzz-no-such-folder") != 0)
        return 0;
    const int sets = int(reader.titleSets().size());
    for (int set = 1; set <= std::min(sets, 4); ++set) {
        reader.openVobs(set, 1);
        for (int pgc = 0; pgc < 4; ++pgc) {
            reader.setPgc(pgc);
            reader.size();
            for (int cell = 0; cell < 4; ++cell) {
                reader.setCell(cell);
                reader.size();
                reader.seek(reader.size() / 2);
                reader.tell();
                u8 buffer[4096];
                reader.read(buffer, int(sizeof buffer));
                reader.eof();
                reader.setPgcCell(pgc, cell);
            }
        }
    }
    return 0;
}
