// dlgOptions: the options dialog (template 5568, "Options"). A command
// dialog whose command target is the live options object: each control's
// command changes its option at once (kstOptions::OnCmdMsg) and each update
// pass shows the options back. While it opens it lists the burn library's
// devices and the Nero drives.
//
//   dlgOptions dialog;
//   dialog.DoModal(IDD_OPTIONS, &options);
#pragma once

#include "nCmdDialog.h"

class kstOptions;

class dlgOptions : public nCmdDialog {
public:
    BOOL OnInitDialog() override;

private:
    kstOptions* Options() const;
    void FillLists(kstOptions& options);
    // The burn library's devices that can write something, into list 1318.
    void ListBurnDevices(kstOptions& options);
    void ListNeroDrives();
    void SelectBurners(kstOptions& options);
};
