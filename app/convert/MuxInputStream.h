// The multiplexer's reader of an elementary-stream file. For a split output
// it also inserts a sequence end code at each planned cut, which makes the
// library end the part there and start the next with a clean sequence.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <mjpeg_types.h>
#include <bits.hpp>

namespace mux {

class MuxInputStream : public IBitStream {
public:
    // cuts: file offsets (ascending) before which a sequence end goes.
    // Fatal "Cannot open input file %s" / "Unable to read from %s." when the
    // file gives nothing.
    MuxInputStream(const std::string& path, std::vector<uint64_t> cuts = {});
    ~MuxInputStream() override;

private:
    size_t ReadStreamBytes(uint8_t* buf, size_t n) override;
    bool EndOfStream() override;

    std::string name_;
    FILE* file_ = nullptr;
    std::vector<uint64_t> cuts_;
    size_t nextCut_ = 0;
    uint64_t filePos_ = 0;
    int pendingEnd_ = 0;  // bytes of an inserted end code still to hand out
    bool fileEnded_ = false;
};

}  // namespace mux
