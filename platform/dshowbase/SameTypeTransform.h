// A transform filter whose output carries the input's own media type (or a
// derived filter's edit of it) and whose every output sample starts as a
// copy of its input sample. Derived filters accept input types and change
// the copied bytes in Process; the base negotiates, sizes the buffers and
// copies.
#pragma once

#include "TransformFilter.h"

class CSameTypeTransform : public CTransformFilter {
public:
    CSameTypeTransform(const char* pName, LPUNKNOWN pUnk, REFCLSID clsid);

    // The output type for a connected input type; the base returns it as it is.
    virtual HRESULT OutputTypeFor(const CMediaType& in, CMediaType* out);
    // Changes the copy in place; S_OK delivers it, S_FALSE drops it.
    virtual HRESULT Process(IMediaSample* pIn, BYTE* data, long length) = 0;

    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

protected:
    // Copies the input's bytes into the output sample (false when they do
    // not fit) and sets its length.
    static bool CopySample(IMediaSample* pIn, IMediaSample* pOut);
};
