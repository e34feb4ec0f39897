#include "VideoParser.h"

#include <cstring>

namespace qorv {
namespace ves {

namespace {

constexpr int kPictureStart = mpegcore::kPictureStartCode;
constexpr int kSequenceHeader = mpegcore::kSequenceHeaderCode;
constexpr int kSequenceEnd = mpegcore::kSequenceEndCode;
constexpr int kGopHeader = mpegcore::kGroupStartCode;
// Bytes behind the start code value that the two headers need: the picture
// coding type is in the second, aspect ratio and frame rate in the fourth.
constexpr int kHeaderTail = 4;

}  // namespace

VideoParser::VideoParser(bool disableSetDts, DvdLogFn log)
    : frameRate(25.0), pictureCount(0), picturesInGop(0), picturesInLastGop(0), aspectRatio(0),
      disableSetDts_(disableSetDts), log_(log), pendingCode_(-1), pendingHave_(0), havePicture_(false)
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
        aspectRatio = mpegcore::seq::aspectRatio(pending_ + 4);
        const double rate = frameRateOfCode(mpegcore::seq::frameRateCode(pending_ + 4));
        if (rate > 0)
            frameRate = rate;
    }
    pendingCode_ = -1;
}

int VideoParser::parse(const u8* data, int length)
{
    int sequenceEnds = 0;
    for (int i = 0; i < length; ++i) {
        if (pendingCode_ < 0 && !scanner_.found && scanner_.zeros == 0)
            i = mpegcore::resumeAtPrefix(data, i, length);
        const u8 b = data[i];
        if (pendingCode_ >= 0) {
            pending_[4 + pendingHave_++] = b;
            if (pendingHave_ == kHeaderTail)
                headerComplete();
        }
        if (scanner_.found) {
            // b is the start code value.
            scanner_ = mpegcore::StartCodeScanner();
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
        scanner_.found = scanner_.push(b);
    }
    (void)disableSetDts_;
    (void)log_;
    return sequenceEnds;
}

}  // namespace ves
}  // namespace qorv
