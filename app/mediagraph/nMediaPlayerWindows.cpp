// The media player's windows: the hook on the dialogs that hold its
// controls, the commands and update requests of those controls, and the
// video window with its fitting into the host and full screen.
#include "nMediaPlayer.h"

#include "DebugTrace.h"
#include "GraphDiagnostics.h"
#include "MediaTimeFormat.h"
#include "nDib.h"
#include "nRect.h"

#include <commctrl.h>

#include <vector>

using namespace DirectShow;

namespace {

// Dialogs whose hook could not be taken off (another procedure was put on
// top of ours): MediaProc still hands their messages on.
nMap<HWND, HWND, LONG_PTR, LONG_PTR>& OrphanedHooks()
{
    // Shared by all players, and its entries outlive the player that made them. SetWindows removes
    // an entry when the dialog is hooked again.
    static nMap<HWND, HWND, LONG_PTR, LONG_PTR> hooks(10);
    return hooks;
}

}  // namespace

nMediaPlayer* nMediaPlayer::PlayerOf(HWND dialog)
{
    nMediaPlayer* player = nullptr;
    return s_Players.Lookup(dialog, player) ? player : nullptr;
}

// ---- dialogs ----------------------------------------------------------------------

bool nMediaPlayer::SetWindows(HWND dialog, HWND videoHost)
{
    // Kept even with no media loaded, as FinishLoad puts the video window into this host later.
    m_hVideoHost = videoHost;
    if (m_VideoWnd.GetSafeHwnd() && m_nState != 0)
        m_VideoWnd.MakeChild(videoHost);
    if (videoHost) {
        // Keeps the host from painting over the video window inside it.
        CWnd::ModifyStyle(videoHost, 0, WS_CLIPCHILDREN, 0);
        m_bHostIsChild = ::GetParent(videoHost) == dialog;
    }
    // A dialog is hooked once per player; a further call with it, or one without a dialog, changes
    // only the host.
    if (!dialog || m_Dialogs.Lookup(dialog))
        return true;

    LONG_PTR previous;
    nMediaPlayer* other = PlayerOf(dialog);
    // On success this fills previous with the dialog's original procedure as the other player
    // saved it, which is the one to pass messages on to.
    if (other && other->m_Dialogs.Lookup(dialog, previous)) {
        // Already ours through another player: take its place, so the
        // procedure is not chained to itself.
        other->m_Dialogs.RemoveKey(dialog);
    } else {
        ::SetLastError(0);
        previous = ::SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&nMediaPlayer::MediaProc));
        if (!previous) {
            DbgLog((LOG_ERROR, 1, "Could not Set Window (%lu)", GetLastError()));
            return true;
        }
    }
    // Both entries are needed: s_Players leads MediaProc to the player, and m_Dialogs gives it the
    // procedure to call next.
    m_Dialogs.SetAt(dialog, previous);
    s_Players.SetAt(dialog, this);
    OrphanedHooks().RemoveKey(dialog);
    return true;
}

void nMediaPlayer::Unhook()
{
    for (POSITION pos = m_Dialogs.GetStartPosition(); pos;) {
        const HWND* dialog = nullptr;
        LONG_PTR previous = m_Dialogs.GetNext(pos, dialog);
        // Only an entry that still names this player is removed, so another player's hook on the
        // dialog stays.
        if (PlayerOf(*dialog) == this)
            s_Players.RemoveKey(*dialog);
        if (!::IsWindow(*dialog))
            continue;
        // The old procedure may be written back only while ours is on top. Otherwise that would
        // cut off whoever subclassed the dialog after us.
        if (::GetWindowLongPtrA(*dialog, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&nMediaPlayer::MediaProc))
            ::SetWindowLongPtrA(*dialog, GWLP_WNDPROC, previous);
        else
            OrphanedHooks().SetAt(*dialog, previous);
    }
    m_Dialogs.RemoveAll();
}

LRESULT CALLBACK nMediaPlayer::MediaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    nMediaPlayer* player = PlayerOf(window);
    LONG_PTR previous = 0;
    if (player && player->m_Dialogs.Lookup(window, previous)) {
        if (::IsWindow(window))
            player->OnDialogMessage(window, message, wParam, lParam);
        else
            DbgLog((LOG_TRACE, 1, "nMediaPlayer::MediaProc: no Window"));
    } else if (!OrphanedHooks().Lookup(window, previous)) {
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
    // The dialog's own procedure gets the message after the player and supplies the result. What
    // SetWindowLongPtr returned may be a handle and not a plain address, so it has to go through
    // CallWindowProc. The local copy of previous was taken before the player acted, so this no
    // longer depends on its maps.
    return ::CallWindowProcA(reinterpret_cast<WNDPROC>(previous), window, message, wParam, lParam);
}

