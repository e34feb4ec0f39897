// The encoder filter's three pins and the allocator its input proposes.
#pragma once

#include <DShowBase.h>

#include <deque>

class m2vEnc;

// What the input path queues per handed-over picture and the output path
// puts on the coded data: frame numbers and the sample's own times.
struct FrameTimeRecord {
    LONGLONG StartFrame;
    LONGLONG StopFrame;
    REFERENCE_TIME Start;
    REFERENCE_TIME Stop;
};

// The input's own allocator: its buffer count is the "AllocBuffers"
// setting, so upstream runs that many pictures ahead of the engine. It
// lists the samples it has handed out, oldest first, so that the filter
// can release those nobody gave back when it goes.
class m2vInputAllocator : public CMemAllocator {
public:
    m2vInputAllocator(m2vEnc* pFilter, HRESULT* phr);
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    // The samples handed out and not yet back, oldest first.
    std::deque<IMediaSample*> HandedOut();
    // Releases every listed sample until it comes back; the filter's last
    // act when samples are still out at its destruction.
    void ReleaseHandedOut();

private:
    m2vEnc* m_pFilter;
    std::deque<IMediaSample*> m_HandedOut;  // guarded by m_Lock
};

class m2vInputPin : public CBaseInputPin {
public:
    m2vInputPin(m2vEnc* pFilter, CCritSec* pLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }

    // Guarded by m_csQueue.
    std::deque<FrameTimeRecord> m_TimeQueue;
    std::deque<LONG> m_FrameLengthQueue;
    CCritSec m_csQueue;
    CCritSec m_csSample;  // the filter's held picture

    int m_OutputFrameTime;  // 100 ns per encoded frame
    LONGLONG m_ReceiveCount;
    LONGLONG m_EncodeCount;
    REFERENCE_TIME m_AvgTimePerFrame;
    bool m_bHasAvgTime;
    bool m_bInterlaced;

private:
    m2vEnc* m_pEnc;
};

class m2vOutputPin : public CBaseOutputPin {
public:
    m2vOutputPin(m2vEnc* pFilter, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // Positions 0 and 1 carry the bare elementary stream; position 2 is
    // the same stream as a video-info type for receivers that need a
    // picture header to take video at all (an AVI multiplexer).
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    // Connected with the video-info type: such a receiver stores each
    // sample as a frame, so a sample holds exactly one coded picture.
    bool PictureFramed() const { return IsConnected() && m_mt.formattype == FORMAT_VideoInfo; }
    static constexpr long kPictureSampleSize = 2 << 20;  // above the largest MP@HL decoder buffer
};

// Carries exactly the input's pictures.
class m2vPreviewPin : public CBaseOutputPin {
public:
    m2vPreviewPin(m2vEnc* pFilter, CCritSec* pLock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

private:
    m2vEnc* m_pEnc;
};

// The input types the filter accepts: YUV and RGB subtypes, each switched
// on by default; with both off YUV is accepted.
void M2vAllowInputs(bool yuv, bool rgb);
bool M2vRgbAllowed();
