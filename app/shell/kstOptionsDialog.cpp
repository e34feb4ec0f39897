// The options as the options dialog edits them: running the dialog with a
// copy to restore on Cancel, and the command handler its controls talk to.
#include "kstOptions.h"

#include <cctype>

#include "AppRegistry.h"
#include "DebugTrace.h"
#include "DialogsResource.h"
#include "dlgOptions.h"
#include "nLogger.h"

namespace {

// The language commands: the option's value and the registry's "Lang".
// "Automatic" removes the value, so that the next start follows the
// system's language.
struct LanguageChoice {
    UINT command;
    int language;
    const char* lang;  // null: no value
};
const LanguageChoice kLanguages[] = {
    {ID_LANGUAGE_AUTOMATIC, 0, nullptr},
    {ID_LANGUAGE_ENGLISH, 9, "en"},
    {ID_LANGUAGE_GERMAN, 7, "de"},
};

// The registry's "Lang" as it was before the dialog, put back by Cancel.
class SavedLang {
public:
    // Reads the value at construction, so the object must exist before the dialog runs. A result
    // of 0 counts as present, anything else as absent.
    SavedLang() : m_bExists(AppRegGetString(REGVAL_LANG, m_text, sizeof(m_text)) == 0) {}
    void Restore() const
    {
        if (m_bExists)
            AppRegSetString(REGVAL_LANG, m_text);
        else
            AppRegDeleteValue(REGVAL_LANG);
    }

private:
    // Must stay declared before m_bExists: members are initialised in declaration order, and the
    // other way round the empty initialiser would wipe the text that initialising m_bExists had
    // just read.
    char m_text[100] = "";
    bool m_bExists;
};

// The commands that set one option to a value.
struct ValueCommand {
    UINT command;
    // A pointer to an int member of iOptions. The bool options and the ints declared only in
    // kstOptions do not fit here, so OnCommand sets those in its switch.
    int iOptions::*option;
    int value;
};
// Serialize writes these values, so renumbering one would change the meaning of settings already
// stored. The splitter values are not consecutive: 0, 1, 2, 4.
const ValueCommand kValueCommands[] = {
    {ID_TIMESTAMPS_INTERNAL, &iOptions::m_nTimestampCreation, 0},
    {ID_TIMESTAMPS_EXTERNAL, &iOptions::m_nTimestampCreation, 1},
    {ID_SPLITTER_MS_DEMUXER, &iOptions::m_nMPEGSplitter, 0},
    {ID_SPLITTER_MS_SPLITTER, &iOptions::m_nMPEGSplitter, 1},
    {ID_SPLITTER_THIRD_PARTY, &iOptions::m_nMPEGSplitter, 2},
    {ID_SPLITTER_INTERNAL, &iOptions::m_nMPEGSplitter, 4},
    {ID_BURN_ENGINE_VEXABURN, &iOptions::m_nBurnEngine, 0},
    {ID_BURN_ENGINE_NERO, &iOptions::m_nBurnEngine, 1},
};

bool IsFolderEdit(UINT id)
{
    return id == IDC_OPT_OUTPUT_DIR || id == IDC_OPT_MOVIE_DIR || id == IDC_OPT_IMAGE_DIR || id == IDC_OPT_TEMP_DIR ||
           id == IDC_OPT_CAMERA_DIR;
}

bool HasFocus(CWnd* window)
{
    // Without the handle test a control that has no window would match whenever GetFocus returns
    // null.
    return window && window->GetSafeHwnd() && ::GetFocus() == window->GetSafeHwnd();
}

CString WindowText(CWnd* window)
{
    CString text;
    if (window)
        window->GetWindowText(text);
    return text;
}

// Shortens and capitalises for display only: "my-disc01" is shown as "MY-DISC0" while the stored
// id stays as it is.
CString VolumeIdShown(const CString& id)
{
    CString shown = id.Left(8);
    shown.MakeUpper();
    return shown;
}

}  // namespace

