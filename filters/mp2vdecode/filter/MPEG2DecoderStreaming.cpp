// The decoder filter's streaming path: input samples into the engine, the
// display handler for every picture the engine shows, the picture step
// (deinterlacing, colour), delivery with time stamps, the reconnection
// that follows a change of picture size, end of stream, flushes and new
// segments.
#include "MPEG2Decoder.h"

#include <dvdmedia.h>
#include <malloc.h>
#include <string.h>

#include <DShowUtil.h>
#include <DebugTrace.h>

#include "CpuFeatures.h"
#include "Deinterlace.h"

namespace {

// Stands in for the end code that a stream may lack. EndOfStream feeds these four bytes to Decode
// as if they were a sample.
const uint8_t kSequenceEnd[4] = {0, 0, 1, 0xB7};
// The converters read rows rounded up to 8 pixels: the last row of an own
// plane may be read that far past its end.
const size_t kPlanePadding = 64;

// Matches a whole start code, the 00 00 01 prefix plus one code byte. Fewer than four bytes never
// match, so callers need no length check of their own.
bool StartsWith(const uint8_t* p, size_t n, uint8_t code)
{
    return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code;
}

}  // namespace

// Clearing each pointer makes a second call harmless, because _aligned_free accepts null. Allocate
// relies on this when it frees a partly built set.
void MPEG2Decoder::OwnPlanes::Free()
{
    for (uint8_t*& p : planes) {
        _aligned_free(p);
        p = nullptr;
    }
}

// Makes three planes for 4:2:0, each chroma plane a quarter of the luma size: 720 x 576 gives
// 414720 luma and 103680 chroma bytes, plus the padding. It is all or nothing: if one allocation
// fails, the others are freed and planes[0] stays null, which ShowPicture reads as "not
// allocated".
bool MPEG2Decoder::OwnPlanes::Allocate(int32_t width, int32_t height)
{
    Free();
    const size_t luma = (size_t)width * height, chroma = luma / 4;
    planes[0] = static_cast<uint8_t*>(_aligned_malloc(luma + kPlanePadding, 16));
    planes[1] = static_cast<uint8_t*>(_aligned_malloc(chroma + kPlanePadding, 16));
    planes[2] = static_cast<uint8_t*>(_aligned_malloc(chroma + kPlanePadding, 16));
    if (!planes[0] || !planes[1] || !planes[2]) {
        Free();
        return false;
    }
    // Field shift shows the buffers' second field before any picture wrote it.
    memset(planes[0], 16, luma + kPlanePadding);
    // Chroma 128 is the neutral value, so together with luma 16 the untouched lines show as black.
    memset(planes[1], 128, chroma + kPlanePadding);
    memset(planes[2], 128, chroma + kPlanePadding);
    return true;
}

