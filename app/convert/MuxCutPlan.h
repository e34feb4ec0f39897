// Where the parts of a split output end. A counting pass multiplexes the
// streams without writing and notes the output position at which each GOP
// of the video begins; each part then ends at the last GOP start that
// keeps it within its size, so it fills its medium as far as whole GOPs
// allow and the next part starts with a sequence header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <mjpeg_types.h>
#include <outputstrm.hpp>

#include "MuxFatalError.h"

namespace mux {

// File offsets at which a GOP begins (at its sequence header when one
// leads it), the first GOP left out: a part cannot end before it.
std::vector<uint64_t> FindGopStarts(const std::string& videoPath);

// Whether multiplexing streams of `inputBytes` together may give more than
// `limitBytes`: only then can a part have to end early, and only then does
// the counting pass run.
bool OutputMayReach(uint64_t inputBytes, uint64_t limitBytes);

// The bytes of video elementary stream in one multiplexed sector.
unsigned VideoPayloadOfSector(const uint8_t* sector, unsigned length);

// The counting pass's output: writes nothing, maps GOP starts to output
// positions.
class MuxCountingOutput : public OutputStream {
public:
    explicit MuxCountingOutput(const std::vector<uint64_t>& gopStarts);
    int Open() override { return 0; }
    void Close() override {}
    uint64_t SegmentSize() override { return 0; }
    void NextSegment() override {}
    void Write(uint8_t* data, unsigned len) override;
    void SetClock(MuxSectorClock* clock) { clock_ = clock; }
    // The output position at which each GOP start was reached (UINT64_MAX
    // for those never reached).
    const std::vector<uint64_t>& GopOutput() const { return gopOut_; }
    // Everything the pass wrote.
    uint64_t Total() const { return output_; }

private:
    const std::vector<uint64_t>& gops_;
    std::vector<uint64_t> gopOut_;
    size_t next_ = 0;
    uint64_t video_ = 0;
    uint64_t output_ = 0;
    MuxSectorClock* clock_ = nullptr;
};

// The file offsets to cut at, given the GOP starts, their output positions,
// the whole output's size and the part sizes in KiB. Each part ends at the
// last GOP start at which it, with `reserve` bytes for what ending a part
// adds, still fits its size. A part whose size cannot take even its first
// GOP is left out when it is the first (the room left on a medium: the
// output begins on the next one), else that GOP alone makes it. Parts
// beyond the list take the size of the first part that was made. No part
// ends at a GOP start listed in `avoid`.
std::vector<uint64_t> PlanCuts(const std::vector<uint64_t>& gopStarts, const std::vector<uint64_t>& gopOutput,
                               uint64_t total, const std::vector<int>& splitKiB, uint64_t reserve,
                               const std::vector<uint64_t>& avoid = {});

}  // namespace mux
