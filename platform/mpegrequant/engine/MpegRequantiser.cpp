#include "MpegRequantiser.h"

#include <math.h>

#include "mpegcore/StartCodes.h"
#include "mpegcore/VideoSequence.h"

namespace mpegrequant {

namespace {

// Below the asked share the output aims this much lower, and keeps this
// many bytes in hand, so that the headers copied between pictures never
// push it over at a GOP boundary.
const double kShareMargin = 0.003;
const double kReserveBytes = 256;
// The stream's step aims this far below the budget, within a band of
// this width, so that the budget itself seldom has to step in.
const double kAimBelow = 0.01;
const double kAimBand = 0.005;

// The steps of a picture's search, finest first: multipliers of the
// quantiser scale in kScaleSteps geometric steps from 1; then, with every
// scale at its coarsest, fewer and fewer coefficients per block, for
// streams already coded near the coarsest scale.
const int kScaleSteps = 36;
const double kStepRatio = 1.07;
const int kLastPositions[] = {20, 10, 5, 2, 0};
const int kStepCount = kScaleSteps + 1 + (int)(sizeof kLastPositions / sizeof kLastPositions[0]);

double StepMultiplier(int k)
{
    return k <= kScaleSteps ? pow(kStepRatio, k) : 1e9;
}
int StepLastPosition(int k)
{
    return k <= kScaleSteps ? 63 : kLastPositions[k - kScaleSteps - 1];
}

}  // namespace

MpegRequantiser::MpegRequantiser(Sink sink) : sink_(std::move(sink)) {}

void MpegRequantiser::SetQuality(int percent)
{
    quality_ = percent < 1 ? 1 : percent;
}

void MpegRequantiser::Reset()
{
    pending_.clear();
    pendingOffset_ = 0;
    scanned_ = 0;
    pictureOpen_ = false;
    picture_.clear();
    units_.clear();
    bytesIn_ = bytesOut_ = 0;
    sequenceSeen_ = false;
    streamStep_ = -1;
}

void MpegRequantiser::Write(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    pending_.insert(pending_.end(), data, data + size);
    bytesIn_ += size;
    Consume(false);
}

void MpegRequantiser::Finish()
{
    Consume(true);
    FlushPicture();
}

// Splits pending_ into units at each 00 00 01 prefix; a unit is complete
// once the next prefix (or the end of the stream) is seen.
void MpegRequantiser::Consume(bool atEnd)
{
    size_t head = 0;
    const uint8_t* d = pending_.data();
    const size_t n = pending_.size();
    size_t p = scanned_ > 1 ? scanned_ : 1;
    for (;;) {
        // The coded bytes between prefixes are passed over many at a time.
        size_t found = n;
        while (p + 2 < n) {
            p = (size_t)mpegcore::resumeAtPrefix(d, (int)p, (int)n);
            if (p + 2 >= n)
                break;
            if (mpegcore::isStartCodePrefix(d + p)) {
                found = p;
                break;
            }
            ++p;
        }
        if (found == n) {
            if (atEnd && head < n) {
                const int code = n - head >= 4 && mpegcore::isStartCodePrefix(d + head) ? d[head + 3] : -1;
                HandleUnit(d + head, n - head, pendingOffset_ + head, code);
                head = n;
            }
            break;
        }
        const int code = mpegcore::isStartCodePrefix(d + head) ? d[head + 3] : -1;
        HandleUnit(d + head, found - head, pendingOffset_ + head, code);
        head = found;
        p = found + 1;
    }
    // Keep the unfinished unit; its scan resumes at the first position
    // whose prefix needs bytes still to come.
    pending_.erase(pending_.begin(), pending_.begin() + (ptrdiff_t)head);
    pendingOffset_ += head;
    scanned_ = pending_.empty() || p < head ? 0 : p - head;
}

void MpegRequantiser::HandleUnit(const uint8_t* data, size_t size, uint64_t inputOffset, int code)
{
    using namespace mpegcore;
    if (code == kPictureStartCode) {
        FlushPicture();
        pictureOpen_ = true;
        pictureQuality_ = quality_;
        ParseHeader(data, size, code);
    } else if (code < 0 || code == kSequenceHeaderCode || code == kGroupStartCode || code == kSequenceEndCode ||
               code > kGroupStartCode) {
        FlushPicture();
        ParseHeader(data, size, code);
        Emit(data, size, inputOffset);
        return;
    } else if (!pictureOpen_) {
        ParseHeader(data, size, code);
        Emit(data, size, inputOffset);
        return;
    } else {
        ParseHeader(data, size, code);
    }
    units_.push_back(Unit{picture_.size(), picture_.size() + size, inputOffset, (uint8_t)code, -1});
    picture_.insert(picture_.end(), data, data + size);
}

// Reads what slices need from sequence headers, their extensions, picture
// headers and picture coding extensions. A header too short for its fields
// leaves the picture to pass unchanged.
void MpegRequantiser::ParseHeader(const uint8_t* d, size_t size, int code)
{
    using namespace mpegcore;
    if (code == kSequenceHeaderCode) {
        sequenceSeen_ = size >= 12;
        mpeg2_ = false;
        scalable_ = false;
        chromaFormat_ = 1;
        verticalSize_ = size >= 12 ? seq::verticalSize(d + 4) : 0;
    } else if (code == kExtensionStartCode && size >= 5) {
        const int id = d[4] >> 4;
        if (id == 1 && size >= 7 && !pictureOpen_) {  // sequence extension
            mpeg2_ = true;
            chromaFormat_ = (d[5] >> 1) & 3;
            verticalSize_ = (verticalSize_ & 0xFFF) | (((unsigned)(d[6] >> 5) & 3) << 12);
        } else if (id == 5 && !pictureOpen_) {  // sequence scalable extension
            scalable_ = true;
        } else if (id == 8 && pictureOpen_) {  // picture coding extension
            if (size < 9) {
                rewritable_ = false;
                return;
            }
            context_.fCode[0][0] = d[4] & 15;
            context_.fCode[0][1] = d[5] >> 4;
            context_.fCode[1][0] = d[5] & 15;
            context_.fCode[1][1] = d[6] >> 4;
            context_.pictureStructure = d[6] & 3;
            context_.framePredFrameDct = (d[7] >> 6) & 1;
            context_.concealmentMotionVectors = (d[7] >> 5) & 1;
            context_.qScaleType = (d[7] >> 4) & 1;
            context_.intraVlcFormat = (d[7] >> 3) & 1;
            rewritable_ = rewritable_ && context_.pictureStructure != 0;
            codingExtension_ = true;
        }
    } else if (code == kPictureStartCode) {
        context_ = SliceContext();
        codingExtension_ = false;
        context_.mpeg1 = !mpeg2_;
        context_.verticalPositionExtension = verticalSize_ > 2800;
        // An I picture's header fits in 4 bytes after its start code; the
        // f codes of P and B pictures take a fifth.
        context_.codingType = size >= 8 ? (d[5] >> 3) & 7 : 0;
        rewritable_ = sequenceSeen_ && !scalable_ && (!mpeg2_ || chromaFormat_ == 1) && context_.codingType >= 1 &&
                      context_.codingType <= 3 && (context_.codingType == 1 || size >= 9);
        if (rewritable_ && context_.codingType > 1) {
            const int forward = ((d[7] & 3) << 1) | (d[8] >> 7);
            const int backward = (d[8] >> 3) & 7;
            context_.fCode[0][0] = context_.fCode[0][1] = forward;
            context_.fCode[1][0] = context_.fCode[1][1] = backward;
        }
    }
}

void MpegRequantiser::Emit(const uint8_t* data, size_t size, uint64_t inputOffset)
{
    bytesOut_ += size;
    sink_(data, size, inputOffset);
}

size_t MpegRequantiser::RewritePicture(int step, std::vector<uint8_t>* out)
{
    const double multiplier = StepMultiplier(step);
    const int lastPosition = StepLastPosition(step);
    uint8_t map[32];
    map[0] = 0;
    for (int c = 1; c < 32; ++c)
        map[c] =
            (uint8_t)CoarserCode(context_.qScaleType, c, QuantiserScale(context_.qScaleType, c) * multiplier - 1e-9);
    if (!out) {
        size_t size = 0;
        for (const Unit& u : units_)
            size += u.slice >= 0 ? rewriter_.Measure(u.slice, map, lastPosition) : u.end - u.begin;
        return size;
    }
    out->clear();
    for (const Unit& u : units_) {
        if (u.slice >= 0)
            rewriter_.Write(u.slice, map, lastPosition, *out);
        else
            out->insert(out->end(), picture_.data() + u.begin, picture_.data() + u.end);
    }
    return out->size();
}

// Picks the finest requantisation of the held picture that keeps the
// output within its share of everything read up to the picture's end, and
// passes the picture on as it came when that would not be smaller.
void MpegRequantiser::FlushPicture()
{
    if (!pictureOpen_)
        return;
    pictureOpen_ = false;
    const uint64_t offset = units_.empty() ? 0 : units_.front().inputOffset;
    const bool rewrite = pictureQuality_ < 100 && rewritable_ && (context_.mpeg1 || codingExtension_);
    if (!rewrite) {
        Emit(picture_.data(), picture_.size(), offset);
    } else {
        const uint64_t inputEnd = units_.back().inputOffset + (units_.back().end - units_.back().begin);
        const double share = pictureQuality_ / 100.0 - kShareMargin;
        const double budget = share * (double)inputEnd - (double)bytesOut_ - kReserveBytes;
        // Each slice is parsed once; one that does not parse passes as it is.
        rewriter_.Clear();
        for (Unit& u : units_) {
            u.slice = -1;
            const size_t size = u.end - u.begin;
            if (!mpegcore::isSliceCode(u.code))
                continue;
            if (size > 4 && rewriter_.Parse(context_, u.code, picture_.data() + u.begin + 4, size - 4))
                u.slice = rewriter_.SliceCount() - 1;
            else
                ++damagedSlices_;
        }
        // Every picture runs at the stream's step, so that quality stays
        // even between picture types; a picture that would break its
        // budget there takes the finest step that keeps it.
        if (streamStep_ < 0)
            streamStep_ = FinestStepWithin(0, share - kAimBelow, inputEnd);
        int chosen = streamStep_;
        size_t bestSize = RewritePicture(chosen, nullptr);
        if ((double)bestSize > budget) {
            chosen = FinestStepWithin(chosen + 1, share, inputEnd);
            bestSize = RewritePicture(chosen, nullptr);
        }
        if (bestSize < picture_.size()) {
            RewritePicture(chosen, &best_);
            Emit(best_.data(), best_.size(), offset);
        } else
            Emit(picture_.data(), picture_.size(), offset);
    }
    if (rewrite) {
        // The stream's step moves toward the aim, a step for every three
        // points the output is off it (at least one).
        const uint64_t inputEnd = units_.back().inputOffset + (units_.back().end - units_.back().begin);
        const double off =
            ((double)bytesOut_ / (double)inputEnd - pictureQuality_ / 100.0 + kShareMargin + kAimBelow) * 100;
        int move = 0;
        if (off > 0)
            move = 1 + (int)(off / 3);
        else if (off < -kAimBand * 100)
            move = -1 - (int)(-off / 3);
        streamStep_ += move;
        if (streamStep_ < 0)
            streamStep_ = 0;
        if (streamStep_ > kStepCount - 1)
            streamStep_ = kStepCount - 1;
    }
    picture_.clear();
    units_.clear();
}

// The finest step from `from` on at which the held picture keeps the
// output within `share` of the input up to inputEnd (the coarsest step
// when none does). Sizes fall (near enough) steadily with the step, so the
// search gallops up from `from`, then halves the bracket it found.
int MpegRequantiser::FinestStepWithin(int from, double share, uint64_t inputEnd)
{
    const double budget = share * (double)inputEnd - (double)bytesOut_ - kReserveBytes;
    auto fits = [&](int step) { return (double)RewritePicture(step, nullptr) <= budget; };
    if (from >= kStepCount - 1 || fits(from))
        return from < kStepCount - 1 ? from : kStepCount - 1;
    int lo = from, hi = from + 1, gap = 1;  // lo does not fit
    while (hi < kStepCount - 1 && !fits(hi)) {
        lo = hi;
        gap *= 2;
        hi = lo + gap;
    }
    if (hi >= kStepCount - 1)
        hi = kStepCount - 1;  // taken whether it fits or not
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (fits(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

}  // namespace mpegrequant