// Puts the engine back to the start of a stream, then primes it with the sequence header from the
// input type, so decoding can begin before the stream repeats that header. Receive calls this with
// decoderLock_ already held, which works because a critical section can be entered again by its
// owner.
void MPEG2Decoder::ResetMpeg2Decoder()
{
    CAutoLock lock(&decoderLock_);
    DbgLog((LOG_TRACE, 2, "ResetMpeg2Decoder"));
    if (!engine_)
        return;
    // Times and handled marks left in the four slots would otherwise be taken for those of new
    // pictures.
    for (int i = 0; i < 4; ++i) {
        PictureInfo* slot = engine_->PictureSlot(i);
        slot->startTime = slot->secondTime = NoStartTime;
        slot->handled = 0;
        slot->flags &= ~(uint32_t)PictureCodingTypeMask;
    }
    engine_->Release();
    engine_->AllocateBuffers();
    const CMediaType& in = m_pInput->CurrentMediaType();
    if (in.Format() && *in.FormatType() == FORMAT_MPEGVideo && in.FormatLength() >= sizeof(MPEG1VIDEOINFO)) {
        const MPEG1VIDEOINFO* info = reinterpret_cast<const MPEG1VIDEOINFO*>(in.Format());
        // The format block states its own header length. It is cut to the bytes that really follow
        // in the block, so a too large cbSequenceHeader cannot make the engine read past the end.
        const size_t room = in.FormatLength() - offsetof(MPEG1VIDEOINFO, bSequenceHeader);
        const size_t n = info->cbSequenceHeader < room ? info->cbSequenceHeader : room;
        engine_->SetBuffer(info->bSequenceHeader, info->bSequenceHeader + n);
    } else if (in.Format() && *in.FormatType() == FORMAT_MPEG2Video && in.FormatLength() >= sizeof(MPEG2VIDEOINFO)) {
        const MPEG2VIDEOINFO* info = reinterpret_cast<const MPEG2VIDEOINFO*>(in.Format());
        const size_t room = in.FormatLength() - offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
        const size_t n = info->cbSequenceHeader < room ? info->cbSequenceHeader : room;
        const uint8_t* header = reinterpret_cast<const uint8_t*>(info->dwSequenceHeader);
        engine_->SetBuffer(header, header + n);
    } else {
        engine_->SetBuffer(nullptr, nullptr);
    }
    waitingForIntra_ = true;
    film_ = false;
    lastPictureFlags_ = 0;
    engine_->setup_par_params(parallelEnabled_ != 0, parallelThreads_, parallelSteps_);
}

// Takes one input sample, strips any system layer headers in front of the video, notes the time
// stamp and hands the rest to Decode. decoderLock_ is held throughout, so a reset, a new segment
// or the end of the stream cannot cut in halfway.
HRESULT MPEG2Decoder::Receive(IMediaSample* sample)
{
    CAutoLock lock(&decoderLock_);
    AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    // Samples of another stream id are not video and go downstream untouched.
    if (props->dwStreamId != AM_STREAM_MEDIA) {
        DbgLog((LOG_TRACE, 2, "mpeg2Dec Receive: no AM_STREAM_MEDIA"));
        return m_pOutput->IsConnected() ? m_pOutput->Deliver(sample) : S_OK;
    }
    if (!engine_)
        return VFW_E_WRONG_STATE;
    AM_MEDIA_TYPE* changed = nullptr;
    // The new type must be set before the reset, because ResetMpeg2Decoder reads the sequence
    // header from the pin's current type.
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        DbgLog((LOG_TRACE, 2, "mpeg2Dec Receive: media change"));
        CMediaType mt(*changed);
        DeleteMediaType(changed);
        m_pInput->SetMediaType(&mt);
        ResetMpeg2Decoder();
    }
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const long length = sample->GetActualDataLength();
    if (length <= 0 || !data)
        return S_OK;
    const uint8_t* p = data;
    size_t n = (size_t)length;

    // Wrappers a demultiplexer may leave in front of the video data.
    if (StartsWith(p, n, 0xBA)) {
        // A pack header is 14 bytes plus the stuffing count in the low three bits of byte 13: 0xFA
        // there gives 2, so 16 bytes are skipped. A header that is cut short uses up the whole
        // sample.
        const size_t skip = n >= 14 ? 14 + (p[13] & 7) : n;
        if (skip >= n)
            return S_OK;
        p += skip;
        n -= skip;
    }
    if (StartsWith(p, n, 0xBB)) {
        // Bytes 4 and 5 hold the big-endian length of what follows the first six bytes: 0 and 12
        // give a skip of 18.
        const size_t skip = n >= 6 ? 6 + ((size_t)p[4] << 8 | p[5]) : n;
        if (skip >= n)
            return S_OK;
        p += skip;
        n -= skip;
    }
    // Start codes inside a video stream lie below 0xB9, so a code of 0xE0 or more can only be a
    // packet header. For MPEG-2, byte 8 counts the optional header bytes after the first nine: a
    // value of 5 gives a skip of 14. Other subtypes lose nothing.
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] >= 0xE0) {
        const GUID& subtype = *m_pInput->CurrentMediaType().Subtype();
        size_t skip = 0;
        if (subtype == MEDIASUBTYPE_MPEG1Packet)
            skip = 18;
        else if (subtype == MEDIASUBTYPE_MPEG2_VIDEO)
            skip = n >= 9 ? 9 + (size_t)p[8] : n;
        if (skip >= n)
            return S_OK;
        p += skip;
        n -= skip;
    }

    // After a gap the engine's references no longer fit the coming pictures, so decoding starts
    // afresh. This has to happen before Decode supplies the new data, as the reset replaces the
    // engine's buffer.
    if (sample->IsDiscontinuity() == S_OK) {
        DbgLog((LOG_TRACE, 2, "Receive: Discontinuity"));
        ResetMpeg2Decoder();
    }
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        sampleStart_ = start;
        DbgLog((LOG_TRACE, 4, "Receive: Timestamp = %I64d, %I64d, %d bytes", start, stop, (int)n));
    } else {
        sampleStart_ = NoStartTime;
        DbgLog((LOG_TRACE, 4, "Receive: No Timestamp (%d bytes)", (int)n));
    }
    return Decode(p, n);
}

