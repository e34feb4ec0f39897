/*
 * Runs the multiplexing engine inside a DirectShow filter. Run builds an engine from the current
 * settings and starts a worker thread, which repeats RunStep until the engine reports its end;
 * EndPass then publishes the outcome and the thread destroys the engine. The graph's calls and the
 * worker meet through thread requests, through controlLock_, which is held for the length of a
 * step, and through events that act as gates between state changes. The rest serves the settings,
 * the status texts and their storage with the graph.
 */
#include "MpegMuxFilter.h"

#include "MuxResource.h"

#include <DebugTrace.h>

#include <cstring>
#include <strsafe.h>

namespace {

// The results of the gate waits are not checked, so a state change goes ahead after five seconds
// even if its gate stayed shut.
constexpr DWORD kGateTimeoutMs = 5000;

// Status number -> string id.
UINT StatusString(int status)
{
    switch (status) {
    case 0:
        return 1025;
    case 1:
        return 1034;
    case 2:
        return 1026;
    case 3:
        return 1028;
    case 4:
        return 1027;
    case 5:
        return 1029;
    case 6:
        return 1030;
    case 7:
        return 1031;
    case 9:
        return 1032;
    case 10:
        return 1033;
    case 11:
        return 1037;
    // Status 8 has no text of its own and ends here with the unknown numbers. String 1035 is kept
    // for SetStatus, which uses it when the chosen string cannot be loaded.
    default:
        return 1036;
    }
}

// The engine's last error as a status.
int ErrorStatus(int error)
{
    switch (error) {
    case 0:
        // A negative result tells EndPass to leave the current status alone.
        return -1;
    case RC_END_OF_DATA:
        return 11;
    case RC_VIDEO_FAILED:
        return 10;
    case RC_AUDIO_FAILED:
        return 9;
    case RC_UNDERFLOW:
        return 7;
    case RC_RATE_TOO_HIGH:
        return 6;
    default:
        return 5;
    }
}

}  // namespace

CUnknown* WINAPI CMpegMuxFilter::CreateInstance(LPUNKNOWN unk, HRESULT* phr)
{
    DbgLog((LOG_TRACE, 2, "CMpegMuxFilter::CreateInstance"));
    CMpegMuxFilter* f = new (std::nothrow) CMpegMuxFilter(unk, phr);
    if (!f && phr)
        *phr = E_OUTOFMEMORY;
    return f;
}

CMpegMuxFilter::CMpegMuxFilter(LPUNKNOWN unk, HRESULT* phr)
    : CBaseFilter("psmuxer", unk, this, CLSID_MpegMuxer, phr), CPersistStream(unk, phr), CAMThread(phr)
{
    DbgLog((LOG_TRACE, 1, "psmuxer MPEG Multiplexer Version %d", kMuxVersion));
    // All four are manual-reset, so a set event lets every wait through until ResetEvent.
    // allowPause_ starts set so that the first Pause does not wait.
    cmdPause_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    cmdStop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    allowPause_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    cmdRun_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HRESULT hr = S_OK;
    video_ = new CVideoInputPin(this, &videoPinLock_, &hr);
    audio_ = new CAudioInputPin(this, &audioPinLock_, &hr);
    output_ = new CStreamOutputPin(this, this, &hr);
    // The pins report into a local, so phr may be null and an error already stored by a base class
    // is not overwritten with success.
    if (phr && FAILED(hr))
        *phr = hr;
    std::memset(audioText_, 0, sizeof audioText_);
    std::memset(videoText_, 0, sizeof videoText_);
    SetStatus(0);
}

// The inputs are told to stop first, because Close sends no command and just waits for the thread
// to leave. The engine was given the pins as its sources and sink, so it is destroyed before them.
CMpegMuxFilter::~CMpegMuxFilter()
{
    video_->SetStopping(true);
    audio_->SetStopping(true);
    if (ThreadExists())
        Close();
    mux_.reset();
    ResetPins();
    delete video_;
    DbgLog((LOG_TRACE, 3, "end video input"));
    delete audio_;
    DbgLog((LOG_TRACE, 3, "end audio input"));
    delete output_;
    for (HANDLE h : {cmdPause_, cmdStop_, allowPause_, cmdRun_})
        if (h)
            CloseHandle(h);
    DbgLog((LOG_TRACE, 2, "CMpegMuxFilter deleted"));
}

