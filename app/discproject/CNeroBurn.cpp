/*
 * Runs a dialog that burns an image file through the vexaBurn library or NeroAPI. Changing the
 * engine shuts NeroAPI down and sets up the chosen one, which fills the burner box; OnBurn then
 * checks the image and passes it to that engine. NeroAPI calls back with the dialog as user data,
 * while the library's log callback has no argument and finds the dialog through a global pointer.
 * An abort is a flag that NeroAPI picks up from the callbacks' results, and an event that OnClose
 * waits for.
 */
#include "CNeroBurn.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <vexaburn.h>

#include "BurnEngineDll.h"
#include "BurnResource.h"
#include "DiscProjectHost.h"
#include "ExportBinding.h"
#include "kstArchiveModule.h"
#include "nFilePath.h"
#include "nLogger.h"

namespace {

// The dialog constructed last, for DllLogCallback; null when that one is gone.
CNeroBurn* g_pCurrentBurn = nullptr;
NeroGlue g_NeroGlue;
NeroDriveList* g_pNeroDrives = nullptr;

// Pairs of label and pattern separated by |, with || at the end, as CFileDialog expects them.
const char kImageFilter[] =
    "Image Files (*.iso;*.cue)|*.iso;*.cue|Iso Files (*.Iso)|*.iso|cue Files (*.cue)|*.cue|Nero Images (*.Nrg)| "
    "*.nrg|All Files (*.*)|*.*||";
const char kNeroImageFilter[] = "Image Files (*.nrg)|*.nrg|All Files (*.*)|*.*||";

// InitNeroApi stores the dialog's this pointer as user data, so the cast gives back the same
// object.
CNeroBurn* Self(void* user)
{
    return static_cast<CNeroBurn*>(user);
}

// Compares exactly, including case. The length test comes first, so a text shorter than the ending
// is refused before the pointer could start in front of it.
bool EndsWith(const CString& text, const char* ending)
{
    int size = static_cast<int>(std::strlen(ending));
    return text.GetLength() >= size && std::strcmp(static_cast<const char*>(text) + text.GetLength() - size, ending) == 0;
}

// Cuts a text that is too long and still ends it with a zero; null gives an empty text. The size
// must be that of the whole buffer.
void CopyText(char* buffer, size_t size, const char* text)
{
    std::snprintf(buffer, size, "%s", text ? text : "");
}

// A code without its own text gets the general one, so the log has a line for whatever NeroInit
// returns.
const char* NeroInitText(int result)
{
    switch (result) {
    case NEROAPI_INIT_OK: return "Init NeroAPI Ok.";
    case NEROAPI_INIT_INVALID_ARGS: return "The arguments are not valid.";
    case NEROAPI_INIT_INVALID_SERIAL_NUM: return "The serial number is not valid.";
    case NEROAPI_INIT_DEMOVERSION_EXPIRED: return "The demo version has expired.";
    case NEROAPI_INIT_CANNOT_LOCK: return "NeroAPI cannot be locked: another program uses it.";
    default: return "An error occured. The type of error cannot be determined.";
    }
}

const char* NeroBurnText(int result)
{
    switch (result) {
    case NEROAPI_BURN_OK: return "BurnCD() : Ok !";
    case NEROAPI_BURN_UNKNOWN_CD_FORMAT: return "BurnCD() : unknown CD format";
    case NEROAPI_BURN_INVALID_DRIVE: return "BurnCD() : invalid drive";
    case NEROAPI_BURN_FAILED: return "BurnCD() : burn failed";
    case NEROAPI_BURN_FUNCTION_NOT_ALLOWED: return "BurnCD() : function not allowed";
    case NEROAPI_BURN_DRIVE_NOT_ALLOWED: return "BurnCD() : drive not allowed";
    case NEROAPI_BURN_USER_ABORT: return "BurnCD() : user aborted";
    case NEROAPI_BURN_BAD_MESSAGE_FILE: return "BurnCD() : bad message file";
    default: return "BurnCD() : unknown error";
    }
}

}  // namespace

nEvent& NeroAbortEvent()
{
    // Created at the first call. The dialog's constructor makes one, so the event exists before a
    // callback or OnClose needs it.
    static nEvent event(true);
    return event;
}

