// A program stream taken apart for the checks of the cut tests: packs with
// their SCR and size, PES packets with their time stamps and payload.
#ifndef SNIPWISE_TEST_PSVIEW_H
#define SNIPWISE_TEST_PSVIEW_H

#include <string>
#include <vector>

namespace swtest {

struct PsPacket {
    long long pos = 0;      // start code
    int code = 0;           // stream id byte
    int length = 0;         // length field
    long long payload = 0;  // first payload byte
    int payloadLength = 0;
    bool hasPts = false, hasDts = false;
    long long pts = 0, dts = 0;  // dts = pts without a DTS
    int substream = -1;          // private stream 1: first payload byte
};

struct PsPack {
    long long pos = 0;
    long long scr = 0;
    int size = 0;  // up to the next pack (or the end code / end of file)
    int mpeg = 0;  // 1 or 2
};

struct PsView {
    std::vector<PsPack> packs;
    std::vector<PsPacket> packets;
    bool endsWithEndCode = false;
    int endCodes = 0;
    bool clean = true;  // nothing but packs, packets and end codes
    std::string problem;
};

PsView parseProgramStream(const std::vector<unsigned char>& bytes);

// Picture starts in the video payloads (as the elementary stream runs
// across packets): picture_coding_type in stream order, closed_gop of each
// group start.
struct VideoScan {
    std::vector<int> pictureTypes;
    std::vector<int> temporalReferences;
    std::vector<int> groupStarts;  // index of the first picture after each group start
    std::vector<int> closedGops;
    int sequenceHeaders = 0;
};
VideoScan scanVideo(const std::vector<unsigned char>& bytes, const PsView& view);

}  // namespace swtest

#endif
