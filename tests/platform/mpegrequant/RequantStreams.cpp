/*
 * Reads fixture streams, runs them through the engine and cuts streams into start-code units that
 * tests can compare. Whatever the engine hands its callback is gathered into one vector, so
 * results compare as whole byte strings. UnitsOutsideSlices builds on SplitUnits, whose units
 * joined in order give the stream back.
 */
#include "RequantStreams.h"

#include "MpegRequantiser.h"
#include "TestFiles.h"

namespace rqtest {

std::vector<std::uint8_t> LoadStream(const std::string& areaAndName)
{
    // Splits at the first slash. Without one, npos + 1 wraps to 0 and the whole string serves as
    // both area and name.
    const size_t slash = areaAndName.find('/');
    return mvxtest::readWholeFile(mvxtest::fixturePath(areaAndName.substr(0, slash), areaAndName.substr(slash + 1)));
}

std::vector<std::uint8_t> Requantise(const std::vector<std::uint8_t>& in, int percent, std::size_t piece)
{
    std::vector<std::uint8_t> out;
    mpegrequant::MpegRequantiser engine(
        [&out](const uint8_t* data, size_t size, uint64_t) { out.insert(out.end(), data, data + size); });
    engine.SetQuality(percent);
    for (size_t pos = 0; pos < in.size(); pos += piece)
        engine.Write(in.data() + pos, in.size() - pos < piece ? in.size() - pos : piece);
    engine.Finish();
    return out;
}

std::vector<Unit> SplitUnits(const std::vector<std::uint8_t>& s)
{
    std::vector<size_t> starts;
    // A prefix counts only if its code byte is there too, so reading starts[k] + 3 below stays in
    // range.
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            starts.push_back(i);
            i += 2;
        }
    std::vector<Unit> units;
    if (starts.empty() || starts[0] > 0)
        units.push_back(
            Unit{-1, std::vector<std::uint8_t>(s.begin(), s.begin() + (starts.empty() ? s.size() : starts[0]))});
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        units.push_back(Unit{s[starts[k] + 3], std::vector<std::uint8_t>(s.begin() + starts[k], s.begin() + end)});
    }
    return units;
}

std::vector<Unit> UnitsOutsideSlices(const std::vector<std::uint8_t>& stream)
{
    std::vector<Unit> kept;
    for (Unit& u : SplitUnits(stream)) {
        if (IsSlice(u.code))
            continue;
        // Stopping at four bytes keeps a code of 00 from being trimmed as stuffing; bytes before
        // the first start code stay untouched.
        while (u.code >= 0 && u.bytes.size() > 4 && u.bytes.back() == 0)
            u.bytes.pop_back();
        kept.push_back(std::move(u));
    }
    return kept;
}

}  // namespace rqtest
