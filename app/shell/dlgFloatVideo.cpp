/*
 * Lends a topmost dialog to the player as its video window. OnInitDialog hands over the window
 * handle and restores the placement, and later size and move messages refit the video through
 * FitVideo.
 */
#include "dlgFloatVideo.h"

#include "DialogsResource.h"
#include "kstApp.h"
#include "nMediaPlayer.h"

namespace {
const char kPlacementName[] = "FloatVideo";
}

BEGIN_MESSAGE_MAP(dlgFloatVideo, CDialog)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

dlgFloatVideo::dlgFloatVideo(CWnd* parent) : CDialog(IDD_FLOAT_VIDEO, parent) {}

dlgFloatVideo::~dlgFloatVideo() = default;

BOOL dlgFloatVideo::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (g_pApp) {
        if (g_pApp->m_pPlayer)
            g_pApp->m_pPlayer->SetWindows(m_hWnd, m_hWnd);
        g_pApp->GetSettings()->RestoreWindowPlacement(kPlacementName, m_hWnd);
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void dlgFloatVideo::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    FitVideo();
}

void dlgFloatVideo::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    FitVideo();
}

void dlgFloatVideo::FitVideo()
{
    // GW_CHILD gives the topmost child, so this works only while the video output is the dialog's
    // sole child.
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    if (!child)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
    ::SendMessageA(child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

void dlgFloatVideo::OnDestroy()
{
    CDialog::OnDestroy();
    if (g_pApp)
        g_pApp->GetSettings()->StoreWindowPlacement(kPlacementName, m_hWnd);
    // During WM_DESTROY the children still exist; detaching the video window here keeps Windows
    // from destroying it with the dialog.
    if (HWND child = ::GetWindow(m_hWnd, GW_CHILD)) {
        ::ShowWindow(child, SW_HIDE);
        ::SetParent(child, nullptr);
    }
}
