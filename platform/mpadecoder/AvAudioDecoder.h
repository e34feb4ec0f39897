// The audio decoder transform behind the MPEG audio and AC-3 decoder
// modules: compressed audio of its family in, 16-bit PCM out at the rate
// and channel count of the input's format (more than two channels as
// WAVEFORMATEXTENSIBLE). Input samples may be cut anywhere; each input
// sample yields as many output samples as its frames fill, stamped from
// the first input time on by the samples delivered. Other input is
// refused.
#pragma once

#include "AudioFrameDecoder.h"

#include <DShowBase.h>
#include <TransformFilter.h>

#include <memory>
#include <vector>

class CAvAudioDecoder : public CTransformFilter {
public:
    static CUnknown* WINAPI CreateMpegInstance(LPUNKNOWN outer, HRESULT* phr);
    static CUnknown* WINAPI CreateAc3Instance(LPUNKNOWN outer, HRESULT* phr);
    static CAvAudioDecoder* Create(AudioFamily family, LPUNKNOWN outer, HRESULT* phr);

    // The subtypes a family takes.
    static bool TakesSubtype(AudioFamily family, const GUID& subtype);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

private:
    CAvAudioDecoder(AudioFamily family, LPUNKNOWN outer, HRESULT* phr);
    // The rate and channels of an input type (0 when it states none).
    static void InputShape(const CMediaType* mt, int* rate, int* channels);
    HRESULT DeliverPcm();

    AudioFamily m_family;
    std::unique_ptr<CAudioFrameDecoder> m_decoder;
    std::vector<int16_t> m_pcm;
    REFERENCE_TIME m_nextTime = 0;
    LONGLONG m_samplesOut = 0;  // per channel, since the time base was taken
    bool m_haveTime = false;
    bool m_discontinuity = true;
};
