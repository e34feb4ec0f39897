#include "VideoParser.h"

#include <cstring>

namespace qorv {
namespace ves {

namespace {

constexpr int kPictureStart = 0x00;
constexpr int kSequenceHeader = 0xB3;
constexpr int kSequenceEnd = 0xB7;
constexpr int kGopHeader = 0xB8;
// Bytes behind the start code value that the two headers need: the picture
// coding type is in the second, aspect ratio and frame rate in the fourth.
constexpr int kHeaderTail = 4;

} // namespace

VideoParser::VideoParser(bool disableSetDts, DvdLogFn log)
    : frameRate(25.0), pictureCount(0), picturesInGop(0), picturesInLastGop(0), aspectRatio(0),
      disableSetDts_(disableSetDts), log_(log), zeros_(0), prefix_(false), pendingCode_(-1), pendingHave_(0),
      havePicture_(false)
{
    std::memset(pending_, 0, sizeof pending_);
    std::memset(picture_, 0, sizeof picture_);
}

VideoParser::~VideoParser() = default;

void VideoParser::headerComplete()
{
    if (pendingCode_ == kPictureStart) {
        std::memcpy(picture_, pending_, sizeof picture_);
        havePicture_ = true;
    } else if (pendingCode_ == kSequenceHeader) {
        // Bytes 4-7 of the header: only byte 7 (aspect and rate codes) is used.
        const u8 b = pending_[7];
        aspectRatio = b >> 4;
        const double rate = frameRateOfCode(b & 0xFu);
        if (rate > 0)
            frameRate = rate;
    }
    pendingCode_ = -1;
}

int VideoParser::parse(const u8* data, int length)
{
    int sequenceEnds = 0;
    for (int i = 0; i < length; ++i) {
        const u8 b = data[i];
        if (pendingCode_ >= 0) {
            pending_[4 + pendingHave_++] = b;
            if (pendingHave_ == kHeaderTail)
                headerComplete();
        }
        if (prefix_) {
            // b is the start code value.
            prefix_ = false;
            zeros_ = 0;
            switch (b) {
            case kPictureStart:
                ++pictureCount;
                ++picturesInGop;
                break;
            case kGopHeader:
                picturesInLastGop = picturesInGop;
                picturesInGop = 0;
                break;
            case kSequenceEnd:
                ++sequenceEnds;
                break;
            default:
                break;
            }
            if (b == kPictureStart || b == kSequenceHeader) {
                // A header cut short by the next start code is dropped.
                pending_[0] = 0;
                pending_[1] = 0;
                pending_[2] = 1;
                pending_[3] = b;
                pendingCode_ = b;
                pendingHave_ = 0;
            } else {
                pendingCode_ = -1;
            }
            continue;
        }
        if (b == 0) {
            ++zeros_;
        } else {
            if (b == 1 && zeros_ >= 2)
                prefix_ = true;
            zeros_ = 0;
        }
    }
    (void)disableSetDts_;
    (void)log_;
    return sequenceEnds;
}

} // namespace ves
} // namespace qorv