// Runs the engine until it asks for more data than this call can give. The caller's bytes are
// handed over at the engine's first request and not before, so a sequence header set by
// ResetMpeg2Decoder is parsed first. The one early way out is a failure from ShowPicture.
HRESULT MPEG2Decoder::Decode(const uint8_t* p, size_t n)
{
    bool given = false;
    for (;;) {
        const DecoderState state = engine_->Parse();
        ClearMmxState();
        switch (state) {
        case StateBuffer:
            // The second request means that p has been used up; without the flag the same bytes
            // would be decoded again and again.
            if (given || n == 0)
                return S_OK;
            engine_->SetBuffer(p, p + n);
            given = true;
            break;
        case StateSequence: {
            DbgLog((LOG_TRACE, 2, "Receive: MPEG sequence_header"));
            const SequenceInfo* s = engine_->Info().sequence;
            if (s && s->framePeriod) {
                // Converts ticks of 27 MHz into units of 100 ns: 1080000 ticks become 400000,
                // which is 40 ms or 25 frames a second.
                frameDuration_ = (int64_t)s->framePeriod * 10 / 27;
            } else {
                // A sequence without a frame period takes the one from the input type.
                // VIDEOINFOHEADER2 has AvgTimePerFrame at the same offset, so the cast serves both
                // kinds of format block.
                const CMediaType& in = m_pInput->CurrentMediaType();
                if (in.Format() && in.FormatLength() >= sizeof(VIDEOINFOHEADER))
                    frameDuration_ = reinterpret_cast<const VIDEOINFOHEADER*>(in.Format())->AvgTimePerFrame;
            }
            break;
        }
        case StateGop:
            DbgLog((LOG_TRACE, 4, "Receive: MPEG GOP"));
            break;
        case StatePicture: {
            PictureInfo* picture = engine_->CurrentPicture();
            if (!picture)
                break;
            // Only the first picture that starts in a sample carries its time.
            picture->startTime = sampleStart_;
            // Later pictures of the same sample find no time here, and ShowPicture lets them
            // follow on from nextTime_.
            sampleStart_ = NoStartTime;
            picture->handled = 0;
            ++parsedCount_;
            const int type = (int)(picture->flags & PictureCodingTypeMask);
            DbgLog((LOG_TRACE, 4, "Receive: MPEG %c-frame %I64d", "?IPBD"[type >= 0 && type <= 4 ? type : 0],
                    parsedCount_));
            // The choice is made at the picture header, before the picture's slices are parsed.
            // ShowPicture later recognises a skipped picture by its PictureSkipped flag.
            engine_->SkipPictures(DropDecision(type));
            break;
        }
        case StateSlice:
        case StateEnd: {
            // Either state may bring a finished picture to show. All three pointers are tested
            // because ShowPicture uses them without checking.
            const DecoderInfo& info = engine_->Info();
            if (info.displayPicture && info.displayFrame && info.sequence) {
                const HRESULT hr = ShowPicture(info);
                if (FAILED(hr))
                    return hr;
            }
            break;
        }
        default:
            break;
        }
    }
}

