// The media player's graph: building it for a file or DVD title (plain,
// grabbing and OEM builds), the transport operations and the positions.
// The dialog hook, the commands and the video window are in
// nMediaPlayerWindows.cpp.
#include "nMediaPlayer.h"

#include "CDVDSource.h"
#include "DebugTrace.h"
#include "GrabbedPicture.h"
#include "MediaTimeFormat.h"
#include "iDirectShowLog.h"
#include "nBaseFilter.h"
#include "nBuffer.h"
#include "nDib.h"
#include "qedit_supplement.h"

#include <commctrl.h>
#include <d3d9.h>
#include <vmr9.h>

using namespace DirectShow;

// Load drops the previous graph, then one of three build methods puts the source's pins into
// m_VideoPin and m_AudioPin. Each filter inserted behind the video moves m_VideoPin on to that
// filter's output, so the next step always works on the end of the chain, which is finally
// rendered. FinishLoad then attaches the video window, fills the dialog's controls and may start
// playback. The transport methods act on m_Graph and record the result in m_nState, which the
// painting and command code read. Events of the graph come back through OnGraphEvent, which moves
// the slider and tells the observers.
const char* const kPlayerDecoderName = "Tervalis MPEG2 Video Decoder 2";
const char* const kPlayerOemDecoderName = "Tervalis MPEG2 Video Decoder 2 (OEM)";
const wchar_t* const kSnapshotFileName = L"snap.bmp";

// Dialog to the player hooked on it. The static MediaProc has only a window handle and finds its
// player here; SetWindows adds entries and Unhook takes them out.
nMap<HWND, HWND, nMediaPlayer*, nMediaPlayer*> nMediaPlayer::s_Players(10);

void iMediaPlayer::Notify::OnPlayerEvent(int) {}

// A player that is destroyed first sets m_pPlayer to null, so this calls back only into a living
// player.
iMediaPlayer::Notify::~Notify()
{
    if (m_pPlayer)
        m_pPlayer->SetNotify(this, false);
}

iMediaPlayer* CreateMediaPlayer()
{
    return new nMediaPlayer;
}

nMediaPlayer::nMediaPlayer() : m_VideoWnd(this), m_Graph(nullptr), m_Dialogs(10), m_Observers(10) {}

nMediaPlayer::~nMediaPlayer()
{
    // Set before Unload, which then leaves the dialogs' text controls alone.
    m_bInDestroy = true;
    Unload();
    // The observers outlive us: their destructors must not call back.
    for (POSITION pos = m_Observers.GetStartPosition(); pos;) {
        Notify* observer = m_Observers.GetNext(pos);
        if (observer)
            observer->m_pPlayer = nullptr;
    }
    m_Observers.RemoveAll();
    Unhook();
    // Destroyed while the members still exist, because the window's last messages pass through
    // Wnd::WindowProc into this player.
    if (m_VideoWnd.GetSafeHwnd())
        m_VideoWnd.DestroyWindow();
}

// The destructor of iMediaPlayer is protected, so this is how a holder of the interface ends the
// player. The pointer is dead afterwards.
void nMediaPlayer::Destroy()
{
    delete this;
}

void nMediaPlayer::Serialize(iArchive*) {}

bool nMediaPlayer::GetState(int what)
{
    if (what == 0)
        return m_nState != 0;
    // Full screen has no flag of its own: ToggleFullScreen sets WS_POPUP on the video window and
    // MakeChild replaces the style without it.
    if (what == 1)
        return m_VideoWnd.GetSafeHwnd() && (m_VideoWnd.GetStyle() & WS_POPUP);
    return false;
}

void nMediaPlayer::SetNotify(Notify* observer, bool add)
{
    if (!observer)
        return;
    if (add) {
        // The observer is both key and value, so adding it twice still leaves one entry and one
        // call per event.
        m_Observers.SetAt(observer, observer);
        observer->m_pPlayer = this;
    } else {
        m_Observers.RemoveKey(observer);
        // Cleared only when it names this player, so removing an observer here does not disturb
        // its registration with another player.
        if (observer->m_pPlayer == this)
            observer->m_pPlayer = nullptr;
    }
}

