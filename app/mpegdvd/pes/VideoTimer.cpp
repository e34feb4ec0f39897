/*
 * Derives presentation and decoding times of MPEG video from picture counts, temporal references
 * and the frame rate. scan() walks the start codes of a buffer and updates state_, which carries
 * the counts, the scanner and cut-off headers into the next call. Buffers must therefore come in
 * stream order, and a caller that scans the same bytes twice has to restore the state first.
 */
#include "VideoTimer.h"

#include "HeaderText.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace qorv {

VideoTimer::VideoTimer(int disablesetdts, DvdLogFn log)
    : offset_(0), disablesetdts_(disablesetdts), log_(log), lastPts_(-1.0), lastDts_(-1.0), hasDts_(false),
      newGop_(false)
{
    state_ = State();
    // The prefix bytes 00 00 01 are set once here; scan() fills both headers from byte 3 on. A
    // sequenceHeld of 12 means no sequence header is waiting for more bytes.
    state_.picture[2] = 1;
    state_.sequence[2] = 1;
    state_.pictureHeld = 3;
    state_.sequenceHeld = 12;
    state_.frameRate = 25.0;
    saved_ = state_;
    std::cerr << "disablesetdts = " << disablesetdts << std::endl;
}

void VideoTimer::takeSequenceHeader()
{
    const ves::SequenceHeader seq(state_.sequence);
    state_.aspectRatio = int(seq.aspectRatio());
    state_.bitRateValue = seq.bitRateValue();
    const double old = state_.frameRate;
    const double rate = ves::frameRateOfCode(seq.frameRateCode());
    // A rate of 0.0 keeps the previous one, so the divisions by the frame rate stay defined.
    if (rate != 0.0)
        state_.frameRate = rate;
    if (logging()) {
        log_ << "Framerate = " << old << logdebug;
        log_ << "frame duration " << 10000000.0 / state_.frameRate << " (100 ns)" << logdebug;
        log_ << "sequence header: " << seq << logdebug;
    }
}

int VideoTimer::scan(const u8* buffer, int length, double& pts, double& dts, bool& hasDts, bool& newGop, s32& ptsTicks,
                     s32& dtsTicks)
{
    ptsTicks = 0;
    dtsTicks = 0;
    newGop = false;
    if (!buffer || length <= 0)
        return 0;
    State& s = state_;

    // Complete headers that the previous buffer cut off.
    if (s.pictureHeld < 8) {
        const int n = 8 - s.pictureHeld < length ? 8 - s.pictureHeld : length;
        std::memcpy(s.picture + s.pictureHeld, buffer, size_t(n));
        s.pictureHeld = 8;
        if (logging())
            log_ << "picture " << s.pictureCount << " completed: " << ves::PictureHeader(s.picture) << logdebug;
    }
    // A header cut after 4 bytes left sequenceHeld at 7, so 5 more are taken here, over several
    // buffers if they are short. Its values are applied once all 12 bytes are present.
    if (s.sequenceHeld < 12) {
        const int n = 12 - s.sequenceHeld < length ? 12 - s.sequenceHeld : length;
        std::memcpy(s.sequence + s.sequenceHeld, buffer, size_t(n));
        s.sequenceHeld += n;
        if (s.sequenceHeld == 12)
            takeSequenceHeader();
    }

    // A negative pts on entry asks for times; the first picture in the buffer supplies them and
    // later ones leave them alone.
    bool wantTimes = pts < 0;
    int sequenceEnds = 0;
    int pos = 0;
    for (;;) {
        const int before = pos;
        const int v = s.scanner.next(buffer, length, pos);
        s.bytePosition += pos - before;
        if (v >= length)
            break;
        const int remain = length - v;
        switch (buffer[v]) {
        case 0x00: {
            std::memset(s.picture + 3, 0, 5);
            const int n = remain < 5 ? remain : 5;
            std::memcpy(s.picture + 3, buffer + v, size_t(n));
            s.pictureHeld = n + 3;
            if (n < 5 && logging())
                log_ << "picture header cut at " << n << " bytes" << logdebug;
            const ves::PictureHeader ph(s.picture);
            if (wantTimes) {
                wantTimes = false;
                if (s.frameRate == 0.0)
                    s.frameRate = 25.0;
                // Temporal references restart at each GOP, so the pictures before it are added. At
                // 25 fps, with 12 pictures before the GOP, a first picture with reference 2 gets
                // pts 14 / 25 = 0.56 s, 50400 ticks, and dts 11 / 25 = 0.44 s, 39600 ticks. The
                // offset goes into the ticks, not the seconds.
                pts = (double(ph.temporalReference()) + s.picturesAtGop) / s.frameRate;
                ptsTicks = s32(std::floor(pts * 90000.0 + 0.5)) + offset_;
                dts = (double(s.pictureCount) - 1.0) / s.frameRate;
                dtsTicks = s32(std::floor(dts * 90000.0 + 0.5)) + offset_;
                // Set but not cleared in this method, so the caller must pass it in as false.
                if (!disablesetdts_)
                    hasDts = true;
            }
            ++s.picturesInGop;
            s.lastTemporalReference = ph.temporalReference();
            if (logging())
                log_ << "picture " << s.pictureCount << ": " << ph << " pts " << pts << " dts " << dts << " at "
                     << s.bytePosition - 4 << logdebug;
            // Incremented last, because the dts above needs the number of pictures before this
            // one.
            ++s.pictureCount;
            break;
        }
        case 0xB3: {
            const int n = remain < 9 ? remain : 9;
            std::memset(s.sequence + 3, 0, 9);
            std::memcpy(s.sequence + 3, buffer + v, size_t(n));
            s.sequenceHeld = n + 3;
            if (n < 9) {
                if (logging())
                    log_ << "sequence header incomplete" << logwarning;
            } else {
                takeSequenceHeader();
            }
            break;
        }
        case 0xB8:
            s.picturesAtGop = s.pictureCount;
            newGop = true;
            s.previousGopSize = s.picturesInGop;
            s.picturesInGop = 0;
            if (logging())
                log_ << "GOP after " << s.previousGopSize << " pictures, at picture " << s.pictureCount << logdebug;
            break;
        case 0xB7:
            ++sequenceEnds;
            break;
        case 0xB2:
            if (logging())
                log_ << "user data" << logdebug;
            break;
        default:
            break;
        }
    }
    return sequenceEnds;
}

int VideoTimer::scanPicture(const u8* buffer, int length)
{
    // The negative pts makes scan() look for times; both stay at -1 when the buffer starts no
    // picture.
    lastPts_ = -1.0;
    lastDts_ = -1.0;
    hasDts_ = false;
    newGop_ = false;
    s32 ptsTicks, dtsTicks;
    return scan(buffer, length, lastPts_, lastDts_, hasDts_, newGop_, ptsTicks, dtsTicks);
}

}  // namespace qorv