// The Close button runs OnCancel and so raises the abort flag; WM_CLOSE goes to OnClose, which may
// wait for the abort event.
BEGIN_MESSAGE_MAP(CNeroBurn, CDialog)
ON_BN_CLICKED(IDC_BURN_START, OnBurn)
ON_BN_CLICKED(IDC_BURN_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_BURN_ABORT, OnAbort)
ON_BN_CLICKED(IDC_BURN_CLOSE, OnCancel)
ON_BN_CLICKED(IDC_BURN_INTERNAL_ASPI, OnEngineChange)
ON_CBN_SELCHANGE(IDC_BURN_ENGINE, OnEngineChange)
ON_CBN_EDITCHANGE(IDC_BURN_ENGINE, OnEngineChange)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CNeroBurn::CNeroBurn(CWnd* parent) : CDialog(IDD_NERO_BURN, parent), m_Nero(g_NeroGlue), m_pDrives(g_pNeroDrives)
{
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_NERO_BURN));
    // These texts are members because InitNeroApi puts pointers to them, not copies, into the
    // settings record.
    CopyText(m_NeroLanguageFile, sizeof m_NeroLanguageFile, "Nero.txt");
    CopyText(m_NeroSoftware, sizeof m_NeroSoftware, "Nero - Burning Rom");
    CopyText(m_NeroVendor, sizeof m_NeroVendor, "ahead");
    CopyText(m_NeroFiles, sizeof m_NeroFiles, "NeroFiles");
    std::memset(&m_NeroProgress, 0, sizeof m_NeroProgress);
    std::memset(&m_NeroSettings, 0, sizeof m_NeroSettings);
    NeroAbortEvent();
    g_pCurrentBurn = this;
}

CNeroBurn::~CNeroBurn()
{
    // The burn library was loaded for this dialog (one more reference of
    // the process's module); NeroAPI stays for the next DoneNeroApi.
    if (m_hBurnLibrary)
        ::FreeLibrary(m_hBurnLibrary);
    m_hBurnLibrary = nullptr;
    // Cleared only when it still points here: a dialog constructed later may have taken it over.
    if (g_pCurrentBurn == this)
        g_pCurrentBurn = nullptr;
}

void CNeroBurn::SetInitialFolder(const char* folder)
{
    m_InitialFolder = folder ? folder : "";
}

void CNeroBurn::DoDataExchange(CDataExchange* pDX)
{
    // Ties the control members to the windows of the template; before this has run they have no
    // window.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BURN_ENGINE, m_Engine);
    DDX_Control(pDX, IDC_BURN_BURNER, m_Burner);
    DDX_Control(pDX, IDC_BURN_FILE, m_File);
    DDX_Control(pDX, IDC_BURN_LOG, m_Log);
    DDX_Control(pDX, IDC_BURN_START, m_BurnButton);
    DDX_Control(pDX, IDC_BURN_INTERNAL_ASPI, m_InternalAspi);
    DDX_Control(pDX, IDC_BURN_PROGRESS, m_Progress);
}

BOOL CNeroBurn::OnInitDialog()
{
    // The base call runs DoDataExchange, so the control members can be used only after it.
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // The position is the meaning: OnEngineChange takes index 0 as vexaBurn and the rest as nero,
    // so this order must stay.
    if (m_Engine.GetCount() == 0) {
        m_Engine.AddString("vexaBurn");
        m_Engine.AddString("nero");
    }
    m_BurnButton.EnableWindow(TRUE);
    m_File.SetWindowText(m_ImagePath);
    m_Engine.SetCurSel(m_nEngine);
    // SetCurSel sends no selection notice, so the handler is called by hand to set up the first
    // engine.
    OnEngineChange();
    return TRUE;
}