// Copies member by member, so a new option has to be added here or Cancel will not restore it.
// m_pOpenDialog is left out because it belongs to the running dialog.
void kstOptions::CopyFrom(const kstOptions& other)
{
    m_ItemDir = other.m_ItemDir;
    m_TempDir = other.m_TempDir;
    m_CameraDir = other.m_CameraDir;
    m_MovieDir = other.m_MovieDir;
    m_ImageDir = other.m_ImageDir;
    m_bDeleteTempFiles = other.m_bDeleteTempFiles;
    m_bDeleteTempImages = other.m_bDeleteTempImages;
    m_bOverwriteFiles = other.m_bOverwriteFiles;
    m_nUseInternalASPI = other.m_nUseInternalASPI;
    m_nBurnEngine = other.m_nBurnEngine;
    m_nVerifyAfterBurn = other.m_nVerifyAfterBurn;
    m_nFormatBeforeBurn = other.m_nFormatBeforeBurn;
    m_nShutDown = other.m_nShutDown;
    m_nLanguage = other.m_nLanguage;
    m_nEnableVCDMenu = other.m_nEnableVCDMenu;
    m_nAlwaysOnTop = other.m_nAlwaysOnTop;
    m_nDshowMux = other.m_nDshowMux;
    m_nTimestampCreation = other.m_nTimestampCreation;
    m_nMPEGSplitter = other.m_nMPEGSplitter;
    m_nUIMode = other.m_nUIMode;
    m_strBurner = other.m_strBurner;
    m_nBurnerIndex = other.m_nBurnerIndex;
    m_strDiskVolumeID = other.m_strDiskVolumeID;
    m_pDeviceList = other.m_pDeviceList;
    m_strNeroBurner = other.m_strNeroBurner;
    m_nAutofitDefaultMode = other.m_nAutofitDefaultMode;
}

// The controls change the live options at once, so the copy and the language value are taken
// before DoModal. Any result but IDCANCEL keeps the live values.
void kstOptions::ShowDialog()
{
    dlgOptions* dialog = new dlgOptions;
    kstOptions* saved = new kstOptions;
    saved->CopyFrom(*this);
    const SavedLang lang;
    // While DoModal runs, this lets DialogItem find the controls. Clearing it afterwards keeps
    // later messages away from the dialog, which is about to be deleted.
    m_pOpenDialog = dialog;
    INT_PTR result = dialog->DoModal(IDD_OPTIONS, this);
    m_pOpenDialog = nullptr;
    if (result == IDCANCEL) {
        // The device list is the burn library's latest, whatever the
        // options held before.
        BurnDeviceList* devices = m_pDeviceList;
        // Brings back option values only; folders created on disk while the dialog was open
        // remain.
        CopyFrom(*saved);
        m_pDeviceList = devices;
        lang.Restore();
    }
    delete saved;
    delete dialog;
}

void kstOptions::ShowNotice(const char* text)
{
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

void kstOptions::Beep()
{
    MessageBeep(0xFFFFFFFF);
}

bool kstOptions::BrowseFolder(nFilePath& folder)
{
    return folder.BrowseFolder(CString());
}

nFilePath* kstOptions::FolderOf(UINT id)
{
    switch (id) {
    case IDC_OPT_OUTPUT_DIR:
    case IDC_OPT_OUTPUT_BROWSE:
        return &m_ItemDir;
    case IDC_OPT_MOVIE_DIR:
    case IDC_OPT_MOVIE_BROWSE:
        return &m_MovieDir;
    case IDC_OPT_IMAGE_DIR:
    case IDC_OPT_IMAGE_BROWSE:
        return &m_ImageDir;
    case IDC_OPT_TEMP_DIR:
    case IDC_OPT_TEMP_BROWSE:
        return &m_TempDir;
    default:
        return &m_CameraDir;
    }
}

CWnd* kstOptions::DialogItem(UINT id) const
{
    // Null while no dialog is open or its window does not exist, so callers have to test the
    // result.
    return m_pOpenDialog && m_pOpenDialog->GetSafeHwnd() ? m_pOpenDialog->GetDlgItem(static_cast<int>(id)) : nullptr;
}

void kstOptions::MoveFoldersUnderOutput()
{
    const char* root = m_ItemDir;
    m_MovieDir.SetFolder(root);
    m_ImageDir.SetFolder(root);
    m_TempDir.SetFolder(root);
}

void kstOptions::TakeVolumeId(CWnd* edit)
{
    // Cut to 8 before filtering, so a dropped character is not made up for by a later one:
    // "ab-cdefghi" is cut to "ab-cdefg" and becomes "ABCDEFG" with one beep.
    CString typed = WindowText(edit).Left(8);
    CString kept;
    for (int i = 0; i < typed.GetLength(); ++i) {
        // The unsigned char cast keeps characters above 127 from reaching toupper as negative
        // values, which it does not allow.
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[i])));
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            kept += c;
        else
            Beep();
    }
    m_strDiskVolumeID = kept;
    // Rewriting the edit raises EN_CHANGE again and so re-enters this method; by then the text
    // holds only permitted characters, the comparison finds it equal and the recursion ends.
    // Rewriting also puts the caret at the start, hence the move to the end.
    if (kept != WindowText(edit)) {
        edit->SetWindowText(kept);
        edit->SendMessage(EM_SETSEL, kept.GetLength(), kept.GetLength());
    }
}

