/*
 * Supplies the log with a modal error dialog and sets up a report list for its entries, with three
 * icons and three columns.
 */
#include "LogViews.h"

#include "CDlgError.h"
#include "nLogger.h"

namespace {

void ShowErrorDialog(const char* text)
{
    CDlgError dialog(nullptr);
    dialog.m_strMessage = text;
    dialog.DoModal();
}

}  // namespace

void UseLogErrorDialog()
{
    nLogger::SetErrorPresenter(&ShowErrorDialog);
}

void PrepareLogList(nDataList& list, CImageList& images)
{
    // One icon per level, so that the image index is the level.
    if (!images.GetSafeHandle()) {
        // The order of the calls gives information index 0, warning 1 and error 2. An image list
        // that already exists is left alone, so the icons are not added twice.
        images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 3, 1);
        ImageListAddIcon(images, LoadIconA(nullptr, IDI_INFORMATION));
        ImageListAddIcon(images, LoadIconA(nullptr, IDI_WARNING));
        ImageListAddIcon(images, LoadIconA(nullptr, IDI_ERROR));
    }
    nListCtrl::InitReportView(&list, false);
    list.InsertColumn(0, "Description", LVCFMT_LEFT, 400);
    list.InsertColumn(1, "Error", LVCFMT_LEFT, 150);
    list.InsertColumn(2, "Time", LVCFMT_CENTER, 50);
    list.SetImageList(&images, 1);
    list.SetImageList(&images, 0);
}
