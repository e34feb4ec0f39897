#include "MuxStandards.h"

namespace {

const MuxStandardInfo kStandards[] = {
    {kMuxDvd, true, 2048, MuxRules::Dvd, 237568, 4096, 2005, 2005, 2000, 10080000, "DVD_MUX_RATE"},
    {kMuxVcd, false, 2324, MuxRules::Vcd, 47104, 4096, 2287, 2272, 2272, 1411200, "VCD_MUX_RATE"},
    {kMuxSvcd, true, 2324, MuxRules::Svcd, 235520, 4096, 2284, 2284, 2284, 2788800, "SVCD_MUX_RATE"},
    {kMuxDvr, true, 2048, MuxRules::Dvd, 237568, 4096, 2005, 2005, 2000, 10080000, "DVD_MUX_RATE"},
    // XVCD follows the DVD rules in CD sectors: 2324-byte packs whose
    // payloads leave room for the DVD packet layout.
    {kMuxXvcd, true, 2324, MuxRules::Dvd, 235520, 4096, 2284, 2284, 2279, 2788800, "XVCD_MUX_RATE"},
    {kMuxMpeg1, false, 2324, MuxRules::Vcd, 47104, 4096, 2287, 2272, 2272, 25000000, "MPEG1_MUX_RATE"},
    {kMuxMpeg2, true, 2048, MuxRules::Dvd, 237568, 4096, 2005, 2005, 2000, 25000000, "MPEG2_MUX_RATE"},
};

}  // namespace

const MuxStandardInfo* FindMuxStandard(int standard)
{
    for (const MuxStandardInfo& s : kStandards)
        if (s.standard == standard)
            return &s;
    return nullptr;
}