// Handles one picture in display order: works out its times, updates the film guess, sizes the
// work planes, finds the region to show and passes it to PrepareOutputPicture. With a region set,
// failures go back to the caller; without one they are swallowed and decoding carries on.
HRESULT MPEG2Decoder::ShowPicture(const DecoderInfo& info)
{
    PictureInfo* picture = const_cast<PictureInfo*>(info.displayPicture);
    // A sequence end offers the last reference again once it was shown.
    if (picture->handled)
        return S_OK;
    picture->handled = 1;
    ++totalCount_;
    // A frame lasts two fields, so fields are counted in half frames: three fields at 400000 give
    // 600000. When two field pictures make up the frame, the count belongs to one of them and is
    // not halved.
    const REFERENCE_TIME duration =
        (REFERENCE_TIME)picture->fieldCount * frameDuration_ / (info.displayPicture2 ? 1 : 2);
    if (picture->flags & PictureSkipped) {
        DbgLog((LOG_TRACE, 3, "Deliver Time %d , dropped", 0));
        // The clock moves on for a skipped picture too, so the next one without a time stamp does
        // not appear early.
        nextTime_ += duration;
        ++droppedCount_;
        return S_OK;
    }
    pictureTime_ = picture->startTime != NoStartTime ? picture->startTime : nextTime_;
    nextTime_ = pictureTime_ + duration;
    pictureStop_ = nextTime_;

    const SequenceInfo& sequence = *info.sequence;
    const bool progressive = (sequence.flags & SequenceProgressive) != 0;
    // Watches for the repeat pattern of film carried in interlaced video. A repeat after none
    // turns film_ on and two pictures in a row without one turn it off; the alternation 1, 0, 1, 0
    // therefore keeps it on.
    if (!progressive && (picture->flags & PictureProgressiveFrame)) {
        const bool repeat = (picture->flags & PictureRepeatFirstField) != 0;
        const bool repeatedBefore = (lastPictureFlags_ & PictureRepeatFirstField) != 0;
        if (repeat && !repeatedBefore)
            film_ = true;
        else if (!repeat && !repeatedBefore)
            film_ = false;
    }
    // Must be stored before PrepareOutputPicture runs, because Deliver reads the coding type from
    // here.
    lastPictureFlags_ = picture->flags;

    const OutputLayout layout = LayoutOf(&m_pOutput->CurrentMediaType());
    const bool planar = IsPlanarLayout(layout.compression);
    pictureWidth_ = (int32_t)sequence.pictureWidth;
    pictureHeight_ = (int32_t)sequence.pictureHeight;
    // A region reaching outside the new picture would read beyond the frame store, so it is
    // switched off in the filter and in the engine.
    if (roiEnabled_ && (pictureWidth_ < roiRight_ || pictureHeight_ < roiBottom_)) {
        DbgLog((LOG_TRACE, 1, "Warning: ROI not matched, switching off"));
        roiEnabled_ = 0;
        engine_->ApplyRoi(0, 0, 0, 0);
    }
    const int32_t width = roiEnabled_ ? roiRight_ - roiLeft_ : pictureWidth_;
    const int32_t height = roiEnabled_ ? roiBottom_ - roiTop_ : pictureHeight_;
    if (width != work_.width || height != work_.height || !workPlanes_.planes[0]) {
        work_.width = width;
        work_.height = height;
        if (!workPlanes_.Allocate(width, height) || !overlayPlanes_.Allocate(width, height)) {
            // A zero size never matches a real picture, so the next one tries the allocation
            // again.
            work_.width = work_.height = 0;
            DbgLog((LOG_ERROR, 1, "No memory for %d x %d frame buffers", (int)width, (int)height));
            return roiEnabled_ ? E_OUTOFMEMORY : S_OK;
        }
    }
    work_.pitch = width;

    // The store's rows are the coded width apart; the region starts at its
    // top-left corner (even coordinates, so chroma stays aligned).
    const int32_t storePitch = (int32_t)sequence.width;
    const uint8_t* source[3] = {info.displayFrame->planes[0], info.displayFrame->planes[1],
                                info.displayFrame->planes[2]};
    // With the corner at column 32, row 16 and a pitch of 720, luma starts at 16 * 720 + 32 =
    // 11552 and chroma at 8 * 360 + 16 = 2896.
    if (roiEnabled_) {
        source[0] += (size_t)roiTop_ * storePitch + roiLeft_;
        source[1] += (size_t)(roiTop_ / 2) * (storePitch / 2) + roiLeft_ / 2;
        source[2] += (size_t)(roiTop_ / 2) * (storePitch / 2) + roiLeft_ / 2;
    }
    const HRESULT hr = PrepareOutputPicture(planar, source, storePitch, *picture, progressive);
    return roiEnabled_ ? hr : S_OK;
}

