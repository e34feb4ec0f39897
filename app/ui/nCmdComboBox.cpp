/*
 * Links combo box items and commands both ways: m_commands maps a command id to an item index, and
 * the item's data holds the id for the way back. OnSelEndOk reads that data to send a command,
 * while an update pass reaches SelectCommand through SetCheck. The stored indexes follow the order
 * of adding, so the box must not sort its items.
 */
#include "nCmdComboBox.h"

#include "CommandStateUpdate.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(nCmdComboBox, CComboBox)
ON_CONTROL_REFLECT(CBN_SELENDOK, OnSelEndOk)
END_MESSAGE_MAP()

void nCmdComboBox::CCmdUI::SetCheck(int check)
{
    if (check)
        m_pCombo->SelectCommand(m_nID);
}

nCmdComboBox::~nCmdComboBox() = default;

int nCmdComboBox::AddCommand(UINT commandId, const char* text)
{
    // The lookup inserts the id first, so the count already includes it: the first command gets
    // index 0, the second 1.
    UINT& index = m_commands[commandId];
    // A command added twice keeps the index of the last item added before.
    index = static_cast<UINT>(m_commands.GetCount() - 1);
    CString label;
    if (text)
        label = text;
    else if (!label.LoadString(commandId))
        label.Format("No resource string for command %d.", commandId);
    int item = AddString(label);
    return SetItemData(item, commandId);
}

void nCmdComboBox::AddCommands(UINT firstCommandId, const nArray<CString>& texts)
{
    for (int i = 0; i < texts.GetSize(); ++i)
        AddCommand(firstCommandId + static_cast<UINT>(i), texts[i]);
}

void nCmdComboBox::ResetContent()
{
    m_commands.RemoveAll();
    CComboBox::ResetContent();
}

bool nCmdComboBox::SelectCommand(UINT commandId)
{
    // An update pass would otherwise move the highlight while the user is still choosing from the
    // open list.
    if (GetDroppedState())
        return false;
    UINT index = 0;
    if (!m_commands.Lookup(commandId, index))
        m_commands[commandId] = 0;
    SetCurSel(static_cast<int>(index));
    return true;
}

int nCmdComboBox::FindCommand(UINT commandId)
{
    UINT index = 0;
    return m_commands.Lookup(commandId, index) ? static_cast<int>(index) : -1;
}

BOOL nCmdComboBox::UpdateCommandUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    return UpdateCommandStates<CCmdUI>(this, m_commands, target, disableIfNoHandler);
}

void nCmdComboBox::OnSelEndOk()
{
    // SetCurSel raises no CBN_SELENDOK, so a selection made by an update pass does not return here
    // as a command.
    int selected = GetCurSel();
    if (selected < 0)
        return;
    UINT command = static_cast<UINT>(GetItemData(selected));
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}
