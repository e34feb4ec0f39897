// COXToolTipCtrl: the toolbox tooltip a dialog may own. It is the common
// tooltip control with what its owners ask of it: creation with window and
// extended styles of the owner's choice, tools by window, relaying of the
// owner's mouse messages, and a tip shown at once at a point (the balloon
// hints of the disc project pages) instead of after the hover delay.
//
//   COXToolTipCtrl* tip = new COXToolTipCtrl;     // owned by the dialog
//   tip->Create(dialog);
//   tip->AddTool(GetDlgItem(IDC_BITRATE), "Average bitrate");
//   ... PreTranslateMessage: tip->RelayEvent(msg);
#pragma once

#include "AfxWin.h"

class COXToolTipCtrl : public CToolTipCtrl {
public:
    COXToolTipCtrl() = default;
    ~COXToolTipCtrl() override;

    // A tooltip owned by parent with the given styles added to the
    // tooltip's own (TTS_ALWAYSTIP and the like go in style).
    BOOL CreateEx(CWnd* parent, DWORD style, DWORD exStyle);

    // The text of a window's tool (id 0: the whole window); false when the
    // control has no such tool.
    bool GetToolText(CWnd* window, CString& text, UINT_PTR toolId = 0) const;
    // Shows the text of the window's tool at once, at a point on the screen.
    bool ShowTipAt(CWnd* window, POINT screenPoint, UINT_PTR toolId = 0);
    // Hides a tip that ShowTipAt showed.
    void HideTip();

private:
    bool FillTool(TOOLINFOA& info, CWnd* window, UINT_PTR toolId) const;

    bool m_bTracking = false;
    TOOLINFOA m_tracked = {};
    char m_text[1024] = {};  // the tracked tool's text, kept while it shows
};
