// H.264 NAL units as a player's parser finds them: in an Annex B byte
// stream behind start codes of three or four bytes, or in an access unit
// whose units carry four-byte big-endian lengths.
#ifndef MVX_TESTSUPPORT_AVCUNITS_H
#define MVX_TESTSUPPORT_AVCUNITS_H

#include <cstdint>
#include <vector>

namespace testsupport {

using NalUnit = std::vector<uint8_t>;

// The units between start codes (zeros in front of a code dropped).
std::vector<NalUnit> AnnexBUnits(const std::vector<uint8_t>& stream);
// The units of one length-prefixed access unit; false when the lengths do
// not add up to the unit's size.
bool LengthPrefixedUnits(const std::vector<uint8_t>& accessUnit, std::vector<NalUnit>* units);
// nal_unit_type of each unit (-1 for an empty one).
std::vector<int> NalTypes(const std::vector<NalUnit>& units);
// Annex B units grouped into access units, each beginning at a delimiter
// (type 9); units before the first delimiter are left out.
std::vector<std::vector<NalUnit>> AccessUnitsAtDelimiters(const std::vector<NalUnit>& units);

}  // namespace testsupport

#endif
