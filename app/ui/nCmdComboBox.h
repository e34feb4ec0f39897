// nCmdComboBox: a combo box whose items are command ids. Choosing an item
// sends the item's command to the parent as a plain WM_COMMAND; a target's
// update handler that checks a command (SetCheck(1)) selects its item.
//
//   nCmdComboBox& formats = dialog.GetCommandCombo(IDC_FORMAT);
//   formats.AddCommand(ID_FORMAT_VCD);          // text from the string table
//   formats.AddCommand(ID_FORMAT_DVD, "DVD");
#pragma once

#include "AfxWin.h"
#include "nArray.h"
#include "nMap.h"

class nCmdComboBox : public CComboBox {
public:
    // The update state of one command of the box; its other window is the box.
    class CCmdUI : public ::CCmdUI {
    public:
        explicit CCmdUI(nCmdComboBox* combo) : m_pCombo(combo) {}
        // A check selects the command's item; clearing does nothing.
        void SetCheck(int check = 1) override;

    private:
        nCmdComboBox* m_pCombo;
    };

    nCmdComboBox() = default;
    ~nCmdComboBox() override;

    // Appends an item with the text, the command's string resource, or
    // "No resource string for command %d."; its data is the command id.
    int AddCommand(UINT commandId, const char* text = nullptr);
    // AddCommand for each text, with ids counting up from the first.
    void AddCommands(UINT firstCommandId, const nArray<CString>& texts);
    void ResetContent();
    // Selects the command's item (the first item for an unknown command);
    // false, and nothing changed, while the list is dropped down.
    bool SelectCommand(UINT commandId);
    // An update request to the target for every command of the box, in the
    // order they were added.
    BOOL UpdateCommandUI(CCmdTarget* target, BOOL disableIfNoHandler);

    int GetCommandCount() const { return m_commands.GetCount(); }
    // The item index stored for a command; -1 when the command is unknown.
    int FindCommand(UINT commandId);

protected:
    afx_msg void OnSelEndOk();
    DECLARE_MESSAGE_MAP()

private:
    nMap<UINT, UINT, UINT, UINT> m_commands;  // command id -> item index
};
