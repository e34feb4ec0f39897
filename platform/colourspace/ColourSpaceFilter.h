// The colour space converter: RGB555, RGB565, RGB24, RGB32, YUY2, UYVY,
// YV12 and I420 frames in, the same picture out as RGB32, RGB24, RGB565 or
// RGB555 (offered in that order, bottom-up as DIBs are; top-down accepted).
#pragma once

#include <DShowBase.h>

#include "FrameConverter.h"

class ColourSpaceFilter : public CTransformFilter {
public:
    explicit ColourSpaceFilter(LPUNKNOWN outer);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

private:
    FrameConverter m_converter;
    VideoFrameLayout m_in;
    VideoFrameLayout m_out;
};
