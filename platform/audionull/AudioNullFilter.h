// The audio null transform: MPEG audio in, the same bytes out, typed as
// MPEG-1 audio payload with an MPEG1WAVEFORMAT, which is what the
// platform's MPEG audio decoder takes whatever the splitter called the
// stream. The offered format comes from the input's format block; when
// the first frame says otherwise, the first output sample carries the
// first frame's format.
#pragma once

#include "MpegAudioFormat.h"

#include <DShowBase.h>
#include <TransformFilter.h>

class CAudioNullFilter : public CTransformFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;

private:
    explicit CAudioNullFilter(LPUNKNOWN outer);
    // The format the input's type states (rate, channels, layer).
    static MPEG1WAVEFORMAT FormatOfInput(const CMediaType* mt);
    static void MakeOutputType(const MPEG1WAVEFORMAT& format, CMediaType* mt);

    bool m_firstSample = true;
};
