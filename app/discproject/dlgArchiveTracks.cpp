/*
 * Fills the second project page: the list control gets its columns, then joins the module's track
 * map as a client, and commands go to the module through RouteCmdMsg.
 */
#include "dlgArchiveTracks.h"

#include <commctrl.h>

#include "DiscProjectResource.h"
#include "UiHelpers.h"
#include "kstArchiveModule.h"

dlgArchiveTracks::dlgArchiveTracks(kstArchiveModule& module) : CDialog(IDD_ARCHIVE_TRACKS, nullptr), m_Module(module)
{
}

void dlgArchiveTracks::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TRACKS_LIST, m_List);
}

BOOL dlgArchiveTracks::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_List to its control; the column calls
    // below need that window.
    CDialog::OnInitDialog();
    const struct {
        UINT title;
        int width;
    } columns[] = {{IDS_TRACK_COLUMN_AV, 100}, {IDS_TRACK_COLUMN_VIDEO, 100}, {IDS_TRACK_COLUMN_AUDIO, 100},
                   {IDS_TRACK_COLUMN_TITLE, 100}, {IDS_TRACK_COLUMN_LENGTH, 70}};
    int subItem = 0;
    for (const auto& column : columns)
        m_List.AddColumn(column.title, column.width, LVCFMT_LEFT, subItem++);
    m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES);
    m_List.UseSystemImageList();
    m_Module.m_Tracks.AddClient(&m_List, true);
    // FALSE leaves controls without an update handler as they are instead of disabling them.
    UpdateDialogControls(&m_Module, FALSE);
    return TRUE;
}

BOOL dlgArchiveTracks::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    return RouteCmdMsg(this, &m_Module, id, code, extra, handlerInfo);
}
