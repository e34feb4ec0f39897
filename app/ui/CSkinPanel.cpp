/*
 * Runs a panel of buttons, sliders, openers, texts and progress bars that are zones of one picture
 * and not windows. The image set's zone map turns a mouse point into a zone id, m_items gives the
 * item of that zone, and m_commands finds items by command. Items are drawn into m_back, which
 * WM_ERASEBKGND copies to the window, so a redraw is a change of the buffer plus an invalidation.
 * Actions go to the parent as WM_COMMAND, and UpdateItems brings the enabled state, checked state
 * and text back from the command handlers.
 */
#include "CSkinPanel.h"

#include "SkinMessages.h"
#include "iAlphaZoneCombobox.h"
#include "nRect.h"

#include <algorithm>
#include <cmath>

namespace {

// One timer id is enough for all items, because m_nPressedZone holds a single zone and the timer
// repeats that item's command.
const UINT_PTR RepeatTimer = 0;

bool IsPointerItem(const SkinPanelItem& item)
{
    return item.kind == iSkinPanel::KindButton || item.kind == iSkinPanel::KindSlider ||
           item.kind == iSkinPanel::KindOpener;
}

// Records what a command's update handler sets, instead of changing a
// control: the panel is the update's other window.
class PanelCmdUI : public CCmdUI {
public:
    // Starts from the item's present state, so a handler that leaves the check or the text alone
    // causes no change in UpdateItems.
    explicit PanelCmdUI(const SkinPanelItem& item)
        : enabled(!item.disabled), checked(item.checked != 0), text(item.text)
    {}
    void Enable(BOOL on) override
    {
        enabled = on != FALSE;
        // CCmdUI::DoUpdate reads this flag: if no handler has called Enable, it may disable a
        // command that nobody handles.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check != 0; }
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR newText) override { text = newText ? newText : ""; }

    bool enabled;
    bool checked;
    CString text;
};

}  // namespace

CSkinPanel::CSkinPanel()
    : m_hHand(::LoadCursorA(nullptr, IDC_HAND)), m_hArrow(::LoadCursorA(nullptr, IDC_ARROW)), m_hCursor(m_hArrow)
{}

CSkinPanel::~CSkinPanel() = default;

void CSkinPanel::PreSubclassWindow()
{
    CSkinWnd::PreSubclassWindow();
    ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | 0xB);
    if (!m_toolTip.GetSafeHwnd() && m_toolTip.Create(this)) {
        m_toolTip.AddTool(this, "");
        RECT margins = {5, 5, 5, 5};
        m_toolTip.SendMessage(TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
        m_toolTip.Activate(TRUE);
    }
}

// m_commands holds pointers to records inside m_items, so it is rebuilt after an item is added or
// replaced. An item whose zone is not in the zone map gets no entry and so no update; when two
// zones share a command, the one visited last wins.
void CSkinPanel::MapCommands()
{
    m_commands.RemoveAll();
    if (!m_pImages)
        return;
    nArray<int> zones;
    m_pImages->GetZoneIds(zones);
    for (int i = 0; i < zones.GetSize(); ++i)
        if (SkinPanelItem* item = m_items.LookupValue(static_cast<UINT>(zones[i])))
            m_commands[item->commandId] = item;
}

void CSkinPanel::SetImageSet(CSkinImageSet* images)
{
    m_pImages = images;
    MapCommands();
    if (!GetSafeHwnd() || !images)
        return;
    // A panel whose picture could not be loaded keeps its layout size, so
    // that its zones stay where the user can reach them.
    SIZE size = images->GetImageSize(SKIN_NORMAL);
    if (size.cx > 0 && size.cy > 0) {
        nRect place;
        place.Set(m_hWnd, 1);
        ::MoveWindow(m_hWnd, place.left, place.top, size.cx, size.cy, TRUE);
    }
    // MoveWindow brings WM_SIZE, and with it a rebuild, when the size changes; this call also
    // covers a new picture of the same size.
    RebuildBackBuffer();
}

void CSkinPanel::AddControl(const SkinControlDesc& desc)
{
    SkinPanelItem& item = m_items[desc.zoneId];
    // A fresh record drops the value, checked state and popup of an item that held this zone
    // before.
    item = SkinPanelItem();
    item.zoneId = desc.zoneId;
    item.commandId = desc.commandId;
    item.kind = desc.kind;
    item.repeatPeriod = desc.repeatPeriod;
    item.text = desc.text;
    item.textColor = desc.textColor;
    item.disabledTextColor = desc.disabledTextColor;
    item.format = desc.format;
    item.tooltip.LoadString(desc.commandId);
    // Replacing an item drops the old one's command.
    MapCommands();
}

