// The records of one file being written: the tracks' formats, the 40-byte
// record each written sample leaves behind, and the movie-level state.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

class Mp4OutputFile;

// A four-character code as a big-endian number, as boxes carry it.
constexpr uint32_t Fcc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

enum Mp4TrackKind { kTrackVideo = 1, kTrackAudio = 2 };

struct TrackFormat {
    int kind = 0;
    uint32_t codec = 0;
    int sampleRate = 0;  // audio
    int channels = 0;
    int bitsPerSample = 0;
    int width = 0;  // video, pixels
    int height = 0;
    int64_t frameRate = 0;  // frames per frameRateBase seconds
    int64_t frameRateBase = 0;
    int64_t bitRate = 0;         // bits per second
    std::vector<uint8_t> extra;  // decoder set-up data
};

struct Mp4SampleRecord {
    uint64_t position;
    uint32_t size;
    int64_t dts;       // microseconds
    int64_t duration;  // microseconds
    uint32_t flags;    // SampleBuffer::kKeyFrame
};

struct Mp4Track {
    TrackFormat format;
    int id = 0;  // 1-based place in the track list
    std::vector<Mp4SampleRecord> records;
    int64_t firstDts = 0;
    int64_t lastDts = 0;   // largest DTS so far, never below 0
    int64_t duration = 0;  // sum of the sample durations
    // AVC profile, compatibility and level, from the first sequence parameter set.
    uint8_t avcProfile = 77;
    uint8_t avcCompatibility = 64;
    uint8_t avcLevel = 30;
    std::vector<uint8_t> sps;
    std::vector<uint8_t> pps;
    bool co64 = false;
};

struct Mp4MuxState {
    bool mov = false;
    uint64_t mdatPosition = 0;   // where the 16-byte media-data header sits
    uint64_t writePosition = 0;  // where the next byte goes
    int64_t movieStart = 0;
    std::vector<std::unique_ptr<Mp4Track>> tracks;
    Mp4OutputFile* file = nullptr;  // not owned; null or closed: nothing is written
    int kind = 0;                   // Mp4OutputFormat
    // The first write or seek that failed; the file is then incomplete.
    HRESULT error = S_OK;

    void Reset()
    {
        Mp4OutputFile* f = file;
        *this = Mp4MuxState();
        file = f;
    }
};