bool nMediaPlayer::SetFlag(bool value)
{
    m_bFlag = value;
    return value;
}

bool nMediaPlayer::SetControlIds(const ControlIds* ids)
{
    // The ids are copied, so the caller's structure need not outlive the call. Null keeps the ids
    // set before.
    if (ids)
        m_Ids = *ids;
    return true;
}

bool nMediaPlayer::LoadFile(const char* file, bool autoRun, IUnknown* graph)
{
    // The options not given here keep their defaults: sound on, no grabber, the program's decoder
    // and splitter choice 4.
    LoadOptions o(file);
    o.autoRun = autoRun;
    o.graph = graph;
    return Load(o);
}

// ---- building ---------------------------------------------------------------

bool nMediaPlayer::Load(LoadOptions o)
{
    // The old media is forgotten before anything can fail, so a false return leaves state 0 and
    // never the state of the previous file. The pins and the grabber are released ahead of the
    // graph they belong to, as in Unload.
    m_nVideoWidth = m_nVideoHeight = 0;
    m_VideoPin.Release();
    m_AudioPin.Release();
    m_Grabber.Release();
    m_Graph.Release();
    m_nState = 0;
    m_bHasAudio = false;
    DbgLog((LOG_TRACE, 1, "nMediaPlayer::Load %s", o.file ? o.file : "<graph>"));

    if (!m_Graph.Create(o.graph)) {
        LogLine(1, E_FAIL, "nMediaPlayer: no filter graph");
        return false;
    }
    // A DVD source counts only when its isDVDSource is set; otherwise the path is what gets
    // played. With a given graph or a DVD title the path is not checked, and finding no stream
    // does not fail the load.
    const bool fromFile = !o.graph && !(o.dvdSource && o.dvdSource->isDVDSource);
    if (fromFile && !FileIsReadable(o.file))
        return false;
    if (!o.graph) {
        // The OEM build wins when grabbing is requested too, and then no grabber is made. It is
        // also the one build that can fail the load by itself; the other two log their problems
        // and go on.
        if (o.oemDecoder) {
            if (!BuildOem(o))
                return false;
        } else if (o.canGrabBitmaps) {
            BuildGrabbing(o);
        } else {
            BuildPlain(o);
        }
    }
    // One valid pin is enough, so a file holding only sound still loads.
    if (fromFile && !m_VideoPin.IsValid() && !m_AudioPin.IsValid()) {
        LogLine(2, VFW_E_UNSUPPORTED_STREAM, "The file %s cannot be played: it holds no video or audio stream", o.file);
        return false;
    }
    FinishLoad(o);
    return true;
}

bool nMediaPlayer::FileIsReadable(const char* file)
{
    // A single attribute query serves all three checks without opening the file.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!file || !*file || !GetFileAttributesExA(file, GetFileExInfoStandard, &data)) {
        LogLine(2, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The file %s cannot be played: it does not exist",
                file ? file : "");
        return false;
    }
    // The size fields have no meaning for a folder, so this test must come before the one for an
    // empty file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        LogLine(2, E_INVALIDARG, "The file %s cannot be played: it is a folder", file);
        return false;
    }
    // Both halves have to be zero: a file of exactly 4 GiB has a low part of 0 and a high part of
    // 1.
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) {
        LogLine(2, VFW_E_UNSUPPORTED_STREAM, "The file %s cannot be played: it is empty", file);
        return false;
    }
    return true;
}

void nMediaPlayer::AddSource(const LoadOptions& o, int splitterChoice)
{
    bool added;
    if (o.dvdSource && o.dvdSource->isDVDSource)
        added = m_Graph.AddDvdSource(o.dvdSource->listfile, &m_VideoPin, &m_AudioPin, *o.dvdSource, nullptr);
    else
        added = m_Graph.AddSourceFilter(o.file, nullptr, &m_VideoPin, &m_AudioPin, splitterChoice);
    // Only logged here; Load decides from the two pins whether the media can be used.
    if (!added || (!m_VideoPin.IsValid() && !m_AudioPin.IsValid()))
        LogLine(1, E_FAIL, "nMediaPlayer: no video or audio in %s", o.file ? o.file : "");
}

