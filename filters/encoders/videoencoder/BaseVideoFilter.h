// The transform base of the video encoder filters: its own input pin and
// allocator, so that the upstream filter can change the picture format
// while connected (the new type rides on the next buffer it gets), its own
// output pin, output buffer sizing and the geometry of both connections.
#pragma once

#include <DShowBase.h>

#include "VideoGeometry.h"

class CBaseVideoFilter;

// A memory allocator that attaches a pending media type to the next buffer
// it hands out.
class CBaseVideoInputAllocator : public CMemAllocator {
public:
    CBaseVideoInputAllocator(LPUNKNOWN outer, HRESULT* phr);

    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    void SetPendingType(const CMediaType& mt);

private:
    CCritSec m_csPending;
    CMediaType m_pending;  // major type GUID_NULL: none
};

class CBaseVideoInputPin : public CTransformInputPin {
public:
    CBaseVideoInputPin(CBaseVideoFilter* filter, HRESULT* phr);
    ~CBaseVideoInputPin() override;

    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // Connected already: a format change, applied only when the allocator
    // grants the buffer size the new type needs exactly.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;

private:
    CBaseVideoInputAllocator* m_pVideoAllocator;
};

class CBaseVideoOutputPin : public CTransformOutputPin {
public:
    CBaseVideoOutputPin(CBaseVideoFilter* filter, HRESULT* phr);
    // A reconnection must also pass the filter's CheckOutputType.
    HRESULT CheckMediaType(const CMediaType* mtOut) override;

private:
    CBaseVideoFilter* m_pVideoFilter;
};

class CBaseVideoFilter : public CTransformFilter {
public:
    CBaseVideoFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid, HRESULT* phr);

    HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin) override;
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) override;
    // 3 buffers of the output type's image size (4 MB when it states none).
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT Receive(IMediaSample* pSample) override = 0;

    // Hooks the encoders answer with success and never call.
    virtual HRESULT ConvertFrame() { return S_OK; }
    virtual HRESULT ConvertField() { return S_OK; }
    virtual bool IsOutputInterlaced() { return false; }
    // The encoders call it only with the current size, where it does nothing.
    virtual HRESULT SetOutputSize(int width, int height, int aspectX, int aspectY);
    virtual HRESULT CheckOutputType(const CMediaType* mtOut) = 0;

    const PictureGeometry& InputGeometry() const { return m_in; }
    const PictureGeometry& OutputGeometry() const { return m_out; }

    static const long kOutputBuffers = 3;
    static const long kDefaultOutputBufferSize = 0x400000;

protected:
    PictureGeometry m_in;
    PictureGeometry m_out;
    PictureGeometry m_current;  // size and aspect of the last SetOutputSize, or the input's
    // Streaming work (Receive, end of stream, start and stop).
    CCritSec m_csVideo;
};