void CSkinPanel::AddItem(UINT zoneId, UINT commandId, int kind, int, int repeatPeriod)
{
    SkinPanelItem& item = m_items[zoneId];
    item = SkinPanelItem();
    item.zoneId = zoneId;
    item.commandId = commandId;
    item.kind = kind;
    item.repeatPeriod = repeatPeriod;
    item.tooltip.LoadString(commandId);
    MapCommands();
}

// The popup fields are set after AddItem, which resets the whole record and would wipe them.
void CSkinPanel::AddPopupItem(UINT zoneId, UINT commandId, iAlphaZoneCombobox* popup, UINT anchorZoneId)
{
    AddItem(zoneId, commandId, KindOpener, 0, 0);
    SkinPanelItem& item = m_items[zoneId];
    item.popup = popup;
    item.anchorZoneId = anchorZoneId;
}

// A null font keeps the present one, and the two colours are ignored. Texts already in the buffer
// stay as they are until their items are drawn again.
void CSkinPanel::SetFont(const LOGFONTA* font, COLORREF, COLORREF)
{
    if (!font)
        return;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(font);
    if (m_back.GetDC() && m_font.GetSafeHandle())
        m_back.SelectObject(m_font.GetSafeHandle());
}

UINT CSkinPanel::ZoneAt(POINT point) const
{
    return m_pImages ? static_cast<UINT>(m_pImages->ZoneAt(point)) : 0;
}

// zoneId is filled in even when null is returned, which lets the button release compare it with
// the pressed zone.
SkinPanelItem* CSkinPanel::EnabledItemAt(POINT point, UINT& zoneId)
{
    zoneId = ZoneAt(point);
    SkinPanelItem* item = zoneId ? m_items.LookupValue(zoneId) : nullptr;
    return item && !item->disabled ? item : nullptr;
}

// The parent gets the address of offset with the question, so it can adjust the panel's place to
// its own picture. On a null answer DrawItem and DrawProgress use the button face colour.
KitImage* CSkinPanel::GetBackground(POINT& offset)
{
    nRect place;
    place.Set(m_hWnd, 1);
    offset = POINT{place.left, place.top};
    HWND parent = ::GetParent(m_hWnd);
    return parent ? reinterpret_cast<KitImage*>(::SendMessageA(parent, WM_SKIN_GETBKGND, (WPARAM)&offset, 0)) : nullptr;
}

// Paints from back to front: the parent's background, or the button face colour if the parent does
// not answer, then the NORMAL picture, then the items. It does nothing before both the window and
// the image set exist.
void CSkinPanel::RebuildBackBuffer()
{
    if (!m_pImages || !GetSafeHwnd())
        return;
    m_back.Create(m_hWnd);
    HDC dc = m_back.GetDC();
    if (!dc)
        return;
    if (m_font.GetSafeHandle())
        m_back.SelectObject(m_font.GetSafeHandle());
    ::SetBkMode(dc, TRANSPARENT);
    nRect client;
    client.Set(m_hWnd, 0);
    HWND parent = ::GetParent(m_hWnd);
    if (!parent || !::SendMessageA(parent, WM_SKIN_PAINTBKGND, (WPARAM)dc, (LPARAM)m_hWnd))
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    RECT cell = client;
    m_pImages->DrawCell(dc, SKIN_NORMAL, cell, false);
    // The items keep their looks across a new buffer.
    POSITION position = m_items.GetStartPosition();
    while (position) {
        SkinPanelItem& item = m_items.GetNext(position);
        // GetZone answers an unknown zone with a zero record, so right is 0 for an item that the
        // zone map does not place.
        if (m_pImages->GetZone(item.zoneId).right <= 0)
            continue;
        if (item.kind == KindProgress)
            DrawProgress(item);
        else
            DrawItem(item, item.checked || item.zoneId == m_nPressedZone ? SKIN_DOWN : SKIN_NORMAL);
    }
    Invalidate(TRUE);
}

