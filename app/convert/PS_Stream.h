// The output the multiplexer writes its sectors through: the first part
// under the output name and, when a size limit is set, further parts whose
// sizes come from the split list (one per medium), with every name opened
// recorded in the output-name list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include <mjpeg_types.h>
#include <outputstrm.hpp>

#include "MuxFatalError.h"

namespace mux {

// Longest part name; a longer one is refused rather than cut to another
// file's name.
constexpr size_t kMaxPartName = 254;

// The name of part `number`: the pattern with its first integer directive
// ("%d", "%i", "%u" with flags and a width) replaced and "%%" as "%";
// everything else, other directives included, stays literal. hasDirective
// tells whether the pattern had such a directive.
std::string FormatPartName(const char* pattern, int number, bool* hasDirective);
// The pattern whose parts are named after the file name itself (the first
// exactly so, later ones "<name>.2.mpg" ...): every '%' doubled.
std::string PartPatternOf(const std::string& fileName);

class PS_Stream : public OutputStream {
public:
    // maxSegment in bytes, 0: no limit. splitKiB and names are the front
    // end's lists and outlive the stream.
    PS_Stream(unsigned mpeg, unsigned sectorSize, const char* pattern, uint64_t maxSegment,
              const std::vector<int>* splitKiB, std::vector<std::string>* names);
    ~PS_Stream() override;

    int Open() override;
    // Writes what is pending and closes the part; a failed write is the
    // library's fatal error.
    void Close() override;
    // After a fatal error: closes the part without writing what is pending.
    void Abandon();
    // What the library compares with its own limit. With parts planned at
    // GOP boundaries it never reaches it (the sequence ends there end the
    // parts); without a plan (a video without GOP headers) it answers past
    // the limit once FileLimReached, so the library switches at once.
    uint64_t SegmentSize() override;
    void NextSegment() override { NextFile(); }
    void Write(uint8_t* data, unsigned len) override;

    // True once the current part is strictly longer than its limit.
    bool FileLimReached();
    void NextFile();
    // After a stop: ends the current part with a program end code.
    void EndWithProgramEnd();

    // Parts 1..count end at a sequence end the front end inserted; the last
    // part is never cut.
    void SetPlannedCuts(int count) { plannedCuts_ = count; }
    void SetClock(MuxSectorClock* clock) { clock_ = clock; }
    // Test hook: the current position as the limit check sees it.
    void SetPositionForTest(uint64_t position) { testPosition_ = position; }
    const std::string& CurrentName() const { return name_; }
    uint64_t MaxSegment() const { return maxSegment_; }

private:
    // Sectors are gathered and written a MiB at a time: under Wine each
    // write of a 2 KiB sector costs more than the sector's multiplexing.
    static constexpr size_t kPendingBytes = 1 << 20;
    // Writes the pending bytes; false (the error kept for WriteFailed) when
    // they are not all written.
    bool WritePending();
    [[noreturn]] void WriteFailed();

    unsigned mpeg_;
    unsigned sectorSize_;
    std::string pattern_;
    std::string name_;
    uint64_t maxSegment_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    const std::vector<int>* split_;
    std::vector<std::string>* names_;
    int plannedCuts_ = 0;
    MuxSectorClock* clock_ = nullptr;
    uint64_t testPosition_ = UINT64_MAX;
    std::vector<uint8_t> pending_;
    DWORD lastWritten_ = 0;
    int lastError_ = 0;
};

}  // namespace mux
