// Reads the box tree of a written file in tests: find a box by its path
// ("moov/trak/mdia/minf/stbl/stts", "moov/trak[1]/..."), read big-endian
// fields of its body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BoxSpan {
    size_t offset = 0;  // of the box header in the bytes
    size_t size = 0;    // whole box
    size_t header = 8;  // 16 for a 64-bit size
    bool found = false;
    size_t body() const { return offset + header; }
};

// The index-th box (0-based) of the type among the boxes in [from, to).
BoxSpan FindChild(const std::vector<uint8_t>& b, size_t from, size_t to, const std::string& type, int index = 0);
// Follows a path from the top level; "trak[1]" picks the second trak.
BoxSpan FindPath(const std::vector<uint8_t>& b, const std::string& path);
uint32_t Be32At(const std::vector<uint8_t>& b, size_t at);
uint64_t Be64At(const std::vector<uint8_t>& b, size_t at);
// Whether the bytes of a box hold the four characters anywhere.
bool BoxHolds(const std::vector<uint8_t>& b, const BoxSpan& box, const char* fourcc);
// stts runs expanded: one duration per sample.
std::vector<uint32_t> SttsDurations(const std::vector<uint8_t>& b, const BoxSpan& stts);
