// The DV splitter stand-in: interleaved DV ('dvsd' frames, video and audio
// in one stream) in; each frame passed on unchanged on "DVVidOut0" as DV
// video and its 16-bit PCM on "AudOut00". The picture system and the audio
// rate come from the input's DVINFO (PAL and 48 kHz stereo without one).
#pragma once

#include <DShowBase.h>

#include <memory>

class CDvSplitter;

class CDvSplitterInput : public CBaseInputPin {
public:
    CDvSplitterInput(CDvSplitter* filter, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    CDvSplitter* m_pSplitter;
};

class CDvSplitterOutput : public CBaseOutputPin {
public:
    CDvSplitterOutput(CDvSplitter* filter, HRESULT* phr, LPCWSTR name, bool audio);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    CDvSplitter* m_pSplitter;
    bool m_bAudio;
};

class CDvSplitter : public CBaseFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CDvSplitter() override;

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;

    // The shape the input announces.
    bool IsPal() const { return m_bPal; }
    int AudioRate() const { return m_nRate; }
    int AudioChannels() const { return 2; }
    void TakeInputType(const CMediaType* mt);

    HRESULT Split(IMediaSample* sample);
    HRESULT EndOfStream();
    HRESULT BeginFlush();
    HRESULT EndFlush();

private:
    friend class CDvSplitterInput;
    friend class CDvSplitterOutput;
    explicit CDvSplitter(LPUNKNOWN outer, HRESULT* phr);
    HRESULT DeliverAudio(const BYTE* frame, long length, REFERENCE_TIME start);

    CCritSec m_Lock;
    CCritSec m_ReceiveLock;
    std::unique_ptr<CDvSplitterInput> m_pInput;
    std::unique_ptr<CDvSplitterOutput> m_pVideo;
    std::unique_ptr<CDvSplitterOutput> m_pAudio;
    bool m_bPal = true;
    int m_nRate = 48000;
    LONGLONG m_audioSamples = 0;  // per channel, since the first stamp
    REFERENCE_TIME m_audioBase = 0;
    bool m_bHaveBase = false;
};
