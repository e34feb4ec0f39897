/*
 * Splits H.264 data into NAL units, by start codes or by length fields, and sorts the resulting
 * units by the type in the low five bits of their first byte. Units are copies, so they outlive
 * the input.
 */
#include "AvcUnits.h"

namespace testsupport {

std::vector<NalUnit> AnnexBUnits(const std::vector<uint8_t>& s)
{
    std::vector<NalUnit> units;
    size_t begin = 0;
    bool inUnit = false;
    for (size_t i = 0; i + 3 <= s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1)
            continue;
        if (inUnit) {
            // These zeros belong to a longer start code or to padding. Stopping at begin leaves an
            // empty unit when two codes adjoin.
            size_t end = i;
            while (end > begin && s[end - 1] == 0)
                --end;
            units.emplace_back(s.begin() + begin, s.begin() + end);
        }
        begin = i + 3;
        inUnit = true;
        // Together with the loop's ++i this steps over the three code bytes.
        i += 2;
    }
    if (inUnit) {
        size_t end = s.size();
        while (end > begin && s[end - 1] == 0)
            --end;
        units.emplace_back(s.begin() + begin, s.begin() + end);
    }
    return units;
}

bool LengthPrefixedUnits(const std::vector<uint8_t>& au, std::vector<NalUnit>* units)
{
    units->clear();
    size_t at = 0;
    while (at + 4 <= au.size()) {
        const size_t n = (size_t(au[at]) << 24) | (size_t(au[at + 1]) << 16) | (size_t(au[at + 2]) << 8) | au[at + 3];
        // Comparing with the bytes left avoids a sum that a huge length could overflow.
        if (n > au.size() - at - 4)
            return false;
        units->emplace_back(au.begin() + at + 4, au.begin() + at + 4 + n);
        at += 4 + n;
    }
    // One to three leftover bytes give false; an empty input gives true.
    return at == au.size();
}

std::vector<int> NalTypes(const std::vector<NalUnit>& units)
{
    std::vector<int> types;
    for (const NalUnit& u : units)
        types.push_back(u.empty() ? -1 : (u[0] & 0x1F));
    return types;
}

std::vector<std::vector<NalUnit>> AccessUnitsAtDelimiters(const std::vector<NalUnit>& units)
{
    std::vector<std::vector<NalUnit>> aus;
    for (const NalUnit& u : units) {
        if (!u.empty() && (u[0] & 0x1F) == 9)
            aus.emplace_back();
        if (!aus.empty())
            aus.back().push_back(u);
    }
    return aus;
}

}  // namespace testsupport
