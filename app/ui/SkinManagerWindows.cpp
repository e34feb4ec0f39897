// The skin engine's work on windows: skinning a window and its children, the
// thread hook that keeps the pictures aligned, panels, knobs and the panel
// refresh of the command-UI routing.
#include "SkinManager.h"

#include "CRoundSliderCtrl.h"
#include "CSkinButton.h"
#include "CSkinEdit.h"
#include "CSkinPanel.h"
#include "CSkinSlider.h"
#include "CSkinStatic.h"
#include "SkinControlMaps.h"
#include "SkinWindowInfo.h"
#include "kstCheckBox.h"
#include "nFilePath.h"
#include "nRect.h"

#include <set>

namespace {

// The manager whose hook is installed: the hook procedure has no other way
// to find it.
SkinManager* g_pHookOwner = nullptr;

// FromHandlePermanent finds only objects really attached to the window; FromHandle would make a
// temporary one and so never report a free window.
bool HasPermanentObject(HWND window)
{
    return CWnd::FromHandlePermanent(window) != nullptr;
}

// MoveWindow takes a child's position relative to its parent, so the current place is read in that
// form and only the size changes.
void MoveKeepingCorner(HWND window, int width, int height, bool repaint)
{
    nRect place;
    place.Set(window, 1);
    ::MoveWindow(window, place.left, place.top, width, height, repaint ? TRUE : FALSE);
}

// Only marks the area; the painting follows when the windows handle their messages. The children
// are included because they show parts of the parent's picture.
void Repaint(HWND window)
{
    nRect client;
    client.Set(window, 0);
    ::RedrawWindow(window, &client, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace

// The owner pointer is cleared so that the hook procedure cannot reach a destroyed manager.
SkinManager::~SkinManager()
{
    if (m_hHook)
        ::UnhookWindowsHookEx(m_hHook);
    if (g_pHookOwner == this)
        g_pHookOwner = nullptr;
}

// An earlier hook is removed first, since Init may run more than once and two hooks would refresh
// twice. The hook covers the calling thread only, so this must run on the thread that owns the
// skinned windows.
void SkinManager::InstallHook()
{
    if (m_hHook)
        ::UnhookWindowsHookEx(m_hHook);
    m_hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, &SkinManager::SkinCallWndProc, nullptr, ::GetCurrentThreadId());
    g_pHookOwner = this;
}

LRESULT CALLBACK SkinManager::SkinCallWndProc(int code, WPARAM wParam, LPARAM lParam)
{
    SkinManager* owner = g_pHookOwner;
    HHOOK hook = owner ? owner->m_hHook : nullptr;
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // WM_WINDOWPOSCHANGED is sent after the move, so the new place can already be read here.
    // Messages that arise during a refresh are passed over before the notifier is asked. The
    // notifier may turn a refresh down, but the next hook is called in any case.
    if (owner && code == HC_ACTION && message && message->message == WM_WINDOWPOSCHANGED && !owner->m_bRefreshing) {
        bool allow = true;
        if (owner->m_pNotifier)
            owner->m_pNotifier->AllowRefresh(allow);
        if (allow)
            owner->RefreshMovedWindows();
    }
    return ::CallNextHookEx(hook, code, wParam, lParam);
}

void SkinManager::RefreshMovedWindows()
{
    // Rendering and repainting move no window, but a window's own handling
    // of the repaint might: one pass at a time.
    if (m_bRefreshing)
        return;
    m_bRefreshing = true;
    CWinThread* thread = AfxGetThread();
    CWnd* mainWindow = thread ? thread->GetMainWnd() : nullptr;
    HWND main = mainWindow ? mainWindow->GetSafeHwnd() : nullptr;
    POSITION position = SkinWindows().GetStartPosition();
    while (position) {
        SkinWindowInfo& info = SkinWindows().GetNext(position);
        if (!::IsWindow(info.window))
            continue;
        POINT offset = GetMainWindowOffset(info.window);
        // The main window's offset to itself does not change when it moves, so the comparison
        // cannot select it and it is named separately. Windows that moved along with it keep their
        // offset and are skipped.
        if (offset.x != info.offsetX || offset.y != info.offsetY || info.window == main) {
            RenderSkinWindow(info);
            Repaint(info.window);
        }
    }
    m_bRefreshing = false;
}

// Ignores the offsets, which a change of skin leaves as they were. Entries outlive their windows
// in the map, hence the IsWindow test.
void SkinManager::RenderAllWindows()
{
    POSITION position = SkinWindows().GetStartPosition();
    while (position) {
        SkinWindowInfo& info = SkinWindows().GetNext(position);
        if (!::IsWindow(info.window))
            continue;
        RenderSkinWindow(info);
        Repaint(info.window);
    }
}

// May be called again for the same window: the entry is reused, its settings are updated and
// children added since are skinned. WS_CLIPCHILDREN keeps the window's own background from being
// painted over its children. The fonts, image sets and button strips must be in place before.
void SkinManager::SkinWindow(CWnd* window, bool ownBackground)
{
    HWND handle = window ? window->GetSafeHwnd() : nullptr;
    if (!handle || !::IsWindow(handle))
        return;
    SkinWindowInfo& info = SkinWindows()[handle];
    info.window = handle;
    info.ownBackground = ownBackground;
    info.isChild = (::GetWindowLongA(handle, GWL_STYLE) & WS_CHILD) != 0;
    info.manager = this;
    ::SetWindowLongA(handle, GWL_STYLE, ::GetWindowLongA(handle, GWL_STYLE) | WS_CLIPCHILDREN);
    // Skinned again: the procedure saved the first time stays, so messages
    // never loop back into the skin's own procedure.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(handle, GWLP_WNDPROC)) != &SkinWindowProc)
        info.previousProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinWindowProc)));

    // Visits direct children only. SkinChild hides and resizes windows during the walk, so the set
    // ends the loop at the first handle that comes up twice.
    std::set<HWND> seen;
    for (HWND child = ::GetWindow(handle, GW_CHILD); child && seen.insert(child).second;
         child = ::GetWindow(child, GW_HWNDNEXT))
        SkinChild(info, child);

    // A window skinned from its initialisation has had its first WM_SIZE
    // already: its picture is composed now.
    RenderSkinWindow(info);
}

