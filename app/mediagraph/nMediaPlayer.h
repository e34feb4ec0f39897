// The media player: one media file or DVD title played inside a window of
// a dialog, whose transport controls it drives. Callers hold the abstract
// iMediaPlayer from CreateMediaPlayer and watch it through observers:
//
//   iMediaPlayer* player = CreateMediaPlayer();
//   nMediaPlayer::ControlIds ids;
//   ids.id[nMediaPlayer::ControlIds::Play] = IDC_PLAY; ...
//   player->SetControlIds(&ids);
//   player->SetWindows(dialog, videoHost);          // hooks the dialog once
//   nMediaPlayer::LoadOptions options("C:\\clip.mpg");
//   options.canGrabBitmaps = true;
//   options.noAudio = true;
//   player->Load(options);                          // builds, then runs
//   player->Pause();
//   nDib* still = player->Grab();                   // the caller's picture
//   ...
//   player->Destroy();                              // unhooks the dialogs
//
// Observer events: 0 stopped, 1 playback completed (after 0), 2 progress
// tick, 3 context menu on the video, 4 a file was loaded. States: 0 no
// media, 1 running, 2 stopped, 3 paused. Everything runs on the UI thread.
#pragma once

#include "AfxWin.h"
#include "iArchive.h"
#include "nFilterGraph.h"
#include "nMap.h"
#include "nSampleGrabber.h"

#include <initializer_list>

class CDVDSource;
class nDib;

// The eleven control ids, zero for a control the dialog lacks.
struct MediaPlayerControlIds {
    enum Index {
        Play,
        Stop,
        Pause,
        Forward,
        Back,
        Position,
        PositionText,
        DurationText,
        Mute,
        VolumeUp,
        VolumeDown,
        Count
    };
    UINT id[Count] = {};
};

struct MediaPlayerLoadOptions {
    explicit MediaPlayerLoadOptions(const char* fileName = nullptr) : file(fileName) {}
    const char* file;
    CDVDSource* dvdSource = nullptr;  // played instead of the file when its isDVDSource is set
    bool autoRun = true;
    IUnknown* graph = nullptr;  // an existing graph: attach, build nothing
    bool noAudio = false;
    bool canGrabBitmaps = false;  // a buffering RGB grabber before the renderer
    bool oemDecoder = false;      // elementary-stream build, video only
    bool useVexaDecode = true;    // the program's MPEG-2 decoder in plain playback
    int splitterChoice = 4;
    bool addVmr = false;  // the Video Mixing Renderer 9 as "vmr"
};

class iMediaPlayer : public iArchiveItem {
public:
    class Notify {
    public:
        Notify() = default;
        Notify(const Notify&) = delete;
        Notify& operator=(const Notify&) = delete;
        virtual void OnPlayerEvent(int event);
        // Unregisters from the player it is registered with.
        virtual ~Notify();

        iMediaPlayer* m_pPlayer = nullptr;
    };

    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) = 0;
    // 0: a file is loaded; 1: the video is full screen.
    virtual bool GetState(int what) = 0;
    virtual void SetNotify(Notify* observer, bool add) = 0;
    virtual bool Unload() = 0;
    virtual bool Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool Run() = 0;
    virtual bool SetControlIds(const MediaPlayerControlIds* ids) = 0;
    virtual bool SetWindows(HWND dialog, HWND videoHost) = 0;
    virtual bool Load(MediaPlayerLoadOptions options) = 0;
    virtual bool LoadFile(const char* file, bool autoRun, IUnknown* graph) = 0;
    virtual void Destroy() = 0;
    virtual bool ToggleFullScreen() = 0;
    virtual LONGLONG GetCurrentPosition() = 0;
    virtual LONGLONG GetDuration() = 0;
    virtual bool SetPosition(LONGLONG position) = 0;
    // A new picture of the grabber's last frame (the caller's), or null.
    virtual nDib* Grab() = 0;
    // An option byte kept for callers; the player itself does not read it.
    virtual bool SetFlag(bool value) = 0;

protected:
    ~iMediaPlayer() = default;
};

iMediaPlayer* CreateMediaPlayer();

// The class ids of the filters the player adds by itself.
namespace MediaPlayerClass {
// {BCF9A35A-CD1F-4D4A-AD6D-0A13DCB132C9} the program's MPEG-2 video decoder
inline constexpr CLSID Mpeg2Decoder = {0xBCF9A35A, 0xCD1F, 0x4D4A, {0xAD, 0x6D, 0x0A, 0x13, 0xDC, 0xB1, 0x32, 0xC9}};
// {470A0D41-2D9A-4B5C-A5CB-A01DAAA61BC8} the null transform of the grabbing fallback
inline constexpr CLSID NullFilter = {0x470A0D41, 0x2D9A, 0x4B5C, {0xA5, 0xCB, 0xA0, 0x1D, 0xAA, 0xA6, 0x1B, 0xC8}};
// {798A92F7-0527-479E-B430-7E56DB8EB4EB} the elementary-stream source the OEM build needs
inline constexpr CLSID M2vSource = {0x798A92F7, 0x0527, 0x479E, {0xB4, 0x30, 0x7E, 0x56, 0xDB, 0x8E, 0xB4, 0xEB}};
// {51B4ABF3-748F-4E3B-A276-C828330E926A} Video Mixing Renderer 9
inline constexpr CLSID Vmr9 = {0x51B4ABF3, 0x748F, 0x4E3B, {0xA2, 0x76, 0xC8, 0x28, 0x33, 0x0E, 0x92, 0x6A}};
}  // namespace MediaPlayerClass

