// The engine's run on the filter's own thread: its start, its stop at once
// (a graph stopping) and its finish (the input has ended).
#include <stdio.h>
#include <stdlib.h>

#include "DebugTrace.h"
#include "EncoderBinding.h"
#include "M2vEncoderFilter.h"
#include "M2vFilterSettings.h"
#include "M2vProcessOptions.h"
#include "M2vTimingStatistics.h"

void M2vReportBinding(int result);

namespace {

// The engine context: one block per process, allocated on the first start
// and initialised again by the engine at every start.
m2vEncParams* g_block;
HANDLE g_threadRunning;  // manual: set while an encoder thread runs

}  // namespace

// Prepares the engine block for a run: the engine initialises it, then the options are filled in.
// The different failure codes matter within this function alone, since startEncoder turns every
// nonzero result into 1.
int m2vEnc::InitEncoder()
{
    // Kept from one start to the next, so a later start reuses the block.
    if (!g_block) {
        g_block = static_cast<m2vEncParams*>(calloc(1, sizeof(m2vEncParams)));
        if (!g_block)
            return 1;
    }
    if (!Active())
        return 199;
    const EncoderEngine& e = BoundEncoder();
    if (e.state != ENCODER_READY)
        return 299;
    const int version = e.Init(g_block);
    // Init returns the engine's version: 3939 is turned away, 3940 is taken.
    if (version < 3940) {
        char text[128];
        snprintf(text, sizeof text, "mpv2engine version too old or wrong mpv2engine.dll found! - %d", version);
        M2vMessageBox(text, nullptr, MB_OK);
        return 1;
    }
    InitVideoEncoderOptions(&m2vEnc::getVideo, &m2vEnc::writeBitstream, M2vProcessOptions(), g_block);
    // Set after the options are filled in, so that these two values stand. Modes 0 and 1 give one
    // buffer per picture; 2 and above, including the default 3, give chunks.
    g_block->buffer_interface = M2vSettings().bufferMode > 1 ? MPV2_BUFFER_CHUNKED : MPV2_BUFFER_PER_PICTURE;
    g_block->filter_host = 1;
    return 0;
}

// Brings up a run in a fixed order: engine, block, planes, events, thread. Returns 0 once the
// thread exists, the binding's code if the engine did not load, 1 if the block or the planes
// failed, and 2 if no thread could be created.
int m2vEnc::startEncoder()
{
    DbgLog((LOG_TRACE, 1, "startEncoder()"));
    const int bound = LoadEncoder();
    DbgLog((LOG_TRACE, 1, "LoadEncoder returns %d", bound));
    if (bound != ENCODER_READY) {
        M2vReportBinding(bound);
        return bound;
    }
    const m2vOptions* o = M2vProcessOptions();
    // In thousandths of a frame per second, 25 by default. A rate of 50000 gives an output frame
    // time of 200000, or 20 ms.
    const int frameRate = o->frame_rate > 0 ? o->frame_rate : 25000;
    m_pInputPin->m_OutputFrameTime = static_cast<int>(10000000000LL / frameRate);
    DbgLog((LOG_TRACE, 1, "Average Frame Time Input=%d, output=%d", static_cast<int>(m_pInputPin->m_AvgTimePerFrame),
            m_pInputPin->m_OutputFrameTime));
    if (m_pInputPin->m_AvgTimePerFrame != m_pInputPin->m_OutputFrameTime)
        DbgLog((LOG_TRACE, 1, "WARNING: Input and Output time base different, some kind of interpolation needed!"));
    m_pInputPin->m_ReceiveCount = 0;
    m_pInputPin->m_EncodeCount = 0;
    if (InitEncoder() != 0)
        return 1;
    M2vResetTimingStatistics();
    // The working planes fit this run's pictures, whatever their size.
    const int inW = m_bmiInput.biWidth, inH = m_bmiInput.biHeight;
    m_codedWidth = o->width > 0 ? o->width : inW;
    m_codedHeight = o->height > 0 ? o->height : inH;
    // The size in the engine's block wins over the options' when both its sides are set, which is
    // why the planes are sized after InitEncoder.
    if (g_block->width > 0 && g_block->height > 0) {
        m_codedWidth = g_block->width;
        m_codedHeight = g_block->height;
    }
    if (!M2vAllocPlanes(inW, inH, m_codedWidth, m_codedHeight))
        return 1;

    if (!g_threadRunning)
        g_threadRunning = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // All events are put in their starting state before the thread exists; a stop or end of input
    // left from the last run would otherwise end the new one early.
    ResetEvent(m_evReceiveImage);
    SetEvent(m_evEncoderHasImage);
    ResetEvent(m_evStopEncoding);
    ResetEvent(m_evFlush);
    ResetEvent(m_evEndOfInput);
    ResetEvent(g_threadRunning);
    m_hEncoderThread = CreateThread(nullptr, 0, &m2vEnc::EncoderThread, this, 0, nullptr);
    if (!m_hEncoderThread) {
        DbgLog((LOG_ERROR, 0, "Error starting encode thread"));
        return 2;
    }
    SetEvent(g_threadRunning);
    DbgLog((LOG_TRACE, 1, "EncodeThread %p created", m_hEncoderThread));
    return 0;
}

