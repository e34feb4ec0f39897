// The multiplexing step of an MPEG conversion: the two elementary streams
// into program-stream parts that fill the media one after the other, with
// the medium number of each part running on from track to track.
//
// The output profile calls it after its graph; until the profile holds it,
// the step takes its settings in MuxStreamsJob and reports through
// iMuxStreamsSink (the profile's log, progress display and cancel state).
//
//   MuxMediaAccount media;                    // reset for a run's first track
//   std::vector<MuxStreamsPart> parts;
//   int rc = MuxStreams(job, media, parts, &sink);   // 0: parts hold every file
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Output format codes of the profiles that are multiplexed.
enum { kMuxOutputVcd = 50, kMuxOutputSvcd = 82, kMuxOutputDvd = 83 };
// Message ids of the step's errors and warnings.
enum { kMsgMultiplex = 5007, kMsgVideoConversion = 5008, kMsgAudioConversion = 5009 };
// The result of a run the user cancelled while it multiplexed.
constexpr int kMuxStreamsCancelled = -2;

struct MuxStreamsJob {
    int outputFormat = 0;  // 50, 82, 83; anything else is not multiplexed
    std::string video, audio, output;
    int64_t mediaSize = 0;  // bytes on one medium
    int videoBitrate = 0, audioBitrate = 0;
    int standardVideoBitrate = 0;  // "bitrateStd" of the format's standard profile
    int audioVideoOffsetMs = 0;
    bool deleteTempFiles = false;
};

// Which medium the next part goes on and how full it is.
struct MuxMediaAccount {
    int medium = 0;
    int64_t bytesOnMedium = 0;
};

struct MuxStreamsPart {
    std::string name;
    int medium;
};

class iMuxStreamsSink {
public:
    virtual ~iMuxStreamsSink() = default;
    // id with its format's argument ("Multiplex: %s:" with the reason).
    virtual void Error(int id, const char* text) = 0;
    virtual void Warning(int id, const char* text) = 0;
    // Fraction done, once per written sector; the sink keeps its window alive.
    virtual void Progress(double fraction) = 0;
    // True once the user cancelled: the multiplexer stops at its next sector.
    virtual bool Cancelled() = 0;
};

// The mplex format and mux rate (bytes/s) of an output format: DVD always
// 1,260,000; SVCD 348,600 and VCD 176,400 at the standard video bit rate,
// else (video + audio) x 1.1 / 8. False for formats not multiplexed.
bool MuxFormatFor(const MuxStreamsJob& job, int* mplexFormat, unsigned* muxRate);

// The size of each part in KiB for an expected output of `expected` bytes:
// each part may fill what is left of its medium (the first the current one);
// the account moves on as the parts would fill it.
std::vector<int> SplitSizesFor(int64_t expected, int64_t mediaSize, MuxMediaAccount account);

// True while a MuxStreams call runs: commands that would start or change a
// run are refused meanwhile.
bool MuxStreamsRunning();

// 0 success, -1 no video stream, kMuxStreamsCancelled, or the front end's
// result; media accounts the parts' real sizes.
int MuxStreams(const MuxStreamsJob& job, MuxMediaAccount& media, std::vector<MuxStreamsPart>& parts,
               iMuxStreamsSink* sink);