// The names the player adds filters under.
extern const char* const kPlayerDecoderName;     // "Tervalis MPEG2 Video Decoder 2"
extern const char* const kPlayerOemDecoderName;  // the OEM build's decoder name
// The snapshot of a right double-click, in the graph file folder.
extern const wchar_t* const kSnapshotFileName;  // "snap.bmp"

class nMediaPlayer : public iMediaPlayer, public DirectShow::iFilterGraphNotify, public CCmdTarget {
public:
    typedef MediaPlayerControlIds ControlIds;
    typedef MediaPlayerLoadOptions LoadOptions;

    nMediaPlayer();
    ~nMediaPlayer() override;

    void Serialize(iArchive* archive) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    bool GetState(int what) override;
    void SetNotify(Notify* observer, bool add) override;
    bool Unload() override;
    bool Stop() override;
    bool Pause() override;
    bool Run() override;
    bool SetControlIds(const ControlIds* ids) override;
    bool SetWindows(HWND dialog, HWND videoHost) override;
    bool Load(LoadOptions options) override;
    bool LoadFile(const char* file, bool autoRun, IUnknown* graph) override;
    void Destroy() override;
    bool ToggleFullScreen() override;
    LONGLONG GetCurrentPosition() override;
    LONGLONG GetDuration() override;
    bool SetPosition(LONGLONG position) override;
    nDib* Grab() override;
    bool SetFlag(bool value) override;

    void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, LONGLONG param1, LONGLONG param2) override;

    // What tests and diagnostics read.
    int GetPlayState() const { return m_nState; }
    long GetVolume() const { return m_lVolume; }
    bool IsMuted() const { return m_bMuted; }
    bool HasAudio() const { return m_bHasAudio; }
    double GetSecondsPerFrame() const { return m_dSecondsPerFrame; }
    HWND GetVideoWindow() const { return m_VideoWnd.GetSafeHwnd(); }
    DirectShow::nFilterGraph& GetGraph() { return m_Graph; }
    // The player a dialog is hooked to, null when none.
    static nMediaPlayer* PlayerOf(HWND dialog);

    class Wnd : public CWnd {
    public:
        explicit Wnd(nMediaPlayer* player) : m_pPlayer(player) {}
        // Into the host, fitted at the display proportions of the video.
        void MakeChild(HWND host);
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        nMediaPlayer* const m_pPlayer;
    };

    // The display size of a native video size: the sizes that stand for a
    // 720 × 576 picture become it, others stay.
    static SIZE DisplaySize(SIZE native);
    // The rectangle the video takes in a host client area of W × H.
    static RECT FitDisplay(SIZE display, int hostWidth, int hostHeight);

private:
    friend class Wnd;

    void BuildPlain(const LoadOptions& o);
    void BuildGrabbing(const LoadOptions& o);
    bool BuildOem(const LoadOptions& o);
    // The source section into m_VideoPin and m_AudioPin.
    void AddSource(const LoadOptions& o, int splitterChoice);
    // False, with the reason in the log, for a missing, empty or folder path.
    static bool FileIsReadable(const char* file);
    // The decoder behind an MPEG-2 video pin; true when it connected (the
    // video pin is then its output).
    bool InsertDecoder(const CLSID& clsid, const char* name, DirectShow::nBaseFilter& decoder);
    bool SetGrabberType(int bitCount);
    bool ConnectGrabber();
    void RenderPin(DirectShow::iPin& pin, const char* what);
    // Renders video through a renderer that can present on this display.
    void RenderVideo(DirectShow::iPin& pin, const char* what);
    void FinishLoad(const LoadOptions& o);

    void SetVideoDestination();
    void UpdatePosition();
    // A step of the transport buttons, kept within the media.
    void StepPosition(LONGLONG delta);
    void ApplyVolume();
    void StepVolume(long delta);
    void NotifyObservers(int event);
    // The controls of those indexes in every hooked dialog; a control the
    // dialogs lack (id 0) is skipped.
    void EnableControls(BOOL enable, std::initializer_list<int> indexes);
    void SendControlMessage(int index, UINT message, WPARAM wParam, LPARAM lParam);
    UINT Id(int index) const { return m_Ids.id[index]; }
    void DoCommand(int index);
    bool UpdateCommand(int index, CCmdUI* ui);

    void OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnVideoWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The renderer's window draws each picture as it arrives but nothing
    // when it is only repainted: a paused or stepped picture would vanish
    // at the first repaint. Its paints go through RendererProc, which draws
    // the renderer's current picture while the graph is not running.
    void KeepPictureOnRepaint();
    bool PaintCurrentPicture(HWND window);
    static LRESULT CALLBACK RendererProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Snapshot();
    void Unhook();
    static LRESULT CALLBACK MediaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    int m_nVideoWidth = 0;
    int m_nVideoHeight = 0;
    Wnd m_VideoWnd;
    DirectShow::nSampleGrabber m_Grabber;
    bool m_bHostIsChild = false;
    DirectShow::nFilterGraph m_Graph;
    HWND m_hVideoHost = nullptr;
    nMap<HWND, HWND, LONG_PTR, LONG_PTR> m_Dialogs;
    nMap<Notify*, Notify*, Notify*, Notify*> m_Observers;
    ControlIds m_Ids;
    int m_nState = 0;
    long m_lVolume = 0;
    bool m_bMuted = false;
    bool m_bHasAudio = false;
    bool m_bFlag = true;
    double m_dSecondsPerFrame = 0.04;
    bool m_bInDestroy = false;

    // The current build's pins (released with the graph).
    DirectShow::iPin m_VideoPin;
    DirectShow::iPin m_AudioPin;

    static nMap<HWND, HWND, nMediaPlayer*, nMediaPlayer*> s_Players;
};
