// Helpers of the requantiser's tests: fixture streams, the engine run over
// a stream in pieces, and a start-code split of a stream into its units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rqtest {

// A fixture stream ("mpegrequant/dvd.m2v", "mp2vdecode/mpeg1.m2v"), or empty.
std::vector<std::uint8_t> LoadStream(const std::string& areaAndName);

// The engine's output for the stream fed in pieces of `piece` bytes.
std::vector<std::uint8_t> Requantise(const std::vector<std::uint8_t>& in, int percent, std::size_t piece = 65536);

struct Unit {
    int code;  // the byte after 00 00 01; -1 for bytes before the first start code
    std::vector<std::uint8_t> bytes;
};
std::vector<Unit> SplitUnits(const std::vector<std::uint8_t>& stream);
inline bool IsSlice(int code)
{
    return code >= 1 && code <= 0xAF;
}
// The units outside slices, in order, without the zeros that stuff their ends.
std::vector<Unit> UnitsOutsideSlices(const std::vector<std::uint8_t>& stream);

}  // namespace rqtest
