// The flip filter: RGB555, RGB565, RGB24 and RGB32 frames mirrored and
// turned clockwise by quarter turns (IFlipFilter); the output type has the
// turned size and the input's pixel format.
#pragma once

#include <DShowBase.h>
#include <preprocessing_filters.h>

#include "PictureTurn.h"

class FlipFilter : public CTransformFilter, public IFlipFilter {
public:
    explicit FlipFilter(LPUNKNOWN outer);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetMirror(BOOL* horizontal, BOOL* vertical) override;
    STDMETHODIMP SetMirrorHorizontal(BOOL on) override;
    STDMETHODIMP SetMirrorVertical(BOOL on) override;
    STDMETHODIMP GetAngle(int* degrees) override;
    STDMETHODIMP GetOutputSize(int* width, int* height) override;
    STDMETHODIMP SetAngle(int degrees) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

private:
    // The turned size of the connected input.
    bool OutputSize(int* width, int* height);

    PictureTurn m_turn;  // under m_csFilter
};
