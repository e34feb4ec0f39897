// The judge behind dvbtodvd.dll: walks an MPEG program stream pack by pack,
// follows the video stream's sequence headers and extensions through its
// PES payloads and decides whether the stream can go onto a DVD as it is.
// Faults that lie only in header fields (the sequence header's bit rate and
// VBV buffer size, their extension bits, the pack's mux rate) become byte
// edits at file offsets; anything else makes the stream unfit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dvbtodvd {

// DVD limits the edits restore.
constexpr std::uint32_t kMaxBitRateValue = 24500;  // 9.8 Mbit/s in 400 bit/s units
constexpr std::uint32_t kMaxVbvValue = 112;        // 224 KiB in 16 kbit units
constexpr std::uint32_t kMaxMuxRate = 25200;       // 10.08 Mbit/s in 50 byte/s units
constexpr std::size_t kPackBytes = 2048;
// How much of a file's start the check reads.
constexpr std::uint64_t kCheckBytes = 4u << 20;

struct ByteEdit {
    std::uint64_t offset;
    std::uint8_t before;
    std::uint8_t after;
};

enum class Verdict { Ready, Patchable, Unfit };

struct ScanResult {
    Verdict verdict = Verdict::Unfit;
    std::string reason;           // why Unfit, for the log
    std::vector<ByteEdit> edits;  // one per changed byte, in file order
    std::uint64_t packs = 0;
    std::uint64_t sequenceHeaders = 0;
};

// Reads up to size bytes at offset; returns how many it read (0 at the end).
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::uint8_t* data, std::size_t size)>;

// Scans the first limit bytes (whole packs only; a pack cut by the limit or
// by the end of the data ends the scan).
ScanResult ScanProgramStream(const ReadAt& read, std::uint64_t limit);

}  // namespace dvbtodvd
