// Extracts chosen audio and sub-picture streams from a DVD program stream
// that arrives in pieces of any size (as a source filter delivers it): whole
// 2048-byte packs are cut out of the pieces, and the payload of a pack whose
// first PES packet belongs to a chosen stream is appended to that stream's
// file. Reading never fails on account of the outputs: a write that fails is
// logged once per output and reported by close().
#pragma once

#include "DvdCallbacks.h"
#include "DvdTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace qorv {

class FileWriter;

class VobDemux {
public:
    static constexpr int kPackSize = 2048;

    explicit VobDemux(DvdLogFn log = nullptr);
    ~VobDemux();
    VobDemux(const VobDemux&) = delete;
    VobDemux& operator=(const VobDemux&) = delete;

    // Type 0 AC-3 (sub-stream 0x80 + number), 2 MPEG audio (stream id 0xC0 +
    // number). Creates (truncates) the file, and with `timing` a ".timing"
    // file beside it. 0, or 1 for any other type or a file that cannot be
    // created.
    int addAudio(const std::string& file, int type, int number, bool timing);
    // Sub-picture stream `number` (sub-stream 0x20 + number); as addAudio.
    int addSubpicture(const std::string& file, int number, bool timing);
    // Takes the next bytes of the stream. Always 0.
    int write(const u8* data, int count);
    // Flushes and closes every file and forgets the outputs: 0, or 1 when a
    // write to any of them failed since it was added.
    int close();

    int outputCount() const { return int(outputs_.size()); }

private:
    enum Kind { kAc3, kMpegAudio, kSubpicture };
    struct Output {
        Kind kind;
        int number;
        std::string name;
        std::unique_ptr<FileWriter> file;
        std::unique_ptr<FileWriter> timing;
        s64 written = 0;
        bool failed = false;
    };

    int add(Kind kind, int number, const std::string& file, bool timing);
    void takePack(const u8* pack);
    void append(Output& out, const u8* data, int count, const u8* pack);

    DvdLogFn log_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<u8> pack_;
    int fill_ = 0;
};

}  // namespace qorv
