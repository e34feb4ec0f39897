// m2vEnc: the MPEG-1/MPEG-2 video encoder filter. Its input pin hands one
// uncompressed picture at a time to the encoding engine, which runs on the
// filter's own thread, pulls pictures through getVideo and pushes the coded
// stream through writeBitstream; the output pin delivers that stream in
// samples of at most 32,760 bytes, the preview pin the input pictures.
// One encoder per process: the options block, the engine binding and the
// active filter are process-wide.
#pragma once

#include <DShowBase.h>

#include <vector>

#include <m2vencoder.h>

#include "M2vEncoderPins.h"
#include "M2vOptions.h"

// Converts one input picture (subtype, header, the sample's bytes) into
// the engine's planes of the coded size, resized when the options say so;
// 0 on success, 1 for a picture it refuses (a buffer shorter than its
// picture, an unknown layout, another size without resizing).
int M2vConvertInput(GUID subtype, const BITMAPINFOHEADER& bmi, const BYTE* data, LONG size, int codedWidth,
                    int codedHeight, uint16_t* const planes[3]);

class m2vEnc : public CBaseFilter,
               public CPersistStream,
               public IEncoderSkip,
               public IEncoderPreview,
               public ISpecifyPropertyPages,
               public IM2vEncoderOptions,
               public IM2vEncoderOptions2 {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~m2vEnc() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;
    STDMETHODIMP GetClassID(CLSID* pClsid) override { return CBaseFilter::GetClassID(pClsid); }

    // IEncoderSkip
    STDMETHODIMP SetSkip(int skip) override;
    // IEncoderPreview
    STDMETHODIMP SetPreviewMode(int mode) override;
    STDMETHODIMP Snap(const char* fileName) override;
    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;
    // IM2vEncoderOptions, IM2vEncoderOptions2
    STDMETHODIMP SetOptions(int codec, int profile, int bitrate, int N, int M, int speed, int motionEstimation,
                            int frameRate, int interlaced, int width, int height, int resize, int ntsc) override;
    STDMETHODIMP SetOptions2(m2vOptions* options) override;
    STDMETHODIMP SetTrailer(int frames, M2vEncoderTrailerFn callback) override;

    // The encoder: 0 started, else the binding result, 1 (engine block) or
    // 2 (thread). Under m_csFilter.
    int startEncoder();
    // Stops the engine at once (writes are refused from here) and cleans up;
    // end of stream goes downstream. Nothing when no thread exists.
    int exitEncoder();
    // The input has ended: the engine codes what it holds, its writes are
    // delivered, and only then end of stream goes downstream.
    void finishEncoder();

    // Engine callbacks (encoder thread); they reach the filter through the
    // process's active filter.
    static int __stdcall getVideo(m2vEncParams* block, int picture, uint16_t** y, uint16_t** u, uint16_t** v);
    static int __stdcall writeBitstream(void* bitBuffer, const void* data, int size, int count);

    // The frame path of the input pin (upstream streaming thread).
    HRESULT Receive(IMediaSample* pSample);
    void DeliverPreview(IMediaSample* pSample);

    m2vInputPin* InputPin() const { return m_pInputPin; }
    m2vPreviewPin* PreviewPin() const { return m_pPreviewPin; }
    m2vInputAllocator* InputAllocator() const { return m_pAllocator; }
    int PreviewMode() const { return m_PreviewMode; }
    const BITMAPINFOHEADER& InputHeader() const { return m_bmiInput; }
    void SetInputHeader(const BITMAPINFOHEADER& h) { m_bmiInput = h; }
    LONG SkippedInterval() const { return m_lSkippedInterval; }
    CCritSec* FilterLock() { return &m_csFilter; }

    // The filter whose engine runs (the last created or paused).
    static m2vEnc* Active();

protected:
    HRESULT WriteToStream(IStream* pStream) override;
    HRESULT ReadFromStream(IStream* pStream) override;
    int SizeMax() override { return 4096; }

private:
    friend class m2vInputPin;
    m2vEnc(LPUNKNOWN pUnk, HRESULT* phr);

    static DWORD WINAPI EncoderThread(LPVOID param);
    int InitEncoder();
    // Traces the frames the upstream filter reports dropped beside those
    // received; failures are traced and change nothing.
    void TraceDroppedUpstream();
    int ConvertPicture(uint16_t* const planes[3]);
    int StampOutputSample(IMediaSample* pSample, bool newFrame);
    bool StopRequested() const { return WaitForSingleObject(m_evStopEncoding, 0) == WAIT_OBJECT_0; }
    // One receive pass of the main path: waits for the free slot and hands
    // the sample over; S_OK or the result that ends Receive.
    HRESULT HandOver(IMediaSample* pSample, bool timed, REFERENCE_TIME start, REFERENCE_TIME stop, int repeat,
                     int adjust);
    HRESULT SkipPath(IMediaSample* pSample);
    void HoldSample(IMediaSample* pSample);

    CCritSec m_csFilter;
    CCritSec m_csReceive;
    m2vInputAllocator* m_pAllocator;  // one reference
    HANDLE m_evReceiveImage;          // manual: a picture waits in the slot
    HANDLE m_evEncoderHasImage;       // auto, signalled: the slot is free
    HANDLE m_evStopEncoding;          // manual: stop now
    HANDLE m_evFlush;                 // auto: a flush releases a waiting input
    HANDLE m_evEndOfInput;            // manual: no more pictures will come
    HANDLE m_hEncoderThread;
    m2vInputPin* m_pInputPin;
    m2vOutputPin* m_pOutputPin;
    m2vPreviewPin* m_pPreviewPin;
    CCritSec m_csPosition;
    IUnknown* m_pPosition;  // seeking pass-through bound to the input pin, made on demand

    IMediaSample* m_pReceivedSample;  // one reference; under the input pin's m_csSample
    int m_DroppedFrames;
    REFERENCE_TIME m_rtLastPreview;
    REFERENCE_TIME m_StartGraphTime;
    bool m_bStartSeen;  // a time 0 first sample is a start like any other
    volatile BOOL m_bSkip;
    volatile int m_PreviewMode;
    LONG m_lSkippedInterval;
    REFERENCE_TIME m_SkipStart;
    BITMAPINFOHEADER m_bmiInput;
    int m_cbOutSample;
    // The pieces of the coded picture in progress, for a receiver that
    // takes one picture per sample (the output pin's video-info type).
    std::vector<BYTE> m_picture;
    // The coded size of the running encode: the engine's planes were made
    // for it, whatever the options say later.
    int m_codedWidth;
    int m_codedHeight;
};
