/*
 * Delivers one timeline group as a stream of samples: drawn video frames, blocks of 16-bit PCM, or
 * compressed packets passed through. The streaming thread calls OnThreadStartPlay and then
 * FillBuffer, which picks FillPacket, FillVideo or FillAudio by the plan. Frames and PCM are
 * counted in m_next and turned into times only when needed, while packets follow the clip cursor
 * that SeekPackets sets. SetPositions moves both from the caller's thread, so m_seekLock guards
 * them. Sample times are relative to m_segStart.
 */
#include "TimelineSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// {2F7B4C6E-91D3-4A58-B0E2-6C1D8A3F5E17}
const GUID CLSID_TimelineSource = {0x2f7b4c6e, 0x91d3, 0x4a58, {0xb0, 0xe2, 0x6c, 0x1d, 0x8a, 0x3f, 0x5e, 0x17}};

namespace {
// Audio goes out in tenths of a second.
const int kAudioChunkDivisor = 10;
}  // namespace

TimelinePin::TimelinePin(CSource* filter, GroupPlan* plan, HRESULT* phr, LPCWSTR name)
    : CSourceStream("Timeline group pin", phr, filter, name), m_plan(plan), m_stop(plan->duration)
{}

STDMETHODIMP TimelinePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

int TimelinePin::Rate() const
{
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(m_plan->type.pbFormat);
    return wf ? static_cast<int>(wf->nSamplesPerSec) : 44100;
}

int TimelinePin::Channels() const
{
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(m_plan->type.pbFormat);
    return wf ? wf->nChannels : 2;
}

REFERENCE_TIME TimelinePin::FrameTime(LONGLONG n) const
{
    // Each time comes from the frame number itself, not from adding up a rounded frame length, so
    // rounding errors do not build up. At 30 fps frame 1 is at 333333 and frame 3 at exactly
    // 1000000.
    return static_cast<REFERENCE_TIME>(std::llround(static_cast<double>(n) * 10000000.0 / m_plan->fps));
}

LONGLONG TimelinePin::FirstFrameAt(REFERENCE_TIME t) const
{
    // The first frame starting at or after t.
    LONGLONG n = static_cast<LONGLONG>(std::floor(static_cast<double>(t) * m_plan->fps / 10000000.0));
    // The estimate can fall one short because FrameTime rounds. At 30 fps, t = 333333 gives
    // 0.999999 and so frame 0, and the loop steps to frame 1, which starts exactly there.
    while (FrameTime(n) < t)
        n++;
    return n;
}

REFERENCE_TIME TimelinePin::SampleTime(LONGLONG n) const
{
    // The division truncates, so SampleAt has to round to nearest to get back: at 44100 Hz sample
    // 1 is at 226, and SampleAt(226) turns 0.997 into 1 again.
    return n * 10000000 / Rate();
}

LONGLONG TimelinePin::SampleAt(REFERENCE_TIME t) const
{
    return static_cast<LONGLONG>(std::llround(static_cast<double>(t) * Rate() / 10000000.0));
}

HRESULT TimelinePin::GetMediaType(int position, CMediaType* pmt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    *pmt = m_plan->type;
    return S_OK;
}

HRESULT TimelinePin::CheckMediaType(const CMediaType* pmt)
{
    // Only the plan's own type is accepted, because the fill methods write in that layout without
    // converting.
    return pmt && *pmt == m_plan->type ? S_OK : E_FAIL;
}