// The track is the zone less 8 pixels on both sides. For a zone from 10 to 126 and value 50 the
// thumb starts at 10 + 8 + 100 * 50 / 100 = 68. Vertically it is centred and then raised by 6: a
// zone from 20 to 50 with a thumb 10 high gives 24.
POINT CSkinPanel::GetThumbPlace(const SkinPanelItem& item)
{
    const SkinZone& zone = m_pImages->GetZone(item.zoneId);
    SIZE thumb = m_pImages->GetImageSize(SKIN_POS);
    int left = zone.left + 8 + static_cast<int>(std::floor((zone.right - zone.left - 16) * item.value / 100.0));
    int top = (zone.bottom - thumb.cy - zone.top) / 2 + zone.top - 6;
    return POINT{left, top};
}

// Draws the zone, then a slider's thumb, then the text, as each lies over the one before. The
// invalidation has to ask for an erase (TRUE), because WM_ERASEBKGND is what copies the buffer to
// the window.
void CSkinPanel::DrawItem(SkinPanelItem& item, int state)
{
    HDC dc = m_back.GetDC();
    if (!m_pImages || !dc)
        return;
    const SkinZone& zone = m_pImages->GetZone(item.zoneId);
    RECT zoneRect = {zone.left, zone.top, zone.right, zone.bottom};
    SkinZoneDrawRequest request = {};
    request.dc = dc;
    request.state = state;
    request.zoneId = static_cast<int>(item.zoneId);
    request.zoneRect = zoneRect;
    request.disabled = item.disabled != 0;
    request.background = GetBackground(request.backgroundOffset);
    request.backgroundColor = request.background ? 0 : ::GetSysColor(COLOR_BTNFACE);
    m_pImages->DrawZone(request);
    if (item.kind == KindSlider) {
        POINT place = GetThumbPlace(item);
        SIZE thumb = m_pImages->GetImageSize(SKIN_POS);
        RECT cell = {place.x, place.y, place.x + thumb.cx, place.y + thumb.cy};
        m_pImages->DrawCell(dc, SKIN_POS, cell, item.disabled != 0);
    }
    if (!item.text.IsEmpty()) {
        ::SetTextColor(dc, item.disabled ? item.disabledTextColor : item.textColor);
        ::DrawTextA(dc, item.text, -1, &zoneRect, item.format);
    }
    ::InvalidateRect(m_hWnd, &zoneRect, TRUE);
}

void CSkinPanel::DrawProgress(SkinPanelItem& item)
{
    HDC dc = m_back.GetDC();
    if (!m_pImages || !dc)
        return;
    const SkinZone& zone = m_pImages->GetZone(item.zoneId);
    RECT zoneRect = {zone.left, zone.top, zone.right, zone.bottom};
    // The zone is drawn in two parts, SKIN_POS up to the split and NORMAL after it. A zone from 10
    // to 110 at value 30 splits at 10 + 100 * 30 / 100 = 40. The clamp is needed because the
    // progress messages store their value unchecked.
    const int split = zone.left + (zone.right - zone.left) * std::clamp(item.value, 0, 100) / 100;
    SkinZoneDrawRequest request = {};
    request.dc = dc;
    request.zoneId = static_cast<int>(item.zoneId);
    request.disabled = item.disabled != 0;
    request.background = GetBackground(request.backgroundOffset);
    request.backgroundColor = request.background ? 0 : ::GetSysColor(COLOR_BTNFACE);
    request.state = SKIN_POS;
    request.zoneRect = RECT{zone.left, zone.top, split, zone.bottom};
    m_pImages->DrawZone(request);
    request.state = SKIN_NORMAL;
    request.zoneRect = RECT{split, zone.top, zone.right, zone.bottom};
    m_pImages->DrawZone(request);
    if (!item.text.IsEmpty()) {
        ::SetTextColor(dc, item.disabled ? item.disabledTextColor : item.textColor);
        ::DrawTextA(dc, item.text, -1, &zoneRect, item.format);
    }
    ::InvalidateRect(m_hWnd, &zoneRect, TRUE);
}

