// The front end the render engines put into their graph: one source filter
// per timeline group, whose single pin delivers the group from time 0 to
// the timeline's end (video frames at the output rate, black in gaps; PCM,
// silence in gaps) and answers IMediaSeeking in timeline time.
#pragma once

#include "GroupPlan.h"

#include <DShowBase.h>

// The class of the group source filters (never registered).
extern const GUID CLSID_TimelineSource;

class TimelineSourceFilter;

class TimelinePin : public CSourceStream, public CMediaTimeSeeking {
public:
    // A pin of any source filter, which owns it and the plan.
    TimelinePin(CSource* filter, GroupPlan* plan, HRESULT* phr, LPCWSTR name = L"Output");

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT OnThreadStartPlay() override;

    // IMediaSeeking, in timeline time (100 ns) only.
    STDMETHODIMP GetCapabilities(DWORD* caps) override;
    STDMETHODIMP CheckCapabilities(DWORD* caps) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

private:
    // Timeline time of video frame n, and of audio sample frame n.
    REFERENCE_TIME FrameTime(LONGLONG n) const;
    LONGLONG FirstFrameAt(REFERENCE_TIME t) const;
    REFERENCE_TIME SampleTime(LONGLONG n) const;
    LONGLONG SampleAt(REFERENCE_TIME t) const;
    HRESULT FillVideo(IMediaSample* sample);
    HRESULT FillAudio(IMediaSample* sample);
    // Smart recompression: the next packet of the clips in turn.
    HRESULT FillPacket(IMediaSample* sample);
    void SeekPackets(REFERENCE_TIME t);
    int Rate() const;
    int Channels() const;

    GroupPlan* m_plan;
    CCritSec m_seekLock;
    REFERENCE_TIME m_segStart = 0;  // where delivery (re)started
    REFERENCE_TIME m_stop;          // where it ends
    LONGLONG m_next = 0;            // the next frame or sample frame to deliver
    bool m_discontinuity = true;
    ClipPlan* m_audioClip = nullptr;  // the clip the audio reader is positioned in
    LONGLONG m_audioClipEnd = 0;
    size_t m_packetClip = 0;           // the clip whose packets go out
    bool m_packetStarted = false;      // its reader is positioned
    REFERENCE_TIME m_packetFrom = -1;  // media time the seek asked for in m_packetClip, -1: its start
};

class TimelineSourceFilter : public CSource {
public:
    // Takes the plan; the filter keeps it as long as it lives.
    TimelineSourceFilter(std::unique_ptr<GroupPlan> plan, HRESULT* phr);
    ~TimelineSourceFilter() override;
    TimelinePin* Pin() { return m_pin; }

private:
    std::unique_ptr<GroupPlan> m_plan;
    TimelinePin* m_pin = nullptr;
};