HRESULT TimelinePin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request)
{
    // A PCM buffer holds a tenth of a second plus one spare sample frame: at 44100 Hz stereo,
    // (4410 + 1) * 2 * 2 = 17644 bytes. A larger wish from downstream is kept.
    LONG size = static_cast<LONG>(m_plan->type.lSampleSize);
    if (m_plan->smart)
        size = 4 << 20;  // a compressed frame of any size
    else if (!m_plan->video)
        size = (Rate() / kAudioChunkDivisor + 1) * Channels() * 2;
    request->cBuffers = std::max<LONG>(request->cBuffers, m_plan->video ? 4 : 8);
    request->cbBuffer = std::max(request->cbBuffer, size);
    request->cbAlign = std::max<LONG>(request->cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = alloc->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT TimelinePin::OnThreadStartPlay()
{
    CAutoLock lock(&m_seekLock);
    m_discontinuity = true;
    // Makes FillAudio call StartAudio again, so the reader does not carry on from where an earlier
    // run left it.
    m_audioClip = nullptr;
    return DeliverNewSegment(m_segStart, m_stop, 1.0);
}

HRESULT TimelinePin::FillBuffer(IMediaSample* sample)
{
    // The lock covers the whole fill, so a seek changes the position between samples and not in
    // the middle of one. S_FALSE from a fill method ends the stream.
    CAutoLock lock(&m_seekLock);
    HRESULT hr = m_plan->smart ? FillPacket(sample) : m_plan->video ? FillVideo(sample) : FillAudio(sample);
    // The flag is cleared only once a sample carries it; a fill that ends or fails leaves it set.
    if (hr == S_OK) {
        sample->SetDiscontinuity(m_discontinuity);
        m_discontinuity = false;
    }
    return hr;
}

HRESULT TimelinePin::FillVideo(IMediaSample* sample)
{
    const REFERENCE_TIME t = FrameTime(m_next);
    if (t >= m_stop)
        return S_FALSE;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_plan->type.pbFormat);
    const BITMAPINFOHEADER& bmi = vih->bmiHeader;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG size = static_cast<LONG>(ImageSize(bmi));
    if (sample->GetSize() < size)
        return E_FAIL;
    // No clip and a failed DrawFrame both lead to a zeroed picture, so a frame that cannot be
    // drawn does not stop the stream.
    ClipPlan* clip = m_plan->ClipAt(t);
    if (!clip || !clip->reader->DrawFrame(clip->MediaAt(t), data, bmi.biWidth, std::abs(bmi.biHeight), bmi.biBitCount,
                                          clip->stretchMode))
        std::memset(data, 0, static_cast<size_t>(size));  // a gap: black
    // Stamps count from the segment start: after a seek to 1 second at 25 fps, frame 25 goes out
    // as 0 to 400000.
    REFERENCE_TIME start = t - m_segStart;
    REFERENCE_TIME stop = FrameTime(m_next + 1) - m_segStart;
    sample->SetTime(&start, &stop);
    sample->SetMediaTime(nullptr, nullptr);
    sample->SetSyncPoint(TRUE);
    sample->SetActualDataLength(size);
    m_next++;
    return S_OK;
}

HRESULT TimelinePin::FillAudio(IMediaSample* sample)
{
    const LONGLONG end = SampleAt(m_stop);
    if (m_next >= end)
        return S_FALSE;
    const int channels = Channels();
    const LONGLONG chunk = std::min<LONGLONG>(Rate() / kAudioChunkDivisor, end - m_next);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (sample->GetSize() < chunk * channels * 2)
        return E_FAIL;
    auto* pcm = reinterpret_cast<int16_t*>(data);
    LONGLONG done = 0;
    // One chunk may cross several clips and gaps, so it is filled piece by piece. With a chunk of
    // 4410 from sample 44100 and a clip ending at 46000, the first pass takes 1900 sample frames
    // and the next chooses again at 46000.
    while (done < chunk) {
        const LONGLONG n = m_next + done;
        const REFERENCE_TIME t = SampleTime(n);
        // A clip covers the sample frames from its start's to its stop's.
        ClipPlan* clip = nullptr;
        // Tracks are searched from last to first, so a later track hides an earlier one. The
        // comparison uses sample numbers, as the truncated time t could fall just before a clip's
        // start.
        for (auto it = m_plan->tracks.rbegin(); it != m_plan->tracks.rend() && !clip; ++it)
            for (ClipPlan& c : *it)
                if (SampleAt(c.start) <= n && n < SampleAt(c.stop)) {
                    clip = &c;
                    break;
                }
        LONGLONG take;
        if (!clip) {
            const ClipPlan* next = m_plan->NextClipAfter(t);
            const LONGLONG until = next ? SampleAt(next->start) : end;
            // At least one sample frame is taken even if the next clip's start rounds to n or
            // below; otherwise the loop would not advance.
            take = std::max<LONGLONG>(1, std::min(chunk - done, until - n));
            std::memset(pcm + done * channels, 0, static_cast<size_t>(take * channels) * 2);
            m_audioClip = nullptr;
        } else {
            // Consecutive chunks of one clip read on from where the reader stands. It is
            // positioned only when the clip changes or m_audioClip was cleared.
            if (clip != m_audioClip) {
                // Enter the clip (or come back to it after a seek) at this sample.
                const REFERENCE_TIME at = clip->MediaAt(std::max(clip->start, t));
                clip->reader->StartAudio(at, Rate(), channels, clip->Speed());
                m_audioClip = clip;
                m_audioClipEnd = SampleAt(clip->stop);
            }
            take = std::min(chunk - done, m_audioClipEnd - n);
            clip->reader->ReadAudio(pcm + done * channels, static_cast<int>(take));
        }
        done += take;
    }
    REFERENCE_TIME start = SampleTime(m_next) - m_segStart;
    REFERENCE_TIME stop = SampleTime(m_next + chunk) - m_segStart;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    sample->SetActualDataLength(static_cast<LONG>(chunk * channels * 2));
    m_next += chunk;
    return S_OK;
}

HRESULT TimelinePin::FillPacket(IMediaSample* sample)
{
    if (m_plan->tracks.empty())
        return S_FALSE;
    std::vector<ClipPlan>& clips = m_plan->tracks.back();
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_plan->type.pbFormat);
    const REFERENCE_TIME frame =
        m_plan->type.formattype == FORMAT_VideoInfo && vih->AvgTimePerFrame > 0 ? vih->AvgTimePerFrame : 400000;
    while (m_packetClip < clips.size()) {
        ClipPlan& c = clips[m_packetClip];
        const REFERENCE_TIME from = m_packetFrom >= 0 ? m_packetFrom : c.mediaStart;
        if (!m_packetStarted) {
            c.packets->Start(from);
            m_packetStarted = true;
        }
        PacketReader::Packet p;
        // The clip ends when its reader runs dry or a packet reaches mediaStop. Setting
        // m_packetFrom back to -1 lets the next clip start at its own mediaStart and not at an old
        // seek position.
        if (!c.packets->Next(p) || p.time >= c.mediaStop) {
            m_packetClip++;
            m_packetStarted = false;
            m_packetFrom = -1;
            continue;
        }
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        if (sample->GetSize() < static_cast<LONG>(p.data.size()))
            return E_FAIL;
        memcpy(data, p.data.data(), p.data.size());
        sample->SetActualDataLength(static_cast<LONG>(p.data.size()));
        // Media time is shifted to the clip's place on the timeline: with start 50000000 and
        // mediaStart 20000000, a packet at 30000000 goes out at 60000000 less m_segStart.
        REFERENCE_TIME start = c.start + (p.time - c.mediaStart) - m_segStart;
        REFERENCE_TIME stop = start + frame;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(p.key);
        // What comes before the asked position only leads up to it.
        sample->SetPreroll(p.time < from);
        return S_OK;
    }
    return S_FALSE;
}