// Returns whether x is on the thumb, with 16 pixels of tolerance on both sides, but may change
// value either way. With left 10, right 126, value 50 and a thumb 10 wide, the thumb range is 44
// to 86: x 70 gives true and 52. At x 100 the answer is false, and value becomes 60 when stepping
// or 82 when not. Outside the track, value stays untouched.
bool CSkinPanel::SliderHitTest(int left, int right, int& value, int thumbWidth, int x, bool stepping)
{
    if (x < left + 8 || x > right - 8)
        return false;
    const int span = right - left - 16;
    // A zone too narrow for a track has one value: the minimum.
    if (span <= 0) {
        value = 0;
        return true;
    }
    const double thumb = left + span * value / 100.0;
    const int atPoint = std::clamp(static_cast<int>(std::floor((x - left - 8) * 100.0 / span)), 0, 100);
    if (thumb - 16 <= x && x <= thumb + thumbWidth + 16) {
        value = atPoint;
        return true;
    }
    if (!stepping)
        value = atPoint;
    else if (x >= thumb - 16)
        value = std::min(value + 10, 100);
    else
        value = std::max(value - 10, 0);
    return false;
}

// The high word carries a slider's value, 1 for an opener and 0 otherwise. SendMessage returns
// after the parent's handler has run, so whatever that handler may look at must be set before the
// call.
void CSkinPanel::SendCommand(const SkinPanelItem& item)
{
    WORD high = 0;
    if (item.kind == KindSlider)
        high = static_cast<WORD>(item.value);
    else if (item.kind == KindOpener)
        high = 1;
    ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(item.commandId, high), (LPARAM)m_hWnd);
}

void CSkinPanel::SetTip(const CString& text)
{
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.UpdateTipText(text, this);
}

void CSkinPanel::EnterZone(UINT zoneId)
{
    SkinPanelItem* item = m_items.LookupValue(zoneId);
    if (!item || !IsPointerItem(*item))
        return;
    DrawItem(*item, item->checked || zoneId == m_nPressedZone ? SKIN_DOWN : SKIN_OVER);
    m_bItemHovered = 1;
    if (item->kind == KindButton) {
        m_hCursor = m_hHand;
        SetTip(item->tooltip);
    }
    // The mouse is back on a repeating item that is still held: it fires at once, and the timer
    // that LeaveZone stopped runs again.
    if (zoneId == m_nPressedZone && item->repeatPeriod > 0) {
        SendCommand(*item);
        SetTimer(RepeatTimer, static_cast<UINT>(item->repeatPeriod), nullptr);
    }
}

// Stops the repeat but leaves m_nPressedZone alone, so EnterZone can resume it if the mouse
// returns while the button is down.
void CSkinPanel::LeaveZone(UINT zoneId)
{
    SkinPanelItem* item = m_items.LookupValue(zoneId);
    if (!item || !IsPointerItem(*item))
        return;
    DrawItem(*item, item->checked ? SKIN_DOWN : SKIN_NORMAL);
    m_bItemHovered = 0;
    m_hCursor = m_hArrow;
    SetTip("");
    if (item->repeatPeriod > 0)
        KillTimer(RepeatTimer);
}

// Needs an image set and a popup; WindowProc checks both. The popup is placed below the anchor
// zone and reaches to the opener's right edge: with an anchor starting at 10 and an opener ending
// at 120, the width passed is 110.
void CSkinPanel::OpenPopup(const SkinPanelItem& item)
{
    const SkinZone& anchor = m_pImages->GetZone(item.anchorZoneId);
    const SkinZone& clicked = m_pImages->GetZone(item.zoneId);
    POINT corner = {anchor.left, anchor.bottom + 1};
    ::ClientToScreen(m_hWnd, &corner);
    nRect client;
    client.Set(m_hWnd, 0);
    item.popup->MoveTo(corner.x, corner.y, clicked.right - anchor.left, client.Height() - 1);
    item.popup->Toggle();
}

CString CSkinPanel::ItemTexts() const
{
    CString texts;
    // A flag and not a test for an empty result, so that an empty first text still takes up its
    // line.
    bool first = true;
    POSITION position = m_items.GetStartPosition();
    while (position) {
        const SkinPanelItem& item = m_items.GetNext(position);
        if (item.kind != KindText)
            continue;
        if (!first)
            texts += "\n";
        texts += item.text;
        first = false;
    }
    return texts;
}

void CSkinPanel::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_toolTip.GetSafeHwnd())
        return;
    MSG msg = {m_hWnd, message, wParam,
               lParam, 0,       {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}};
    m_toolTip.RelayEvent(&msg);
}