// Adds one line to the log box and scrolls to it. The whole text is read and written back; a null
// line counts as empty.
void CNeroBurn::AppendLog(const char* line)
{
    // Callbacks can log while the box has no window; the line is dropped then.
    if (!m_Log.GetSafeHwnd())
        return;
    CString text;
    m_Log.GetWindowText(text);
    // The line break goes in front of a new line, not after it, so the log does not end in an
    // empty line.
    if (!text.IsEmpty())
        text += "\r\n";
    text += line ? line : "";
    m_Log.SetWindowText(text);
    // Scrolls by the full number of lines, which is more than needed; an edit control stops at its
    // last line.
    m_Log.LineScroll(m_Log.GetLineCount());
}

void CNeroBurn::OnEngineChange()
{
    // Only index 0 means the library. No selection, which is -1, counts as nero as well.
    m_nEngine = m_Engine.GetCurSel() == 0 ? 0 : 1;
    // Choosing the engine that is already set up does nothing, so the burner box keeps its
    // selection.
    if (m_nEngine == m_nLastEngine)
        return;
    m_pDevices = nullptr;
    // Must run before the new engine is set up; it returns at once when NeroAPI is not connected.
    DoneNeroApi();
    if (m_nEngine == 0)
        SetUpBurnLibrary();
    else
        InitNeroApi(&m_Burner);
    m_nLastEngine = m_nEngine;
}

// Loads the library, tells it which ASPI to use and lists its devices. The ASPI choice comes
// before the device query, so the query runs under it.
void CNeroBurn::SetUpBurnLibrary()
{
    bool internal = m_InternalAspi.GetCheck() == BST_CHECKED;
    AppendLog("\r\nInit vexaBURN API");
    // Loaded once and kept, because the destructor gives back a single reference.
    if (!m_hBurnLibrary)
        m_hBurnLibrary = LoadBurnEngineDll();
    if (!m_hBurnLibrary) {
        if (g_Logger)
            g_Logger->Warning("...failed!!!");
        return;
    }
    // A library without this export is still used: the lack is logged and the device query
    // follows.
    if (BurnSetUseInternalFn setUseInternal =
            BindExport<BurnSetUseInternalFn>(m_hBurnLibrary, BURN_EXPORT_SET_USE_INTERNAL))
        setUseInternal(internal ? 1 : 0);
    else
        AppendLog("Illegal Burning DLL");
    AppendLog(internal ? "Internal ASPI" : "External ASPI");
    BurnGetInformationsFn getInformations =
        BindExport<BurnGetInformationsFn>(m_hBurnLibrary, BURN_EXPORT_GET_INFORMATIONS);
    if (!getInformations) {
        AppendLog("Illegal Burning DLL");
        m_Burner.SetCurSel(0);
        return;
    }
    BurnDeviceList* list = nullptr;
    getInformations(&list);
    m_Burner.ResetContent();
    m_pDevices = list;
    for (int i = 0; list && i < list->count; ++i) {
        const BurnDevice* device = list->devices ? list->devices[i] : nullptr;
        // The call logs the device as well as testing it, so it has to run for devices that do not
        // end up in the box.
        if (LogBurnDeviceCaps(device))
            m_Burner.AddString(device->name ? device->name : "");
    }
    m_Burner.SetCurSel(0);
}