// Listens in only: it returns nothing, and MediaProc passes the message on in any case.
void nMediaPlayer::OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        // A control the dialog lacks has id 0 in m_Ids, so a command with id 0 would match it by
        // mistake.
        if (id == 0)
            break;
        if (id == Id(ControlIds::Stop)) {
            Stop();
        } else if (id == Id(ControlIds::Play)) {
            Run();
        } else if (id == Id(ControlIds::Pause)) {
            static_cast<iMediaControl&>(m_Graph).Pause();
            EnableControls(TRUE, {ControlIds::Play});
            EnableControls(FALSE, {ControlIds::Pause});
            m_nState = 3;
        }
        break;
    }
    case WM_ERASEBKGND:
        // The dialog's own erase runs afterwards with the same device context. With the host cut
        // out of the clip region it does not wipe the video.
        if (m_bHostIsChild && m_hVideoHost && ::IsWindow(m_hVideoHost)) {
            nRect host(m_hVideoHost, 1);
            ::ExcludeClipRect(reinterpret_cast<HDC>(wParam), host.left, host.top, host.right, host.bottom);
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // lParam is the handle of the control that scrolled, so other sliders and the dialog's own
        // scroll bars are ignored.
        if (Id(ControlIds::Position) &&
            reinterpret_cast<HWND>(lParam) == ::GetDlgItem(dialog, Id(ControlIds::Position))) {
            // The slider is asked for its position, because the message itself carries one only
            // for some scroll codes.
            LRESULT position = ::SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0);
            // Turns the slider's 0 to 1000 back into a fraction: 250 seeks to 0.25 of the media.
            static_cast<iMediaSeeking&>(m_Graph).SetPositionFraction(position * 0.001);
        }
        break;
    default:
        break;
    }
}

void nMediaPlayer::EnableControls(BOOL enable, std::initializer_list<int> indexes)
{
    for (int index : indexes) {
        UINT id = Id(index);
        if (!id)
            continue;
        for (int i = 0; i < m_Dialogs.GetCount(); ++i) {
            HWND control = ::GetDlgItem(*m_Dialogs.GetKeyAt(i), id);
            if (control)
                ::EnableWindow(control, enable);
        }
    }
}

void nMediaPlayer::SendControlMessage(int index, UINT message, WPARAM wParam, LPARAM lParam)
{
    UINT id = Id(index);
    if (!id)
        return;
    // Sent and not posted, so a text passed in lParam has to stay valid only during the call.
    for (int i = 0; i < m_Dialogs.GetCount(); ++i)
        ::SendDlgItemMessageA(*m_Dialogs.GetKeyAt(i), id, message, wParam, lParam);
}

// ---- commands ---------------------------------------------------------------------

BOOL nMediaPlayer::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*)
{
    // Zero is refused because every absent control has that id and would be taken for the one
    // commanded.
    if (id == static_cast<UINT>(-1) || id == 0)
        return FALSE;
    int index = -1;
    for (int i = 0; i < ControlIds::Count; ++i)
        if (Id(i) == id) {
            index = i;
            break;
        }
    if (index < 0)
        return FALSE;
    if (code >= 0 && code <= 32768) {
        DbgLog((LOG_TRACE, 2, "ACTION %u", id));
        DoCommand(index);
        // Routing goes on to the caller's own handlers.
        return FALSE;
    }
    // In MFC, code -1 asks for the state of a command, with the CCmdUI in extra. Returning true
    // ends the routing, so the state set here stands.
    if (code == -1 && extra)
        return UpdateCommand(index, static_cast<CCmdUI*>(extra));
    return FALSE;
}

void nMediaPlayer::DoCommand(int index)
{
    switch (index) {
    case ControlIds::Play:
        Run();
        break;
    case ControlIds::Stop:
        Stop();
        break;
    case ControlIds::Pause:
        // Leaves the buttons alone; on this path they follow m_nState through UpdateCommand.
        static_cast<iMediaControl&>(m_Graph).Pause();
        m_nState = 3;
        break;
    case ControlIds::Forward:
        // Positions count units of 100 ns, so this is a step of half a second.
        StepPosition(5000000);
        break;
    case ControlIds::Back:
        StepPosition(-5000000);
        break;
    case ControlIds::Mute:
        m_bMuted = !m_bMuted;
        ApplyVolume();
        break;
    case ControlIds::VolumeUp:
        // The unit is a hundredth of a decibel: one press is 5 dB.
        StepVolume(500);
        break;
    case ControlIds::VolumeDown:
        StepVolume(-500);
        break;
    default:
        break;
    }
}

