// The audio encoder transform behind the AAC and AMR-NB encoder modules:
// 16-bit PCM of any rate and channel count in, one AAC-LC or AMR-NB frame
// per output sample out, at the rate, channels and bit rate of the option
// block last given through IVexaCodecOpts (the input is resampled to
// them). The output is typed as the MP4 writer takes it: wave format tag
// 0xFF with the AudioSpecificConfig after the WAVEFORMATEX, or 0xFE at
// 8000 Hz mono. Output samples are stamped from the first input time on
// by the frames delivered.
#pragma once

#include "PcmEncoder.h"

#include <DShowBase.h>
#include <TransformFilter.h>
#include <pcm_encoders.h>

#include <memory>
#include <vector>

class CPcmEncoderFilter : public CTransformFilter, public IVexaCodecOpts {
public:
    static CUnknown* WINAPI CreateAacInstance(LPUNKNOWN outer, HRESULT* phr);
    static CUnknown* WINAPI CreateAmrInstance(LPUNKNOWN outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IVexaCodecOpts: the block of the filter's codec (QORV4_AacEncoderParams
    // or QORV4_AMRnEncoderParams), copied inside the call; values outside
    // the tables take the tables' reset values.
    STDMETHODIMP GetVersion(int32_t* version) override;
    STDMETHODIMP Reserved(void* p, int32_t n) override;
    STDMETHODIMP GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t n) override;
    STDMETHODIMP SetOptions(QORV4_BaseCodecOpts* block, int32_t n) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

    // The output shape of the current options.
    int OutputRate() const;
    int OutputChannels() const;
    int Bitrate() const;

private:
    CPcmEncoderFilter(PcmCodec codec, LPUNKNOWN outer, HRESULT* phr);
    HRESULT DeliverFrames();

    const PcmCodec m_codec;
    QORV4_AacEncoderParams m_aac;
    QORV4_AMRnEncoderParams m_amr;
    std::unique_ptr<CPcmEncoder> m_encoder;
    std::vector<EncodedFrame> m_frames;
    REFERENCE_TIME m_firstTime = 0;
    bool m_haveTime = false;
    bool m_discontinuity = true;
};