bool nMediaPlayer::InsertDecoder(const CLSID& clsid, const char* name, nBaseFilter& decoder)
{
    if (!m_VideoPin.IsValid())
        return false;
    // Any other subtype returns with m_VideoPin untouched, and the caller goes on with the
    // source's own pin.
    nMediaType first = m_VideoPin.GetPreferredMediaType(false);
    if (first.subtype != MEDIASUBTYPE_MPEG2_VIDEO)
        return false;
    if (!decoder.CreateByCLSID(clsid)) {
        LogLine(1, E_FAIL, "nMediaPlayer: the MPEG-2 decoder cannot be created");
        return false;
    }
    // Two pins can be connected only when both filters are in the same graph, so the decoder is
    // added first.
    m_Graph.AddFilter(decoder, name);
    if (!m_Graph.ConnectPinToFilter(m_VideoPin, decoder)) {
        LogLine(1, E_FAIL, "nMediaPlayer: the MPEG-2 decoder does not connect");
        return false;
    }
    // From here on the callers connect and render decoded pictures instead of the MPEG-2 stream.
    m_VideoPin = decoder.GetOutputPin(0);
    return true;
}

namespace {

// Whether the Video Mixing Renderer 9 can present. Without a 3D device (a
// display without GL under Wine) its default presenter cannot be made, and
// Wine's renderer then answers the next type a decoder offers by reading
// the allocator it never got: the program dies inside the graph's Render.
// A definite answer is kept for the process; none without COM.
bool Vmr9CanPresent()
{
    // -1 means not yet known, 0 no and 1 yes.
    static int known = -1;
    if (known >= 0)
        return known == 1;
    IBaseFilter* filter = nullptr;
    HRESULT hr = CoCreateInstance(MediaPlayerClass::Vmr9, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&filter));
    if (hr == CO_E_NOTINITIALIZED)
        return false;
    bool can = false;
    if (SUCCEEDED(hr)) {
        IVMRFilterConfig9* config = nullptr;
        if (SUCCEEDED(filter->QueryInterface(IID_IVMRFilterConfig9, reinterpret_cast<void**>(&config)))) {
            // The filter is never put into a graph; whether it accepts this one call is the whole
            // answer.
            can = SUCCEEDED(config->SetRenderingMode(VMR9Mode_Windowed));
            config->Release();
        }
        filter->Release();
    }
    known = can ? 1 : 0;
    return can;
}

}  // namespace

void nMediaPlayer::RenderVideo(iPin& pin, const char* what)
{
    if (!pin.IsValid())
        return;
    if (!Vmr9CanPresent()) {
        // The plain renderer draws without a 3D device; the pins meet
        // directly, so the graph's search never reaches the mixing renderer.
        nBaseFilter renderer;
        if (renderer.CreateByCLSID(CLSID_VideoRenderer)) {
            m_Graph.AddFilter(renderer, "Video Renderer");
            iBaseFilter& filter = renderer;
            iPin input = filter.GetInputPin(0);
            // A direct connection adds no converter in between, so it succeeds only if the pin
            // offers a type the renderer takes itself.
            if (input.IsValid() && m_Graph.ConnectDirect(pin, input, nullptr))
                return;
            // The graph tries its own filters first when it renders a pin. An unconnected renderer
            // left behind would be a candidate in the fallback below.
            renderer.RemoveFromGraph(false);
        }
    }
    RenderPin(pin, what);
}

void nMediaPlayer::RenderPin(iPin& pin, const char* what)
{
    // An invalid pin means the media has no such stream, which is not an error and is not logged.
    if (!pin.IsValid())
        return;
    // The graph may add whatever filters it needs to reach a renderer. A failure is only logged,
    // so the other stream can still play.
    if (!m_Graph.Render(pin))
        LogLine(1, E_FAIL, "nMediaPlayer: the %s does not render", what);
}