BOOL kstOptions::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    DbgLog((LOG_TRACE, 3, "kstOptions::OnCmdMsg %d %d", static_cast<int>(id), code));
    // MFC passes handler info when it only asks who would handle a command, so nothing may be
    // changed then.
    if (!handlerInfo) {
        if (code == CN_UPDATE_COMMAND_UI && id != 0 && extra)
            OnUpdate(id, static_cast<CCmdUI*>(extra));
        else if (code >= 0 && code <= 0x8000)
            OnCommand(id, code);
    }
    DbgLog((LOG_TRACE, 3, "kstOptions::EndSwitch"));
    return TRUE;
}

// Tries the switch first, then the language table, the value table and last the range of burn
// devices. The first match returns; an id that fits none of them changes nothing.
void kstOptions::OnCommand(UINT id, int code)
{
    auto trace = [id] { DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id))); };
    switch (id) {
    case IDC_OPT_SHUTDOWN:
    case IDC_OPT_DSHOW_MUX:
    case IDC_OPT_INTERNAL_ASPI:
    case IDC_OPT_VERIFY:
    case IDC_OPT_VCD_MENU:
    case IDC_OPT_DELETE_MOVIES:
    case IDC_OPT_DELETE_IMAGES:
    case IDC_OPT_OVERWRITE: {
        if (code != BN_CLICKED)
            return;
        trace();
        // The two arrays are matched by index and must keep the same order. Any value other than 0
        // counts as on and turns to 0.
        int* flags[] = {&m_nShutDown, &m_nDshowMux, &m_nUseInternalASPI, &m_nVerifyAfterBurn, &m_nEnableVCDMenu};
        UINT flagIds[] = {IDC_OPT_SHUTDOWN, IDC_OPT_DSHOW_MUX, IDC_OPT_INTERNAL_ASPI, IDC_OPT_VERIFY, IDC_OPT_VCD_MENU};
        for (int i = 0; i < 5; ++i)
            if (flagIds[i] == id)
                *flags[i] = *flags[i] == 0 ? 1 : 0;
        if (id == IDC_OPT_DELETE_MOVIES)
            m_bDeleteTempFiles = !m_bDeleteTempFiles;
        else if (id == IDC_OPT_DELETE_IMAGES)
            m_bDeleteTempImages = !m_bDeleteTempImages;
        else if (id == IDC_OPT_OVERWRITE)
            m_bOverwriteFiles = !m_bOverwriteFiles;
        return;
    }
    case IDC_OPT_MOVIE_BROWSE:
    case IDC_OPT_IMAGE_BROWSE:
    case IDC_OPT_TEMP_BROWSE:
    case IDC_OPT_CAMERA_BROWSE: {
        trace();
        BrowseFolder(*FolderOf(id));
        CheckFolders();
        return;
    }
    case IDC_OPT_OUTPUT_BROWSE:
        trace();
        // The working folders follow only when a folder was really chosen. CheckFolders comes
        // after the move, so that it creates the new paths and not the old ones.
        if (BrowseFolder(m_ItemDir))
            MoveFoldersUnderOutput();
        CheckFolders();
        return;
    case IDC_OPT_OUTPUT_DIR:
    case IDC_OPT_MOVIE_DIR:
    case IDC_OPT_IMAGE_DIR:
    case IDC_OPT_TEMP_DIR:
    case IDC_OPT_CAMERA_DIR: {
        CWnd* edit = DialogItem(id);
        // Only what the user types: the update pass writes the edits too.
        if (code != EN_CHANGE || !HasFocus(edit))
            return;
        trace();
        CString text = WindowText(edit);
        if (id == IDC_OPT_OUTPUT_DIR) {
            // Each change moves the working folders in memory only. Nothing is created on disk
            // until OK or a browse button calls CheckFolders; otherwise every partly typed path
            // would leave folders behind.
            m_ItemDir = text;
            MoveFoldersUnderOutput();
        } else {
            *FolderOf(id) = text;
        }
        return;
    }
    case IDC_OPT_VOLUME_ID: {
        CWnd* edit = DialogItem(id);
        if (code != EN_CHANGE || !HasFocus(edit))
            return;
        trace();
        TakeVolumeId(edit);
        return;
    }
    case IDC_OPT_NERO_DRIVES: {
        trace();
        CWnd* list = DialogItem(id);
        int selection = list ? static_cast<int>(list->SendMessage(CB_GETCURSEL)) : CB_ERR;
        if (selection != CB_ERR) {
            int length = static_cast<int>(list->SendMessage(CB_GETLBTEXTLEN, selection));
            CString text;
            // The length excludes the terminating null, so one more character is reserved;
            // ReleaseBuffer then sets the string's length from that null.
            list->SendMessage(CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
            text.ReleaseBuffer();
            m_strNeroBurner = text;
        }
        return;
    }
    case IDOK:
        trace();
        CheckFolders();
        return;
    case ID_AUTOFIT_MINIMIZED:
    case ID_AUTOFIT_BEST_QUALITY:
        trace();
        m_nAutofitDefaultMode = id == ID_AUTOFIT_MINIMIZED ? 0 : 1;
        return;
    }
    for (const LanguageChoice& choice : kLanguages) {
        if (choice.command != id)
            continue;
        trace();
        m_nLanguage = choice.language;
        if (choice.lang)
            AppRegSetString(REGVAL_LANG, choice.lang);
        else
            AppRegDeleteValue(REGVAL_LANG);
        // A notice, not a fault: the choice is taken.
        CString notice;
        notice.LoadString(IDS_APPLIED_NEXT_START);
        ShowNotice(notice);
        return;
    }
    for (const ValueCommand& command : kValueCommands) {
        if (command.command != id)
            continue;
        trace();
        this->*command.option = command.value;
        return;
    }
    int count = m_pDeviceList ? m_pDeviceList->count : 0;
    // The lower bound is tested first because id is unsigned and the subtraction would wrap. With
    // 3 devices the offsets 0 to 2 pass; without a list the count is 0 and none does.
    if (id >= ID_BURN_DEVICE_FIRST && static_cast<int>(id - ID_BURN_DEVICE_FIRST) < count) {
        trace();
        int index = static_cast<int>(id - ID_BURN_DEVICE_FIRST);
        const BurnDevice* device = m_pDeviceList->devices[index];
        Log("CD Device ComboBox");
        m_strBurner = device && device->name ? device->name : "";
        m_nBurnerIndex = index;
        Log("BurnOptions: IntASPI=%d, nID=%d, ", m_nUseInternalASPI, static_cast<int>(id));
    }
}

