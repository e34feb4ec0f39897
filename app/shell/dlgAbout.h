// dlgAbout: the About box ("Info"): product title, program version, maker
// lines, Windows version and the versions of the companion modules, read by
// GetComponentVersions as the start-up log reads them.
#pragma once

#include "AfxWin.h"

class dlgAbout : public CDialog {
public:
    explicit dlgAbout(CWnd* parent);
    ~dlgAbout() override;

protected:
    BOOL OnInitDialog() override;
};
