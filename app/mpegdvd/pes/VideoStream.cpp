#include "VideoStream.h"

#include "HeaderText.h"
#include "ReadAheadBuffer.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace qorv {
namespace pes {

namespace {

// Header bytes kept free when the window is taken: 6 + 3 + PTS + DTS + 3.
constexpr int kVideoHeaderRoom = 22;

// Seconds to 90 kHz ticks, rounded: times such as 3/25 s are not exact in
// binary, and truncation would put them a tick early.
s32 ticksOf(double seconds)
{
    return s32(std::floor(seconds * 90000.0 + 0.5));
}

// Where the group of pictures that starts in the bytes begins: at the
// sequence header right before its GOP header (only extensions and user
// data between them), else at the GOP header; -1 without a GOP header.
int groupStartIn(const u8* p, int n)
{
    int sequence = -1;
    for (int i = 0; i + 3 < n; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        const u8 code = p[i + 3];
        if (code == 0xB8)
            return sequence >= 0 ? sequence : i;
        if (code == 0xB3) {
            if (sequence < 0)
                sequence = i;
        } else if (code != 0xB5 && code != 0xB2) {
            sequence = -1;  // a picture or slice: the group has not begun
        }
        i += 3;
    }
    return -1;
}

}  // namespace

VideoStream::VideoStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, int disablesetdts, DvdLogFn log,
                         const char* timingFile)
    : PacketStream(input, startTime, log, timingFile), streamNumber_(streamNumber), window_(nullptr),
      timer_(disablesetdts, log), disablesetdts_(disablesetdts)
{
    std::memset(header_, 0, sizeof header_);
    timer_.setOffset(startTime);
}

VideoStream::VideoStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, bool)
    : PacketStream(input, startTime, nullptr, nullptr), streamNumber_(streamNumber), window_(nullptr),
      timer_(0, nullptr), disablesetdts_(0)
{
    std::memset(header_, 0, sizeof header_);
}

int VideoStream::bitRate()
{
    return int(timer_.bitRateValue() * 400u);
}

bool VideoStream::nextPacket(Packet& packet, int limit, u8* flag)
{
    return cut(packet, limit, flag, false);
}