// Connects to NeroAPI, starts it and lists its drives. Returns 1 when the DLL cannot be opened and
// NeroInit's code when that fails; finding no drive still returns 0, so 0 does not promise a
// burner.
int CNeroBurn::InitNeroApi(CComboBox* drives)
{
    AppendLog("\r\nInit NeroBurn API");
    m_bAbort = false;
    if (!m_Nero.Connected() && !NeroGlueConnect(&m_Nero)) {
        AppendLog("Cannot open NeroAPI.DLL");
        return 1;
    }
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    m_Nero.NeroGetAPIVersionEx(&major, &minor, &release, &build, nullptr);
    char line[128];
    std::snprintf(line, sizeof line, "Nero API version %d. %d. %d. %d.", major, minor, release, build);
    AppendLog(line);

    // Starts from zeros, so a field not set below is null or 0 and not left from an earlier start.
    std::memset(&m_NeroSettings, 0, sizeof m_NeroSettings);
    m_NeroSettings.neroFilesPath = m_NeroFiles;
    m_NeroSettings.vendor = m_NeroVendor;
    m_NeroSettings.software = m_NeroSoftware;
    m_NeroSettings.languageFile = m_NeroLanguageFile;
    m_NeroSettings.idle = IdleCallback;
    m_NeroSettings.idleUserData = this;
    m_NeroSettings.userDialog = UserDialogCallback;
    m_NeroSettings.userDialogUserData = this;
    m_NeroProgress.progress = ProgressCallback;
    m_NeroProgress.aborted = AbortedCallback;
    m_NeroProgress.addLogLine = AddLogLineCallback;
    m_NeroProgress.setPhase = SetPhaseCallback;
    m_NeroProgress.userData = this;
    m_NeroProgress.disableAbort = nullptr;
    m_NeroProgress.setMajorPhase = SetMajorPhaseCallback;
    m_NeroProgress.subTaskProgress = SubTaskProgressCallback;

    // The old entries carry pointers into an earlier drive list, so they must go before a new list
    // is fetched.
    if (drives && drives->GetSafeHwnd())
        drives->ResetContent();
    // Cleared before NeroInit, so a failed start leaves null here and DoneNeroApi has nothing to
    // free.
    m_pDrives = nullptr;

    int result = m_Nero.NeroInit(&m_NeroSettings, nullptr);
    AppendLog(NeroInitText(result));
    if (result != NEROAPI_INIT_OK)
        return result;

    m_pDrives = m_Nero.NeroGetAvailableDrivesEx(NERO_MEDIA_CD, nullptr);
    if (!m_pDrives) {
        AppendLog("NeroGetAvailableDrives() returned no available devices.");
        return 0;
    }
    if (m_pDrives->count == 0) {
        AppendLog("The number of available devices is 0.");
        return 0;
    }
    AppendLog("Burn Devices:");
    for (uint32_t i = 0; i < m_pDrives->count; ++i) {
        NeroDriveInfo& drive = m_pDrives->drives[i];
        // One byte longer than the field and filled with zeros, so the copy ends properly even
        // when the name fills the field.
        char name[NERO_DRIVE_NAME_MAX + 1] = {};
        std::memcpy(name, drive.name, NERO_DRIVE_NAME_MAX);
        AppendLog(name);
        // Image recorders are recognised by name; they appear in the log but not among the burners
        // on offer.
        if (std::strstr(name, "Image Rec") || std::strstr(name, "IMAGEDRIVE")) {
            AppendLog("(Image Device)");
            continue;
        }
        if (drives && drives->GetSafeHwnd()) {
            int index = drives->AddString(name);
            // The item keeps a pointer into m_pDrives, not a copy, so it is valid only until
            // DoneNeroApi frees that list. BurnWithNero reads it back to open the device.
            drives->SetItemDataPtr(index, &drive);
        }
    }
    if (drives && drives->GetSafeHwnd())
        drives->SetCurSel(0);
    return 0;
}

// Shuts NeroAPI down in a fixed order: the drive list is freed through the API, so that comes
// before NeroDone, and the glue goes last because the calls before it run through its functions.
void CNeroBurn::DoneNeroApi()
{
    if (!m_Nero.Connected())
        return;
    if (m_pDrives)
        m_Nero.NeroFreeMem(m_pDrives);
    m_pDrives = nullptr;
    m_Nero.NeroClearErrors();
    m_Nero.NeroDone();
    NeroGlueDisconnect(&m_Nero);
}

// Asks for an existing file. On cancel it returns false and leaves path as it was.
bool CNeroBurn::ChooseFile(const char* filter, const char* defaultName, CString& path)
{
    CFileDialog chooser(TRUE, nullptr, defaultName, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, this);
    // The dialog gets a pointer into the member string, which outlives DoModal; with no folder
    // set, Windows chooses the start.
    if (!m_InitialFolder.IsEmpty())
        chooser.m_ofn.lpstrInitialDir = m_InitialFolder;
    if (chooser.DoModal() != IDOK)
        return false;
    path = chooser.GetPathName();
    return true;
}