STDMETHODIMP CMpegMuxFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMux)
        return GetInterface(static_cast<IMux*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// The index order is fixed and matches GetPinCount. The pointers are returned without a reference
// added, as the base class expects of GetPin.
CBasePin* CMpegMuxFilter::GetPin(int n)
{
    switch (n) {
    case 0:
        return video_;
    case 1:
        return audio_;
    case 2:
        return output_;
    default:
        return nullptr;
    }
}

// The buffer must hold at least 256 characters.
void CMpegMuxFilter::LoadText(char* buffer, UINT id)
{
    if (LoadStringA(ResourceInstance(), id, buffer, 256) <= 0)
        StringCchCopyA(buffer, 256, "can't load");
}

// The text falls back from the status's own string to string 1035 and then to a literal, so it is
// never left empty by a failed load. It is rewritten in place, and a pointer obtained from
// get_StatusText sees the new text.
void CMpegMuxFilter::SetStatus(int status)
{
    status_ = status;
    StringCchCopyA(statusText_, sizeof statusText_, "can't load0");
    if (LoadStringA(ResourceInstance(), StatusString(status), statusText_, sizeof statusText_) <= 0 &&
        LoadStringA(ResourceInstance(), 1035, statusText_, sizeof statusText_) <= 0)
        StringCchCopyA(statusText_, sizeof statusText_, "can't load");
    DbgLog((LOG_TRACE, 3, "last state = %d", status));
}

void CMpegMuxFilter::OnVolumeMarker()
{
    // The flag is set before the engine is told to stop, so that RunStep, when it sees the
    // resulting end, already knows that another volume follows and does not end the pass.
    restart_ = true;
    if (mux_)
        mux_->StopCurrentVolume();
}

void CMpegMuxFilter::ResetPins()
{
    video_->Reset();
    audio_->Reset();
    output_->Reset();
}

// Builds the engine for one pass, and fails if the audio input has not yet settled on MPEG or
// AC-3. The rate, delay, standard, force and cbr settings are read here, so later changes to them
// wait for the next engine.
bool CMpegMuxFilter::CreateEngine()
{
    DbgLog((LOG_TRACE, 2, "START MUX CREATION pMux = %d", mux_ ? 1 : 0));
    if (!video_ || !audio_ || !output_)
        return false;
    // What the inputs queued while the graph was paused belongs to this
    // pass: only the output starts afresh.
    output_->Reset();
    const int audioType = audio_->StreamType();
    if (audioType != kPinMpegAudio && audioType != kPinAc3) {
        DbgLog((LOG_ERROR, 1, "wrong input audio"));
        return false;
    }
    DbgLog((LOG_TRACE, 2, audioType == kPinAc3 ? "ac3 audio selected" : "mpeg audio selected"));
    const MuxStreamDesc streams[2] = {
        {video_, kMuxVideo, 0xE0, 0},
        audioType == kPinAc3 ? MuxStreamDesc{audio_, kMuxAc3Audio, 0x28BD, 0}
                             : MuxStreamDesc{audio_, kMuxMpegAudio, 0xC0, 0},
    };
    SetStatus(0);
    DbgLog((LOG_TRACE, 2, "Create standard mux"));
    IMPEGMux* mux = nullptr;
    const int r = CreateStandardMux(streams, 2, output_, standard_, 0, bitrate_, int64_t(delay_), force_, cbr_, &mux);
    if (r != 0 || !mux) {
        DbgLog((LOG_ERROR, 1, "CAN'T CREATE MUX"));
        return false;
    }
    // The old engine is replaced only once the new one exists. Clearing configured_ makes the next
    // RunStep start and configure it.
    mux_.reset(mux);
    configured_ = false;
    DbgLog((LOG_TRACE, 2, "MUX CREATED"));
    return true;
}

// Starts a new pass, or lets one that survived a pause go on. In the second case the worker is
// still there and just gets CMD_RUN, which it answers without disturbing its loop.
STDMETHODIMP CMpegMuxFilter::Run(REFERENCE_TIME start)
{
    DbgLog((LOG_TRACE, 2, "***Run______________________"));
    if (m_State == State_Stopped) {
        // A graph may go straight from stopped to running; the base class's pause step and the
        // opening of cmdStop_ must still happen.
        const HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    WaitForSingleObject(cmdStop_, kGateTimeoutMs);
    CAutoLock control(&controlLock_);
    CAutoLock filter(this);
    output_->ClearEndOfStream();
    // A worker whose pass has ended cannot be reused. Close also releases its handle, without
    // which ThreadExists would stay true and no new thread would be created.
    if (finished_ && ThreadExists())
        Close();
    finished_ = false;
    if (ThreadExists()) {
        CallWorker(CMD_RUN);
    } else {
        // Without an engine there is no pass to run.
        if (!CreateEngine()) {
            DbgLog((LOG_TRACE, 1, "Can't create mux"));
            // Nothing will take the inputs' samples: refuse them, so that
            // the upstream threads do not wait for room in the queues.
            video_->SetStopping(true);
            audio_->SetStopping(true);
            return E_FAIL;
        }
        // The pins must accept samples before the worker starts, since configuring the engine
        // already reads from them.
        video_->SetRunning();
        audio_->SetRunning();
        if (!Create()) {
            mux_.reset();
            return E_FAIL;
        }
        // CMD_INIT has to come first: the worker answers other requests before it but does nothing
        // with them.
        const DWORD r = CallWorker(CMD_INIT);
        if (r != 0)
            return HRESULT(r);
        if (ThreadExists())
            CallWorker(CMD_RUN);
    }
    return CBaseFilter::Run(start);
}

// Waits while a Stop is under way, then opens the gate at which Run and Stop wait. The worker gets
// no request, so pausing does not end a pass.
STDMETHODIMP CMpegMuxFilter::Pause()
{
    DbgLog((LOG_TRACE, 2, "***Pause______________________"));
    WaitForSingleObject(allowPause_, kGateTimeoutMs);
    SetEvent(cmdStop_);
    const HRESULT hr = CBaseFilter::Pause();
    DbgLog((LOG_TRACE, 2, "return CBaseFilter::Pause() = %d", int(hr)));
    return hr;
}

STDMETHODIMP CMpegMuxFilter::Stop()
{
    DbgLog((LOG_TRACE, 2, "***Stop___________________________"));
    WaitForSingleObject(cmdStop_, kGateTimeoutMs);
    ResetEvent(allowPause_);
    // A pass still running ends now: its readers get the end of their
    // inputs instead of waiting for samples that no longer come.
    video_->SetStopping(true);
    audio_->SetStopping(true);
    const HRESULT hr = CBaseFilter::Stop();
    // controlLock_ must not be held here: the worker needs it for each step and for destroying the
    // engine, so waiting for the thread under the lock would never finish.
    if (ThreadExists())
        Close();
    {
        CAutoLock control(&controlLock_);
        ResetPins();
        // Statuses from 5 up tell how the pass ended and stay visible after the stop; anything
        // lower becomes 3.
        if (status_ != 11 && status_ < 5)
            SetStatus(3);
    }
    SetEvent(allowPause_);
    return hr;
}

// Holding the lock for the whole step keeps Stop from resetting the pins in the middle of it. The
// first step of an engine also starts and configures it, and the mux rate can be read only after
// that.
bool CMpegMuxFilter::RunStep()
{
    CAutoLock control(&controlLock_);
    if (!configured_) {
        mux_->Start();
        DbgLog((LOG_TRACE, 2, "START ConfigureMux()"));
        SetStatus(1);
        if (mux_->Configure() == kMuxEnd) {
            DbgLog((LOG_ERROR, 1, "can't do Configure"));
            return false;
        }
        SetStatus(2);
        muxRate_ = mux_->GetMuxRate();
        configured_ = true;
        DbgLog((LOG_TRACE, 2, "END ConfigureMux()"));
    }
    DbgLog((LOG_TRACE, 6, "START pMux->Multiplex"));
    if (mux_->Multiplex() == kMuxEnd) {
        // An end without a pending volume marker ends the pass. With one, the same engine carries
        // on and the output switches between muted and audible, so a first marker silences it and
        // a second brings it back.
        if (!restart_)
            return false;
        DbgLog((LOG_TRACE, 2, "RestartMultiplexing"));
        restart_ = false;
        output_->ToggleMuted();
    }
    SetEvent(cmdPause_);
    DbgLog((LOG_TRACE, 6, "END pMux->Multiplex"));
    return true;
}

// Ends a pass on the worker thread. Setting finished_ also ends the command loop in ThreadProc, so
// a worker serves a single pass.
void CMpegMuxFilter::EndPass()
{
    DbgLog((LOG_TRACE, 2, "EVENT_END_OF_DATA encountered"));
    finished_ = true;
    const int error = mux_ ? mux_->GetLastError() : 0;
    DbgLog((LOG_TRACE, 2, "last error = %d", error));
    const int status = ErrorStatus(error);
    if (status >= 0)
        SetStatus(status);
    // The readers are released, the last bytes go out, and only then does
    // end of stream follow them downstream, once.
    video_->SetStopping(true);
    audio_->SetStopping(true);
    output_->Flush();
    // A pass that failed (a configuration that found no stream, an input
    // that stopped delivering, an underflow, a refused rate) did not make
    // the program stream: the graph must not end as complete with a file
    // that holds nothing or a part of it.
    if (error == RC_END_OF_DATA || error == RC_VOLUME_END) {
        output_->DeliverEndOfStreamOnce(0);
    } else {
        DbgLog((LOG_ERROR, 1, "pass failed: EC_ERRORABORT"));
        NotifyEvent(EC_ERRORABORT, VFW_E_RUNTIME_ERROR, 0);
    }
    workerState_ = 0;
}

// Works in two stages: it waits for CMD_INIT, then serves commands until CMD_EXIT or the end of a
// pass. Each request taken must be answered, because CallWorker blocks its caller until the reply.
DWORD CMpegMuxFilter::ThreadProc()
{
    DbgLog((LOG_TRACE, 2, "ThreadProc started"));
    ResetEvent(cmdRun_);
    for (;;) {
        const DWORD cmd = GetRequest();
        if (cmd == CMD_INIT) {
            workerState_ = 3;
            configured_ = false;
            Reply(0);
            DbgLog((LOG_TRACE, 2, "Mux worker thread started"));
            break;
        }
        Reply(0);
    }
    DWORD cmd = CMD_INIT;
    while (cmd != CMD_EXIT && !finished_) {
        DbgLog((LOG_TRACE, 3, "cmd = GetRequest()"));
        cmd = GetRequest();
        switch (cmd) {
        case CMD_EXIT:
            DbgLog((LOG_TRACE, 2, "EXIT command"));
            Reply(0);
            break;
        case CMD_STOP:
            DbgLog((LOG_TRACE, 2, "Processing STOP command"));
            workerState_ = 0;
            Reply(0);
            break;
        case CMD_RUN: {
            DbgLog((LOG_TRACE, 2, "RUN command"));
            workerState_ = 1;
            Reply(0);
            for (;;) {
                DWORD request = 0;
                // CheckRequest only looks at the request. A stop or exit is left untaken, so that
                // the outer loop fetches it with GetRequest and answers it there; a repeated run
                // is answered on the spot.
                if (CheckRequest(&request)) {
                    if (request == CMD_RUN) {
                        GetRequest();
                        Reply(0);
                    } else if (request == CMD_STOP || request == CMD_EXIT) {
                        DbgLog((LOG_TRACE, 2, "while (com != CMD_STOP)"));
                        workerState_ = 0;
                        break;
                    } else {
                        GetRequest();
                        Reply(DWORD(E_UNEXPECTED));
                        DbgLog((LOG_ERROR, 1, "Unexpected command!!!"));
                    }
                }
                if (!RunStep()) {
                    EndPass();
                    break;
                }
            }
            DbgLog((LOG_TRACE, 3, "_exit"));
            break;
        }
        default:
            DbgLog((LOG_ERROR, 1, "Unknown command %d received!", int(cmd)));
            Reply(DWORD(E_NOTIMPL));
            break;
        }
        DbgLog((LOG_TRACE, 6, "break;"));
    }
    // Answer a request that may still be pending.
    DWORD pending = 0;
    // A caller may have sent a command just as the pass ended. Without this reply it would wait
    // forever for a thread that is gone.
    if (CheckRequest(&pending)) {
        GetRequest();
        Reply(0);
    }
    // EndPass has done this already after a finished pass, but a worker that leaves through
    // CMD_EXIT has not been there.
    video_->SetStopping(true);
    audio_->SetStopping(true);
    output_->Flush();
    SetEvent(cmdPause_);
    finished_ = true;
    DbgLog((LOG_TRACE, 3, "START Destroy Mux"));
    {
        CAutoLock control(&controlLock_);
        mux_.reset();
    }
    DbgLog((LOG_TRACE, 3, "END Destroy Mux"));
    DbgLog((LOG_TRACE, 2, "CMPEGMuxFilter worker thread terminated"));
    // Leftovers of the pass go; the inputs refuse samples until Stop.
    video_->Drop();
    audio_->Drop();
    DbgLog((LOG_TRACE, 3, "Pins reseted"));
    // Opens the gates, so that a Run, Stop or Pause waiting for this pass goes on at once instead
    // of sitting out the timeout.
    SetEvent(cmdStop_);
    SetEvent(cmdRun_);
    SetEvent(allowPause_);
    return 0;
}

STDMETHODIMP CMpegMuxFilter::GetPages(CAUUID* pages)
{
    DbgLog((LOG_TRACE, 3, "start get pages"));
    if (!pages)
        return E_POINTER;
    // The caller owns the array and frees it with CoTaskMemFree; the count goes back to zero when
    // there is no array.
    pages->cElems = 1;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = CLSID_MpegMuxerPropertyPage;
    DbgLog((LOG_TRACE, 3, "end get pages"));
    return S_OK;
}

#define MUX_GETTER(name, field)                                                                                        \
    STDMETHODIMP CMpegMuxFilter::get_##name(int* v)                                                                    \
    {                                                                                                                  \
        if (!v)                                                                                                        \
            return E_POINTER;                                                                                          \
        *v = field;                                                                                                    \
        return S_OK;                                                                                                   \
    }
// The setters store the value as given and do not touch a running engine.
#define MUX_SETTER(name, field)                                                                                        \
    STDMETHODIMP CMpegMuxFilter::put_##name(int v)                                                                     \
    {                                                                                                                  \
        field = v;                                                                                                     \
        return S_OK;                                                                                                   \
    }

// Two properties have no plain setter: the mux rate is a result of configuring the engine, and
// pausing the output has to queue a marker.
MUX_GETTER(Bitrate, bitrate_)
MUX_SETTER(Bitrate, bitrate_)
MUX_GETTER(MaxDelay, maxDelay_)
MUX_SETTER(MaxDelay, maxDelay_)
MUX_GETTER(Delay, delay_)
MUX_SETTER(Delay, delay_)
MUX_GETTER(Cbr, cbr_)
MUX_SETTER(Cbr, cbr_)
MUX_GETTER(Force, force_)
MUX_SETTER(Force, force_)
MUX_GETTER(PauseOutput, pauseOutput_)
MUX_GETTER(Standard, standard_)
MUX_SETTER(Standard, standard_)
MUX_GETTER(MuxRate, muxRate_)
MUX_GETTER(TimeStampMode, timeStampMode_)
MUX_SETTER(TimeStampMode, timeStampMode_)

STDMETHODIMP CMpegMuxFilter::GetVersion(int* version)
{
    if (!version)
        return E_POINTER;
    *version = kMuxVersion;
    return S_OK;
}

// Does not switch the output itself: it queues a marker on the video input, and the change comes
// when that marker is handled. The stored value changes at once, so get_PauseOutput reports what
// was asked for, not what the output is doing. Each call queues a marker, even when the value
// stays the same.
STDMETHODIMP CMpegMuxFilter::put_PauseOutput(int v)
{
    DbgLog((LOG_TRACE, 2, "put_PauseOutput"));
    if (v) {
        DbgLog((LOG_TRACE, 2, "NotifyEndVolume()"));
        video_->QueueMarker(QUEUE_END_VOLUME);
    } else {
        DbgLog((LOG_TRACE, 2, "NotifyStartVolume()"));
        video_->QueueMarker(QUEUE_START_VOLUME);
    }
    pauseOutput_ = v;
    return S_OK;
}

// The pointer leads into the filter's own buffer, so the caller must not free it or keep it beyond
// the filter's life.
STDMETHODIMP CMpegMuxFilter::get_StatusText(char** text)
{
    if (!text)
        return E_POINTER;
    *text = statusText_;
    return S_OK;
}

STDMETHODIMP CMpegMuxFilter::get_AudioTypeText(char** text)
{
    if (!text)
        return E_POINTER;
    // The text is loaded anew on each call, as the input's type can change between calls.
    const int type = audio_->StreamType();
    DbgLog((LOG_TRACE, 3, "last input audio type = %d", type));
    LoadText(audioText_, type == kPinMpegAudio ? 1039 : type == kPinAc3 ? 1040 : 1043);
    *text = audioText_;
    return S_OK;
}

STDMETHODIMP CMpegMuxFilter::get_VideoTypeText(char** text)
{
    if (!text)
        return E_POINTER;
    DbgLog((LOG_TRACE, 3, "last input audio type = %d", audio_->StreamType()));
    LoadText(videoText_, videoType_ == 1 ? 1041 : videoType_ == 2 ? 1042 : 1043);
    *text = videoText_;
    return S_OK;
}

HRESULT CMpegMuxFilter::WriteToStream(IStream* stream)
{
    DbgLog((LOG_TRACE, 3, "WriteToStream"));
    DbgLog((LOG_TRACE, 3, "write Force = %d", force_));
    DbgLog((LOG_TRACE, 3, "write Cbr = %d", cbr_));
    // The last value is always written as 0: a paused output is not restored.
    const int32_t values[8] = {bitrate_, delay_, standard_, maxDelay_, force_, cbr_, timeStampMode_, 0};
    // Eight 32-bit values make 32 bytes, within the 50 that SizeMax announces. Their order must
    // match the indexes in ReadFromStream.
    return stream->Write(values, sizeof values, nullptr);
}

HRESULT CMpegMuxFilter::ReadFromStream(IStream* stream)
{
    DbgLog((LOG_TRACE, 3, "ReadFromStream"));
    if (!stream)
        return E_POINTER;
    // The base class has read the version before this call. Only an exact match is accepted, so a
    // changed layout needs a new number in GetSoftwareVersion, and graphs saved earlier then fail
    // to load.
    if (mPS_dwFileVersion != GetSoftwareVersion())
        return E_FAIL;
    int32_t v[8] = {};
    ULONG read = 0;
    const HRESULT hr = stream->Read(v, sizeof v, &read);
    if (FAILED(hr))
        return hr;
    // Nothing is applied until all 32 bytes are there, so a short or failed read leaves the
    // settings as they were.
    if (read != sizeof v)
        return VFW_E_FILE_TOO_SHORT;
    put_Bitrate(v[0]);
    put_Delay(v[1]);
    put_Standard(v[2]);
    put_MaxDelay(v[3]);
    put_Force(v[4]);
    DbgLog((LOG_TRACE, 3, "Force = %d", v[4]));
    put_Cbr(v[5]);
    DbgLog((LOG_TRACE, 3, "Cbr = %d", v[5]));
    put_TimeStampMode(v[6]);
    // Assigned directly, because put_PauseOutput would queue a volume marker on the video input
    // while the graph is only being loaded.
    pauseOutput_ = v[7];
    return S_OK;
}