void kstOptions::OnUpdate(UINT id, CCmdUI* state)
{
    bool handled = true;
    switch (id) {
    case IDC_OPT_DELETE_MOVIES:
        state->SetCheck(m_bDeleteTempFiles ? 1 : 0);
        break;
    case IDC_OPT_DELETE_IMAGES:
        state->SetCheck(m_bDeleteTempImages ? 1 : 0);
        break;
    case IDC_OPT_OVERWRITE:
        state->SetCheck(m_bOverwriteFiles ? 1 : 0);
        break;
    case IDC_OPT_VOLUME_ID:
    case IDC_OPT_OUTPUT_DIR:
    case IDC_OPT_MOVIE_DIR:
    case IDC_OPT_IMAGE_DIR:
    case IDC_OPT_TEMP_DIR:
    case IDC_OPT_CAMERA_DIR: {
        CWnd* edit = DialogItem(id);
        // An edit being typed in is left alone, or the stored text would overwrite the user's
        // input under the caret.
        if (!edit || HasFocus(edit))
            break;
        CString text;
        if (id == IDC_OPT_VOLUME_ID)
            text = VolumeIdShown(m_strDiskVolumeID);
        else
            text = FolderOf(id)->GetPath();
        // Rewriting an unchanged text would move the caret and flicker.
        if (WindowText(edit) != text)
            edit->SetWindowText(text);
        break;
    }
    case ID_BURN_ENGINE_VEXABURN:
        if (CWnd* devices = DialogItem(IDC_OPT_DEVICES)) {
            // With the two engine values the commands set, exactly one list shows: 0 shows this
            // one and hides the Nero drives, 1 does the reverse.
            devices->ShowWindow(m_nBurnEngine == 1 ? SW_HIDE : SW_SHOW);
            devices->EnableWindow(TRUE);
        }
        break;
    case ID_BURN_ENGINE_NERO:
        if (CWnd* drives = DialogItem(IDC_OPT_NERO_DRIVES)) {
            drives->ShowWindow(m_nBurnEngine != 0 ? SW_SHOW : SW_HIDE);
            drives->EnableWindow(TRUE);
        }
        break;
    default:
        // An id the switch does not name is enabled only below 0x8000; from there up its state is
        // left untouched.
        handled = IsFolderEdit(id) || id < 0x8000;
        break;
    }
    if (handled)
        state->Enable(TRUE);
}