// Fills work_ with the planes to deliver, either pointing straight at the engine's frame or at a
// deinterlaced and coloured copy in workPlanes_, and then calls Deliver.
HRESULT MPEG2Decoder::PrepareOutputPicture(bool planar, const uint8_t* const source[3], int32_t ps,
                                           const PictureInfo& picture, bool progressive)
{
    const int32_t w = work_.width, h = work_.height;
    int32_t mode = settings_.Deinterlace();
    const bool colour = settings_.ColourActive();
    // The store may still serve as a reference: colour changes go to a copy.
    if (planar && mode == DeinterlaceNone && !colour) {
        // Nothing may write through these pointers. Deliver keeps to that by blending subpictures
        // into overlayPlanes_. Rows are now the store's pitch apart, not the picture's width.
        zeroCopy_ = true;
        for (int c = 0; c < 3; ++c)
            work_.planes[c] = const_cast<uint8_t*>(source[c]);
        work_.pitch = ps;
        return Deliver();
    }
    zeroCopy_ = false;
    for (int c = 0; c < 3; ++c)
        work_.planes[c] = workPlanes_.planes[c];
    const int32_t pw = work_.pitch = w;
    // A mode outside the known range means automatic: progressive and film pictures are copied
    // whole, others are blended. As the test above came first, automatic mode goes through the
    // work planes even when it ends up copying.
    if (mode < DeinterlaceNone || mode > DeinterlaceFieldShift)
        mode = progressive || film_ ? DeinterlaceNone : DeinterlaceBlend;
    uint8_t* const* d = work_.planes;
    const bool top = (picture.flags & PictureTopFieldFirst) != 0;
    switch (mode) {
    case DeinterlaceNone:
        DefaultFrameCopy(nullptr, w, h, d[0], d[1], d[2], pw, source[0], source[1], source[2], ps);
        break;
    case DeinterlaceBlend:
        BlendPlane(d[0], source[0], w, h, pw, ps);
        BlendPlane(d[1], source[1], w / 2, h / 2, pw / 2, ps / 2);
        BlendPlane(d[2], source[2], w / 2, h / 2, pw / 2, ps / 2);
        break;
    case DeinterlaceBob:
        BobPlane(d[0], source[0], w, h, pw, ps, top);
        BobPlane(d[1], source[1], w / 2, h / 2, pw / 2, ps / 2, top);
        BobPlane(d[2], source[2], w / 2, h / 2, pw / 2, ps / 2, top);
        // Halves the display time, so 0 to 400000 becomes 0 to 200000. nextTime_ keeps the full
        // duration, so the following picture is not moved.
        pictureStop_ = (pictureTime_ + pictureStop_) / 2;
        break;
    case DeinterlaceFieldShift:
        // Overwrites only the lines of the field shown first. The lines between still hold the
        // second field of the previous picture.
        CopyField(source, ps, top ? 0 : 1);
        break;
    }
    // In field shift mode this also colours the lines kept from the previous picture. They were
    // stored uncoloured after that delivery, so every line is coloured exactly once.
    if (colour)
        settings_.ApplyColour(d[0], d[1], d[2], w, h, pw);
    const HRESULT hr = Deliver();
    if (FAILED(hr))
        return hr;
    // The other field waits in the work frame for the next picture's first.
    if (mode == DeinterlaceFieldShift)
        CopyField(source, ps, top ? 1 : 0);
    return S_OK;
}