void nMediaPlayer::BuildPlain(const LoadOptions& o)
{
    AddSource(o, o.splitterChoice);
    // A local wrapper is enough, because a filter graph holds its own reference on each filter
    // added to it.
    nBaseFilter decoder;
    if (o.useVexaDecode)
        InsertDecoder(MediaPlayerClass::Mpeg2Decoder, kPlayerDecoderName, decoder);
    // Added ahead of RenderVideo, because rendering tries the filters already in the graph before
    // it looks for others.
    if (o.addVmr && Vmr9CanPresent()) {
        nBaseFilter vmr;
        if (vmr.CreateByCLSID(MediaPlayerClass::Vmr9))
            m_Graph.AddFilter(vmr, "vmr");
    }
    RenderVideo(m_VideoPin, "video");
    if (!o.noAudio)
        RenderPin(m_AudioPin, "audio");
}

bool nMediaPlayer::SetGrabberType(int bitCount)
{
    // A sample grabber's type has to be set before its input is connected, so BuildGrabbing calls
    // this ahead of each new format it tries. Any bit count other than 32 gives RGB24.
    nMediaType type;
    type.SetRGBVideo(24, SIZE{0, 0});
    if (bitCount == 32)
        type.subtype = MEDIASUBTYPE_RGB32;
    return m_Grabber.SetMediaType(&type);
}

bool nMediaPlayer::ConnectGrabber()
{
    iBaseFilter& filter = m_Grabber;
    // An exception from the wrappers counts as a failed connection, which lets BuildGrabbing move
    // on to its next attempt.
    try {
        iPin input = filter.GetInputPin(0);
        return m_Graph.ConnectPins(m_VideoPin, input);
    } catch (...) {
        return false;
    }
}

// Tries up to three ways to put the grabber into the video: RGB24 behind the current video pin,
// RGB32 at the same place, then the source's own pin through the null filter. If none connects,
// the video is rendered without it and only grabbing is lost.
void nMediaPlayer::BuildGrabbing(const LoadOptions& o)
{
    AddSource(o, o.splitterChoice);
    // InsertDecoder replaces m_VideoPin with the decoder's output; this copy is the way back to
    // the source's pin for the last attempt.
    iPin sourceVideo(m_VideoPin);
    nBaseFilter decoder;
    bool decoded = InsertDecoder(MediaPlayerClass::Mpeg2Decoder, kPlayerDecoderName, decoder);

    if (!m_Grabber.Create()) {
        LogLine(1, E_FAIL, "nMediaPlayer: no sample grabber");
    } else {
        // A sample grabber keeps a copy of the last frame only with buffering on, and Grab reads
        // that copy.
        m_Grabber.SetBufferSamples(TRUE);
        SetGrabberType(24);
        m_Graph.AddFilter(static_cast<iBaseFilter&>(m_Grabber), "grabber");
        bool connected = m_VideoPin.IsValid() && ConnectGrabber();
        if (!connected && m_VideoPin.IsValid()) {
            SetGrabberType(32);
            connected = ConnectGrabber();
        }
        if (!connected && m_VideoPin.IsValid()) {
            // Taking the decoder out of the graph breaks its connections, which frees the source's
            // pin for the null filter.
            if (decoded)
                decoder.RemoveFromGraph(false);
            m_VideoPin = sourceVideo;
            nBaseFilter nullFilter;
            if (nullFilter.CreateByCLSID(MediaPlayerClass::NullFilter)) {
                m_Graph.AddFilter(nullFilter, "vexaNULL Filter");
                // When the null filter connects, the grabber starts again at RGB24 behind it.
                // Otherwise it keeps the RGB32 type of the second attempt and is tried on the
                // source's pin directly.
                if (m_Graph.ConnectPinToFilter(m_VideoPin, nullFilter)) {
                    m_VideoPin = nullFilter.GetOutputPin(0);
                    SetGrabberType(24);
                }
            }
            connected = ConnectGrabber();
            if (!connected)
                LogLine(1, E_FAIL, "nMediaPlayer: the grabber does not connect; frames cannot be grabbed");
        }
        if (connected) {
            iPin output = static_cast<iBaseFilter&>(m_Grabber).GetOutputPin(0);
            RenderVideo(output, "grabbed video");
        } else {
            // The file still plays, without grabbing.
            RenderVideo(m_VideoPin, "video");
        }
    }
    if (!o.noAudio)
        RenderPin(m_AudioPin, "audio");
}

