/*
 * Cuts sub-picture, AC-3 and LPCM elementary streams into private stream 1 packets for DVD packs.
 * nextPacket() builds the headers in header_, takes a payload window from input_ and binds both to
 * the Packet. Sub-pictures follow the caller's limit and the size stored at the start of each
 * unit. The two audio streams size their packets for a whole pack and share beginPacket() and
 * finishPacket(); between these calls they count the frames that start in the window and derive
 * the PTS and the first access unit pointer from running totals.
 */
#include "PrivateStreams.h"

#include "EsViews.h"
#include "LogCallback.h"
#include "ReadAheadBuffer.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace qorv {
namespace pes {

namespace {

// Payload bytes of a full private-stream pack: 2048 - 14 pack header - 6.
constexpr int kFullPacketLength = 2028;
constexpr int kHeaderDataLength = 10;

// Header, stream header and the fixed 10 header data bytes; the first
// packet carries the P-STD field (scale 1, size 58) and 2 stuffing bytes,
// the others 5 stuffing bytes.
void writePrivateHeader(u8* h, Packet& packet, bool first)
{
    // Clearing also drops the previous packet's extension flag, so an extension still bound to the
    // packet is not written again.
    std::memset(h, 0, 6 + 3 + kHeaderDataLength);
    Header hd(h);
    hd.setStartCode();
    hd.setStreamId(0xBD);
    StreamHeader sh(h + 6);
    sh.setMarker();
    sh.setOriginal(true);
    sh.setPtsFlag(true);
    sh.setHeaderDataLength(kHeaderDataLength);
    if (first) {
        sh.setExtensionFlag(true);
        // Offset 14 lies behind the 9 fixed bytes and the 5-byte PTS.
        ExtensionFlags ef(h + 14);
        ef.setReserved();
        ef.setPstdBuffer(true);
        ext::PSTDBuffer pstd(h + 15);
        pstd.write(1, 58);
        packet.extension().setFlags(ef);
        packet.extension().setPstdBuffer(pstd);
    }
}

// Converts a count of 48 kHz samples to 90 kHz ticks, rounded to the nearest: 1536 samples give
// 2880 ticks, 502 give 941 (from 941.25).
s32 samplesToTicks(s64 samples)
{
    return s32(std::floor(double(samples) / 48000.0 * 90000.0 + 0.5));
}

}  // namespace

// ---- sub-pictures ----------------------------------------------------------

SubpictureStream::SubpictureStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, DvdLogFn log,
                                   const char* timingFile)
    : PacketStream(input, startTime, log, timingFile), streamNumber_(streamNumber), window_(nullptr), unitSize_(0),
      consumed_(0), failed_(false)
{
    std::memset(header_, 0, sizeof header_);
    if (log_) {
        LogCallback l(log_);
        l << "SubpictureStream::SubpictureStream()" << logdebug;
    }
}