// Runs Encode once and then one group of pictures after another until the engine returns nonzero
// or a stop is requested. A result of 1 is a normal end; above 1 the graph is told to abort.
DWORD WINAPI m2vEnc::EncoderThread(LPVOID param)
{
    DbgLog((LOG_TRACE, 1, "------------- EncoderThread running"));
    m2vEnc* self = static_cast<m2vEnc*>(param);
    const EncoderEngine& e = BoundEncoder();
    if (!self || !g_block || e.state != ENCODER_READY)
        return static_cast<DWORD>(-1);
    int r = e.Encode(g_block);
    if (r == 0) {
        for (int gop = 0;; ++gop) {
            DbgLog((LOG_TRACE, 2, "--- GOP Start %d", gop));
            r = e.EncodeGop(g_block);
            if (self->StopRequested()) {
                // A stop turns 0 into 1, so it is not reported as an error, while an error code
                // such as 2 is kept.
                r = r > 1 ? r : 1;
                break;
            }
            if (r != 0)
                break;
        }
    }
    DbgLog((LOG_ERROR, 1, "----- EncodeGop returned %d", r));
    M2vTraceTiming();
    // Wakes finishEncoder, which waits for this event as well as for the thread.
    SetEvent(self->m_evStopEncoding);
    if (r > 1)
        self->NotifyEvent(EC_ERRORABORT, VFW_E_RUNTIME_ERROR, 0);
    DbgLog((LOG_TRACE, 1, "------------- EncoderThread finished"));
    ResetEvent(g_threadRunning);
    return 3;
}

// Ends the run at once and clears what it leaves behind. With no thread it does nothing, so a
// second call after a stop is harmless.
int m2vEnc::exitEncoder()
{
    if (!m_hEncoderThread)
        return 0;
    DbgLog((LOG_TRACE, 1, "exitEncoder()"));
    SetEvent(m_evStopEncoding);
    DbgLog((LOG_TRACE, 1, "exitEncoder: Waiting for Encoder"));
    while (WaitForSingleObject(m_hEncoderThread, 0) == WAIT_TIMEOUT &&
           WaitForSingleObject(g_threadRunning, 0) == WAIT_OBJECT_0) {
        SetEvent(m_evStopEncoding);
        DbgLog((LOG_TRACE, 2, "exitEncoder: Waiting for EncodeThread"));
        WaitForSingleObject(m_hEncoderThread, 200);
    }
    // The running flag is cleared shortly before the thread function returns, so the loop can end
    // with the thread still on its last steps; this gives it up to 200 ms more.
    if (WaitForSingleObject(m_hEncoderThread, 0) == WAIT_TIMEOUT) {
        DbgLog((LOG_TRACE, 2, "exitEncoder:  Encoder thread waiting"));
        WaitForSingleObject(m_hEncoderThread, 200);
    }
    CloseHandle(m_hEncoderThread);
    m_hEncoderThread = nullptr;
    DbgLog((LOG_TRACE, 1, "exitEncoder:  Encoder thread finished"));
    // Sent after the wait, so that it follows the coded data the thread delivered.
    m_pOutputPin->DeliverEndOfStream();
    {
        CAutoLock lock(&m_pInputPin->m_csSample);
        if (m_pReceivedSample) {
            m_pReceivedSample->Release();
            m_pReceivedSample = nullptr;
        }
        m_rtLastPreview = 0;
    }
    // The sample lock is already released here, so the two locks are not held together. Emptying
    // the queues keeps old times off the next run's pictures.
    CAutoLock lock(&m_pInputPin->m_csQueue);
    if (!m_pInputPin->m_TimeQueue.empty())
        DbgLog((LOG_TRACE, 1, "Queue Size %d", static_cast<int>(m_pInputPin->m_TimeQueue.size())));
    m_pInputPin->m_TimeQueue.clear();
    m_pInputPin->m_FrameLengthQueue.clear();
    m_picture.clear();
    return 0;
}

void m2vEnc::finishEncoder()
{
    HANDLE thread = nullptr;
    {
        CAutoLock lock(&m_csFilter);
        if (!m_hEncoderThread)
            return;
        SetEvent(m_evEndOfInput);
        // A stop during the wait closes m_hEncoderThread in exitEncoder; the duplicate stays valid
        // until it is closed here.
        DuplicateHandle(GetCurrentProcess(), m_hEncoderThread, GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    // The engine codes the pictures it holds and writes them; the filter
    // lock stays free meanwhile, so that a Stop can still end it at once.
    if (thread) {
        HANDLE waits[2] = {thread, m_evStopEncoding};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        CloseHandle(thread);
    }
    CAutoLock lock(&m_csFilter);
    // If a stop got here first, the thread handle is null and this returns without a second end of
    // stream.
    exitEncoder();
}
