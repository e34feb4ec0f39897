/*
 * Builds sub-picture units in memory for three disc formats, and pictures to draw them on. Each
 * builder reserves a four-byte header, appends pixel data and control fields in its format's
 * order, and fills in the sizes and offsets once they are known. Multi-byte values are big-endian
 * throughout. The top field's data comes before the bottom field's, so the length of the top data
 * gives the bottom's place.
 */
#include "SubpictureBuilders.h"

#include <string.h>

namespace subpic {

namespace {

// Overwrites two bytes already in the unit, so at + 1 must be below its size. Values above 0xFFFF
// lose their upper bits.
void Put16(std::vector<uint8_t>& u, size_t at, unsigned v)
{
    u[at] = uint8_t(v >> 8);
    u[at + 1] = uint8_t(v);
}
void Push16(std::vector<uint8_t>& u, unsigned v)
{
    u.push_back(uint8_t(v >> 8));
    u.push_back(uint8_t(v));
}

}  // namespace

std::vector<uint8_t> Nibbles(const std::string& hex)
{
    std::vector<uint8_t> out;
    bool low = false;
    for (char ch : hex) {
        if (ch == ' ')
            continue;
        // std::stoi throws on a character that isn't a hex digit, so a typing slip in a test's
        // string stops that test.
        const unsigned v = unsigned(std::stoi(std::string(1, ch), nullptr, 16));
        if (low)
            out.back() = uint8_t(out.back() | v);
        else
            out.push_back(uint8_t(v << 4));
        // Spaces skip this toggle, so a byte may span a gap: "0 5" gives 0x05.
        low = !low;
    }
    return out;
}

std::vector<uint8_t> DvdUnit(const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom, DvdArea a,
                             uint8_t con2, uint8_t con3, int stopDelay)
{
    std::vector<uint8_t> u(4);
    u.insert(u.end(), top.begin(), top.end());
    u.insert(u.end(), bottom.begin(), bottom.end());
    const size_t first = u.size();
    // The first sequence takes 21 bytes: two for the delay, two for the link and 17 of commands.
    // Changing seq means changing this number.
    const size_t second = first + 21;
    Push16(u, 0);
    // A sequence that links to itself is the last one; with a stop delay the link leads to the
    // second.
    Push16(u, unsigned(stopDelay >= 0 ? second : first));
    // Area ends are packed as 12-bit pairs into three bytes: x0 = 16 and x1 = 719 give 01 02 CF.
    // The field offsets count from the unit's start, hence 4 for the top.
    const uint8_t seq[] = {0x01,
                           0x04,
                           con2,
                           con3,
                           0x05,
                           uint8_t(a.x0 >> 4),
                           uint8_t(((a.x0 & 15) << 4) | (a.x1 >> 8)),
                           uint8_t(a.x1),
                           uint8_t(a.y0 >> 4),
                           uint8_t(((a.y0 & 15) << 4) | (a.y1 >> 8)),
                           uint8_t(a.y1),
                           0x06,
                           0,
                           4,
                           uint8_t((4 + top.size()) >> 8),
                           uint8_t(4 + top.size()),
                           0xFF};
    u.insert(u.end(), seq, seq + sizeof seq);
    if (stopDelay >= 0) {
        Push16(u, unsigned(stopDelay));
        Push16(u, unsigned(second));
        u.push_back(0x02);
        u.push_back(0xFF);
    }
    Put16(u, 0, unsigned(u.size()));
    Put16(u, 2, unsigned(first));
    return u;
}

std::vector<uint8_t> CvdUnit(const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom, int x, int y,
                             int width, int height, const CvdColour colours[4], long duration)
{
    std::vector<uint8_t> u(4);
    u.insert(u.end(), top.begin(), top.end());
    u.insert(u.end(), bottom.begin(), bottom.end());
    const size_t commands = u.size();
    // A record is one command byte followed by a 24-bit value.
    auto record = [&u](uint8_t b0, unsigned v) {
        const uint8_t r[] = {b0, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        u.insert(u.end(), r, r + 4);
    };
    // The row takes the low 10 bits, so py must stay below 1024 or it spills into the column.
    auto position = [](int px, int py) { return unsigned((px << 10) | py); };
    if (duration >= 0)
        record(0x04, unsigned(duration));
    record(0x17, position(x, y));
    record(0x1F, position(x + width, y + height));
    for (int k = 0; k < 4; ++k)
        record(uint8_t(0x24 + k), (unsigned(colours[k].y) << 16) | 0x8080);
    // Contrasts are four bits each, entry 3 highest: 15, 10, 5, 0 for entries 3 to 0 give 0xFA50.
    record(0x37, (unsigned(colours[3].contrast << 4 | colours[2].contrast) << 8) |
                     unsigned(colours[1].contrast << 4 | colours[0].contrast));
    record(0x47, 4);
    record(0x4F, unsigned(4 + top.size()));
    Put16(u, 0, unsigned(u.size()));
    Put16(u, 2, unsigned(commands));
    return u;
}

std::vector<uint8_t> SvcdUnit(const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom, int x, int y,
                              int width, int height, const CvdColour colours[4], long duration, uint8_t options)
{
    std::vector<uint8_t> u(4);
    if (duration >= 0) {
        u.push_back(uint8_t(duration >> 24));
        u.push_back(uint8_t(duration >> 16));
        u.push_back(uint8_t(duration >> 8));
        u.push_back(uint8_t(duration));
    }
    Push16(u, unsigned(x));
    Push16(u, unsigned(y));
    Push16(u, unsigned(width));
    Push16(u, unsigned(height));
    for (int k = 0; k < 4; ++k) {
        const uint8_t e[] = {colours[k].y, 0x80, 0x80, uint8_t(colours[k].contrast << 4)};
        u.insert(u.end(), e, e + 4);
    }
    u.push_back(options);
    // Either of the top two option bits calls for four more bytes, written as zeros, before the
    // field length.
    if (options & 0xC0)
        u.insert(u.end(), 4, 0);
    Push16(u, unsigned(top.size()));
    u.insert(u.end(), top.begin(), top.end());
    u.insert(u.end(), bottom.begin(), bottom.end());
    Put16(u, 0, unsigned(u.size()));
    // Bytes 2-3 are the end of the pixel data, the flags byte its high byte.
    const unsigned end = unsigned(u.size()) | (duration >= 0 ? 0x0400u : 0u);
    Put16(u, 2, end);
    return u;
}

// The pitch doubles as the picture's width. planes_ holds plain pointers into the buffers that the
// unique_ptrs own.
Picture::Picture(int pitch, int height, uint8_t luma, uint8_t chroma)
    : pitch_(pitch), height_(height), y_(new mvxtest::GuardedBuffer(size_t(pitch) * height)),
      u_(new mvxtest::GuardedBuffer(size_t(pitch / 2) * (height / 2))),
      v_(new mvxtest::GuardedBuffer(size_t(pitch / 2) * (height / 2)))
{
    memset(y_->data(), luma, y_->size());
    memset(u_->data(), chroma, u_->size());
    memset(v_->data(), chroma, v_->size());
    planes_[0] = y_->data();
    planes_[1] = u_->data();
    planes_[2] = v_->data();
}

std::vector<int> Picture::ChangedColumns(int y, uint8_t value) const
{
    std::vector<int> columns;
    for (int x = 0; x < pitch_; ++x)
        if (Y(x, y) != value)
            columns.push_back(x);
    return columns;
}

}  // namespace subpic