// Asks the target about the mapped commands, stores the answers and redraws the items that
// changed; the first pass draws them changed or not. Handlers may call back into the panel, and
// m_bUpdating makes a nested call return at once.
void CSkinPanel::UpdateItems(CCmdTarget* target, bool disableIfNoHandler)
{
    if (m_bUpdating || !target)
        return;
    m_bUpdating = 1;
    bool anyChanged = false;
    POSITION position = m_commands.GetStartPosition();
    while (position) {
        SkinPanelItem* item = m_commands.GetNext(position);
        if (!item)
            continue;
        // WM_SKINPANEL_SETPROGRESS and WM_SKINPANEL_SETVALUE carry no id; this tells them which
        // item a handler means when it sends them to m_pOther.
        m_nCurrentUpdate = item->commandId;
        PanelCmdUI update(*item);
        update.m_nID = item->commandId;
        update.m_pOther = this;
        update.DoUpdate(target, disableIfNoHandler ? TRUE : FALSE);
        bool changed = item->disabled != (update.enabled ? 0 : 1) || (item->checked != 0) != update.checked ||
                       item->text != update.text;
        item->disabled = update.enabled ? 0 : 1;
        item->checked = update.checked ? 1 : 0;
        item->text = update.text;
        if (changed || !m_bFirstUpdateDone) {
            item->drawnState = item->checked;
            if (item->kind == KindProgress)
                DrawProgress(*item);
            else
                DrawItem(*item, item->checked ? SKIN_DOWN : SKIN_NORMAL);
        }
        anyChanged = anyChanged || changed;
    }
    m_bFirstUpdateDone = 1;
    m_bUpdating = 0;
    if (anyChanged && GetSafeHwnd())
        Invalidate(TRUE);
}