void CNeroBurn::OnBrowse()
{
    CString path;
    if (!ChooseFile(kImageFilter, nullptr, path))
        return;
    m_ImagePath = path;
    // Keeps the part after the last backslash: "C:\img\film.iso" gives "film.iso". OnBurn refuses
    // to start while this name is empty.
    const char* name = static_cast<const char*>(path);
    const char* slash = std::strrchr(name, '\\');
    m_ImageName = slash ? slash + 1 : name;
    m_File.SetWindowText(m_ImagePath);
    // With no burner in the box, the Burn button stays disabled even though an image was chosen.
    m_BurnButton.EnableWindow(m_Burner.GetCount() > 0);
}

void CNeroBurn::OnBurn()
{
    // Takes back the signal of an earlier abort; otherwise OnClose would find the event set and
    // not wait for this burn.
    NeroAbortEvent().Reset();
    if (m_ImageName.IsEmpty() || m_ImageName == "cue") {
        AppendLog("Please select an image file to burn!");
        return;
    }
    // Opened only to see that the file can be read, and closed again before an engine opens it.
    FILE* image = std::fopen(m_ImagePath, "rb");
    if (!image) {
        AppendLog("Cannot open image file!");
        return;
    }
    std::fclose(image);
    AppendLog(m_ImagePath);
    if (m_nEngine == 0)
        BurnWithLibrary();
    else
        BurnWithNero();
}

void CNeroBurn::BurnWithLibrary()
{
    AppendLog("VexaBurn...");
    // Tries the load again, in case it failed when the engine was set up.
    if (!m_hBurnLibrary)
        m_hBurnLibrary = LoadBurnEngineDll();
    if (!m_hBurnLibrary) {
        AppendLog("Could not load vexaBurn.DLL");
        return;
    }
    BurnInitOptionsFn initOptions = BindExport<BurnInitOptionsFn>(m_hBurnLibrary, BURN_EXPORT_INIT_OPTIONS);
    BurnShowFn show = BindExport<BurnShowFn>(m_hBurnLibrary, BURN_EXPORT_SHOW);
    BurnOptions* options = nullptr;
    // The order matters: initOptions is called only when both exports were found, and options is
    // tested only after a successful call.
    if (!initOptions || !show || initOptions(&options) != 0 || !options) {
        if (g_Logger)
            g_Logger->Error("Internal Error: wrong burn dll");
        return;
    }
    // The texts the record points at live here until Show has returned.
    std::string path = static_cast<const char*>(m_ImagePath);
    CString device;
    m_Burner.GetWindowText(device);
    options->mode = BURN_MODE_ISO_IMAGE;
    options->files = nullptr;
    options->zero = 0;
    options->path = path.c_str();
    options->log = DllLogCallback;
    options->device = device;
    // The ISO mode set above stays unless the name ends in .cue.
    if (EndsWith(m_ImagePath, ".cue")) {
        AppendLog("Cue Burn Mode");
        options->mode = BURN_MODE_CUE_SHEET;
    } else {
        AppendLog("Iso Burn Mode");
    }
    // Clears the library's record on each return below, early ones included. Being declared after
    // path and device, it is destroyed before them, so the record does not point at freed text.
    struct RecordGuard {
        BurnOptions* options;
        ~RecordGuard()
        {
            options->path = nullptr;
            options->device = nullptr;
        }
    } guard{options};
    if (!nFilePath(path.c_str()).Exists()) {
        AppendLog("Could not load imagefile");
        return;
    }
    BurnSetLogFn setLog = BindExport<BurnSetLogFn>(m_hBurnLibrary, BURN_EXPORT_SET_LOG);
    if (!setLog) {
        if (g_Logger)
            g_Logger->InfoId(IDS_IMAGE_NOT_LOADED, "");
        return;
    }
    setLog(1, BurnLogPath());
    // Show returns when the burn is over; 0 is success, another value goes to the logger as an
    // error.
    int result = show(options);
    // A failed burn must not read as a finished one.
    char line[64];
    std::snprintf(line, sizeof line, "Show() returned %d", result);
    AppendLog(line);
    if (g_Logger) {
        if (result == 0)
            g_Logger->Log("Burn: Show returned %d", result);
        else
            g_Logger->Error("Burn: Show returned %d", result);
    }
}

