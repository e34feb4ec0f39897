// Packet streams over MPEG video: an elementary stream (VideoStream) and a
// program stream taken whole as the payload of a video stream (PrsStream).
#pragma once

#include "PacketStream.h"
#include "VideoTimer.h"

namespace qorv {
namespace pes {

class VideoStream : public PacketStream {
public:
    // Stream id 0xE0 + number. disablesetdts nonzero stamps every packet
    // that starts a picture with a PTS only; zero stamps the packets that
    // start a GOP with PTS and DTS.
    VideoStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, int disablesetdts, DvdLogFn log,
                const char* timingFile);

    // The flag receives whether the packet holds a GOP header.
    bool nextPacket(Packet& packet, int limit, u8* flag) override;
    // The last sequence header's bit rate (0 before one was seen).
    int bitRate() override;

    const VideoTimer& timer() const { return timer_; }

protected:
    // The program-stream variant: no start time in the working times, no
    // PTS-only case, and the window's first headers printed.
    VideoStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, bool programStream);
    bool cut(Packet& packet, int limit, u8* flag, bool programStream);

    int streamNumber_;
    const u8* window_;
    u8 header_[1000];
    Timestamp lastTime_;
    VideoTimer timer_;
    int disablesetdts_;
};

// Passes the bytes of an MPEG-2 program stream on as the payload of video
// stream 0xE0, stamped at its GOP headers.
class PrsStream : public VideoStream {
public:
    PrsStream(ReadAheadBuffer* input, int streamNumber, s32 startTime);
    bool nextPacket(Packet& packet, int limit, u8* flag) override;
};

}  // namespace pes
}  // namespace qorv