LRESULT CSkinPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pImages)
        return CSkinWnd::WindowProc(message, wParam, lParam);
    // Signed, because captured mouse input can come from left of or above the window: -5 read
    // unsigned would be 65531.
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_SIZE:
        RebuildBackBuffer();
        break;
    case WM_ERASEBKGND:
        m_back.CopyTo(reinterpret_cast<HDC>(wParam), m_hWnd);
        return 1;
    case WM_PAINT:
        SkinValidatePaint(m_hWnd);
        return 0;
    case WM_SETCURSOR:
        ::SetCursor(m_hCursor);
        // Answering 1 ends the cursor handling, so the cursor chosen by the hover code stays.
        return 1;
    case WM_NOTIFY:
        if (lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTA)
            return 1;
        break;
    case WM_TIMER:
        if (wParam == RepeatTimer) {
            if (SkinPanelItem* item = m_nPressedZone ? m_items.LookupValue(m_nPressedZone) : nullptr)
                SendCommand(*item);
            return 0;
        }
        break;
    case WM_MOUSEMOVE: {
        RelayToToolTip(message, wParam, lParam);
        UINT zone = ZoneAt(point);
        SkinPanelItem* item = zone ? m_items.LookupValue(zone) : nullptr;
        if (zone != m_nHoverZone) {
            if (m_nHoverZone)
                LeaveZone(m_nHoverZone);
            m_nHoverZone = 0;
            // While a zone is pressed, other items do not light up; they and disabled ones just
            // show their tip.
            if (item && !item->disabled && (!m_nPressedZone || m_nPressedZone == zone)) {
                EnterZone(zone);
                m_nHoverZone = zone;
            } else if (item) {
                SetTip(item->tooltip);
                m_nHoverZone = zone;
            }
        }
        if (item && item->kind == KindSlider && !item->disabled) {
            const SkinZone& z = m_pImages->GetZone(zone);
            // Tested on a copy, because SliderHitTest moves the value to the point even off the
            // thumb; here the item takes it over only in a drag.
            int value = item->value;
            bool onThumb = SliderHitTest(z.left, z.right, value, m_pImages->GetImageSize(SKIN_POS).cx, point.x, false);
            m_hCursor = onThumb ? m_hHand : m_hArrow;
            if (onThumb && m_bDragging && value != item->value) {
                item->value = value;
                SendCommand(*item);
                DrawItem(*item, SKIN_DOWN);
            }
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        RelayToToolTip(message, wParam, lParam);
        UINT zone = 0;
        SkinPanelItem* item = EnabledItemAt(point, zone);
        if (!item)
            break;
        const bool left = message == WM_LBUTTONDOWN;
        // The right button works on sliders alone. There it jumps to the point, since stepping is
        // off, while the left one steps by 10 beside the thumb.
        if (!left && item->kind != KindSlider)
            break;
        m_nPressedZone = zone;
        // Held so that the release is seen wherever it happens.
        ::SetCapture(m_hWnd);
        if (item->kind == KindSlider) {
            const SkinZone& z = m_pImages->GetZone(zone);
            bool onThumb =
                SliderHitTest(z.left, z.right, item->value, m_pImages->GetImageSize(SKIN_POS).cx, point.x, left);
            SendCommand(*item);
            if (onThumb && left) {
                m_bDragging = 1;
                m_hCursor = m_hHand;
            }
        } else if (item->kind == KindOpener && item->popup) {
            OpenPopup(*item);
        }
        DrawItem(*item, SKIN_DOWN);
        if (left && item->repeatPeriod > 0) {
            SendCommand(*item);
            SetTimer(RepeatTimer, static_cast<UINT>(item->repeatPeriod), nullptr);
        }
        break;
    }
    case WM_LBUTTONUP: {
        RelayToToolTip(message, wParam, lParam);
        m_bDragging = 0;
        // Released before the command goes out, so the parent's handler does not run with the
        // mouse still captured.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        UINT zone = 0;
        if (SkinPanelItem* item = EnabledItemAt(point, zone)) {
            // A repeating item has sent its commands while held; the others send theirs here, if
            // the release is in the zone that was pressed.
            if (item->repeatPeriod > 0)
                KillTimer(RepeatTimer);
            else if (zone == m_nPressedZone)
                SendCommand(*item);
        }
        const UINT pressed = m_nPressedZone;
        if (pressed) {
            // A repeating item released outside its zone stops as well.
            KillTimer(RepeatTimer);
            // Cleared before EnterZone, which would otherwise draw the item as pressed and start
            // the repeat again.
            m_nPressedZone = 0;
            if (zone == pressed)
                EnterZone(zone);
            else
                LeaveZone(pressed);
        }
        break;
    }
    case WM_RBUTTONUP:
        RelayToToolTip(message, wParam, lParam);
        m_bDragging = 0;
        if (::GetCapture() == m_hWnd && m_nPressedZone) {
            ::ReleaseCapture();
            m_nPressedZone = 0;
        }
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        RelayToToolTip(message, wParam, lParam);
        break;
    case WM_MOUSELEAVE:
        if (m_nHoverZone && !m_nPressedZone)
            LeaveZone(m_nHoverZone);
        if (!m_nPressedZone)
            m_nHoverZone = 0;
        break;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // The panel reads as what its text fields show, one line each in
        // the order they were added, so that a reader of the window (a
        // screen reader, a test) finds the texts drawn into the picture.
        const CString text = ItemTexts();
        if (message == WM_GETTEXTLENGTH)
            return text.GetLength();
        if (!lParam || wParam == 0)
            return 0;
        // lstrcpynA counts the closing zero in wParam: a text of 10 characters in a buffer of 5
        // arrives as 4, and 4 is returned.
        lstrcpynA(reinterpret_cast<char*>(lParam), text, static_cast<int>(wParam));
        return lstrlenA(reinterpret_cast<char*>(lParam));
    }
    // Stores the value without drawing, unlike WM_SKINPANEL_SETVALUE, which redraws the item at
    // once.
    case WM_SKINPANEL_SETPROGRESS:
        if (SkinPanelItem** item = m_nCurrentUpdate ? m_commands.LookupValue(m_nCurrentUpdate) : nullptr)
            if (*item && (*item)->kind == KindProgress)
                (*item)->value = static_cast<int>(wParam);
        return 0;
    case WM_SKINPANEL_SETVALUE:
        if (SkinPanelItem** item = m_nCurrentUpdate ? m_commands.LookupValue(m_nCurrentUpdate) : nullptr) {
            if (*item && (*item)->kind == KindProgress) {
                (*item)->value = static_cast<int>(wParam);
                DrawProgress(**item);
            } else if (*item && (*item)->kind == KindSlider) {
                (*item)->value = static_cast<int>(wParam);
                DrawItem(**item, (*item)->checked ? SKIN_DOWN : SKIN_NORMAL);
            }
        }
        return 0;
    default:
        break;
    }
    return CSkinWnd::WindowProc(message, wParam, lParam);
}
