// Damage target of the ".m2v" push source: the sequence header probe and
// the picture cutter on damaged elementary streams, fed in pieces of
// changing sizes as the filter reads. The units must give the input back
// byte for byte whatever the damage, so anything else is a fault too.
#include "support/fuzz/FuzzTarget.h"

#include "EsPictureCutter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    m2vsource::EsSequence sequence;
    const bool loads = m2vsource::parseSequence(data, size, sequence);
    m2vsource::EsPictureCutter cutter(loads ? sequence.framePeriod : 400000);
    std::vector<std::uint8_t> joined;
    m2vsource::EsUnit unit;
    std::size_t pos = 0, piece = 1;
    while (pos < size) {
        const std::size_t n = piece < size - pos ? piece : size - pos;
        cutter.Write(data + pos, n);
        pos += n;
        piece = piece * 5 % 8191 + 1;
        while (cutter.Next(unit))
            joined.insert(joined.end(), unit.bytes.begin(), unit.bytes.end());
    }
    cutter.Finish();
    while (cutter.Next(unit))
        joined.insert(joined.end(), unit.bytes.begin(), unit.bytes.end());
    if (joined.size() != size || (size && std::memcmp(joined.data(), data, size) != 0))
        std::abort();
    return 0;
}