void MPEG2Decoder::CopyField(const uint8_t* const source[3], int32_t ps, int field)
{
    const int32_t w = work_.width, h = work_.height, pw = work_.pitch;
    uint8_t* const* d = work_.planes;
    BlitPlane(w, h / 2, d[0] + field * pw, 2 * pw, 8, source[0] + field * ps, 2 * ps, 8);
    for (int c = 1; c < 3; ++c)
        BlitPlane(w / 2, h / 4, d[c] + field * (pw / 2), pw, 8, source[c] + field * (ps / 2), ps, 8);
}

// Sends the picture in work_ downstream: reconnects if the size changed, gets a sample, stamps it,
// blends any due subpictures and converts to the output layout. Pictures that are held back return
// S_OK, so the decode loop goes on.
HRESULT MPEG2Decoder::Deliver()
{
    CAutoLock lock(&decoderLock_);
    if ((lastPictureFlags_ & PictureCodingTypeMask) == CodingI)
        waitingForIntra_ = false;
    if (waitingForIntra_ || pictureTime_ < 0)
        return S_OK;
    // S_FALSE, meaning the size is unchanged, counts as success here.
    HRESULT hr = ReconnectOutput(work_.width, work_.height);
    if (FAILED(hr))
        return hr;

    IMediaSample* sample = nullptr;
    hr = m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* buffer = nullptr;
    hr = sample->GetPointer(&buffer);
    if (FAILED(hr)) {
        sample->Release();
        return hr;
    }
    // The downstream filter may attach a new type to the buffer. It must be in force before the
    // layout is read below, or the picture would be written in the old format.
    AM_MEDIA_TYPE* changed = nullptr;
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        DbgLog((LOG_TRACE, 2, "Deliver: Media Type Changed"));
        if (!changedSubtype_)
            changedSubtype_ = new (std::nothrow) GUID;
        if (changedSubtype_)
            *changedSubtype_ = changed->subtype;
        CMediaType mt(*changed);
        DeleteMediaType(changed);
        m_pOutput->SetMediaType(&mt);
    }

    REFERENCE_TIME start, stop;
    // With dropMode_ set, time stamps come from a running clock and not from the stream. Two
    // pending drops at 400000 each give this picture 1200000, so it fills the gap they left.
    if (dropMode_ == 0) {
        start = pictureTime_;
        stop = pictureStop_;
    } else {
        start = outputRunningTime_;
        stop = start + frameDuration_ * (1 + pendingDrops_);
        pendingDrops_ = 0;
        outputRunningTime_ = stop;
    }
    sample->SetTime(&start, &stop);
    sample->SetMediaTime(nullptr, nullptr);
    sample->SetSyncPoint(TRUE);

    SourcePicture picture = {};
    for (int c = 0; c < 3; ++c)
        picture.planes[c] = work_.planes[c];
    picture.width = work_.width;
    picture.height = work_.height;
    picture.pitch = work_.pitch;
    picture.chroma422 = chroma422_;
    // Blending happens in a copy, since work_ may point at a reference frame or hold a field
    // needed for the next picture.
    if (subpicturePin_->HasDueSubpicture(start)) {
        DefaultFrameCopy(nullptr, work_.width, work_.height, overlayPlanes_.planes[0], overlayPlanes_.planes[1],
                         overlayPlanes_.planes[2], work_.width, work_.planes[0], work_.planes[1], work_.planes[2],
                         work_.pitch);
        subpicturePin_->BlendDueSubpictures(start, overlayPlanes_.planes, work_.width, work_.height);
        for (int c = 0; c < 3; ++c)
            picture.planes[c] = overlayPlanes_.planes[c];
        picture.pitch = work_.width;
    }

    const CMediaType& out = m_pOutput->CurrentMediaType();
    const OutputLayout layout = LayoutOf(&out);
    const size_t size = (size_t)sample->GetSize();
    if (!ConvertToOutputSample(buffer, size, layout, picture, frameCopy_)) {
        // As after a refused reconnection: better no picture than a write
        // past the sample.
        DbgLog((LOG_ERROR, 1, "Deliver: %d x %d picture needs %u bytes, the sample holds %u", (int)picture.width,
                (int)picture.height, (unsigned)RequiredSampleBytes(layout, picture.width, picture.height),
                (unsigned)size));
        sample->Release();
        return S_OK;
    }
    const BITMAPINFOHEADER* bih = GetBitmapHeader(&out);
    // A larger biSizeImage from the agreed type wins as long as it fits in the sample. If no size
    // is known, the whole buffer is reported.
    size_t actual = RequiredSampleBytes(layout, picture.width, picture.height);
    if (bih && bih->biSizeImage > actual && bih->biSizeImage <= size)
        actual = bih->biSizeImage;
    sample->SetActualDataLength((long)(actual ? actual : size));
    DbgLog(
        (LOG_TRACE, 4, "Deliver: Timestamp = %I64d, %I64d, frame %I64d, deliverTime %d", start, stop, totalCount_, 0));
    hr = m_pOutput->Deliver(sample);
    sample->Release();
    return FAILED(hr) ? hr : S_OK;
}