bool SubpictureStream::nextPacket(Packet& packet, int limit, u8* flag)
{
    LogCallback log(log_);
    if (log_)
        log << "SubpictureStream::nextPacket()" << logdebug;
    if (failed_ || !input_ || input_->eof()) {
        if (!failed_)
            std::cout << "*sbuf.eof()*" << std::endl;
        packet.clear();
        return true;
    }
    if (flag)
        *flag = 0;
    // Header, stream header, P-STD extension (3) and the sub-stream id.
    const int fixed = 6 + 3 + 3 + 1;
    int n = input_->get(window_, limit - fixed);
    if (n <= 0) {
        packet.clear();
        return true;
    }
    bool newUnit = false;
    // Both counters start at 0, so the first call begins a unit as well. A unit opens with its own
    // size in two bytes, which stay part of the payload.
    if (consumed_ >= unitSize_) {
        if (n < 2 || readBE16(window_) < 2) {
            // The mark is final: without a valid size the next unit cannot be found, so later
            // calls report the end at once.
            failed_ = true;
            if (log_)
                log << "sub-picture unit without a valid size at byte " << bytesDelivered_ << logerror;
            packet.clear();
            return true;
        }
        unitSize_ = int(readBE16(window_));
        consumed_ = 0;
        newUnit = true;
    }
    // The packet ends at the end of the unit, and a unit's first packet
    // keeps 5 bytes free for its PTS.
    int take = unitSize_ - consumed_ < n ? unitSize_ - consumed_ : n;
    // With a limit of 2034, a 5000-byte unit is cut into 2016, 2021 and 963 bytes, provided the
    // buffer delivers full windows.
    const int most = limit - fixed - (newUnit ? 5 : 0);
    if (take > most)
        take = most;
    if (log_)
        log << "spupos = " << consumed_ << ", spusize = " << unitSize_ << "; Timing: pos = " << timing_.position()
            << ", pts = " << timing_.pts() << ", dts = " << timing_.dts() << logdebug;
    // consumed_ counts only the bytes taken, so the next window has to begin right behind them for
    // the unit boundaries to hold.
    input_->shrink(n - take);
    consumed_ += take;
    n = take;

    u8* h = header_;
    std::memset(h, 0, 6 + 3 + 8 + 1);
    Header hd(h);
    hd.setStartCode();
    hd.setStreamId(0xBD);
    StreamHeader sh(h + 6);
    writeStreamHeader(sh, false, false);
    u8* opt = h + 9;
    int hdl = 0;
    if (newUnit) {
        sh.setPtsFlag(true);
        // A negative PTS from the timing reader means the start time is used. The reader moves on
        // once per unit, not per packet.
        const s32 t = timing_.pts() >= 0 ? timing_.pts() : startTime_;
        TimestampField pts(opt);
        pts.write(Timestamp::fromTicks(t), 2);
        packet.setPts(pts);
        currentPts_ = t;
        timing_.next();
        opt += 5;
        hdl += 5;
    }
    sh.setExtensionFlag(true);
    ExtensionFlags ef(opt);
    ef.setReserved();
    ef.setPstdBuffer(true);
    ext::PSTDBuffer pstd(opt + 1);
    pstd.write(1, 58);
    packet.extension().setFlags(ef);
    packet.extension().setPstdBuffer(pstd);
    opt += 3;
    hdl += 3;
    SubstreamId sid(opt);
    sid.set(SUBSTREAM_SUBPICTURE, streamNumber_);

    sh.setHeaderDataLength(unsigned(hdl));
    // The 4 covers the 3-byte stream header and the sub-stream id. A full first packet has 8 +
    // 2016 + 4 = 2028, which with the 6-byte header meets a limit of 2034.
    hd.setPacketLength(unsigned(hdl + n + 4));
    packet.setHeader(hd);
    packet.setStreamHeader(sh);
    packet.setSubstreamId(sid);
    packet.setPayload(window_, n);
    bytesDelivered_ += n;
    // sortTime() prefers the PTS, so this time orders only the packets that continue a unit.
    lastTime_ += 200;
    packet.setTime(lastTime_);
    return false;
}

// ---- AC-3 and LPCM --------------------------------------------------------

PrivateAudioStream::PrivateAudioStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, DvdLogFn log,
                                       const char* timingFile, int privateHeaderSize)
    : PacketStream(input, startTime, log, timingFile), streamNumber_(streamNumber), firstPacket_(true),
      window_(nullptr), privateHeaderSize_(privateHeaderSize), samplesSeen_(0), framesSeen_(0)
{
    std::memset(header_, 0, sizeof header_);
}

// Writes the headers, then fetches the payload window: at most 2011 bytes for AC-3 and 2008 for
// LPCM, whose private header is 3 bytes longer. Returns 0 with the packet cleared at the end of
// the input; the caller must then not call finishPacket().
int PrivateAudioStream::beginPacket(Packet& packet)
{
    int n = 0;
    if (input_ && !input_->eof()) {
        writePrivateHeader(header_, packet, firstPacket_);
        n = input_->get(window_, kFullPacketLength - 3 - kHeaderDataLength - 1 - privateHeaderSize_);
    }
    if (n <= 0)
        packet.clear();
    return n > 0 ? n : 0;
}

// Needs the n that beginPacket() returned. The sum is 2028 for a full window of either kind, so
// packet and pack header fill 2048 bytes. The first-packet mark falls only here, once a packet has
// really been made.
void PrivateAudioStream::finishPacket(Packet& packet, int n)
{
    Header hd(header_);
    hd.setPacketLength(unsigned(3 + kHeaderDataLength + 1 + privateHeaderSize_ + n));
    packet.setHeader(hd);
    packet.setStreamHeader(StreamHeader(header_ + 6));
    packet.setSubstreamId(substreamField());
    packet.setPayload(window_, n);
    bytesDelivered_ += n;
    firstPacket_ = false;
}

Ac3Stream::Ac3Stream(ReadAheadBuffer* input, int streamNumber, s32 startTime, DvdLogFn log, const char* timingFile)
    : PrivateAudioStream(input, streamNumber, startTime, log, timingFile, Ac3Header::kSize), nextFrame_(0),
      partialLength_(0)
{
    std::memset(partial_, 0, sizeof partial_);
}

