// nCmdDialogManager: command dialogs as modeless child pages in one
// placeholder area. A page's id is its child-window id and the command that
// shows it; the owner passes its commands to the manager first.
//
//   m_pages.Init(this, this, GetDlgItem(IDC_PANEL_AREA));
//   m_pages.CreateDialog(IDD_CONVERT_PAGE, ID_MODE_CONVERT);
//   BOOL kstMainDlg::OnCmdMsg(...) { m_pages.OnCmdMsg(...); ... }   // always FALSE
#pragma once

#include "nCmdDialog.h"
#include "nMap.h"

// The Win32 macro of that name would rename the member.
#undef CreateDialog

class nCmdDialogManager {
public:
    nCmdDialogManager();
    nCmdDialogManager(const nCmdDialogManager&) = delete;
    nCmdDialogManager& operator=(const nCmdDialogManager&) = delete;
    virtual ~nCmdDialogManager();

    void Init(CCmdTarget* target, CWnd* parent, CWnd* placeholder);
    // Creates the page over the placeholder; a page that cannot be created
    // is traced as an error and stays in the manager without a window.
    nCmdDialog* CreateDialog(UINT templateId, UINT pageId);
    nCmdDialog& GetDialog(UINT pageId);
    // The first control of that id in the pages, in the order they were added.
    CWnd* FindDlgItem(UINT controlId);
    // Shows the page of a page id and hides the others; updates a page on an
    // update request of its id. Always FALSE: routing goes on.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

private:
    nMap<UINT, UINT, nCmdDialog, const nCmdDialog&> m_pages;
    CCmdTarget* m_pTarget = nullptr;
    CWnd* m_pParent = nullptr;
    CWnd* m_pPlaceholder = nullptr;
};