bool nMediaPlayer::BuildOem(const LoadOptions& o)
{
    {
        // Created only to learn whether the source is installed, and released at the end of this
        // block. A missing one fails the load before any filter is added.
        nBaseFilter probe;
        if (!probe.CreateByCLSID(MediaPlayerClass::M2vSource)) {
            LogLine(1, E_FAIL, "nMediaPlayer: the elementary-stream source is not installed");
            return false;
        }
    }
    // The splitter choice is fixed at 2 here; the one in the options is not used.
    AddSource(o, 2);
    if (m_VideoPin.IsValid() && m_VideoPin.GetPreferredMediaType(false).subtype == MEDIASUBTYPE_MPEG2_VIDEO) {
        nBaseFilter decoder;
        // A decoder that cannot be created fails the load, while one that does not connect is only
        // logged and the source's pin is rendered below.
        if (!decoder.CreateByCLSID(MediaPlayerClass::Mpeg2Decoder)) {
            LogLine(1, E_FAIL, "nMediaPlayer: the MPEG-2 decoder cannot be created");
            return false;
        }
        m_Graph.AddFilter(decoder, kPlayerOemDecoderName);
        if (m_Graph.ConnectPinToFilter(m_VideoPin, decoder))
            m_VideoPin = decoder.GetOutputPin(0);
        else
            LogLine(1, E_FAIL, "nMediaPlayer: the MPEG-2 decoder does not connect");
    }
    if (o.addVmr && Vmr9CanPresent()) {
        nBaseFilter vmr;
        if (vmr.CreateByCLSID(MediaPlayerClass::Vmr9))
            m_Graph.AddFilter(vmr, "vmr");
    }
    RenderVideo(m_VideoPin, "video");
    return true;
}

void nMediaPlayer::FinishLoad(const LoadOptions& o)
{
    // Asked of the finished graph and not of m_AudioPin, so a load with noAudio, or sound that did
    // not render, counts as having none.
    m_bHasAudio = m_Graph.FindFilterInterface(IID_IBasicAudio) != nullptr;
    // Volume and mute belong to the player, so they carry over from the previous media to the new
    // graph.
    if (m_bHasAudio)
        ApplyVolume();
    m_Graph.SetNotifyWindow(this, true);
    if (m_Graph.FindFilterInterface(IID_IVideoWindow)) {
        // Created once and kept for later loads. The empty rectangle does not matter, since
        // MakeChild sets the real place and size.
        if (!m_VideoWnd.GetSafeHwnd() &&
            !m_VideoWnd.CreateEx(0, "Static", "", 0x02000100, CRect(0, 0, 0, 0), nullptr, 0))
            LogLine(1, E_FAIL, "nMediaPlayer: no video window");
        if (m_VideoWnd.GetSafeHwnd()) {
            if (m_VideoWnd.GetStyle() & WS_POPUP)
                m_VideoWnd.ShowWindow(SW_SHOW);
            else
                m_VideoWnd.MakeChild(m_hVideoHost);
        }
        m_Graph.SetOwnerWindow(m_VideoWnd.GetSafeHwnd(), nullptr, WS_CHILD);
        // The renderer's window lies over ours and would get the mouse input. The drain passes it
        // on, so double clicks on the picture reach OnVideoWindowMessage.
        static_cast<iVideoWindow&>(m_Graph).put_MessageDrain(reinterpret_cast<OAHWND>(m_VideoWnd.GetSafeHwnd()));
        // Must follow SetOwnerWindow: it looks for the renderer's window among the children of the
        // video window.
        KeepPictureOnRepaint();
    }
    // Runs before the duration is written, because that text is formatted with the frame time
    // found here.
    SetVideoDestination();
    SendControlMessage(ControlIds::DurationText, WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(FormatMediaTimeFrames(GetDuration(), m_dSecondsPerFrame)));
    // The high word is the maximum and the low word the minimum: 0x03E8 is 1000, so the slider
    // runs from 0 to 1000 as UpdatePosition expects.
    SendControlMessage(ControlIds::Position, TBM_SETRANGE, FALSE, 0x03E80000);
    m_Graph.SaveGraphFile(L"mplayer.grf");
    NotifyObservers(4);
    if (o.autoRun)
        Run();
    UpdatePosition();
}