void TimelinePin::SeekPackets(REFERENCE_TIME t)
{
    // Compressed samples restart in the clip holding t (or the next one
    // after a gap), from the key frame at or before t's media time.
    m_packetClip = 0;
    m_packetStarted = false;
    m_packetFrom = -1;
    if (!m_plan->smart || m_plan->tracks.empty())
        return;
    const std::vector<ClipPlan>& clips = m_plan->tracks.back();
    while (m_packetClip < clips.size() && clips[m_packetClip].stop <= t)
        m_packetClip++;
    // If t lies in a gap or right on the clip's start, m_packetFrom stays -1 and the clip begins
    // at its mediaStart.
    if (m_packetClip < clips.size() && clips[m_packetClip].start < t)
        m_packetFrom = clips[m_packetClip].MediaAt(t);
}

// IMediaSeeking

STDMETHODIMP TimelinePin::GetCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    *caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
            AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}

STDMETHODIMP TimelinePin::CheckCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    DWORD ours = 0;
    GetCapabilities(&ours);
    const DWORD asked = *caps;
    *caps &= ours;
    // S_OK when all the asked bits are offered, S_FALSE when only some are, E_FAIL when none is.
    return *caps == asked ? S_OK : (*caps ? S_FALSE : E_FAIL);
}

