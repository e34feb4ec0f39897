// CD-XA files made in memory: a RIFF "CDXA" header and raw Mode 2 sectors
// around payloads of the test's choosing, each sector with an intact EDC
// unless the test says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xatest {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPayload = 2324;
constexpr int kRaw = 2352;

// Sector payloads from a byte stream (the last one padded with zeros).
std::vector<Bytes> SplitPayload(const Bytes& stream);
// The file: header and one raw sector per payload. edc: the code each
// sector carries (true: its own, false: 0).
Bytes MakeCdxa(const std::vector<Bytes>& payloads, bool edc = true);
// An MPEG-1 or MPEG-2 pack header (12 or 14 bytes) at the start of a
// payload, then a counting pattern.
Bytes PackPayload(bool mpeg2, int seed = 0);
void WriteFile(const std::string& path, const Bytes& bytes);
// A folder of the running test case under the fixtures.
std::string Scratch();

}  // namespace xatest