bool nMediaPlayer::UpdateCommand(int index, CCmdUI* ui)
{
    bool loaded = m_nState != 0;
    // Running or paused. After Stop the graph is only paused, but state 2 still turns these
    // controls off.
    bool transport = m_nState == 1 || m_nState == 3;
    switch (index) {
    case ControlIds::Play:
        ui->Enable(m_nState == 2 || m_nState == 3);
        break;
    case ControlIds::Stop:
    case ControlIds::Forward:
    case ControlIds::Back:
    case ControlIds::Position:
        ui->Enable(transport);
        break;
    case ControlIds::Pause:
        ui->Enable(m_nState == 1);
        break;
    case ControlIds::PositionText:
        ui->Enable(loaded);
        if (loaded)
            ui->SetText(FormatTimeHMS(GetCurrentPosition()));
        break;
    case ControlIds::DurationText:
        ui->Enable(loaded);
        if (loaded)
            ui->SetText(FormatTimeHMS(GetDuration()));
        break;
    case ControlIds::Mute:
        ui->Enable(loaded && m_bHasAudio);
        ui->SetCheck(m_bMuted ? 1 : 0);
        break;
    case ControlIds::VolumeUp:
        // Zero is full volume in DirectShow, so there is nothing above it.
        ui->Enable(loaded && m_bHasAudio && m_lVolume < 0);
        break;
    case ControlIds::VolumeDown:
        // Off once the level is -10000, which is silence.
        ui->Enable(loaded && m_bHasAudio && m_lVolume >= -9999);
        break;
    default:
        return false;
    }
    return true;
}

// ---- the video window ---------------------------------------------------------------

SIZE nMediaPlayer::DisplaySize(SIZE native)
{
    // Sizes whose pixels are not square and stand for a 720 × 576 picture.
    if ((native.cx == 352 && native.cy == 241) || (native.cx == 480 && native.cy == 576) ||
        (native.cx == 480 && native.cy == 480))
        return SIZE{720, 576};
    return native;
}

RECT nMediaPlayer::FitDisplay(SIZE display, int W, int H)
{
    RECT r = {0, 0, W, H};
    // An empty host or a video without height gets the whole rectangle, which also keeps the
    // divisions below from dividing by zero.
    if (W <= 0 || H <= 0 || display.cy == 0)
        return r;
    double displayAspect = static_cast<double>(display.cx) / display.cy;
    double hostAspect = static_cast<double>(W) / H;
    if (displayAspect < hostAspect) {
        // The video is narrower than the host, so it takes the full height and is centred. For 720
        // × 576 in a host of 1000 × 400 the width is 720 * 400 / 576 = 500, from 250 to 750. The
        // product is formed in 64 bits so that it cannot overflow an int.
        int width = static_cast<int>(static_cast<LONGLONG>(display.cx) * H / display.cy);
        r.left = (W - width) / 2;
        r.right = r.left + width;
    } else if (hostAspect < displayAspect) {
        // The video is wider than the host, so it takes the full width: 720 × 576 in 500 × 800
        // gives a height of 400, from 200 to 600. Equal proportions enter neither branch and fill
        // the host.
        int height = display.cx ? static_cast<int>(static_cast<LONGLONG>(display.cy) * W / display.cx) : H;
        r.top = (H - height) / 2;
        r.bottom = r.top + height;
    }
    return r;
}

