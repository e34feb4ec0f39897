// The engine room of both video encoder filters: configures the codec
// stand-in from the active settings at StartStreaming, turns every input
// frame into I420 through the preprocessor, encodes it and delivers the
// coded frame; at end of stream it first drains the frames the encoder
// still holds. IVexaCodecOpts works on the active settings (the program's
// side), IVexaPageProps on the pending ones (the page's side).
#pragma once

#include <vector>

#include <MediaData.h>
#include <VideoEncoder.h>
#include <VideoProcessing.h>

#include "BaseVideoEncoderProperties.h"
#include "BaseVideoFilter.h"

class CBaseVideoEncoder : public CBaseVideoFilter,
                          public ISpecifyPropertyPages,
                          public IVexaCodecOpts,
                          public IVexaPageProps {
public:
    CBaseVideoEncoder(const char* name, LPUNKNOWN outer, REFCLSID clsid, HRESULT* phr);
    ~CBaseVideoEncoder() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IVexaCodecOpts (active settings)
    STDMETHODIMP GetVersion(int32_t* version) override;
    STDMETHODIMP Reserved(void* p, int32_t n) override;
    STDMETHODIMP GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t n) override;
    STDMETHODIMP SetOptions(QORV4_BaseCodecOpts* block, int32_t n) override;
    // IVexaPageProps (pending settings; GetVersion is shared)
    STDMETHODIMP GetProperty(int32_t index, CodecPropertyDesc** row) override;
    STDMETHODIMP SetProperty(int32_t index, CodecPropertyDesc* row) override;
    STDMETHODIMP ApplyProperties() override;
    STDMETHODIMP RevertProperties() override;

    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;

    virtual HRESULT DeliverEncoded(UMC::MediaData* bitstream);
    // Builds the output type anew from the active settings and reconnects
    // the output with it when the downstream pin takes it.
    virtual HRESULT RebuildOutputType();
    virtual HRESULT CreateCodec() = 0;
    // Closes and deletes the encoder, its parameters, the preprocessor and
    // both settings objects.
    virtual HRESULT ReleaseCodec();

    // The seven uncompressed subtypes; major type and format are checked
    // when streaming starts.
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    // 0: the codec's subtype as video in an MPEG2VIDEOINFO; 1: as a stream.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // The subtype the filter offers.
    virtual const GUID& OutputSubtype() const = 0;

    CBaseVideoEncoderProperties* ActiveSettings() const { return m_pActive; }
    CBaseVideoEncoderProperties* PendingSettings() const { return m_pPending; }
    int InputColorFormat() const { return m_colorFormat; }
    int DeliveredFrames() const { return m_delivered; }

protected:
    // The output type of position 0: MPEG2VIDEOINFO with the input's size
    // and rate, replaced by what the active settings state.
    HRESULT BuildOutputType(const GUID& subtype, CMediaType* mt);

    UMC::VideoEncoder* m_pEncoder = nullptr;
    UMC::VideoEncoderParams* m_pParams = nullptr;
    UMC::VideoProcessing* m_pPreproc = nullptr;
    CBaseVideoEncoderProperties* m_pActive = nullptr;
    CBaseVideoEncoderProperties* m_pPending = nullptr;

private:
    // Copies the sample into the input frame: RGB rows by the DIB stride,
    // bottom-up pictures turned top row first; never past the sample's end.
    void CopyInputFrame(const BYTE* data, long length);
    HRESULT EncodeAndDeliver(UMC::MediaData* frame);
    // The stream cannot go on. Upstream only sees S_FALSE and stops: it may
    // never end the stream (the graph would run forever) or end it as if
    // nothing had happened (the output would lack this stream). So the
    // graph is told once per run, with why, and its job fails.
    HRESULT AbortStream(HRESULT why);
    // StartStreaming's S_FALSE cases: keeps why for the first sample.
    HRESULT NotReady(HRESULT why);

    UMC::VideoProcessingParams m_ppParams;
    UMC::VideoData m_inFrame;
    UMC::VideoData m_ppFrame;
    UMC::MediaData m_bitstream;
    std::vector<uint8_t> m_bitstreamBuffer;
    UMC::PictureStructure m_structure = UMC::PS_FRAME;
    int m_colorFormat = -1;
    REFERENCE_TIME m_lastGoodStart = 0;
    REFERENCE_TIME m_frameDuration = 0;
    int m_delivered = 0;
    bool m_ready = false;  // StartStreaming configured encoder and preprocessor
    HRESULT m_notReady = VFW_E_TYPE_NOT_ACCEPTED;  // why not, when not
    bool m_aborted = false;                        // this run's abort was sent
};
