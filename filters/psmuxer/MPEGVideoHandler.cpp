/*
 * Cuts an MPEG-1 or MPEG-2 video elementary stream into access units of one picture each and works
 * out their timestamps, duration and rate. ProcessAccessUnit walks from start code to start code,
 * and the header readers leave what they parse in members that FinishUnit turns into the unit's
 * description. The start code that ends a unit already belongs to the next one, so it is carried
 * over in pendingCode_. Sequence values and the GOP time base live on from unit to unit, which
 * makes the order of the headers matter.
 */
#include "InputHandler.h"

#include <DebugTrace.h>
#include <mpegcore/StartCodes.h>

namespace {

// Frame rates in thousandths and field durations in 90 kHz ticks, by
// frame-rate code 1..8.
const int kFrameRate[9] = {25000, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
// Durations are cut to whole ticks, so 29.97 fps gives 1501 rather than 1501.5. Entry 0 repeats
// the 25 fps values.
const int kFieldTicks[9] = {1800, 1876, 1875, 1800, 1501, 1500, 900, 750, 750};
// Fields a picture lasts, by top_field_first * 2 + repeat_first_field.
const int kInterlacedFields[4] = {2, 3, 2, 3};
// In a progressive sequence a repeat shows the whole frame again: twice is 4 fields, three times
// is 6.
const int kProgressiveFields[4] = {2, 4, 2, 6};

}  // namespace

void CMPEGVideoHandler::SetTimeOffset(int64_t ticks)
{
    CInputHandler::SetTimeOffset(ticks);
}

// The time is ignored, because video can be cut only where a sequence starts. ProcessAccessUnit
// acts on the flag at the next sequence header.
void CMPEGVideoHandler::StopVolumeAt(int64_t)
{
    DbgLog((LOG_TRACE, 2, "SET m_bStopCurrentVolume = TRUE"));
    stopVolume_ = true;
}

// Multiplying before dividing truncates once for the whole count: at 29970, one picture gives 3003
// ticks and ten give 30030.
int64_t CMPEGVideoHandler::FrameTicks(int64_t pictures) const
{
    return pictures * 90000000 / (frameRate_ > 0 ? frameRate_ : 25000);
}

int CMPEGVideoHandler::NextStartCode()
{
    mpegcore::StartCodeWindow window;
    for (;;) {
        if (window.push(uint8_t(ReadByte())))
            return window.code();
        // ReadPicture sets kUnitStart together with the timestamps, so no part is offered before
        // they are known. The last three bytes read may already be the prefix of the next unit's
        // start code.
        if (info_.flags & kUnitStart)
            MaybeHandOverPart(3);
    }
}

void CMPEGVideoHandler::ReadSequenceHeader()
{
    DbgLog((LOG_TRACE, 4, "SEQ in video handler"));
    int b[8];
    for (int& v : b)
        v = ReadByte();
    const int code = b[3] & 0x0F;
    if (code >= 1 && code <= 8) {
        frameRate_ = kFrameRate[code];
        fieldTicks_ = kFieldTicks[code];
    }
    // The rate counts units of 400 bit/s: bytes 23, 237 and 0 give 24500, which is 9.8 Mbit/s.
    // Despite its name, vbvBytes_ counts units of 2048 bytes until FinishUnit multiplies it.
    bitRate_ = (int64_t(b[4]) << 10) | (b[5] << 2) | (b[6] >> 6);
    vbvBytes_ = ((b[6] & 0x1F) << 5) | (b[7] >> 3);
    constrained_ = ((b[7] >> 2) & 1) != 0;
    // MPEG-1 until a sequence extension follows.
    mpeg2_ = false;
    progressive_ = false;
}

void CMPEGVideoHandler::ReadExtension()
{
    const int b0 = ReadByte();
    const int id = b0 >> 4;
    if (id == 1) {
        int b[5];
        for (int& v : b)
            v = ReadByte();
        if (!mpeg2_)
            DbgLog((LOG_TRACE, 3, "It's MPEG2"));
        mpeg2_ = true;
        progressive_ = ((b[0] >> 3) & 1) != 0;
        // The extension carries the high bits of rate and buffer size and a factor for the frame
        // rate. They build on what ReadSequenceHeader has just stored, so that must run first.
        bitRate_ += int64_t(((b[1] & 0x1F) << 7) | (b[2] >> 1)) << 18;
        vbvBytes_ += b[3] << 10;
        const int n = (b[4] >> 5) & 3, d = b[4] & 0x1F;
        frameRate_ = frameRate_ * (n + 1) / (d + 1);
    } else if (id == 8) {
        ReadByte();
        const int b2 = ReadByte();
        const int b3 = ReadByte();
        pictureStructure_ = b2 & 3;
        topFieldFirst_ = (b3 >> 7) != 0;
        repeatFirstField_ = ((b3 >> 1) & 1) != 0;
        awaitingCodingExtension_ = false;
    }
}

void CMPEGVideoHandler::ReadGop()
{
    for (int i = 0; i < 4; ++i)
        ReadByte();
    if (!timeStarted_) {
        timeStarted_ = true;
        timeBase_ = 0;
    } else {
        // The time code in the header is skipped; time advances by the pictures counted since the
        // last GOP. Fifteen pictures at 25 fps add 54000 ticks.
        timeBase_ += FrameTicks(picturesSinceGop_);
    }
    picturesSinceGop_ = 0;
}

void CMPEGVideoHandler::ReadPicture()
{
    const int b0 = ReadByte();
    const int b1 = ReadByte();
    temporalReference_ = (b0 << 2) | (b1 >> 6);
    pictureType_ = (b1 >> 3) & 7;
    pictureStructure_ = 3;
    repeatFirstField_ = false;
    topFieldFirst_ = false;
    awaitingCodingExtension_ = mpeg2_;
    ++picturesSinceGop_;
    info_.flags |= kUnitStart | kUnitPtsValid | kUnitDtsValid;
    if (pictureType_ != 3)
        info_.flags |= kUnitDelayed;
    if (!timeStarted_) {
        DbgLog((LOG_TRACE, 3, "Time isn't started on = %d", index_));
        info_.pts = info_.dts = 0;
        return;
    }
    // Reference pictures are decoded when the previous reference is shown; B pictures are decoded
    // and shown at once. With zero bases at 25 fps, the coded order I0 P3 B1 B2 gives P a pts of
    // 14400 and a dts of 3600, and the B pictures 7200 and 10800.
    const int64_t pts = timeOffset_ + timeBase_ + FrameTicks(temporalReference_ + 1);
    info_.pts = pts;
    if (pictureType_ == 3) {
        info_.dts = pts;
    } else {
        info_.dts = lastReferencePts_;
        lastReferencePts_ = pts;
    }
}

void CMPEGVideoHandler::ProcessAccessUnit()
{
    DbgLog((LOG_TRACE, 6, "video2 ProcessAccessUnit"));
    int code;
    if (!started_ || pendingCode_ < 0) {
        code = NextStartCode();
        // Bytes before the first start code belong to no picture.
        unit_.erase(unit_.begin(), unit_.end() - 4);
        if (!started_ && code != 0xB3) {
            DbgLog((LOG_ERROR, 1, "error on video"));
            throw RC_FAILURE;
        }
        started_ = true;
    } else {
        // The previous unit dropped these four bytes from its tail, so they are put back at the
        // front of this one.
        code = pendingCode_;
        const BYTE sc[4] = {0, 0, 1, BYTE(code)};
        unit_.insert(unit_.end(), sc, sc + 4);
    }
    pendingCode_ = -1;
    bool havePicture = false;
    secondField_ = false;
    for (;;) {
        if (awaitingCodingExtension_ && code != 0xB5) {
            DbgLog((LOG_ERROR, 1, "NotifyEvent(EVENT_ERROR EXTENSION_START_CODE for = %d", index_));
            throw RC_FAILURE;
        }
        if (code == 0xB3 || code == 0xB8) {
            if (havePicture) {
                // The next picture starts a GOP or a sequence.
                info_.flags |= kUnitNextStartsGop;
                break;
            }
            if (code == 0xB3) {
                if (stopVolume_) {
                    // The volume ends before this sequence: nothing of it is sent.
                    DbgLog((LOG_TRACE, 2, "PauseRequest() on video"));
                    // The last reference picture is the last one shown, so the audio ends one
                    // frame after its pts.
                    if (audio_)
                        audio_->StopVolumeAt(lastReferencePts_ + FrameTicks(1));
                    unit_.clear();
                    EndVolume();
                    return;
                }
                info_.flags |= kUnitSequenceHeader;
                ReadSequenceHeader();
            } else {
                info_.flags |= kUnitGopHeader;
                ReadGop();
            }
        } else if (code == 0xB5) {
            const bool wasAwaiting = awaitingCodingExtension_;
            ReadExtension();
            if (wasAwaiting && awaitingCodingExtension_) {
                DbgLog((LOG_ERROR, 1, "NotifyEvent(EVENT_ERROR PICTURE_CODING_EXTENSION_ID for = %d", index_));
                throw RC_FAILURE;
            }
        } else if (code == 0x00) {
            if (havePicture) {
                // Only the two header bytes are read here, not ReadPicture, so the pair keeps one
                // timestamp and counts as one picture in the GOP time.
                if (pictureStructure_ != 3 && !secondField_) {
                    // The second field of a field pair belongs to its picture.
                    secondField_ = true;
                    ReadByte();
                    ReadByte();
                    awaitingCodingExtension_ = mpeg2_;
                } else {
                    break;
                }
            } else {
                ReadPicture();
                havePicture = true;
            }
        } else if (code == 0xB7) {
            // The end code stays in this unit and nothing is pending, so the next call has to find
            // a sequence header.
            info_.flags |= kUnitSequenceEnd;
            started_ = false;
            pendingCode_ = -1;
            goto finish;
        }
        code = NextStartCode();
    }
    // The start code just read begins the next unit.
    DropUnitTail(4);
    pendingCode_ = code;
finish:
    FinishUnit();
}

void CMPEGVideoHandler::FinishUnit()
{
    const int64_t bitRate = (bitRate_ == 0x3FFFF && !mpeg2_)
                                ? (constrained_ ? 1856000 / 400 : int64_t(vbvBytes_) * 1474560000 / (2 * fieldTicks_))
                                : bitRate_;
    info_.bitRate = int32_t(bitRate * 400 > 0x7FFFFFFF ? 0x7FFFFFFF : bitRate * 400);
    info_.bufferSize = vbvBytes_ * 2048;
    int fields = 2;
    if (mpeg2_) {
        const int i = (topFieldFirst_ ? 2 : 0) + (repeatFirstField_ ? 1 : 0);
        fields = progressive_ ? kProgressiveFields[i] : kInterlacedFields[i];
        if (pictureStructure_ != 3 && !secondField_)
            fields = 1;
    }
    info_.duration = fieldTicks_ * fields;
    info_.kind = mpeg2_ ? kKindMpeg2Video : kKindMpeg1Video;
    // Bytes per frame: 9800000 bit/s with 1800-tick fields gives 49000. The product needs 64 bits.
    info_.averageSize = int32_t(int64_t(info_.bitRate) * 2 * fieldTicks_ / 720000);
    if (!constrained_)
        info_.flags |= kUnitUnconstrained;
}