void nMediaPlayer::Wnd::MakeChild(HWND host)
{
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    ::SetWindowPos(self, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetParent(self, host);
    m_pPlayer->m_nVideoWidth = m_pPlayer->m_nVideoHeight = 0;
    ::SetLastError(0);
    // The call returns the previous style, so a zero is a failure only if an error was set, which
    // is why the error is cleared just before. The new style has no WS_POPUP bit, and that marks
    // the window as embedded again.
    if (!::SetWindowLongA(self, GWL_STYLE, 0x52000000) && GetLastError())
        DbgLog((LOG_ERROR, 1, "nMediaPlayer: the video window keeps its style (%lu)", GetLastError()));
    SIZE display = DisplaySize(static_cast<iBasicVideo2&>(m_pPlayer->m_Graph).GetVideoSize());
    nRect client(host, 0);
    RECT r = FitDisplay(display, client.Width(), client.Height());
    ::MoveWindow(self, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    // FinishLoad and ToggleFullScreen hand this size to the renderer through SetVideoDestination,
    // which therefore has to run after this method.
    m_pPlayer->m_nVideoWidth = r.right - r.left;
    m_pPlayer->m_nVideoHeight = r.bottom - r.top;
}

LRESULT nMediaPlayer::Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // With no renderer window inside, nothing else would draw here, so the window blacks itself
    // out and reports the erase as done.
    if (message == WM_ERASEBKGND && !::GetWindow(GetSafeHwnd(), GW_CHILD)) {
        RECT client;
        ::GetClientRect(GetSafeHwnd(), &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        return 1;
    }
    // Marks the window as painted without drawing, since the picture belongs to the renderer's
    // window. Windows would otherwise keep sending WM_PAINT.
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        ::BeginPaint(GetSafeHwnd(), &paint);
        ::EndPaint(GetSafeHwnd(), &paint);
    }
    m_pPlayer->OnVideoWindowMessage(message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

void nMediaPlayer::OnVideoWindowMessage(UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_LBUTTONDBLCLK:
        ToggleFullScreen();
        break;
    case WM_CONTEXTMENU:
        NotifyObservers(3);
        break;
    case WM_RBUTTONDBLCLK:
        Snapshot();
        break;
    case WM_SIZE:
        // The state is still 0 while FinishLoad places the window, so that resize is skipped and
        // FinishLoad attaches the renderer itself.
        if (m_nState != 0 && m_Graph.FindFilterInterface(IID_IVideoWindow))
            m_Graph.SetOwnerWindow(m_VideoWnd.GetSafeHwnd(), nullptr, WS_CHILD);
        break;
    default:
        break;
    }
}

namespace {

// The static RendererProc finds its player and the renderer's original procedure in these two
// properties of the window.
const char kRendererPlayer[] = "MvxRendererPlayer";
const char kRendererProc[] = "MvxRendererProc";

}  // namespace

void nMediaPlayer::KeepPictureOnRepaint()
{
    HWND renderer = m_VideoWnd.GetSafeHwnd() ? ::GetWindow(m_VideoWnd.GetSafeHwnd(), GW_CHILD) : nullptr;
    if (!renderer)
        return;
    ::SetPropA(renderer, kRendererPlayer, this);
    // This window is hooked already and needed only the player refreshed. Hooking it again would
    // store RendererProc as its own predecessor and make it call itself without end.
    if (::GetPropA(renderer, kRendererProc))
        return;
    LONG_PTR previous =
        ::SetWindowLongPtrW(renderer, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&nMediaPlayer::RendererProc));
    // Without a hook RendererProc never runs to clear the player property, so it is taken off at
    // once.
    if (previous)
        ::SetPropA(renderer, kRendererProc, reinterpret_cast<HANDLE>(previous));
    else
        ::RemovePropA(renderer, kRendererPlayer);
}

LRESULT CALLBACK nMediaPlayer::RendererProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    nMediaPlayer* player = static_cast<nMediaPlayer*>(::GetPropA(window, kRendererPlayer));
    WNDPROC previous = reinterpret_cast<WNDPROC>(::GetPropA(window, kRendererProc));
    // When the player did not paint, the message goes on and the renderer's own procedure handles
    // it.
    if (message == WM_PAINT && player && player->PaintCurrentPicture(window))
        return 0;
    // The last message a window gets. The properties must be removed before the window is gone;
    // previous was read above, so the old procedure still receives this message.
    if (message == WM_NCDESTROY) {
        ::RemovePropA(window, kRendererPlayer);
        ::RemovePropA(window, kRendererProc);
        if (previous)
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
    return previous ? ::CallWindowProcW(previous, window, message, wParam, lParam)
                    : ::DefWindowProcW(window, message, wParam, lParam);
}

bool nMediaPlayer::PaintCurrentPicture(HWND window)
{
    // While the graph runs the next picture comes soon enough.
    if (m_nState == 0 || m_nState == 1)
        return false;
    iBasicVideo2& wrapper = m_Graph;
    IBasicVideo2* video = wrapper.IsValid() ? static_cast<IBasicVideo2*>(wrapper) : nullptr;
    // Room for the largest picture the renderer can hold: the native size
    // at 32 bits with a header and colour masks (some renderers do not
    // answer a size query without a buffer).
    const SIZE native = wrapper.GetVideoSize();
    if (!video || native.cx <= 0 || native.cy <= 0)
        return false;
    // For 720 × 576 this is 40 bytes of header, 1024 of colour table and 1658880 of pixels,
    // 1659944 in all.
    long size = static_cast<long>(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 4L * native.cx * native.cy);
    // Elements of type long keep the header aligned, and the division rounds up so that no byte is
    // missing at the end.
    std::vector<long> image((static_cast<size_t>(size) + sizeof(long) - 1) / sizeof(long));
    const HRESULT hr = video->GetCurrentImage(&size, image.data());
    if (FAILED(hr) || size <= static_cast<long>(sizeof(BITMAPINFOHEADER)))
        return false;
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(image.data());
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // A count of zero means the full table for up to 8 bits, such as 256 entries for 8 bits, and
    // no table for deeper pictures.
    size_t colours = header.biClrUsed ? header.biClrUsed : (header.biBitCount <= 8 ? 1u << header.biBitCount : 0);
    // Three colour masks stand where the table would be. With a 40 byte header the pixels then
    // start at 40 + 3 * 4 = 52.
    if (header.biCompression == BI_BITFIELDS && !header.biClrUsed)
        colours = 3;
    const size_t offset = header.biSize + colours * sizeof(RGBQUAD);
    // A negative height marks a picture stored from the top down. The row count has to be
    // positive, while the drawing call takes the direction from the header.
    const int rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Everything the drawing relies on is checked here, so a header that does not fit the returned
    // size never leads to a pixel address outside the buffer.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || offset >= static_cast<size_t>(size) || header.biWidth <= 0 ||
        rows == 0)
        return false;
    RECT client;
    ::GetClientRect(window, &client);
    long left = 0, top = 0, width = client.right, height = client.bottom;
    // Without a usable destination the picture fills the whole client area.
    if (FAILED(video->GetDestinationPosition(&left, &top, &width, &height)) || width <= 0 || height <= 0) {
        left = top = 0;
        width = client.right;
        height = client.bottom;
    }
    PAINTSTRUCT paint;
    // BeginPaint uses up the update region, so it comes after the last point that can return
    // false. Until then the renderer's own procedure can still paint the same region.
    HDC dc = ::BeginPaint(window, &paint);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchDIBits(dc, left, top, width, height, 0, 0, header.biWidth, rows,
                    reinterpret_cast<const BYTE*>(info) + offset, info, DIB_RGB_COLORS, SRCCOPY);
    ::EndPaint(window, &paint);
    return true;
}