// Picks the treatment by window class and style; a child of another class is left alone. Except
// for group boxes and edits, a child that already belongs to an object is skipped, since a window
// can be attached to one object only.
void SkinManager::SkinChild(SkinWindowInfo& info, HWND child)
{
    char className[256] = "";
    ::GetClassNameA(child, className, sizeof className);
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(child, GWL_STYLE));
    const CString name = className;
    if (name == "Button") {
        // This test has to come before the check box test, because the group box type 7 also
        // contains bit 2. The box is hidden and recorded, and DrawSkinGroupBoxes draws it into the
        // parent's picture.
        if ((style & 7) == 7) {
            info.groupBoxes[child] = child;
            ::ShowWindow(child, SW_HIDE);
            return;
        }
        if (HasPermanentObject(child))
            return;
        if ((style & 2) && !(style & BS_PUSHLIKE)) {
            kstCheckBox& box = SkinCheckBoxes()[child];
            if (box.SubclassWindow(child))
                box.SetImageSet(&GetFixedSet(SetCheck));
            return;
        }
        // The control id serves twice: it selects the strip, and the string resource of the same
        // number becomes the tooltip, which stands in for the text removed below.
        UINT id = static_cast<UINT>(::GetDlgCtrlID(child)), strip = 0;
        if (!GetButtonStrip(id, strip))
            return;
        CSkinButton& button = SkinButtons()[child];
        if (!button.SubclassWindow(child))
            return;
        button.SetImage(static_cast<int>(strip), 32, 32, &GetFixedSet(SetButtons));
        ::SetWindowTextA(child, "");
        MoveKeepingCorner(child, 32, 32, false);
        CString tip;
        if (tip.LoadString(id))
            button.SetToolTipText(tip);
    } else if (name == "Static") {
        if (HasPermanentObject(child))
            return;
        if (SkinStatics()[child].SubclassWindow(child) && (style & SS_NOTIFY))
            info.framedChildren[child] = child;
    } else if (name == "msctls_trackbar32") {
        if (HasPermanentObject(child))
            return;
        CSkinSlider& slider = SkinSliders()[child];
        if (!slider.SubclassWindow(child))
            return;
        slider.SetImageSet(&GetFixedSet(SetSlider));
        // Without its picture the trackbar keeps the height its dialog gave it.
        const int height = GetFixedSet(SetSlider).GetImageSize(SKIN_NORMAL).cy;
        // The trackbar keeps its width and takes the height of its picture.
        nRect place;
        place.Set(child, 1);
        if (height > 0)
            MoveKeepingCorner(child, place.Width(), height, true);
    } else if (name == "Edit") {
        // Also an edit another object holds: its colours come from the
        // skinned window (SkinWindowProc), its subclassing is then refused.
        SkinEdits()[child].SubclassWindow(child);
        ::SetWindowLongA(child, GWL_EXSTYLE, ::GetWindowLongA(child, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
        // Windows caches the frame, so the removed client edge takes effect only with
        // SWP_FRAMECHANGED below. The edit keeps its corner and width and becomes 16 high.
        info.framedChildren[child] = child;
        nRect place;
        place.Set(child, 1);
        ::SetWindowPos(child, nullptr, place.left, place.top, place.Width(), 16,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

// Uses the current skin's name for the path, so a skin must be loaded first. LookupValue is tried
// before operator[] because the latter would create an empty entry and hide that the set still has
// to be loaded.
CSkinImageSet* SkinManager::GetNamedSet(const char* elementName)
{
    if (!elementName || !*elementName)
        return nullptr;
    if (CSkinImageSet* set = m_namedSets.LookupValue(elementName))
        return set;
    CSkinImageSet& set = m_namedSets[elementName];
    set.Load(nFilePath().Combine(m_skinsFolder).Combine(m_skinName), elementName);
    ReportRefusedPictures(m_skinName, set.GetRefusedPictures());
    return &set;
}

// A second call for the same window skips the subclassing and only changes the image set. An empty
// element name gives the panel a null set. The result belongs to the SkinPanels map, so the caller
// must not delete it.
iSkinPanel* SkinManager::CreatePanel(HWND window, const char* elementName)
{
    if (!window || !::IsWindow(window))
        return nullptr;
    CSkinImageSet* set = GetNamedSet(elementName);
    CSkinPanel& panel = SkinPanels()[window];
    if (panel.GetSafeHwnd() != window && !panel.SubclassWindow(window))
        return nullptr;
    panel.SetImageSet(set);
    return &panel;
}

// Refreshes a skinned panel's items when MFC asks for the state of the panel's own control id. It
// returns FALSE on each path, so the normal command routing goes on.
BOOL SkinManager::OnCmdMsg(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO*)
{
    // Only for this code is extra a CCmdUI, so the test must precede the cast.
    if (code != CN_UPDATE_COMMAND_UI || !extra)
        return FALSE;
    auto* update = static_cast<CCmdUI*>(extra);
    HWND other = update->m_pOther ? update->m_pOther->GetSafeHwnd() : nullptr;
    if (!other || static_cast<UINT>(::GetWindowLongA(other, GWL_ID)) != update->m_nID || update->m_nID != id)
        return FALSE;
    if (CSkinPanel* panel = SkinPanels().LookupValue(other))
        panel->UpdateItems(target, false);
    return FALSE;
}

// Has to run before SkinWindow reaches the trackbar: SkinChild then finds it attached and skips
// it, whereas a trackbar it has already made a CSkinSlider is refused here. A second call for the
// same trackbar does nothing.
void SkinManager::CreateRoundSlider(HWND trackbar, int minimum, int maximum, int knobRadius, int dotRadius,
                                    int zeroAngle, int angleRange, UINT commandId)
{
    if (!trackbar || !::IsWindow(trackbar) || HasPermanentObject(trackbar))
        return;
    auto* knob = new CRoundSliderCtrl;
    if (!knob->SubclassWindow(trackbar)) {
        delete knob;
        return;
    }
    // Switched on only after the subclassing worked, so the delete above is the only one on the
    // failure path; from here on the knob is no longer deleted by this code.
    knob->SetAutoDelete(true);
    knob->SetCommandId(commandId);
    knob->SetRange(minimum, maximum, FALSE);
    knob->SetImageSet(&GetFixedSet(SetRounds));
    knob->SetDotRadius(dotRadius);
    knob->SetDotInside(true);
    knob->SetTextFormat("");
    knob->SetFontFaceName("Tahoma");
    knob->SetFontHeight(11);
    knob->SetTextColor(0);
    knob->SetKnobRadius(knobRadius);
    knob->SetZeroAngle(zeroAngle);
    knob->SetAngleRange(angleRange);
}
