/*
 * Fills the About box once, when it opens. OnInitDialog sets the fixed texts, has
 * GetComponentVersions write the versions into a local table and copies the chosen rows to the
 * controls, with a label in front of the companion modules. Nothing is kept after that, so the
 * table can live on the stack.
 */
#include "dlgAbout.h"

#include "Branding.h"
#include "ComponentVersions.h"
#include "DialogsResource.h"

namespace {

// GetComponentVersions' buffers.
const int kRoom = 196;

void SetLabelled(CDialog* dialog, int id, const char* label, const char* version)
{
    CString text = label;
    text += version;
    dialog->SetDlgItemText(id, text);
}

}  // namespace

dlgAbout::dlgAbout(CWnd* parent) : CDialog(IDD_ABOUT, parent) {}

dlgAbout::~dlgAbout() = default;

BOOL dlgAbout::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_TITLE, g_szProductTitle);
    SetDlgItemText(IDC_ABOUT_MAKER1, "Copyright (C) Tervalis. All rights reserved.");
    SetDlgItemText(IDC_ABOUT_MAKER2, "http://www.tervalis.example");

    // Zeroed, so a row that receives no text shows as an empty string.
    char versions[9][kRoom] = {};
    // The references give names to the rows that are shown and keep their array size; rows 4, 7
    // and 8 are passed by index.
    char(&windows)[kRoom] = versions[0];
    char(&program)[kRoom] = versions[1];
    char(&encoderFilter)[kRoom] = versions[2];
    char(&encoderEngine)[kRoom] = versions[3];
    char(&burnEngine)[kRoom] = versions[5];
    char(&burnLibrary)[kRoom] = versions[6];
    // The MPEG library, cut library and DVB texts are collected but not shown.
    GetComponentVersions(windows, program, encoderFilter, encoderEngine, versions[4], burnEngine, burnLibrary,
                         versions[7], versions[8]);
    SetDlgItemText(IDC_ABOUT_WINDOWS, windows);
    SetDlgItemText(IDC_ABOUT_VERSION, program);
    SetLabelled(this, IDC_ABOUT_ENCODER_FILTER, "vexaPEG Engine: ", encoderFilter);
    SetLabelled(this, IDC_ABOUT_ENCODER_ENGINE, "vexaPEG DLL: ", encoderEngine);
    SetLabelled(this, IDC_ABOUT_BURN_ENGINE, "vexaBurn Engine: ", burnEngine);
    SetLabelled(this, IDC_ABOUT_BURN_LIBRARY, "vexaBurn DLL: ", burnLibrary);
    return TRUE;
}
