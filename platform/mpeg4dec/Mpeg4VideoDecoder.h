// The MPEG-4 video decoder stand-in: MPEG-4 Part 2 video ('XVID', 'DIVX',
// 'DX50', 'FMP4', 'MP4V', in either case) in, bottom-up RGB24 pictures of
// the stream's size out, one per coded picture with its sample's stamps.
// A picture the decoder refuses is dropped and counted.
#pragma once

#include <DShowBase.h>
#include <TransformFilter.h>

#include "AvPictureDecoder.h"

class CMpeg4VideoDecoder : public CTransformFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT StartStreaming() override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT EndFlush() override;

    // Pictures dropped as damaged since streaming started.
    long DamagedPictures() const { return m_damaged; }

private:
    CMpeg4VideoDecoder(LPUNKNOWN outer, HRESULT* phr);

    CAvPictureDecoder m_decoder;
    long m_damaged = 0;
};
