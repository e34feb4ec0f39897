// The update pass of the command controls (nCmdComboBox, nCmdTreeCtrl): one
// update request to the target for each command the control holds, in the
// order the commands were added, with the control as the state's window.
#pragma once

#include "AfxWin.h"

template <class State, class Control, class CommandMap>
BOOL UpdateCommandStates(Control* control, CommandMap& commands, CCmdTarget* target, BOOL disableIfNoHandler)
{
    POSITION position = commands.GetStartPosition();
    while (position) {
        const UINT* command = nullptr;
        commands.GetNext(position, command);
        State state(control);
        state.m_nID = *command;
        state.m_pOther = control;
        state.DoUpdate(target, disableIfNoHandler);
    }
    return TRUE;
}
