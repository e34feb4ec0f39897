/*
 * Maps command ids to modal dialogs and runs each to its end before returning. RunCommandDialog
 * returns true once a dialog was run, whether it was confirmed or cancelled, and false for an id
 * it does not handle. ChoosePriorityIndex is called separately and returns a list index.
 */
#include "ShellDialogs.h"

#include "CDecoderSelectDlg.h"
#include "CDlgMultiplex.h"
#include "DebugTrace.h"
#include "Selector.h"
#include "ShellResource.h"
#include "TranslateText.h"
#include "dlgAbout.h"
#include "dlgFloatVideo.h"
#include "kstApp.h"
#include "kstMainDlg.h"
#include "nLogger.h"

namespace {

void RunMultiplex(int mode)
{
    CDlgMultiplex* tool = new CDlgMultiplex(nullptr);
    tool->m_nMode = mode;
    tool->DoModal();
    delete tool;
}

void RunCodecs()
{
    CDecoderSelectDlg* codecs = new CDecoderSelectDlg(nullptr);
    // The list is filled first, so that SelectByName has entries to search.
    codecs->Enumerate();
    codecs->SelectByName("Tervalis");
    CString name;
    codecs->GetSelectedName(name);
    Log("Default MPEG2 Video Decoder: %s", static_cast<const char*>(name));
    if (codecs->DoModal() == IDOK) {
        codecs->GetSelectedName(name);
        Log("Selected MPEG2 Video Decoder: %s", static_cast<const char*>(name));
    }
    delete codecs;
}

void RunFloatVideo(kstApp& app)
{
    // Without a main dialog or window the floating video still runs; only the hiding, showing and
    // mode change are skipped.
    iMainDlg* main = GetMainDlg();
    HWND mainWindow = main ? main->GetHwnd() : nullptr;
    if (mainWindow)
        ::ShowWindow(mainWindow, SW_HIDE);
    {
        // The inner block destroys the floating dialog before the main window is shown again.
        dlgFloatVideo floating(nullptr);
        floating.DoModal();
    }
    if (mainWindow)
        ::ShowWindow(mainWindow, SW_SHOW);
    if (main)
        main->SetMode(app.GetUIMode());
}

}  // namespace

int ChoosePriorityIndex(int current)
{
    Selector choice(nullptr);
    // The string ids must be consecutive, in the order high, normal, low: the position in the list
    // is the returned value, so IDS_PRIORITY_HIGH gives 0.
    for (UINT id = IDS_PRIORITY_HIGH; id <= IDS_PRIORITY_LOW; ++id)
        choice.m_Texts.Add(TranslateText(id));
    choice.m_nSelected = current;
    return choice.DoModal() == IDOK ? choice.m_nSelected : -1;
}

bool RunCommandDialog(kstApp& app, UINT commandId)
{
    switch (commandId) {
    case ID_ABOUT: {
        dlgAbout about(app.GetMainWnd());
        about.DoModal();
        return true;
    }
    case ID_MULTIPLEX:
        RunMultiplex(CDlgMultiplex::MODE_MULTIPLEX);
        return true;
    case ID_DEMULTIPLEX:
        RunMultiplex(CDlgMultiplex::MODE_DEMULTIPLEX);
        return true;
    case ID_SHOW_CODECS:
        RunCodecs();
        return true;
    case ID_FLOAT_VIDEO:
        RunFloatVideo(app);
        return true;
    }
    return false;
}
