// nCmdDialog: a dialog that hands every command and update request of its
// controls to a command target (the application, a module, the options),
// so the same command ids work from menus, pages and dialogs alike.
//
//   nCmdDialog dialog;
//   dialog.DoModal(IDD_OPTIONS, &options);   // OK and Cancel end it
//
// As a modeless page (see nCmdDialogManager) OK and Cancel are only passed
// on: Enter and Escape never close a page. A trackbar's horizontal scroll
// becomes its control id's command. Command combo boxes are updated after
// every routed command, and command groups let a target update a chosen
// set of controls at once.
#pragma once

#include "AfxWin.h"
#include "nCmdComboBox.h"
#include "nMap.h"

class COXToolTipCtrl;

class nCmdDialog : public CDialog {
public:
    typedef nMap<UINT, UINT, HWND, HWND> CommandWindows;

    nCmdDialog();
    ~nCmdDialog() override;

    using CDialog::DoModal;
    INT_PTR DoModal(UINT templateId, CCmdTarget* target);
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    CCmdTarget* GetCommandTarget() const { return m_pTarget; }
    void SetCommandTarget(CCmdTarget* target) { m_pTarget = target; }

    // The command combo box of a control, subclassed onto the control.
    nCmdComboBox& GetCommandCombo(UINT controlId);
    // The same wrapper, created unattached when missing.
    nCmdComboBox& FindCommandCombo(UINT controlId);

    // Adds command ids (a list ended by 0) to a named group.
    void AddCommandGroup(const char* group, UINT commandId, ...);
    // An update pass over the group's controls; a null target means the
    // dialog's command target.
    void UpdateCommandGroup(const char* group, CCmdTarget* target, BOOL disableIfNoHandler);

    // A tooltip the dialog owns from now on (deleted with it); mouse
    // messages are relayed to it.
    void SetToolTip(COXToolTipCtrl* toolTip);
    COXToolTipCtrl* GetToolTip() const { return m_pToolTip; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RefreshGroupWindows();

    CCmdTarget* m_pTarget = nullptr;
    nMap<UINT, UINT, nCmdComboBox, const nCmdComboBox&> m_combos;
    bool m_bModalRun = false;
    COXToolTipCtrl* m_pToolTip = nullptr;
    nMap<CString, const char*, CommandWindows, const CommandWindows&> m_groups;
    bool m_bHasGroups = false;
};
