// The audio enhancer: 16-bit PCM in, the same type out, every sample scaled
// by the volume set through IAudioEnhancer and clipped at full scale.
#pragma once

#include <DShowBase.h>
#include <preprocessing_filters.h>

class AudioEnhancerFilter : public CSameTypeTransform, public IAudioEnhancer {
public:
    explicit AudioEnhancerFilter(LPUNKNOWN outer);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetVolume(double* gainDb) override;
    STDMETHODIMP SetVolume(double gainDb) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Process(IMediaSample* pIn, BYTE* data, long length) override;

private:
    CCritSec m_csGain;
    double m_gainDb = 0;
};