// Renegotiates the output type while connected, when the picture size changes. The size is
// recorded before the attempt, so a refusal is not retried for every picture; later ones go on to
// the size check in Deliver.
HRESULT MPEG2Decoder::ReconnectOutput(int32_t width, int32_t height)
{
    if (width == outputWidth_ && height == outputHeight_)
        return S_FALSE;
    outputWidth_ = width;
    outputHeight_ = height;
    // With a region set, width and height describe the region and not the input picture.
    if (!roiEnabled_) {
        inputWidth_ = width;
        inputHeight_ = height;
    }
    DbgLog((LOG_TRACE, 1, "ReconnectOutput %d x %d", (int)width, (int)height));
    CMediaType& mt = m_pOutput->CurrentMediaType();
    BITMAPINFOHEADER* bih = GetBitmapHeader(&mt);
    if (!bih)
        return E_UNEXPECTED;
    const RECT r = {0, 0, width, height};
    if (*mt.FormatType() == FORMAT_VideoInfo) {
        VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.Format());
        vih->rcSource = vih->rcTarget = r;
        bih->biXPelsPerMeter = width * aspectY_;
        bih->biYPelsPerMeter = height * aspectX_;
    } else if (*mt.FormatType() == FORMAT_VideoInfo2) {
        VIDEOINFOHEADER2* vih = reinterpret_cast<VIDEOINFOHEADER2*>(mt.Format());
        vih->rcSource = vih->rcTarget = r;
        vih->dwPictAspectRatioX = aspectX_;
        vih->dwPictAspectRatioY = aspectY_;
    }
    bih->biWidth = width;
    // A negative height marks a top-down image, so the sign agreed with the peer is kept.
    bih->biHeight = bih->biHeight < 0 ? -height : height;
    // At 16 bits a pixel, 720 x 576 gives 829440 bytes.
    bih->biSizeImage = (DWORD)((bih->biBitCount * width * height) / 8);
    mt.SetSampleSize(bih->biSizeImage);

    IPin* peer = m_pOutput->GetConnected();
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    // The answer is not used; ReceiveConnection below decides.
    peer->QueryAccept(&mt);
    HRESULT hr = peer->ReceiveConnection(m_pOutput, &mt);
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 1, "ReconnectOutput: refused (0x%08lx)", hr));
        return hr;
    }
    // Comes before the buffer request below, so that the sample's size is that of the new buffers.
    GrowOutputBuffers();
    IMediaSample* sample = nullptr;
    // This sample is fetched only to learn what the peer wants and is released undelivered. At 16
    // bits, 884736 bytes over 576 rows is 1536 bytes a row, so biWidth becomes 768 for a picture
    // 720 wide.
    if (SUCCEEDED(m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) && sample) {
        AM_MEDIA_TYPE* changed = nullptr;
        if (sample->GetMediaType(&changed) == S_OK && changed) {
            CMediaType typed(*changed);
            DeleteMediaType(changed);
            m_pOutput->SetMediaType(&typed);
        } else if (height && bih->biBitCount) {
            // The buffer's size tells the stride the downstream filter chose.
            bih->biWidth = (sample->GetSize() / height * 8) / bih->biBitCount;
        }
        sample->Release();
    }
    // Packs the width into the low word and the height into the high one: 720 x 576 is sent as
    // 0x024002D0.
    NotifyEvent(EC_VIDEO_SIZE_CHANGED, (LONG_PTR)((DWORD)(width & 0xFFFF) | ((DWORD)height << 16)), 0);
    return S_OK;
}

