/*
 * Asks for the name of a new profile and for the existing one it is based on. OnInitDialog fills
 * the combo box with the entries of m_Profile that suit its current format, so m_Profile must be
 * set before the dialog opens. While it is open, OnCmdMsg copies the typed name into m_Name, and
 * IDOK adds the chosen entry as m_pBase. The caller reads both afterwards.
 */
#include "dlgAddProfile.h"

#include "DebugTrace.h"
#include "EncodingOptionsResource.h"

namespace {

const char kNameMissing[] = "Das Profile muss einen Namen haben !";
const int kNameLimit = 20;

template <class T> void AddEntries(CWnd* combo, nArray<T*>& list, int current)
{
    for (int i = 0; i < list.GetSize(); ++i) {
        int item = static_cast<int>(
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(list[i]->name))));
        // The item number comes from the combo box and not from i, because a sorted box may insert
        // elsewhere. The stored pointer is the list's own entry, not a copy, so it is good only as
        // long as that entry exists.
        combo->SendMessage(CB_SETITEMDATA, item, reinterpret_cast<LPARAM>(list[i]));
        if (i == current)
            combo->SendMessage(CB_SETCURSEL, item);
    }
}

}  // namespace

dlgAddProfile::dlgAddProfile(CWnd* parent) : CDialog(IDD_ADD_PROFILE, parent) {}

dlgAddProfile::~dlgAddProfile() = default;

BOOL dlgAddProfile::OnInitDialog()
{
    CDialog::OnInitDialog();
    CWnd* combo = GetDlgItem(IDC_PROFILE_COMBO);
    CWnd* name = GetDlgItem(IDC_ADD_NAME);
    if (name)
        name->SendMessage(EM_LIMITTEXT, kNameLimit);
    if (combo) {
        combo->SendMessage(CB_RESETCONTENT);
        kstCompressProfile& p = m_Profile;
        const int format = p.GetVideoFormat();
        switch (format) {
        case kstCompressProfile::FormatVCD:
        case kstCompressProfile::FormatSVCD:
        case kstCompressProfile::FormatDVD:
            for (int i = 0; i < p.MPEGProfiles.GetSize(); ++i) {
                MPEGProfile* entry = p.MPEGProfiles[i];
                // The three MPEG formats share one list, so entries of the others are skipped. The
                // current profile is an index into the whole list and is compared with i: with
                // roots VCD, DVD, DVD and current 2, an unsorted box selects item 1.
                if (entry->root != format)
                    continue;
                int item = static_cast<int>(combo->SendMessage(
                    CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(entry->name))));
                combo->SendMessage(CB_SETITEMDATA, item, reinterpret_cast<LPARAM>(entry));
                if (i == p.m_CurrentMPEGProfile)
                    combo->SendMessage(CB_SETCURSEL, item);
            }
            break;
        case kstCompressProfile::FormatAVI:
            AddEntries(combo, p.AVIProfiles, p.m_CurrentAVIProfile);
            break;
        case kstCompressProfile::FormatWMV:
            AddEntries(combo, p.WMVProfiles, p.m_CurrentWMVProfile);
            break;
        case kstCompressProfile::FormatREAL:
            AddEntries(combo, p.RealProfiles, p.m_CurrentRealProfile);
            break;
        case kstCompressProfile::Format3GP:
            AddEntries(combo, p.M3GPProfiles, p.m_CurrentM3GPProfile);
            break;
        case kstCompressProfile::FormatMP4:
            AddEntries(combo, p.MPEG4Profiles, p.m_CurrentMPEG4Profile);
            break;
        default:
            break;
        }
    }
    m_Manager.Init(this, this, GetDlgItem(IDC_ADD_GROUP));
    CString caption;
    if (caption.LoadString(IDD_ADD_PROFILE))
        SetWindowText(caption);
    return TRUE;
}

BOOL dlgAddProfile::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Higher notification codes stop here: EN_UPDATE (1024) is swallowed, while EN_CHANGE (768)
    // goes on and reaches the name case below.
    if (code > 1000)
        return TRUE;
    m_Manager.OnCmdMsg(id, code, extra, handlerInfo);
    if (!handlerInfo && code == CN_UPDATE_COMMAND_UI && extra) {
        // These three stay enabled even with an empty name; the name is checked only on IDOK.
        if (id == IDOK || id == IDCANCEL || id == IDC_ADD_NAME) {
            static_cast<CCmdUI*>(extra)->Enable(TRUE);
            return TRUE;
        }
        return FALSE;
    }
    // Handler lookups and codes outside the command range go to the base class, so the cases below
    // run only for real commands.
    if (handlerInfo || code < 0 || code > 0x8000)
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    switch (id) {
    case IDOK: {
        DbgLog((LOG_TRACE, 4, "ACTION %d", 1));
        if (m_Name.IsEmpty()) {
            ::MessageBoxA(m_hWnd, kNameMissing, "Morvantix", MB_OK | MB_ICONEXCLAMATION);
            if (CWnd* name = GetDlgItem(IDC_ADD_NAME))
                GotoDlgCtrl(name);
            // Returning without the base class keeps the dialog open for another try.
            return TRUE;
        }
        CWnd* combo = GetDlgItem(IDC_PROFILE_COMBO);
        int selected = combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
        // Without a selection CB_GETCURSEL gives -1 and the base is null. It is stored before the
        // base class handles IDOK and closes the dialog.
        m_pBase = selected >= 0 ? reinterpret_cast<void*>(combo->SendMessage(CB_GETITEMDATA, selected)) : nullptr;
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    }
    case IDCANCEL:
        DbgLog((LOG_TRACE, 4, "ACTION %d", 2));
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    case IDC_ADD_NAME: {
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        char text[80] = {};
        ::GetDlgItemTextA(m_hWnd, IDC_ADD_NAME, text, sizeof(text));
        // Kept up to date as the user types, which is why IDOK can test m_Name without reading the
        // control.
        m_Name = text;
        return TRUE;
    }
    default:
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    }
}
