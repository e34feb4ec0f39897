#include "AudioStream.h"

#include "EsViews.h"
#include "ReadAheadBuffer.h"

#include <cstring>

namespace qorv {
namespace pes {

namespace {

// A frame header that gives a usable length: sync, a layer, a bit-rate
// index other than free format and forbidden, a valid sampling index.
bool isUsableHeader(const u8* h)
{
    const aes::Header a(h);
    return a.isSync() && a.layer() != 0 && a.frameLength() > 0;
}

// Whether the first n (< 4) bytes may begin a frame header.
bool mayStartHeader(const u8* p, int n)
{
    return n >= 1 && p[0] == 0xFF && (n < 2 || (p[1] & 0xF0) == 0xF0);
}

}  // namespace

AudioStream::AudioStream(ReadAheadBuffer* input, int streamNumber, s32 startTime)
    : PacketStream(input, startTime, nullptr, nullptr), streamNumber_(streamNumber), firstPacket_(true),
      samplesPerFrame_(1152), framesSeen_(0), samplesSeen_(0), sampleRate_(0), bitRate_(0), window_(nullptr),
      nextFrame_(0), partialLength_(0), windowSamples_(-1)
{
    std::memset(header_, 0, sizeof header_);
    std::memset(partial_, 0, sizeof partial_);
}

void AudioStream::noteWindowStart()
{
    if (windowSamples_ < 0 && sampleRate_ > 0)
        windowSamples_ = samplesSeen_;
}

int AudioStream::takeFrame(const u8* header)
{
    const aes::Header a(header);
    if (framesSeen_ == 0) {
        sampleRate_ = a.sampleRate();
        bitRate_ = a.bitRate();
    }
    samplesPerFrame_ = a.samplesPerFrame();
    noteWindowStart();
    samplesSeen_ += samplesPerFrame_;
    ++framesSeen_;
    return a.frameLength();
}

void AudioStream::scanFrames(const u8* w, int n)
{
    int at = nextFrame_;
    if (partialLength_ > 0) {
        // The frame was counted with the last window; its length comes now.
        const int need = 4 - partialLength_;
        u8 h[4];
        std::memcpy(h, partial_, size_t(partialLength_));
        at = 0;
        if (n >= need) {
            std::memcpy(h + partialLength_, w, size_t(need));
            if (isUsableHeader(h))
                at = aes::Header(h).frameLength() - partialLength_;
        }
        partialLength_ = 0;
    }
    while (at < n) {
        if (n - at < 4) {
            // A header cut by the window's end: count the frame here (it
            // starts in this packet) and finish it with the next window.
            if (mayStartHeader(w + at, n - at)) {
                noteWindowStart();
                samplesSeen_ += samplesPerFrame_;
                ++framesSeen_;
                partialLength_ = n - at;
                std::memcpy(partial_, w + at, size_t(partialLength_));
            }
            at = n;
            break;
        }
        if (!isUsableHeader(w + at)) {
            // Lost sync: look for the next usable header in this window.
            int p = at + 1;
            while (p + 4 <= n && !isUsableHeader(w + p))
                ++p;
            at = p + 4 <= n ? p : n;
            continue;
        }
        at += takeFrame(w + at);
    }
    nextFrame_ = at - n;
}

bool AudioStream::nextPacket(Packet& packet, int limit, u8* flag)
{
    if (!input_ || (input_->eof())) {
        packet.clear();
        return true;
    }
    int budget = limit - 14;
    Header hd(header_);
    hd.setStartCode();
    hd.setStreamId(streamIdFor(0xC0, unsigned(streamNumber_)));
    StreamHeader sh(header_ + Header::kSize);
    writeStreamHeader(sh, true, firstPacket_);
    sh.setPtsFlag(true);
    int hdl = 5;
    TimestampField pts(header_ + 9);
    if (flag && *flag) {
        sh.setExtensionFlag(true);
        u8* e = header_ + 14;
        e[0] = 0;
        ExtensionFlags ef(e);
        ef.setReserved();
        ef.setPstdBuffer(true);
        ext::PSTDBuffer pstd(e + 1);
        pstd.write(0, 32);
        packet.extension().setFlags(ef);
        packet.extension().setPstdBuffer(pstd);
        hdl = 8;
        budget -= 3;
    }
    const int n = input_->get(window_, budget);
    if (n <= 0) {
        packet.clear();
        return true;
    }
    packet.setHeader(hd);
    packet.setStreamHeader(sh);

    windowSamples_ = -1;
    scanFrames(window_, n);
    if (windowSamples_ >= 0) {
        // samples / rate seconds in whole 90 kHz ticks, computed exactly.
        pts.write(Timestamp::fromTicks(s64(startTime_) + windowSamples_ * 90000 / sampleRate_), 2);
        packet.setPts(pts);
        currentPts_ = s32(pts.value().low());
    } else {
        sh.setPtsFlag(false);  // the five bytes become stuffing
    }
    sh.setHeaderDataLength(unsigned(hdl));
    packet.setPayload(window_, n);
    bytesDelivered_ += n;
    hd.setPacketLength(unsigned(hdl + n + StreamHeader::kSize));
    firstPacket_ = false;
    return false;
}

}  // namespace pes
}  // namespace qorv
