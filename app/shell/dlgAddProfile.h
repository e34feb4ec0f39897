// dlgAddProfile: asks for the name of a new named sub-profile and the
// existing one of the current output format it is based on. It works on a
// copy of the profile, which the caller fills before and takes back after
// OK. An empty name keeps the dialog open.
//
//   dlgAddProfile add(nullptr);
//   add.m_Profile = profile;
//   if (add.DoModal() == IDOK) { profile = add.m_Profile; Create(add.GetName(), add.GetBase()); }
#pragma once

#include "AfxWin.h"
#include "kstCompressProfile.h"
#include "nCmdDialogManager.h"

class dlgAddProfile : public CDialog {
public:
    explicit dlgAddProfile(CWnd* parent);
    ~dlgAddProfile() override;

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    const CString& GetName() const { return m_Name; }
    // The chosen entry (an MPEGProfile*, dsuAVICompressProfile*, ... of the
    // copy's list); null when none was chosen.
    void* GetBase() const { return m_pBase; }

    kstCompressProfile m_Profile;

private:
    nCmdDialogManager m_Manager;
    CString m_Name;
    void* m_pBase = nullptr;
};
