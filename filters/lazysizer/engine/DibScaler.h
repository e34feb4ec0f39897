// Nearest-neighbour scaling of uncompressed DIB frames (8, 16, 24 or 32
// bits) and the four geometry modes of the deferred resizer, in integer
// arithmetic. Rows are counted from the start of the data (bottom-up DIBs).
#pragma once

#include <cstddef>
#include <cstdint>

struct DibFrame {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;  // rows; a negative (top-down) height counts as its size
    int bits = 0;
};

struct DibRect {
    int x, y, width, height;
};

int DibPitch(int width, int bits);
size_t DibImageBytes(const DibFrame& f);

// Source rectangle into destination rectangle; nothing is drawn unless both
// frames have the same supported depth and all four sizes are positive.
void ScaleDibRect(const DibFrame& src, DibRect from, const DibFrame& dst, DibRect to);

// The whole frame by ResizeMode: the output is cleared, then the picture
// drawn as the mode places it (mode 1 copies centred without scaling).
void ScaleDibFrame(const DibFrame& src, const DibFrame& dst, long mode);
