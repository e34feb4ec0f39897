/*
 * Adds tips shown on demand to the common tooltip control. ShowTipAt looks a tool up through
 * FillTool, switches it to tracking and keeps its record in m_tracked, from which HideTip later
 * restores it. One tip at a time can be tracked.
 */
#include "COXToolTipCtrl.h"

COXToolTipCtrl::~COXToolTipCtrl()
{
    // Done here, while the object is still a COXToolTipCtrl, and skipped when no window was ever
    // created.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL COXToolTipCtrl::CreateEx(CWnd* parent, DWORD style, DWORD exStyle)
{
    if (!CToolTipCtrl::Create(parent, style))
        return FALSE;
    if (exStyle)
        ModifyStyleEx(0, exStyle);
    return TRUE;
}

// Builds the key that identifies the tool and lets the control fill in the rest; false means that
// it knows no such tool.
bool COXToolTipCtrl::FillTool(TOOLINFOA& info, CWnd* window, UINT_PTR toolId) const
{
    ZeroMemory(&info, sizeof info);
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    HWND hWnd = window ? window->GetSafeHwnd() : nullptr;
    if (toolId == 0) {
        // Whole-window tools are kept under the window's parent.
        HWND parent = ::GetParent(hWnd);
        info.hwnd = parent ? parent : hWnd;
        info.uId = reinterpret_cast<UINT_PTR>(hWnd);
    } else {
        info.hwnd = hWnd;
        info.uId = toolId;
    }
    // The control copies the tool's text into the record.
    char scratch[1024] = {};
    info.lpszText = scratch;
    bool found = SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
    // scratch ends with this function, so the record must not keep pointing at it.
    info.lpszText = nullptr;
    return found;
}

bool COXToolTipCtrl::GetToolText(CWnd* window, CString& text, UINT_PTR toolId) const
{
    TOOLINFOA info;
    if (!FillTool(info, window, toolId))
        return false;
    char buffer[1024] = {};
    info.lpszText = buffer;
    SendMessage(TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&info));
    text = buffer;
    return true;
}

bool COXToolTipCtrl::ShowTipAt(CWnd* window, POINT screenPoint, UINT_PTR toolId)
{
    // Must come before m_text is replaced, because HideTip writes m_text back to the tool that was
    // tracked before.
    HideTip();
    CString text;
    if (!GetToolText(window, text, toolId))
        return false;
    // Cuts the text to 1023 characters and a terminator.
    lstrcpynA(m_text, text, sizeof m_text);
    TOOLINFOA info;
    FillTool(info, window, toolId);
    info.lpszText = m_text;
    // A tracked tool shows at once where it is told to.
    info.uFlags |= TTF_TRACK | TTF_ABSOLUTE;
    SendMessage(TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info));
    SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(screenPoint.x, screenPoint.y));
    SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    m_tracked = info;
    m_bTracking = true;
    return true;
}

void COXToolTipCtrl::HideTip()
{
    if (!m_bTracking || !GetSafeHwnd())
        return;
    SendMessage(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_tracked));
    // Without the tracking flags the tool answers to hovering again. The text goes along because
    // TTM_SETTOOLINFOA sets it too.
    m_tracked.uFlags &= ~(TTF_TRACK | TTF_ABSOLUTE);
    m_tracked.lpszText = m_text;
    SendMessage(TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&m_tracked));
    m_bTracking = false;
}
