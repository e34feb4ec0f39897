// Where the parts of a split output end. A counting pass multiplexes the
// streams without writing and notes the output position at which each GOP
// of the video begins; each part then ends before the first GOP that would
// take it past its size, so it is larger than its limit by less than one
// GOP and the next part starts with a sequence header.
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

private:
    const std::vector<uint64_t>& gops_;
    std::vector<uint64_t> gopOut_;
    size_t next_ = 0;
    uint64_t video_ = 0;
    uint64_t output_ = 0;
    MuxSectorClock* clock_ = nullptr;
};

// The file offsets to cut at, given the GOP starts, their output positions
// and the part sizes in KiB (parts beyond the list take the first entry).
// margin: bytes a part should pass its limit by, for the sectors a new
// part adds.
std::vector<uint64_t> PlanCuts(const std::vector<uint64_t>& gopStarts, const std::vector<uint64_t>& gopOutput,
                               const std::vector<int>& splitKiB, uint64_t margin);

}  // namespace mux
