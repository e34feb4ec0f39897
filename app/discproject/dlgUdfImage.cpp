/*
 * Presents the module's UDF image settings in a dialog, giving the video folder a default only
 * when none is set, so an earlier choice survives reopening.
 */
#include "dlgUdfImage.h"

#include "DiscProjectEditorsResource.h"
#include "UiHelpers.h"
#include "kstArchiveModule.h"

dlgUdfImage::dlgUdfImage(kstArchiveModule& module) : CDialog(IDD_UDF_IMAGE, nullptr), m_Module(module)
{
}

BOOL dlgUdfImage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The folder the DVD road authors into, until the user picks another.
    if (m_Module.m_VideoTsFolder.IsEmpty())
        m_Module.m_VideoTsFolder = m_Module.DefaultDvdFolder();
    // Comes after the default so that the folder can show.
    UpdateDialogControls(&m_Module, FALSE);
    return TRUE;
}

BOOL dlgUdfImage::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    return RouteCmdMsg(this, &m_Module, id, code, extra, handlerInfo);
}
