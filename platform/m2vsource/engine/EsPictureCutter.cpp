/*
 * Turns raw MPEG video bytes into timed one-picture units and reads the opening sequence header.
 * Write appends to buffer_ and runs Scan, which walks the start codes; OnPicture puts a picture's
 * timing into open_, and Cut moves the finished bytes with that timing into ready_, where Next
 * takes them. buffer_ starts at the open unit, so offsets into it are void after a Cut. Finish
 * belongs after the last Write, and Next should be drained again after it. parseSequence keeps no
 * state and works apart from the cutter.
 */
#include "EsPictureCutter.h"

#include <mpegcore/StartCodes.h>
#include <mpegcore/VideoSequence.h>

#include <cstring>

namespace m2vsource {

namespace {

const uint8_t kPictureCodingExtension = 8;
const uint8_t kSequenceExtension = 1;
const unsigned kIPicture = 1;

// Offset of the next 00 00 01 at or after from, or size when none.
size_t findStartCode(const uint8_t* p, size_t from, size_t size)
{
    return from >= size ? size : size_t(mpegcore::findPrefix(p, int(from), int(size)));
}

}  // namespace

void EsSequence::aspect(unsigned& x, unsigned& y) const
{
    // The coded size stands as the ratio unless a code from 2 to 4 replaces it, so an MPEG-2
    // stream of 720x576 with code 1 reports 720:576.
    x = width;
    y = height;
    if (!mpeg2)
        return;  // MPEG-1 codes pixel shapes; the picture keeps its size
    switch (aspectCode) {
    case 2:
        x = 4;
        y = 3;
        break;
    case 3:
        x = 16;
        y = 9;
        break;
    case 4:
        x = 221;
        y = 100;
        break;
    default:
        break;
    }
}

bool parseSequence(const uint8_t* data, size_t size, EsSequence& out)
{
    // On a false return out may be partly filled, so callers should use it only after true.
    out = EsSequence();
    size_t at = 0;
    while (at < size && data[at] == 0)
        ++at;
    // At least two zeros, then 01 B3.
    if (at < 2 || at + 2 > size || data[at] != 1 || data[at + 1] != mpegcore::kSequenceHeaderCode)
        return false;
    // Only the last two zeros belong to the start code; extra leading zeros stay out of raw.
    const size_t header = at - 2;
    const uint8_t* q = data + at + 2;
    if (at + 2 + 8 > size)
        return false;
    namespace seq = mpegcore::seq;
    out.width = seq::horizontalSize(q);
    out.height = seq::verticalSize(q);
    out.aspectCode = seq::aspectRatio(q);
    out.frameRateCode = seq::frameRateCode(q);
    if (!out.width || !out.height || !mpegcore::hasFrameRate(out.frameRateCode) || !seq::marker(q))
        return false;
    // 27 MHz ticks to 100 ns: exact for every rate of the table but 23.976 fps.
    out.framePeriod = int64_t(mpegcore::framePeriod27MHz(out.frameRateCode)) * 10 / 27;
    const unsigned rate = seq::bitRateValue(q);
    // The field counts units of 400 bit/s, so 15000 means 6000000; all 18 bits set means no fixed
    // rate and becomes 0.
    out.bitRate = rate == 0x3FFFF ? 0 : rate * 400u;
    size_t end = at + 2 + 8;
    if (seq::loadIntraMatrix(q))
        end += 64;
    if (end > size)
        return false;
    // This flag is the last bit before the optional second matrix. Without an intra matrix it sits
    // in the eighth header byte, with one in the last matrix byte, so end - 1 finds it both ways.
    if (data[end - 1] & 1) {  // load_non_intra_quantiser_matrix
        end += 64;
        if (end > size)
            return false;
    }
    // A sequence extension right behind the header makes it MPEG-2.
    const size_t ext = findStartCode(data, end, size);
    if (ext == end && ext + 10 <= size && data[ext + 3] == mpegcore::kExtensionStartCode &&
        (data[ext + 4] >> 4) == kSequenceExtension) {
        out.mpeg2 = true;
        // The profile and level byte straddles two bytes behind the 4-bit extension id: 14 8A
        // (hex) gives 48, so profile 4 and level 8.
        const unsigned pli = unsigned(data[ext + 4] & 0x0F) << 4 | data[ext + 5] >> 4;
        out.profile = (pli >> 4) & 7;
        out.level = pli & 0x0F;
        end = ext + 10;
    }
    out.raw.assign(data + header, data + end);
    return true;
}

EsPictureCutter::EsPictureCutter(int64_t framePeriod) : framePeriod_(framePeriod) {}

void EsPictureCutter::Write(const uint8_t* data, size_t size)
{
    buffer_.insert(buffer_.end(), data, data + size);
    Scan(false);
}

void EsPictureCutter::Finish()
{
    Scan(true);
    if (!buffer_.empty())
        Cut(buffer_.size());
}

bool EsPictureCutter::Next(EsUnit& unit)
{
    if (ready_.empty())
        return false;
    unit = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

// Resumes at scanned_, so earlier bytes are not searched again. Headers that come before a picture
// stay in its unit, because a cut needs hasPicture_ to be set.
void EsPictureCutter::Scan(bool atEnd)
{
    for (;;) {
        const size_t size = buffer_.size();
        const size_t at = findStartCode(buffer_.data(), scanned_, size);
        if (at == size) {
            scanned_ = size >= 2 ? size - 2 : 0;  // a code may straddle the next piece
            return;
        }
        // A code needs the bytes its picture or extension header is read from.
        if (at + 7 > size) {
            // At the end of the stream a code with fewer than seven bytes left is not interpreted;
            // its bytes go out with the last unit.
            scanned_ = atEnd ? size : at;
            return;
        }
        const uint8_t code = buffer_[at + 3];
        const bool opensUnit = code == mpegcore::kSequenceHeaderCode || code == mpegcore::kGroupStartCode ||
                               code == mpegcore::kPictureStartCode;
        size_t next = at;
        if (opensUnit && hasPicture_) {
            Cut(at);
            // Cut has moved the code to the front of buffer_, so reads after this must use next
            // and not at.
            next = 0;
        }
        if (code == mpegcore::kGroupStartCode) {
            // Temporal references restart with each GOP; after one of 12 frames the next GOP's
            // times start at frame 12.
            gopBase_ += framesInGop_;
            framesInGop_ = 0;
        } else if (code == mpegcore::kPictureStartCode) {
            OnPicture(next);
        } else if (code == mpegcore::kExtensionStartCode && hasPicture_ &&
                   (buffer_[next + 4] >> 4) == kPictureCodingExtension) {
            // A field picture: its second field shares the frame's time.
            const bool field = (buffer_[next + 6] & 3) != 3;
            if (field && firstFieldOpen_) {
                open_.timed = false;
                firstFieldOpen_ = false;
                // OnPicture has already counted this field as a frame, before its extension was
                // seen, so the count is taken back.
                --framesInGop_;
            } else {
                firstFieldOpen_ = field;
            }
        }
        scanned_ = next + 4;
    }
}

void EsPictureCutter::OnPicture(size_t at)
{
    hasPicture_ = true;
    pictureAt_ = at;
    const unsigned temporalReference = unsigned(buffer_[at + 4]) << 2 | buffer_[at + 5] >> 6;
    const unsigned type = (buffer_[at + 5] >> 3) & 7;
    open_.sync = type == kIPicture;
    open_.timed = framePeriod_ > 0;
    open_.start = (gopBase_ + temporalReference) * framePeriod_;
    open_.stop = open_.start + framePeriod_;
    ++framesInGop_;
}

// Resets only what belongs to one unit. firstFieldOpen_ and the GOP counters must outlive the cut,
// since a second field arrives in the following unit.
void EsPictureCutter::Cut(size_t end)
{
    EsUnit unit = open_;
    if (!hasPicture_)
        unit.timed = unit.sync = false;
    unit.bytes.assign(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(end));
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(end));
    scanned_ = 0;
    hasPicture_ = false;
    open_ = EsUnit();
    ready_.push_back(std::move(unit));
}

}  // namespace m2vsource
