// The DV video decoder stand-in: 'dvsd' video frames in, bottom-up RGB24
// pictures of the frame's size out (720 × 576 for PAL, 720 × 480 for NTSC),
// one per frame with the frame's stamps.
#pragma once

#include <DShowBase.h>
#include <TransformFilter.h>

#include "DvFrame.h"

class CDvVideoDecoder : public CTransformFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

private:
    CDvVideoDecoder(LPUNKNOWN outer, HRESULT* phr);
    // The picture size of the connected input.
    SIZE InputSize() const;

    CDvPictureDecoder m_decoder;
};