// Burns through NeroAPI: opens the selected drive, runs the burn with the dialog's callbacks, then
// closes the drive and puts the controls back.
void CNeroBurn::BurnWithNero()
{
    AppendLog("NeroBurn...");
    AppendLog("Image File:");
    const char* full = static_cast<const char*>(m_ImagePath);
    // Moves behind each slash or backslash, so it ends on the bare file name; a path without one
    // is the name itself.
    const char* name = full;
    for (const char* at = full; *at; ++at)
        if (*at == '\\' || *at == '/')
            name = at + 1;
    AppendLog(name);
    AppendLog(full);

    int selection = m_Burner.GetCurSel();
    NeroDriveInfo* drive =
        selection >= 0 ? static_cast<NeroDriveInfo*>(m_Burner.GetItemDataPtr(selection)) : nullptr;
    // A combo box reports missing item data as -1, which would pass for a valid pointer in the
    // test below.
    if (drive == reinterpret_cast<NeroDriveInfo*>(-1))
        drive = nullptr;
    m_hDevice = drive && m_Nero.Connected() ? m_Nero.NeroOpenDevice(drive) : nullptr;
    if (!m_hDevice) {
        CString driveName;
        if (selection >= 0)
            m_Burner.GetLBText(selection, driveName);
        AppendLog(CString("Device could not be opened: ") + driveName);
        return;
    }
    // Messages are still handled during the burn through IdleCallback, so the user could otherwise
    // change the drive in the middle.
    m_Burner.EnableWindow(FALSE);
    m_Progress.SetRange(0, 100);

    NeroImageBurn record;
    std::memset(&record, 0, sizeof record);
    // This field has a fixed size and may hold a cut path; longFileName below carries the full
    // one, whose string must live until NeroBurn returns.
    CopyText(record.fileName, sizeof record.fileName, full);
    std::string longName = full;
    record.longFileName = longName.c_str();
    record.version = 1;
    int result = m_Nero.NeroBurn(m_hDevice, NERO_BURN_FORMAT_IMAGE, &record, 14, 0, &m_NeroProgress);

    m_Nero.NeroCloseDevice(m_hDevice);
    m_hDevice = nullptr;
    // Closing the dialog during the burn can have destroyed its windows, so each control is tested
    // before use.
    if (m_Burner.GetSafeHwnd())
        m_Burner.EnableWindow(TRUE);
    if (m_Progress.GetSafeHwnd())
        m_Progress.SetPos(0);
    // Without this, an aborted burn would make the callbacks of the next one ask for an abort at
    // once.
    m_bAbort = false;
    // The text is NeroAPI's memory and must go back through NeroFreeMem, not free or delete.
    if (char* errors = m_Nero.NeroGetErrorLog()) {
        AppendLog(errors);
        m_Nero.NeroFreeMem(errors);
    }
    AppendLog(NeroBurnText(result));
}

void CNeroBurn::OnAbort()
{
    // Only raises the flag. NeroAPI learns of it from the next callback, so the burn does not stop
    // inside this handler.
    m_bAbort = true;
}

void CNeroBurn::OnCancel()
{
    // Set before the dialog ends, so a running burn sees the abort from its next callback.
    m_bAbort = true;
    CDialog::OnCancel();
}

// Gives an aborted burn up to three seconds to confirm through AbortedCallback before the dialog
// closes. With no abort pending it closes at once and m_LastCloseWait stays 0.
void CNeroBurn::OnClose()
{
    m_LastCloseWait = 0;
    if (m_bAbort) {
        DWORD start = ::GetTickCount();
        NeroAbortEvent().Wait(3000);
        // The difference of two unsigned tick counts stays right even when the counter wraps in
        // between.
        m_LastCloseWait = ::GetTickCount() - start;
    }
    CDialog::OnClose();
}

