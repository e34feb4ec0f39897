/*
 * Scales 16-bit PCM in place by a gain in dB that may change while audio flows. SetVolume stores
 * the gain and Process copies it once per buffer, both under m_csGain. CheckInputType lets in only
 * the formats that Process can treat as int16_t samples.
 */
#include "AudioEnhancerFilter.h"

#include "PcmGain.h"

#include <mmreg.h>
#include <uuids.h>

#include <cmath>

AudioEnhancerFilter::AudioEnhancerFilter(LPUNKNOWN outer)
    : CSameTypeTransform(NAME("vexaPEG AudioEnh"), outer, CLSID_AudioEnhancer)
{}

STDMETHODIMP AudioEnhancerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAudioEnhancer)
        return GetInterface(static_cast<IAudioEnhancer*>(this), ppv);
    return CSameTypeTransform::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP AudioEnhancerFilter::GetVolume(double* gainDb)
{
    if (!gainDb)
        return E_POINTER;
    CAutoLock lock(&m_csGain);
    *gainDb = m_gainDb;
    return S_OK;
}

// NaN would slip through both range comparisons, so std::isfinite rejects it; a refused value
// leaves the old gain in force.
STDMETHODIMP AudioEnhancerFilter::SetVolume(double gainDb)
{
    // A gain beyond +-96 dB only silences or clips everything: a wrong setting.
    if (!std::isfinite(gainDb) || gainDb < -96 || gainDb > 96)
        return E_INVALIDARG;
    CAutoLock lock(&m_csGain);
    m_gainDb = gainDb;
    return S_OK;
}

HRESULT AudioEnhancerFilter::CheckInputType(const CMediaType* mtIn)
{
    // The length test has to come before pbFormat is read as a WAVEFORMATEX below.
    if (!IsEqualGUID(mtIn->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mtIn->subtype, MEDIASUBTYPE_PCM) ||
        !IsEqualGUID(mtIn->formattype, FORMAT_WaveFormatEx) || mtIn->cbFormat < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mtIn->pbFormat);
    const bool pcm = wfx->wFormatTag == WAVE_FORMAT_PCM ||
                     (wfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && wfx->cbSize >= 22 &&
                      // The PCM sub-format: the tag's own GUID.
                      reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx)->SubFormat.Data1 == WAVE_FORMAT_PCM);
    return pcm && wfx->wBitsPerSample == 16 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioEnhancerFilter::Process(IMediaSample*, BYTE* data, long length)
{
    double gainDb;
    {
        // The lock covers only the copy, so SetVolume need not wait for the scaling.
        CAutoLock lock(&m_csGain);
        gainDb = m_gainDb;
    }
    // 0 dB is a factor of 1, so the buffer is left alone. The length is in bytes: 4096 give 2048
    // samples, whatever the channel count.
    if (gainDb != 0)
        ApplyPcmGain(reinterpret_cast<int16_t*>(data), static_cast<size_t>(length) / 2, GainFactor(gainDb));
    return S_OK;
}