STDMETHODIMP TimelinePin::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = m_plan->duration;
    return S_OK;
}

STDMETHODIMP TimelinePin::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    CAutoLock lock(&m_seekLock);
    *stop = m_stop;
    return S_OK;
}

STDMETHODIMP TimelinePin::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    CAutoLock lock(&m_seekLock);
    *current = m_plan->video ? FrameTime(m_next) : SampleTime(m_next);
    return S_OK;
}

STDMETHODIMP TimelinePin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    const DWORD curMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((curMode != AM_SEEKING_NoPositioning && !current) || (stopMode != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    REFERENCE_TIME newStart, newStop;
    {
        CAutoLock lock(&m_seekLock);
        newStart = m_plan->video ? FrameTime(m_next) : SampleTime(m_next);
        newStop = m_stop;
    }
    if (curMode == AM_SEEKING_AbsolutePositioning)
        newStart = *current;
    else if (curMode == AM_SEEKING_RelativePositioning)
        newStart += *current;
    if (stopMode == AM_SEEKING_AbsolutePositioning)
        newStop = *stop;
    else if (stopMode == AM_SEEKING_RelativePositioning)
        newStop += *stop;
    // The start is limited to 0..duration first and the stop to start..duration after it, so the
    // range cannot be reversed: with a duration of 100, start 120 and stop 50 both become 100.
    newStart = std::max<REFERENCE_TIME>(0, std::min(newStart, m_plan->duration));
    newStop = std::max(newStart, std::min(newStop, m_plan->duration));

    // A new stop alone needs no restart, as FillVideo and FillAudio read m_stop again for each
    // sample.
    const bool restart = curMode != AM_SEEKING_NoPositioning && ThreadExists();
    if (restart) {
        // Flush what is on its way, stop the worker, and start delivery anew.
        DeliverBeginFlush();
        StopWorker();
    }
    {
        // The lock is not held during StopWorker above, because the worker takes it in FillBuffer
        // and must be able to finish.
        CAutoLock lock(&m_seekLock);
        m_stop = newStop;
        if (curMode != AM_SEEKING_NoPositioning) {
            m_next = m_plan->video ? FirstFrameAt(newStart) : SampleAt(newStart);
            m_segStart = newStart;
            m_audioClip = nullptr;
            SeekPackets(newStart);
        }
    }
    if (restart) {
        // The flush ends only after the cursors are set, so what the worker then delivers belongs
        // to the new position.
        DeliverEndFlush();
        RunWorker();
    }
    if ((currentFlags & AM_SEEKING_ReturnTime) && current)
        *current = newStart;
    if ((stopFlags & AM_SEEKING_ReturnTime) && stop)
        *stop = newStop;
    return S_OK;
}

STDMETHODIMP TimelinePin::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current)
        GetCurrentPosition(current);
    if (stop)
        GetStopPosition(stop);
    return S_OK;
}

STDMETHODIMP TimelinePin::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        *latest = m_plan->duration;
    return S_OK;
}

STDMETHODIMP TimelinePin::SetRate(double rate)
{
    return rate == 1.0 ? S_OK : E_NOTIMPL;
}

STDMETHODIMP TimelinePin::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

STDMETHODIMP TimelinePin::GetPreroll(LONGLONG* preroll)
{
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}

TimelineSourceFilter::TimelineSourceFilter(std::unique_ptr<GroupPlan> plan, HRESULT* phr)
    : CSource("Timeline group source", nullptr, CLSID_TimelineSource, phr), m_plan(std::move(plan))
{
    // The pin borrows the plan through a raw pointer. m_plan is destroyed before the CSource base,
    // so pin teardown must not touch the plan.
    m_pin = new TimelinePin(this, m_plan.get(), phr);  // the filter owns its pins
}

TimelineSourceFilter::~TimelineSourceFilter() = default;