void nMediaPlayer::SetVideoDestination()
{
    iBasicVideo2& video = m_Graph;
    if (!video.IsValid())
        return;
    // The size is that of the fitted window or of the full screen, and the origin is the window's
    // own corner. While no size is known the renderer keeps its destination.
    RECT destination = {0, 0, m_nVideoWidth, m_nVideoHeight};
    if (m_nVideoWidth > 0 && m_nVideoHeight > 0)
        video.SetDestinationPosition(destination);
    REFTIME perFrame = 0;
    // A 25 frame video reports 0.04 seconds. A reported zero becomes 0.04 as well, so the value
    // stays positive; a failed call keeps the previous one.
    if (SUCCEEDED(static_cast<IBasicVideo2*>(video)->get_AvgTimePerFrame(&perFrame)))
        m_dSecondsPerFrame = perFrame > 0 ? perFrame : 0.04;
}

// ---- transport ----------------------------------------------------------------

bool nMediaPlayer::Run()
{
    bool ran = m_Graph.Run();
    EnableControls(FALSE, {ControlIds::Play});
    EnableControls(TRUE,
                   {ControlIds::Stop, ControlIds::Pause, ControlIds::Forward, ControlIds::Back, ControlIds::Position});
    // State 1 also leaves repainting to the renderer, see PaintCurrentPicture.
    m_nState = 1;
    return ran;
}

bool nMediaPlayer::Pause()
{
    static_cast<iMediaControl&>(m_Graph).Pause();
    EnableControls(FALSE, {ControlIds::Pause});
    EnableControls(TRUE,
                   {ControlIds::Play, ControlIds::Stop, ControlIds::Forward, ControlIds::Back, ControlIds::Position});
    m_nState = 3;
    return true;
}

bool nMediaPlayer::Stop()
{
    // Paused, not stopped: the picture stays in the window. The seek waits
    // for the pause to take effect, as a pause that completes later puts
    // the graph's position back to where the stream stood.
    static_cast<iMediaControl&>(m_Graph).Pause();
    // Waits at most 1000 ms; the seek follows whatever the outcome.
    m_Graph.GetState(1000);
    SetPosition(0);
    UpdatePosition();
    EnableControls(TRUE, {ControlIds::Play});
    EnableControls(FALSE,
                   {ControlIds::Stop, ControlIds::Pause, ControlIds::Forward, ControlIds::Back, ControlIds::Position});
    // Set before the observers are told, so an observer that asks sees the stopped state.
    m_nState = 2;
    NotifyObservers(0);
    return true;
}

