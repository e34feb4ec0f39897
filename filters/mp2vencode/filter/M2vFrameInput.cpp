// The input pin's Receive: fits the input's pictures to the encoder's frame
// rate and hands them to the engine one at a time through the slot that
// getVideo empties.
#include "DebugTrace.h"
#include "M2vEncoderFilter.h"
#include "M2vFilterSettings.h"
#include "M2vProcessOptions.h"

namespace {

const REFERENCE_TIME kTolerance = 50000;  // 5 ms either side of a frame slot

bool Signalled(HANDLE h)
{
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

}  // namespace

// Puts a sample in the slot with a reference of its own and drops the one held before; null just
// empties the slot. Both callers hold m_csSample, the lock under which getVideo converts and
// releases the slot's picture. When Receive repeats a picture, the same pointer may come in twice,
// and the caller's own reference keeps it alive between the Release and the AddRef.
void m2vEnc::HoldSample(IMediaSample* pSample)
{
    if (m_pReceivedSample)
        m_pReceivedSample->Release();
    m_pReceivedSample = pSample;
    if (pSample)
        pSample->AddRef();
}

// Fits one incoming picture to the output rate: each turn of the loop fills one output frame, and
// a late picture goes round until the frame count has caught up with its time. At 400000 units a
// frame with m_EncodeCount 3, a picture at 1600000 is late against 1200000 and is handed over; on
// the next turn 1600000 is expected, so it is on time, is handed over again and the loop ends.
HRESULT m2vEnc::Receive(IMediaSample* pSample)
{
    if (!m_pOutputPin->IsConnected()) {
        DbgLog((LOG_TRACE, 3, "write: output not connected"));
        return S_OK;
    }
    try {
        m2vInputPin* in = m_pInputPin;
        const int adjust = M2vProcessOptions()->frame_rate_adjust;
        DbgLog((LOG_TRACE, 4, "Receive %I64d", in->m_ReceiveCount));
        ++in->m_ReceiveCount;
        if (Signalled(m_evStopEncoding)) {
            DbgLog((LOG_TRACE, 0, "Receive: StopEncoding"));
            return S_FALSE;
        }
        DWORD code = 0;
        // A thread that has ended no longer gives STILL_ACTIVE. Nobody would then be left to empty
        // the slot, so the stop event is set, the graph is told of the abort and the input is
        // ended instead of waiting in HandOver.
        if (!m_hEncoderThread || !GetExitCodeThread(m_hEncoderThread, &code) || code != STILL_ACTIVE) {
            SetEvent(m_evStopEncoding);
            DbgLog((LOG_ERROR, 0, "receive: no thread"));
            NotifyEvent(EC_ERRORABORT, VFW_E_RUNTIME_ERROR, 0);
            in->EndOfStream();
            return E_UNEXPECTED;
        }
        bool timed = false;
        int repeat = 0;
        REFERENCE_TIME start = 0, stop = 0;
        for (;;) {
            // A sample without times skips the fitting: timed stays false and repeat 0, so it is
            // handed over once and leaves no entry in the time queues.
            if (pSample && SUCCEEDED(pSample->GetTime(&start, &stop))) {
                if (!m_bStartSeen) {
                    // A first picture at time 0 is a start like any other.
                    m_bStartSeen = true;
                    m_StartGraphTime = start;
                    DbgLog((LOG_TRACE, 2, "Receive: StartGraphTime %I64d", start));
                    if (M2vSettings().timeCorrection == 1)
                        DbgLog((LOG_TRACE, 2, "Start Frame number timeCorrection!"));
                }
                // Times count from the first timed picture, so a stream that starts at a large
                // time stamp is not taken for a late one.
                const REFERENCE_TIME rel = start - m_StartGraphTime;
                const REFERENCE_TIME expected = in->m_EncodeCount * in->m_OutputFrameTime;
                if (rel < expected - kTolerance) {
                    DbgLog((LOG_TRACE, 1, "Receive: drop Frame? frc_enc %I64d frc %I64d (%I64d / %I64d)",
                            in->m_EncodeCount, in->m_ReceiveCount, rel, expected));
                    // A dropped picture leaves m_EncodeCount alone, so the next one is measured
                    // against the same frame slot. With an adjust of 0 the early picture is handed
                    // on all the same.
                    if (adjust != 0)
                        return S_OK;
                    DbgLog((LOG_TRACE, 1, "Receive: frame NOT dropped (deactivated)."));
                    timed = true;
                } else if (rel > expected + kTolerance) {
                    DbgLog((LOG_TRACE, 1, "Receive: doubled Frame frc_enc %I64d frc %I64d (%I64d / %I64d)",
                            in->m_EncodeCount, in->m_ReceiveCount, rel, expected));
                    // Counts the turns on which this picture was late; the turn on which it fits
                    // sets it back to 0, which is what ends the repetition in HandOver.
                    ++repeat;
                    timed = true;
                } else {
                    timed = true;
                    repeat = 0;
                }
            }
            // Counted before the branch, so pictures that go through SkipPath move the expected
            // time on as well.
            ++in->m_EncodeCount;
            if (m_bSkip || m_PreviewMode)
                return SkipPath(pSample);
            const HRESULT hr = HandOver(pSample, timed, start, stop, repeat, adjust);
            // Only HandOver's S_FALSE means another turn. The S_FALSE of SkipPath has already gone
            // back to the caller of Receive.
            if (hr != S_FALSE)
                return hr;
            // S_FALSE from a pass: the same sample once more.
        }
    } catch (...) {
        DbgLog((LOG_ERROR, 0, "receive: ERROR: UNKNOWN EXCEPTION"));
        return E_FAIL;
    }
}

// Waits until the slot is free, queues the picture's times, fills the slot and wakes getVideo.
// S_FALSE asks Receive to bring the same sample again; a stop ends the input and gives
// VFW_E_WRONG_STATE.
HRESULT m2vEnc::HandOver(IMediaSample* pSample, bool timed, REFERENCE_TIME start, REFERENCE_TIME stop, int repeat,
                         int adjust)
{
    m2vInputPin* in = m_pInputPin;
    if (Signalled(m_evStopEncoding)) {
        DbgLog((LOG_TRACE, 2, "Receive: gotstopEncodingEvent"));
        in->EndOfStream();
        return VFW_E_WRONG_STATE;
    }
    // Waits in steps of 200 ms so that a stop is noticed even when the engine takes no more
    // pictures.
    while (WaitForSingleObject(m_evEncoderHasImage, 200) == WAIT_TIMEOUT) {
        DbgLog((LOG_LOCKING, 2, "Receive: Waiting for EncoderHasImage"));
        if (Signalled(m_evStopEncoding)) {
            SetEvent(m_evEncoderHasImage);
            DbgLog((LOG_LOCKING, 0, "Receive: StopEncoding"));
            in->EndOfStream();
            return VFW_E_WRONG_STATE;
        }
    }
    DbgLog((LOG_LOCKING, 3, "Receive: got EncoderHasImage"));
    if (Signalled(m_evStopEncoding)) {
        // Set again on the way out, so that the next wait for the slot is not left hanging by this
        // one.
        SetEvent(m_evEncoderHasImage);
        DbgLog((LOG_LOCKING, 0, "Receive: got StopEncoding"));
        in->EndOfStream();
        return VFW_E_WRONG_STATE;
    }
    // Taken only after the waits, so the filter lock is not held while the engine is busy with the
    // picture before.
    CAutoLock lock(&m_csFilter);
    REFERENCE_TIME ms = 0, me = 0;
    if (pSample->GetMediaTime(&ms, &me) == S_OK)
        DbgLog((LOG_TRACE, 2, "Receive: GetMediaTime: %I64d,%I64d, diff %d", ms, me, static_cast<int>(me - ms)));
    if (timed) {
        REFERENCE_TIME base = m_lSkippedInterval;
        if (M2vSettings().timeCorrection == 1)
            base += m_StartGraphTime;
        const LONGLONG ft = in->m_OutputFrameTime;
        const LONGLONG half = ft / 2;
        // Half a frame is added so that the division rounds to the nearest frame number. With ft
        // 400000 and 790000 units after the base, (790000 + 200000) / 400000 gives 2, where plain
        // division would give 1.
        FrameTimeRecord r = {(start - base + half) / ft, (stop - base + half) / ft, start, stop};
        CAutoLock q(&in->m_csQueue);
        in->m_TimeQueue.push_back(r);
        // Queued before m_evReceiveImage is set, because getVideo takes the front length as soon
        // as that event wakes it. A repeated picture queues its length once per turn.
        in->m_FrameLengthQueue.push_back(static_cast<LONG>(stop - start));
    }
    {
        CAutoLock s(&in->m_csSample);
        HoldSample(pSample);
        // Reaches the engine through getVideo as dropped_frames; with an adjust of 2 the picture
        // is repeated but the count stays 0.
        m_DroppedFrames = adjust == 1 ? repeat : 0;
        if (m_DroppedFrames)
            DbgLog((LOG_TRACE, 2, "Receive: Sample Dropped=%d", m_DroppedFrames));
    }
    DbgLog((LOG_LOCKING, 3, "receive: set m_evReceiveImage"));
    SetEvent(m_evReceiveImage);

    CRefTime now;
    if (FAILED(StreamTime(now)))
        now = CRefTime(static_cast<REFERENCE_TIME>(0));
    const REFERENCE_TIME nowT = now;
    // Previews every picture while the stream is less than 200 ms behind the clock. Further
    // behind, it waits for more than 120 ms of stream time since the last preview: with 40 ms
    // pictures, every fourth one.
    if (m_pPreviewPin->IsConnected() && (nowT - start < 2000000 || start - m_rtLastPreview > 1200000)) {
        DbgLog((LOG_TRACE, 3, "receive: DeliverPreview2"));
        if (M2vSettings().preview == 1)
            DeliverPreview(pSample);
        else
            m_pPreviewPin->Deliver(pSample);
        m_rtLastPreview = start;
    }
    // Under pulldown a late picture is not repeated here.
    if (M2vProcessOptions()->pulldown || repeat == 0) {
        DbgLog((LOG_TRACE, 4, "receive: return ok"));
        return S_OK;
    }
    if (adjust == 1 || adjust == 2) {
        if (adjust == 1)
            DbgLog((LOG_TRACE, 1, "frame drop: %d", repeat));
        DbgLog((LOG_TRACE, 1, "frame double: receive again (double encode)"));
        return S_FALSE;
    }
    DbgLog((LOG_TRACE, 1, "no support for %d dropped frames", repeat));
    return S_OK;
}

// Handles a picture that is not to be encoded: it waits for the slot, holds the sample there and
// sends it to the preview pin. m_evReceiveImage is not set, so getVideo is not woken for it.
HRESULT m2vEnc::SkipPath(IMediaSample* pSample)
{
    while (WaitForSingleObject(m_evEncoderHasImage, 200) == WAIT_TIMEOUT) {
        DbgLog((LOG_LOCKING, 2, "Receive: Waiting for StartGetCaptureImageEvent 1"));
        if (Signalled(m_evStopEncoding)) {
            SetEvent(m_evEncoderHasImage);
            DbgLog((LOG_TRACE, 0, "Receive: StopEncoding"));
            return S_FALSE;
        }
    }
    if (Signalled(m_evFlush)) {
        DbgLog((LOG_TRACE, 0, "Receive: Block"));
        return S_FALSE;
    }
    {
        // Held although the engine does not get it, so that Snap has a picture to save during a
        // skip or in preview mode.
        CAutoLock s(&m_pInputPin->m_csSample);
        HoldSample(pSample);
    }
    if (!pSample) {
        DbgLog((LOG_ERROR, 0, "ERROR: Receive-sample = 0"));
        return E_FAIL;
    }
    DbgLog((LOG_TRACE, 4, "Receive: DeliverPreview"));
    if (M2vSettings().preview == 1)
        DeliverPreview(pSample);
    else
        m_pPreviewPin->Deliver(pSample);
    // No getVideo call will free the slot for this picture, so it is given back here for the next
    // one.
    SetEvent(m_evEncoderHasImage);
    return S_OK;
}