// The limit and the flag are not used; the packet size comes from beginPacket().
bool Ac3Stream::nextPacket(Packet& packet, int, u8*)
{
    const int n = beginPacket(packet);
    if (n == 0)
        return true;

    // Count the frames that start in the window.
    int frames = 0;
    int fau = -1;
    // nextFrame_ is the distance from the window's start to the next expected frame, carried over
    // from the last call.
    int i = nextFrame_;
    // The frame whose header was cut has already been counted in the packet where it starts. Here
    // its header is only completed to find its length: with 3 bytes in the last window and a
    // length of 768, the next frame is at 765.
    if (partialLength_ > 0) {
        u8 h[5];
        std::memcpy(h, partial_, size_t(partialLength_));
        const int need = 5 - partialLength_;
        i = 0;
        if (n >= need) {
            std::memcpy(h + partialLength_, window_, size_t(need));
            const int len = ac3::Header(h).frameLength();
            if (len > 0)
                i = len - partialLength_;
        }
        partialLength_ = 0;
    }
    while (i < n) {
        // A 0x0B in the window's last byte is taken as a frame start, since its second sync byte
        // lies in the next window.
        if (window_[i] == 0x0B && (i == n - 1 || window_[i + 1] == 0x77)) {
            ++frames;
            if (fau < 0)
                fau = i + 1;
            if (n - i > 4) {
                // The length is read from a 5-byte header, hence the test for more than 4
                // remaining bytes. Without a usable length the scan goes on byte by byte.
                const int len = ac3::Header(window_ + i).frameLength();
                if (len > 0) {
                    i += len;
                    continue;
                }
            } else {
                // The header is cut by the window's end: finish it next time.
                partialLength_ = n - i;
                std::memcpy(partial_, window_ + i, size_t(partialLength_));
                i = n;
                break;
            }
        }
        ++i;
    }
    // With 768-byte frames and a 2011-byte window, frames start at 0, 768 and 1536; the next is
    // due at 2304, so 293 is carried over.
    nextFrame_ = i - n;

    StreamHeader sh(header_ + 6);
    if (frames > 0) {
        // samplesSeen_ does not yet include this window, so the PTS is that of the first frame
        // starting in it.
        const s32 t = startTime_ + samplesToTicks(samplesSeen_);
        currentPts_ = currentDts_ = t;
        TimestampField pts = ptsField();
        pts.write(Timestamp::fromTicks(t), 2);
        packet.setPts(pts);
    } else {
        // No frame starts here: a PTS would name none; its bytes stuff.
        sh.setPtsFlag(false);
    }
    samplesSeen_ += 1536 * frames;
    framesSeen_ += frames;

    substreamField().set(SUBSTREAM_AC3, streamNumber_);
    Ac3Header ah(privateHeader());
    // The pointer counts from 1, the first payload byte; 0 says that no frame starts here.
    ah.write(unsigned(frames), fau > 0 ? unsigned(fau) : 0u);
    packet.setAc3Header(ah);
    finishPacket(packet, n);
    return false;
}

// ---- LPCM ------------------------------------------------------------------

PcmStream::PcmStream(ReadAheadBuffer* input, int streamNumber, s32 startTime)
    : PrivateAudioStream(input, streamNumber, startTime, nullptr, nullptr, LpcmHeader::kSize), frameNumber_(0),
      nextFrame_(0)
{}

bool PcmStream::nextPacket(Packet& packet, int, u8*)
{
    // At 4 bytes per sample a frame holds 80 samples, which last 150 ticks at 48 kHz.
    constexpr int kFrameBytes = 320;
    const int n = beginPacket(packet);
    if (n == 0)
        return true;

    // The pointer counts from the byte behind its own field, and three more LPCM header bytes come
    // before the payload; a frame at offset 0 therefore gives 4.
    const int firstUnit = nextFrame_ + 1;
    // Rounding up counts a frame that only starts in the window. For n = 2008 from offset 0 this
    // gives 7 frames, and 7 * 320 - 2008 = 232 is the next offset.
    const int frames = n > nextFrame_ ? (n - nextFrame_ + kFrameBytes - 1) / kFrameBytes : 0;
    nextFrame_ = nextFrame_ + kFrameBytes * frames - n;

    substreamField().set(SUBSTREAM_PCM, streamNumber_);
    LpcmHeader lh(privateHeader());
    lh.write(unsigned(frames), unsigned(firstUnit + 3), unsigned(frameNumber_), 0, 0, 1, 0x80);
    TimestampField pts = ptsField();
    // Names the first frame that starts in this packet, so framesSeen_ may grow only afterwards:
    // the second packet of the example gets the start time plus 1050.
    pts.write(Timestamp::fromTicks(s64(startTime_) + 150 * framesSeen_), 2);
    packet.setPts(pts);

    frameNumber_ = (frameNumber_ + frames) % 20;
    framesSeen_ += frames;
    // Follows the first sample of the payload rather than the first frame start, so it can lie
    // below the PTS written: 941 against 1050 in the second packet.
    currentPts_ = currentDts_ = samplesToTicks(samplesSeen_) + startTime_;
    samplesSeen_ += n / 4;

    packet.setLpcmHeader(lh);
    finishPacket(packet, n);
    return false;
}

}  // namespace pes
}  // namespace qorv
