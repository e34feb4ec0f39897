#include "PS_Stream.h"

#include <cstdio>
#include <cstring>

#include <mjpeg_logging.h>

#include "FileHelpers.h"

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
    if (file_ != INVALID_HANDLE_VALUE)
        FileClose(file_);
}

int PS_Stream::Open()
{
    if (name_.size() > kMaxPartName)
        MuxFatalError("Could not open for writing: %s", name_.c_str());
    file_ = FileCreate(name_.c_str());
    if (file_ == INVALID_HANDLE_VALUE)
        MuxFatalError("Could not open for writing: %s", name_.c_str());
    segment_len = 0;
    return 0;
}

void PS_Stream::Close()
{
    if (file_ != INVALID_HANDLE_VALUE) {
        FileClose(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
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
    uint64_t position = testPosition_ != UINT64_MAX ? testPosition_ : static_cast<uint64_t>(Seek64(file_));
    if (position <= maxSegment_)
        return false;
    mjpeg_info("FileLimReached: %s > %s", std::to_string(position).c_str(), std::to_string(maxSegment_).c_str());
    return true;
}

void PS_Stream::Write(uint8_t* data, unsigned len)
{
    if (clock_)
        clock_->Tick();
    DWORD written = 0;
    BOOL ok = file_ != INVALID_HANDLE_VALUE && FileWrite(file_, data, len, &written);
    if (!ok || written != len) {
        CString reason;
        GetSystemErrorText(ok ? ERROR_WRITE_FAULT : GetLastError(), reason);
        MuxFatalError("Failed write: %s, %d bytes: %s", name_.c_str(), static_cast<int>(written),
                      static_cast<const char*>(reason));
    }
    segment_len += len;
}

void PS_Stream::EndWithProgramEnd()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return;
    static const uint8_t kEnd[4] = {0x00, 0x00, 0x01, 0xB9};
    DWORD written = 0;
    FileWrite(file_, kEnd, sizeof kEnd, &written);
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
