// Sub-picture units written byte by byte for the unit and pin tests, and
// 4:2:0 pictures whose planes end at guard pages.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include <GuardedBuffer.h>

namespace subpic {

// Hex nibbles ("05 1 0000"; spaces ignored), high nibble first, padded to
// a whole byte with 0.
std::vector<uint8_t> Nibbles(const std::string& hex);

// A DVD unit: the two fields' pixel data, then a self-pointing control
// sequence (0x01, contrasts, area, field offsets, 0xFF) and, with a stop
// delay, a second sequence holding 0x02. The area's ends are inclusive, as
// coded; con2/con3 are the contrast bytes (emphasis 2|1, pattern|background).
struct DvdArea {
    int x0, x1, y0, y1;
};
std::vector<uint8_t> DvdUnit(const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom, DvdArea area,
                             uint8_t con2, uint8_t con3, int stopDelay = -1);

// A CVD unit of the given coded area, colours entry k = {contrast, Y}, and
// an optional duration record.
struct CvdColour {
    uint8_t contrast, y;
};
std::vector<uint8_t> CvdUnit(const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom, int x, int y,
                             int width, int height, const CvdColour colours[4], long duration = -1);

// An SVCD unit as the pin sees it (the 4 sample bytes already gone).
std::vector<uint8_t> SvcdUnit(const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom, int x, int y,
                              int width, int height, const CvdColour colours[4], long duration = -1,
                              uint8_t options = 0);

// A picture whose three planes each end at a guard page.
class Picture {
public:
    Picture(int pitch, int height, uint8_t luma = 16, uint8_t chroma = 0x10);
    uint8_t* const* planes() { return planes_; }
    uint8_t Y(int x, int y) const { return planes_[0][y * pitch_ + x]; }
    uint8_t U(int x, int y) const { return planes_[1][y * (pitch_ / 2) + x]; }
    uint8_t V(int x, int y) const { return planes_[2][y * (pitch_ / 2) + x]; }
    // Columns of line y whose luma differs from value.
    std::vector<int> ChangedColumns(int y, uint8_t value) const;
    int pitch() const { return pitch_; }
    int height() const { return height_; }

private:
    int pitch_, height_;
    std::unique_ptr<mvxtest::GuardedBuffer> y_, u_, v_;
    uint8_t* planes_[3];
};

}  // namespace subpic