// Answers NeroAPI's questions with fixed values, so the user is not asked; only the choice of an
// image file opens a dialog. An unknown request gets 0.
int CNeroBurn::AnswerUserDialog(int request, void* data)
{
    switch (request) {
    case NERO_DLG_AUX_CONFIRM: return 5;
    case NERO_DLG_DISC_NOT_EMPTY: return 3;
    case NERO_DLG_INSERT_DISC: return 5;
    case NERO_DLG_WAIT_CD_REMINDER:
    case NERO_DLG_WAIT_CD_DONE: return 0;
    case NERO_DLG_RESTART: return 5;
    case NERO_DLG_OVERBURN: return 1;
    case NERO_DLG_COPY_QUALITY_LOSS: return 0;
    case NERO_DLG_WAITCD:
        if (m_Nero.Connected()) {
            // For this request data holds a number, not a pointer. The text returned is NeroAPI's
            // and is freed after logging.
            if (char* text = m_Nero.NeroGetLocalizedWaitCDTexts(static_cast<int>(reinterpret_cast<intptr_t>(data)))) {
                AppendLog(text);
                m_Nero.NeroFreeMem(text);
            }
        }
        return 0;
    case NERO_DLG_FILESEL_IMAGE: {
        CString path;
        if (!ChooseFile(kNeroImageFilter, "test.nrg", path))
            return NERO_DLG_ANSWER_CANCEL;
        // The buffer is NeroAPI's, of the size it defines: never past it.
        if (data)
            CopyText(static_cast<char*>(data), NERO_FILESEL_BUFFER, path);
        return NERO_DLG_ANSWER_OK;
    }
    default: return 0;
    }
}

int NERO_CALL CNeroBurn::IdleCallback(void* user)
{
    ::OutputDebugStringA("Nero Idle...\n");
    CNeroBurn* self = Self(user);
    MSG message;
    // Keeps the window alive during a burn by handling the waiting messages. The loop tests the
    // flag each time, so a click on Abort ends it right after its message.
    while (!self->m_bAbort && ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            break;
        if (message.message == WM_QUIT) {
            // The application ends: the outer loop must still see it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // True means the message was already used, as a dialog key for example, and must not be
        // dispatched a second time.
        if (!AfxPreTranslateMessage(&message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
    }
    return self->m_bAbort;
}

int NERO_CALL CNeroBurn::ProgressCallback(void* user, uint32_t percent)
{
    ::OutputDebugStringA("Nero Progress...\n");
    CNeroBurn* self = Self(user);
    // The window can be gone while the burn still reports progress.
    if (self->m_Progress.GetSafeHwnd())
        self->m_Progress.SetPos(static_cast<int>(percent));
    return self->m_bAbort;
}

int NERO_CALL CNeroBurn::AbortedCallback(void* user)
{
    CNeroBurn* self = Self(user);
    if (self->m_bAbort) {
        ::OutputDebugStringA("Nero Aborted = true...\n");
        // The event must be set first: SendMessage runs OnClose before it returns, and OnClose
        // would otherwise wait its full three seconds for a signal this thread has yet to give.
        NeroAbortEvent().Set();
        if (self->GetSafeHwnd())
            self->SendMessage(WM_CLOSE);
    } else {
        ::OutputDebugStringA("Nero Aborted = false...\n");
    }
    return self->m_bAbort;
}

void NERO_CALL CNeroBurn::AddLogLineCallback(void* user, int, const char* text)
{
    // The text may be null and is then logged as empty.
    Self(user)->AppendLog(CString("Log line:") + (text ? text : ""));
}

void NERO_CALL CNeroBurn::SetPhaseCallback(void* user, const char* text)
{
    Self(user)->AppendLog(CString("Phase: ") + (text ? text : ""));
}

void NERO_CALL CNeroBurn::SetMajorPhaseCallback(void* user, int phase, void*)
{
    char line[32];
    std::snprintf(line, sizeof line, "Major Phase %d", phase);
    Self(user)->AppendLog(line);
}

int NERO_CALL CNeroBurn::SubTaskProgressCallback(void* user, int, uint32_t)
{
    ::OutputDebugStringA("SubTaskProgress\n");
    return Self(user)->m_bAbort;
}

int NERO_CALL CNeroBurn::UserDialogCallback(void* user, int request, void* data)
{
    return Self(user)->AnswerUserDialog(request, data);
}

int __cdecl CNeroBurn::DllLogCallback()
{
    // With no dialog alive there is nowhere to write, and the library still gets its 0.
    if (g_pCurrentBurn)
        g_pCurrentBurn->AppendLog("BurnDLL-Log:");
    return 0;
}
