/*
 * Fills the media-size box from a run of command ids and turns a click on Next into OK before the
 * base dialog routes it.
 */
#include "dlgArchiveProject.h"

#include "DiscProjectResource.h"

BOOL dlgArchiveProject::OnInitDialog()
{
    nCmdDialog::OnInitDialog();
    nCmdComboBox& sizes = GetCommandCombo(IDC_PROJECT_MEDIA_SIZE);
    for (UINT id = FirstSizeCommand; id <= LastSizeCommand; ++id)
        sizes.AddCommand(id);
    sizes.SetCurSel(1);
    return TRUE;
}

BOOL dlgArchiveProject::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Code 0 is the click; an update query for the button keeps its own id.
    if (id == IDC_PROJECT_NEXT && code == 0)
        id = IDOK;
    return nCmdDialog::OnCmdMsg(id, code, extra, handlerInfo);
}