void MPEG2Decoder::GrowOutputBuffers()
{
    // A downstream pin that takes the larger picture but keeps our allocator
    // would otherwise get buffers of the old size, and no picture at all.
    IMemAllocator* allocator = m_pOutput->Allocator();
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    const BITMAPINFOHEADER* bih = GetBitmapHeader(&mt);
    ALLOCATOR_PROPERTIES props = {};
    if (!allocator || !bih || FAILED(allocator->GetProperties(&props)))
        return;
    const size_t required = RequiredSampleBytes(LayoutOf(&mt), outputWidth_, outputHeight_);
    const long need = (long)(required > bih->biSizeImage ? required : bih->biSizeImage);
    if (props.cbBuffer >= need)
        return;
    // An allocator refuses new properties while it is committed. Commit follows whether or not the
    // change worked, since without it no buffer could be had at all.
    allocator->Decommit();
    props.cbBuffer = need;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = allocator->SetProperties(&props, &actual);
    DbgLog((LOG_TRACE, 2, "ReconnectOutput: buffers of %ld bytes (0x%08lx)", actual.cbBuffer, hr));
    allocator->Commit();
}

// Draining comes first, so the last picture reaches the renderer before the end of stream does.
// The caption pin is told separately because the base class call serves the main output.
HRESULT MPEG2Decoder::EndOfStream()
{
    DbgLog((LOG_TRACE, 2, "EOS"));
    CAutoLock lock(&decoderLock_);
    // A stream that stops without a sequence end code still has its last
    // reference picture in the engine: show it before the end goes down.
    if (engine_)
        Decode(kSequenceEnd, sizeof kSequenceEnd);
    captionPin_->DeliverEndOfStream();
    return CTransformFilter::EndOfStream();
}

// Takes no decoderLock_ here: Receive may hold it while blocked downstream, and the flush is what
// sets it free.
HRESULT MPEG2Decoder::BeginFlush()
{
    DbgLog((LOG_TRACE, 2, "BeginFlush"));
    captionPin_->DeliverBeginFlush();
    return CTransformFilter::BeginFlush();
}

HRESULT MPEG2Decoder::EndFlush()
{
    DbgLog((LOG_TRACE, 2, "EndFlush"));
    captionPin_->DeliverEndFlush();
    return CTransformFilter::EndFlush();
}

// Drop settings are read afresh and the running clock used by Deliver in drop mode returns to
// zero, so each segment's stamps start from its own beginning.
HRESULT MPEG2Decoder::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    CAutoLock lock(&decoderLock_);
    DbgLog((LOG_TRACE, 2, "NewSegment %I64d %I64d %f", start, stop, rate));
    captionPin_->DeliverNewSegment(start, stop, rate);
    if (roiEnabled_) {
        if (roiFromRegistry_)
            DbgLog((LOG_TRACE, 2, "ROI from Registry!"));
        DbgLog((LOG_TRACE, 2, "ROI = %d, Left/Top/Right/Bott %d %d %d %d border %d", (int)roiEnabled_, (int)roiLeft_,
                (int)roiTop_, (int)roiRight_, (int)roiBottom_, (int)roiBorder_));
    }
    ReadDropSettings();
    outputRunningTime_ = 0;
    return CTransformFilter::NewSegment(start, stop, rate);
}
