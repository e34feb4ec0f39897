#include "PS_Stream.h"

#include <cstdio>
#include <cstring>

#include <mjpeg_logging.h>

#include "FileHelpers.h"
#include "nUnfinishedOutputs.h"

namespace mux {

std::string FormatPartName(const char* pattern, int number, bool* hasDirective)
{
    std::string out;
    bool used = false;
    for (const char* p = pattern; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // Flags and width, then the conversion; only one integer directive is
        // ever formatted, and its width is bounded so no name can run long.
        const char* q = p + 1;
        while (*q && std::strchr("-+ 0#", *q))
            ++q;
        int width = 0;
        while (*q >= '0' && *q <= '9') {
            if (width < 1000)
                width = width * 10 + (*q - '0');
            ++q;
        }
        if (!used && (*q == 'd' || *q == 'i' || *q == 'u') && width <= 32) {
            std::string spec(p, q);  // "%" flags width
            spec += (*q == 'u') ? 'u' : 'd';
            char buf[64];
            if (*q == 'u')
                std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned>(number));
            else
                std::snprintf(buf, sizeof buf, spec.c_str(), number);
            out += buf;
            used = true;
            p = q + 1;
            continue;
        }
        out += *p++;  // a lone '%': literal
    }
    if (hasDirective)
        *hasDirective = used;
    return out;
}

std::string PartPatternOf(const std::string& fileName)
{
    std::string pattern;
    for (char c : fileName) {
        pattern += c;
        if (c == '%')
            pattern += '%';
    }
    return pattern;
}

PS_Stream::PS_Stream(unsigned mpeg, unsigned sectorSize, const char* pattern, uint64_t maxSegment,
                     const std::vector<int>* splitKiB, std::vector<std::string>* names)
    : mpeg_(mpeg), sectorSize_(sectorSize), pattern_(pattern ? pattern : ""), maxSegment_(maxSegment), split_(splitKiB),
      names_(names)
{
    segment_num = 1;
    name_ = FormatPartName(pattern_.c_str(), 1, nullptr);
    if (names_)
        names_->push_back(name_);
}

PS_Stream::~PS_Stream()
{
    if (file_ != INVALID_HANDLE_VALUE) {
        WritePending();
        FileClose(file_);
    }
}

int PS_Stream::Open()
{
    if (name_.size() > kMaxPartName)
        MuxFatalError("Could not open for writing: %s", name_.c_str());
    nUnfinishedOutputs::Begin(name_);
    file_ = FileCreate(name_.c_str());
    if (file_ == INVALID_HANDLE_VALUE)
        MuxFatalError("Could not open for writing: %s", name_.c_str());
    segment_len = 0;
    return 0;
}

void PS_Stream::Close()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return;
    const bool written = WritePending();
    FileClose(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!written)
        WriteFailed();
}

void PS_Stream::Abandon()
{
    pending_.clear();
    Close();
}

bool PS_Stream::WritePending()
{
    if (pending_.empty())
        return true;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(pending_.size());
    const BOOL ok = FileWrite(file_, pending_.data(), size, &written);
    // Whatever happened, these bytes are done with: a failed write is
    // reported once, and closing after it writes nothing more.
    pending_.clear();
    lastWritten_ = written;
    // A short write that set no error is still a failed one.
    lastError_ = static_cast<int>(ok ? ERROR_WRITE_FAULT : GetLastError());
    return ok && written == size;
}

void PS_Stream::WriteFailed()
{
    CString reason;
    GetSystemErrorText(static_cast<DWORD>(lastError_), reason);
    MuxFatalError("Failed write: %s, %d bytes: %s", name_.c_str(), static_cast<int>(lastWritten_),
                  static_cast<const char*>(reason));
}

uint64_t PS_Stream::SegmentSize()
{
    // Planned parts end at their sequence ends; the one after the last cut
    // holds the rest whole rather than lose a GOP's tail to a part of its own.
    if (plannedCuts_ > 0)
        return 0;
    return FileLimReached() ? UINT64_MAX : 0;
}

bool PS_Stream::FileLimReached()
{
    if (maxSegment_ == 0)
        return false;
    // The bytes given to this part, written or still pending.
    uint64_t position = testPosition_ != UINT64_MAX ? testPosition_ : segment_len;
    if (position <= maxSegment_)
        return false;
    mjpeg_info("FileLimReached: %s > %s", std::to_string(position).c_str(), std::to_string(maxSegment_).c_str());
    return true;
}

void PS_Stream::Write(uint8_t* data, unsigned len)
{
    if (clock_)
        clock_->Tick();
    if (file_ == INVALID_HANDLE_VALUE) {
        lastWritten_ = 0;
        lastError_ = static_cast<int>(ERROR_INVALID_HANDLE);
        WriteFailed();
    }
    pending_.insert(pending_.end(), data, data + len);
    segment_len += len;
    if (pending_.size() >= kPendingBytes && !WritePending())
        WriteFailed();
}

void PS_Stream::EndWithProgramEnd()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return;
    static const uint8_t kEnd[4] = {0x00, 0x00, 0x01, 0xB9};
    pending_.insert(pending_.end(), kEnd, kEnd + sizeof kEnd);
    // A stop ends the part quietly, as far as it can be written.
    WritePending();
    Close();
}

void PS_Stream::NextFile()
{
    Close();
    int next = segment_num + 1;
    if (split_ && !split_->empty()) {
        int kib = static_cast<int>(split_->size()) >= next ? (*split_)[next - 1] : split_->front();
        maxSegment_ = static_cast<uint64_t>(static_cast<int64_t>(kib)) * 1024;
    }
    segment_num = next;
    bool numbered = false;
    name_ = FormatPartName(pattern_.c_str(), segment_num, &numbered);
    if (!numbered) {
        mjpeg_info("Need to split output but there appears to be no %%d in the filename pattern %s", pattern_.c_str());
        name_ += "." + std::to_string(segment_num) + ".mpg";
    }
    mjpeg_info("NextFile %d %s %s ", segment_num, name_.c_str(), std::to_string(maxSegment_).c_str());
    if (names_)
        names_->push_back(name_);
    Open();
}

}  // namespace mux
