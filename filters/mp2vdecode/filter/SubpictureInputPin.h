// The decoder's "SubPicture" input: DVD, CVD and SVCD sub-picture streams
// from a splitter or DVD source, queued by arrival and blended into the
// pictures the filter delivers while they are due.
#pragma once

#include "MPEG2DecoderPins.h"
#include "SubpictureQueue.h"

class SubpictureInputPin : public MPEG2DecoderInputPin {
public:
    SubpictureInputPin(MPEG2Decoder* filter, HRESULT* phr);

    // DVD, CVD or SVCD sub-pictures in pack, PES or video major types; the
    // format is not looked at.
    HRESULT CheckMediaType(const CMediaType* mt) override;
    // Stored on the pin only: the filter's video type handling is not involved.
    HRESULT SetMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;

    STDMETHODIMP Receive(IMediaSample* sample) override;
    // Queued units outlive end of stream and new segments; only the end of
    // a flush empties the queue.
    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // The delivery step's questions, for a picture starting at t.
    bool HasDueSubpicture(REFERENCE_TIME t);
    void BlendDueSubpictures(REFERENCE_TIME t, uint8_t* const planes[3], int32_t pitch, int32_t height);

    SubpictureQueue& Queue() { return queue_; }

    // Black, pattern light grey, emphasis 1 mid grey, emphasis 2 dark grey.
    static const SubpictureColour DefaultSubpictureColours[4];

private:
    SubpictureQueue queue_;
};