bool VideoStream::cut(Packet& packet, int limit, u8* flag, bool programStream)
{
    if (!input_ || input_->eof() || limit <= kVideoHeaderRoom) {
        packet.clear();
        return true;
    }
    int n = input_->get(window_, limit - kVideoHeaderRoom);
    if (n <= 0) {
        packet.clear();
        return true;
    }

    if (programStream && n >= prs::PackHeader::kSize + Header::kSize + StreamHeader::kSize) {
        ByteCursor c(window_);
        prs::PackHeader ph;
        Header h;
        c >> ph >> h;
        std::cout << "prs::PackHeader :\n" << ph << "\npes::Header :\n" << h << '\n';
        if (h.isSync() && hasStreamHeader(h.streamId())) {
            StreamHeader sh;
            c >> sh;
            std::cout << "pes::StreamHeader :\n" << sh << '\n';
        }
        std::cout << "pes::PrsStream::nextPacket()" << std::endl;
    }

    double pts = -100.0, dts = -100.0;
    bool hasDts = false, newGop = false;
    s32 ptsTicks = 0, dtsTicks = 0;
    timer_.save();
    timer_.scan(window_, n, pts, dts, hasDts, newGop, ptsTicks, dtsTicks);
    // A group of pictures starts a packet of its own, the one a navigation
    // pack goes before: the pictures of the group before it that share the
    // window end this packet, so that each VOBU holds its own pictures.
    // (A stream stamped at every picture has no VOBUs to keep apart.)
    const int group = newGop && !disablesetdts_ ? groupStartIn(window_, n) : -1;
    if (group > 0) {
        input_->shrink(n - group);
        n = group;
        timer_.restore();
        pts = dts = -100.0;
        hasDts = newGop = false;
        timer_.scan(window_, n, pts, dts, hasDts, newGop, ptsTicks, dtsTicks);
    }
    if (programStream) {
        if (pts >= 0)
            currentPts_ = ticksOf(pts);
        if (dts >= 0)
            currentDts_ = ticksOf(dts);
    } else {
        currentPts_ = ptsTicks;
        currentDts_ = dtsTicks;
    }
    if (flag)
        *flag = newGop ? 1 : 0;

    Header hd(header_);
    hd.setStartCode();
    hd.setStreamId(streamIdFor(0xE0, unsigned(streamNumber_)));
    StreamHeader sh(header_ + Header::kSize);
    writeStreamHeader(sh, true, false);
    u8* opt = header_ + Header::kSize + StreamHeader::kSize;
    int hdl = 0;
    bool stamped = false;
    Timestamp stampDts;
    if (pts >= 0 && disablesetdts_ && !programStream) {
        TimestampField p(opt);
        p.write(Timestamp::fromTicks(s64(startTime_) + ticksOf(pts)), 2);
        sh.setPtsFlag(true);
        packet.setPts(p);
        opt += 5;
        hdl += 5;
    } else if (pts >= 0 && hasDts && newGop) {
        TimestampField p(opt), d(opt + 5);
        if (programStream) {
            p.write(Timestamp::fromTicks(s64(startTime_) + ticksOf(pts)));
            d.write(Timestamp::fromTicks(s64(startTime_) + ticksOf(dts)));
        } else {
            p.write(Timestamp::fromTicks(currentPts_));
            d.write(Timestamp::fromTicks(currentDts_));
        }
        sh.setPtsFlag(true);
        sh.setDtsFlag(true);
        packet.setPtsDts(p, d);
        stampDts = d.value();
        stamped = true;
        opt += 10;
        hdl += 10;
    }
    if (newGop) {
        sh.setExtensionFlag(true);
        ExtensionFlags ef(opt);
        opt[0] = 0;
        ef.setReserved();
        ef.setPstdBuffer(true);
        ext::PSTDBuffer pstd(opt + 1);
        pstd.write(1, 232);
        packet.extension().setFlags(ef);
        packet.extension().setPstdBuffer(pstd);
        opt += 3;
        hdl += 3;
    }

    // Offer the unused header room to the payload, unless it would pull a
    // GOP header into this packet: the GOP must start the next packet,
    // which carries its time stamps, so the room becomes stuffing then (and
    // at once when this packet was ended before a group).
    const int room = group > 0 ? 0 : kVideoHeaderRoom - Header::kSize - StreamHeader::kSize - hdl;
    if (room > 0) {
        const int grown = input_->extend(room);
        window_ = input_->windowStart();
        const int k = grown - n;
        if (k > 0) {
            timer_.save();
            double p2 = -100.0, d2 = -100.0;
            bool h2 = false, g2 = false;
            s32 t1 = 0, t2 = 0;
            timer_.scan(window_ + n, k, p2, d2, h2, g2, t1, t2);
            if (g2) {
                input_->shrink(k);
                timer_.restore();
                hdl += k;
            } else {
                n = grown;
                if (p2 >= 0) {
                    currentPts_ = programStream ? ticksOf(p2) : t1;
                    currentDts_ = programStream ? ticksOf(d2) : t2;
                }
            }
        }
    }

    sh.setHeaderDataLength(unsigned(hdl));
    hd.setPacketLength(unsigned(hdl + n + StreamHeader::kSize));
    packet.setHeader(hd);
    packet.setStreamHeader(sh);
    packet.setPayload(window_, n);
    bytesDelivered_ += n;

    if (stamped)
        lastTime_ = stampDts;
    else
        lastTime_ += 200;
    packet.setTime(lastTime_);
    return false;
}

PrsStream::PrsStream(ReadAheadBuffer* input, int streamNumber, s32 startTime)
    : VideoStream(input, streamNumber, startTime, true)
{}

bool PrsStream::nextPacket(Packet& packet, int limit, u8* flag)
{
    return cut(packet, limit, flag, true);
}

}  // namespace pes
}  // namespace qorv