void nMediaPlayer::Snapshot()
{
    nDib* picture = Grab();
    if (!picture) {
        DbgLog((LOG_TRACE, 1, "nMediaPlayer: Cannot grab bitmap"));
        return;
    }
    // Each snapshot is brought to 1024 × 768, whatever the size of the video.
    picture->Scale(1024, 768, 1, nullptr);
    wchar_t wide[MAX_PATH];
    // Twice the length, because a wide character can take two bytes in a multibyte code page.
    char path[MAX_PATH * 2];
    if (MakeGraphFilePath(kSnapshotFileName, wide, MAX_PATH) &&
        ::WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof(path), nullptr, nullptr) > 0)
        picture->SaveBmp(path);
    // The picture from Grab is ours and is released whether or not it was saved.
    picture->Release();
}

bool nMediaPlayer::ToggleFullScreen()
{
    if (m_nState == 0 || !m_VideoWnd.GetSafeHwnd())
        return false;
    HWND self = m_VideoWnd.GetSafeHwnd();
    // The style tells which way to switch. MakeChild comes first because it sets the size that
    // SetVideoDestination passes on.
    if (m_VideoWnd.GetStyle() & WS_POPUP) {
        m_VideoWnd.MakeChild(m_hVideoHost);
        SetVideoDestination();
        return true;
    }
    ::SetParent(self, nullptr);
    ::SetWindowLongA(self, GWL_STYLE, (m_VideoWnd.GetStyle() & ~WS_CHILD) | 0x92000100);
    // These are the measures of the primary display, which the popup window then covers from its
    // corner at 0, 0.
    int cx = ::GetSystemMetrics(SM_CXSCREEN);
    int cy = ::GetSystemMetrics(SM_CYSCREEN);
    ::SetWindowPos(self, HWND_TOPMOST, 0, 0, cx, cy, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    // The whole screen becomes the video's destination until MakeChild replaces the size on the
    // way back.
    m_nVideoWidth = cx;
    m_nVideoHeight = cy;
    SetVideoDestination();
    return true;
}
