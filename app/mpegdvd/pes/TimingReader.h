// Reads a ".timing" side file: plain text records of three decimal numbers
// separated by white space, "position pts dts" (byte position of the unit
// in its elementary stream, 64-bit; presentation and decoding times,
// 32-bit, 90 kHz), taken in file order.
#pragma once

#include "DvdTypes.h"

#include <iosfwd>

namespace qorv {
namespace pes {

class TimingReader {
public:
    // Opens the file when the name is non-empty and reads its first record.
    explicit TimingReader(const char* fileName);
    ~TimingReader();
    TimingReader(const TimingReader&) = delete;
    TimingReader& operator=(const TimingReader&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Reads the next record; false (the fields keep their values) without
    // a file or at its end.
    bool next();
    // -1 before a record was read.
    s64 position() const { return position_; }
    s32 pts() const { return pts_; }
    s32 dts() const { return dts_; }

private:
    s64 position_;
    s32 pts_;
    s32 dts_;
    std::ifstream* file_;
};

}  // namespace pes
}  // namespace qorv
