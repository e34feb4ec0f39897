/*
 * Walks MP4 boxes over a byte vector: FindPath narrows a range one path part at a time through
 * FindChild, and field readers work from the body of the span it returns. A field past the end
 * reads as 0.
 */
#include "Mp4BoxReader.h"

#include <cstring>

uint32_t Be32At(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        return 0;
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint64_t Be64At(const std::vector<uint8_t>& b, size_t at)
{
    return uint64_t(Be32At(b, at)) << 32 | Be32At(b, at + 4);
}

BoxSpan FindChild(const std::vector<uint8_t>& b, size_t from, size_t to, const std::string& type, int index)
{
    size_t at = from;
    while (at + 8 <= to) {
        BoxSpan s;
        s.offset = at;
        s.size = Be32At(b, at);
        if (s.size == 1) {
            s.size = size_t(Be64At(b, at + 8));
            s.header = 16;
        }
        // A size under 8 would not carry the walk past a header, so it ends the search, as an
        // overrun of the parent does.
        if (s.size < 8 || at + s.size > to)
            break;
        // index falls only on a match of the type, so index 1 passes the first trak and returns
        // the second.
        if (std::memcmp(&b[at + 4], type.data(), 4) == 0 && index-- == 0) {
            s.found = true;
            return s;
        }
        at += s.size;
    }
    return {};
}

BoxSpan FindPath(const std::vector<uint8_t>& b, const std::string& path)
{
    size_t from = 0, to = b.size();
    BoxSpan s;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        int index = 0;
        const size_t bracket = part.find('[');
        if (bracket != std::string::npos) {
            index = std::stoi(part.substr(bracket + 1));
            part = part.substr(0, bracket);
        }
        s = FindChild(b, from, to, part, index);
        if (!s.found)
            return s;
        // Children are taken to start right after the header, so a path cannot lead through a box
        // with fields of its own before them.
        from = s.body();
        to = s.offset + s.size;
        start = slash + 1;
    }
    return s;
}

bool BoxHolds(const std::vector<uint8_t>& b, const BoxSpan& box, const char* fourcc)
{
    for (size_t at = box.offset; at + 4 <= box.offset + box.size; ++at)
        if (std::memcmp(&b[at], fourcc, 4) == 0)
            return true;
    return false;
}

std::vector<uint32_t> SttsDurations(const std::vector<uint8_t>& b, const BoxSpan& stts)
{
    std::vector<uint32_t> out;
    // The run count follows 4 bytes of version and flags, and the pairs start at 8: (3, 40), (1,
    // 20) become 40, 40, 40, 20.
    const uint32_t runs = Be32At(b, stts.body() + 4);
    for (uint32_t r = 0; r < runs; ++r) {
        const uint32_t count = Be32At(b, stts.body() + 8 + 8 * r);
        const uint32_t value = Be32At(b, stts.body() + 12 + 8 * r);
        out.insert(out.end(), count, value);
    }
    return out;
}
