// CSkinPanel: a window drawn entirely from one image set whose zone map
// divides it into zones; a zone can carry an item (push button, text field,
// progress bar, slider, plain item or drop-down opener) bound to a command.
// Items are drawn from the state pictures inside their zone over the
// picture behind the panel; the panel tracks hover, press, auto-repeat and
// slider drags, shows the command's string as tooltip, and tells its parent
// with WM_COMMAND (lParam the panel; high word: the slider value, 1 for an
// opener, else 0). Command-UI updates (UpdateItems) refresh the items.
// The panel's window text is its text fields' texts, a line each.
//
//   iSkinPanel* tabs = skins->CreatePanel(GetDlgItem(IDC_TABS)->m_hWnd, "tabs");
//   tabs->AddItem(10, ID_CONVERT, iSkinPanel::KindButton, 0, 0);
//
// The image set and the popups belong to others.
#pragma once

#include "CSkinWnd.h"
#include "CSkinImageSet.h"
#include "iSkinPanel.h"
#include "nBmpDC.h"
#include "nMap.h"

struct SkinPanelItem {
    UINT zoneId = 0;
    UINT commandId = 0;
    BYTE disabled = 0;
    BYTE checked = 0;
    // Per cent, 0..100, for progress bars and sliders.
    int value = 0;
    int drawnState = 0;
    int kind = 0;
    int repeatPeriod = 0;
    CString text;
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    COLORREF textColor = 0;
    COLORREF disabledTextColor = 0x808080;
    CString tooltip;
    iAlphaZoneCombobox* popup = nullptr;
    UINT anchorZoneId = 0;
};

// The value messages a command's update handler sends to the panel while it
// is refreshed: a progress value without redraw, a progress or slider value
// with redraw (the value in wParam).
#define WM_SKINPANEL_SETPROGRESS 0x402
#define WM_SKINPANEL_SETVALUE 0x405

class CSkinPanel : public CSkinWnd, public iSkinPanel {
public:
    CSkinPanel();
    ~CSkinPanel() override;

    void SetImageSet(CSkinImageSet* images) override;

    // --- iSkinPanel
    void AddPopupItem(UINT zoneId, UINT commandId, iAlphaZoneCombobox* popup, UINT anchorZoneId) override;
    void AddItem(UINT zoneId, UINT commandId, int kind, int unused, int repeatPeriod) override;
    void AddControl(const SkinControlDesc& desc) override;
    void SetFont(const LOGFONTA* font, COLORREF color, COLORREF disabledColor) override;

    // Runs every item's command-UI update against the target.
    void UpdateItems(CCmdTarget* target, bool disableIfNoHandler);

    SkinPanelItem* GetItem(UINT zoneId) { return m_items.LookupValue(zoneId); }
    UINT GetHoverZone() const { return m_nHoverZone; }
    UINT GetPressedZone() const { return m_nPressedZone; }
    UINT GetCurrentUpdateCommand() const { return m_nCurrentUpdate; }
    bool IsDragging() const { return m_bDragging != 0; }
    // The top-left corner of a slider item's thumb.
    POINT GetThumbPlace(const SkinPanelItem& item);

    // The slider hit test over a zone from left to right for a value in per
    // cent and a thumb of thumbWidth: true on the thumb (the value follows
    // the point); off it the value jumps to the point, or with stepping
    // moves 10 towards it. Points within 8 pixels of the ends change nothing.
    static bool SliderHitTest(int left, int right, int& value, int thumbWidth, int x, bool stepping);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RebuildBackBuffer();
    void DrawItem(SkinPanelItem& item, int state);
    void DrawProgress(SkinPanelItem& item);
    void EnterZone(UINT zoneId);
    void LeaveZone(UINT zoneId);
    void SendCommand(const SkinPanelItem& item);
    void OpenPopup(const SkinPanelItem& item);
    void SetTip(const CString& text);
    void RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam);
    // The texts of the text fields, one line each in the order added.
    CString ItemTexts() const;
    void MapCommands();
    UINT ZoneAt(POINT point) const;
    SkinPanelItem* EnabledItemAt(POINT point, UINT& zoneId);
    // The picture behind the panel and the panel's place in it.
    KitImage* GetBackground(POINT& offset);

    nMap<UINT, UINT, SkinPanelItem, SkinPanelItem&> m_items;
    nMap<UINT, UINT, SkinPanelItem*, SkinPanelItem*> m_commands;
    UINT m_nHoverZone = 0;
    UINT m_nPressedZone = 0;
    UINT m_nCurrentUpdate = 0;
    HCURSOR m_hHand;
    HCURSOR m_hArrow;
    HCURSOR m_hCursor;
    BYTE m_bFirstUpdateDone = 0;
    BYTE m_bDragging = 0;
    BYTE m_bItemHovered = 0;
    BYTE m_bUpdating = 0;
    nBmpDC m_back;
    CFont m_font;
    CToolTipCtrl m_toolTip;
};