bool nMediaPlayer::Unload()
{
    if (m_VideoWnd.GetSafeHwnd())
        m_VideoWnd.ShowWindow(SW_HIDE);
    if (m_Graph.GetGraphUnknown()) {
        static_cast<iVideoWindow&>(m_Graph).put_FullScreenMode(OAFALSE);
        m_Graph.Stop();
    }
    m_Grabber.Release();
    m_VideoPin.Release();
    m_AudioPin.Release();
    // The filters are disconnected first, because the second call takes out only those without
    // connections.
    if (m_Graph.GetGraphUnknown()) {
        m_Graph.DisconnectAllFilters();
        m_Graph.RemoveUnconnectedFilters();
    }
    m_Graph.Release();
    if (!m_bInDestroy) {
        SendControlMessage(ControlIds::DurationText, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        SendControlMessage(ControlIds::PositionText, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    }
    m_nState = 0;
    m_bHasAudio = false;
    return true;
}

LONGLONG nMediaPlayer::GetCurrentPosition()
{
    return static_cast<iMediaSeeking&>(m_Graph).GetCurrentPosition();
}

LONGLONG nMediaPlayer::GetDuration()
{
    return static_cast<iMediaSeeking&>(m_Graph).GetDuration();
}

bool nMediaPlayer::SetPosition(LONGLONG position)
{
    return static_cast<iMediaSeeking&>(m_Graph).SetPositions(position, AM_SEEKING_AbsolutePositioning);
}

void nMediaPlayer::StepPosition(LONGLONG delta)
{
    const LONGLONG duration = GetDuration();
    LONGLONG position = GetCurrentPosition() + delta;
    // The check against zero comes last, so a duration of 0 gives position 0. In a 10 second file
    // (100000000 units of 100 ns), a step of 5000000 from 98000000 would reach 103000000 and is
    // cut to 100000000.
    if (position > duration)
        position = duration;
    if (position < 0)
        position = 0;
    SetPosition(position);
    UpdatePosition();
}

void nMediaPlayer::UpdatePosition()
{
    double ratio = static_cast<iMediaSeeking&>(m_Graph).GetPositionFraction();
    // The fraction is scaled to the slider's 0 to 1000 and cut to a whole number: 0.4567 becomes
    // 456.
    SendControlMessage(ControlIds::Position, TBM_SETPOS, TRUE, static_cast<LPARAM>(ratio * 1000));
    SendControlMessage(ControlIds::PositionText, WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(FormatMediaTimeFrames(GetCurrentPosition(), m_dSecondsPerFrame)));
}

void nMediaPlayer::ApplyVolume()
{
    // The scale is hundredths of a decibel and -10000 is silence. Mute leaves m_lVolume alone, so
    // unmuting restores the old level.
    static_cast<iBasicAudio&>(m_Graph).put_Volume(m_bMuted ? -10000 : m_lVolume);
}

void nMediaPlayer::StepVolume(long delta)
{
    iBasicAudio& audio = m_Graph;
    // A volume step ends the mute, and it starts from the remembered level instead of silence.
    m_bMuted = false;
    audio.put_Volume(m_lVolume + delta);
    // Whatever the graph took: a refused step leaves the volume.
    if (audio.IsValid()) {
        long now = 0;
        if (SUCCEEDED(static_cast<IBasicAudio*>(audio)->get_Volume(&now)))
            m_lVolume = now;
    }
}

void nMediaPlayer::NotifyObservers(int event)
{
    // An observer may unregister while it is told: walk a copy.
    nArray<Notify*, Notify*> observers;
    for (POSITION pos = m_Observers.GetStartPosition(); pos;)
        observers.Add(m_Observers.GetNext(pos));
    // Each one is looked up again, because the handler of an earlier observer may have
    // unregistered or destroyed a later one still in the copy.
    for (int i = 0; i < observers.GetSize(); ++i)
        if (m_Observers.Lookup(observers[i]))
            observers[i]->OnPlayerEvent(event);
}

void nMediaPlayer::OnGraphEvent(nFilterGraph*, long code, LONGLONG, LONGLONG)
{
    if (code == EC_COMPLETE) {
        // Wine's graph keeps answering its stop position after a completion
        // until it is stopped, so every later position, step and replay
        // would start from the end: stop it for real before the player's
        // own stop pauses it at the start again.
        m_Graph.Stop();
        Stop();
        NotifyObservers(1);
    } else if (code == EC_PROGRESS_TICK) {
        UpdatePosition();
        NotifyObservers(2);
    } else {
        DbgLog((LOG_TRACE, 2, "nMediaPlayer: graph event %s", GetEventName(code)));
    }
}

// ---- grabbing -------------------------------------------------------------------

nDib* nMediaPlayer::Grab()
{
    nBuffer buffer;
    if (!m_Grabber.GetCurrentBuffer(buffer) || buffer.size == 0) {
        DbgLog((LOG_TRACE, 1, "nMediaPlayer::Grab: the grabber holds no frame"));
        return nullptr;
    }
    nMediaType type;
    // The buffer holds bare pixels; their width, height and depth are known only from the type
    // agreed on the grabber's input.
    iPin input = static_cast<iBaseFilter&>(m_Grabber).GetInputPin(0);
    if (!input.ConnectionMediaType(&type))
        return nullptr;
    const BITMAPINFOHEADER* header = type.GetBitmapInfoHeader();
    // Not every media type carries a bitmap header, and without one the bytes cannot be
    // interpreted.
    if (!header)
        return nullptr;
    nDib* picture = PictureFromBuffer(header->biWidth, header->biHeight, header->biBitCount, buffer.data,
                                      static_cast<long>(buffer.size));
    if (!picture)
        DbgLog((LOG_ERROR, 1, "nMediaPlayer::Grab: %lu bytes hold no whole frame", buffer.size));
    return picture;
}
