/*
 * Supplies the multiplexer's bit reader with a file's bytes and splices four more in at each cut
 * offset. ReadStreamBytes loops over three cases: hand out what is left of a pending end code,
 * begin one when the file position meets a cut, or read the file up to the next cut.
 */
#include "MuxInputStream.h"

#include <algorithm>

#include "MuxFatalError.h"

namespace mux {

namespace {
const uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
}

MuxInputStream::MuxInputStream(const std::string& path, std::vector<uint64_t> cuts)
    : name_(path), cuts_(std::move(cuts))
{
    streamname = name_.c_str();
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        MuxFatalError("Cannot open input file %s", path.c_str());
    SetBufSize(4096);
    eobs = false;
    byteidx = 0;
    if (!ReadIntoBuffer() && buffered == 0)
        MuxFatalError("Unable to read from %s.", path.c_str());
}

MuxInputStream::~MuxInputStream()
{
    if (file_)
        std::fclose(file_);
}

size_t MuxInputStream::ReadStreamBytes(uint8_t* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        if (pendingEnd_ > 0) {
            size_t take = std::min<size_t>(n - done, pendingEnd_);
            // An end code may straddle two calls: with one byte of room the first goes out,
            // pendingEnd_ drops to 3, and the next call resumes at the second.
            std::copy(kSequenceEnd + (4 - pendingEnd_), kSequenceEnd + (4 - pendingEnd_) + take, buf + done);
            pendingEnd_ -= static_cast<int>(take);
            done += take;
            continue;
        }
        while (nextCut_ < cuts_.size() && cuts_[nextCut_] < filePos_)
            ++nextCut_;
        if (nextCut_ < cuts_.size() && cuts_[nextCut_] == filePos_) {
            ++nextCut_;
            pendingEnd_ = 4;
            continue;
        }
        size_t want = n - done;
        // Reads stop exactly at a cut, so the equality test above meets it. At position 4000 with
        // a cut at 5000, a request for 4096 bytes gives 1000 from the file, 4 of end code, then
        // 3092 more.
        if (nextCut_ < cuts_.size())
            want = std::min<uint64_t>(want, cuts_[nextCut_] - filePos_);
        size_t got = std::fread(buf + done, 1, want, file_);
        filePos_ += got;
        done += got;
        if (got < want) {
            fileEnded_ = true;
            break;
        }
    }
    return done;
}

bool MuxInputStream::EndOfStream()
{
    return fileEnded_ && pendingEnd_ == 0;
}

}  // namespace mux
