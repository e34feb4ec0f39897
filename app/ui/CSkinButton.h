// CSkinButton: a push button, check box or radio button drawn from a cell
// of a skin's button strip (cells of cell width x cell height, numbered left
// to right, top to bottom). The look follows the state: DOWN while pressed
// or checked, OVER under the mouse, else NORMAL; disabled buttons use the
// DISABLED picture or the state's at opacity 100 of 255. Check boxes and
// radio buttons keep their check themselves; a radio button that becomes
// checked unchecks the others of its dialog group (WM_SKIN_UNCHECK).
//
//   button.SubclassDlgItem(IDC_PLAY, dialog);
//   button.SetImage(3, 32, 32, &skin.GetFixedSet(SkinManager::SetButtons));
//   button.SetToolTipText("Play");
//
// The image set belongs to the skin engine; the button owns its tooltip.
#pragma once

#include "AfxWin.h"

class CSkinImageSet;

class CSkinButton : public CButton {
public:
    enum Kind { KindPush = 0, KindCheckBox = 2, KindRadio = 4 };

    void SetImage(int index, int cellWidth, int cellHeight, CSkinImageSet* images);
    void SetToolTipText(const char* text);

    int GetKind() const { return m_nKind; }
    bool IsChecked() const { return m_bChecked != 0; }
    CToolTipCtrl& GetToolTip() { return m_toolTip; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The check change of a click or the space key.
    void Toggle();
    void RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam);
    bool IsUnderCursor(POINT screenPoint) const;

    RECT m_source = {};
    CString m_caption;
    CToolTipCtrl m_toolTip;
    int m_nKind = KindPush;
    BYTE m_bChecked = 0;
    BYTE m_bHover = 0;
    BYTE m_bPressed = 0;
    CSkinImageSet* m_pImages = nullptr;
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    int m_nIndex = 0;
};
