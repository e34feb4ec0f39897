/*
 * Fills the options page from the kstOptions object that is its command target, and lists the
 * recorders found by the burn engine DLL and by Nero. OnInitDialog fills the fixed lists first,
 * passes the ASPI setting to the engine, and then asks for devices. SelectBurners comes last,
 * because it matches the stored burner names against the filled lists. A missing engine or Nero is
 * reported, and the page opens all the same.
 */
#include "dlgOptions.h"

#include "BurnEngineDll.h"
#include "DialogsResource.h"
#include "CNeroBurn.h"
#include "kstApp.h"
#include "kstOptions.h"
#include "nLogger.h"

namespace {

void ReportIllegalBurningDll()
{
    if (g_Logger)
        g_Logger->ErrorId(IDS_ILLEGAL_BURNING_DLL, "Illegal Burning DLL");
}

// Gives null for a missing module as well as for a missing export, so callers need only one test.
template <class Fn> Fn BindExport(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

// Selects the first entry that begins with the text (the system's search
// starts after the first entry and wraps); without a match the first entry
// is selected and becomes the text.
void SelectByPrefix(CComboBox* list, CString& text)
{
    if (!list || !list->GetSafeHwnd())
        return;
    // Empty text skips the search and leaves CB_ERR, so it takes the same fallback as text without
    // a match.
    int found = CB_ERR;
    if (!text.IsEmpty()) {
        found = static_cast<int>(list->SendMessage(CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text))));
        if (found != CB_ERR)
            list->SetCurSel(found);
    }
    // An empty list leaves the text as it is, so a stored burner name survives when no device is
    // found.
    if (found == CB_ERR && list->GetCount() > 0) {
        list->SetCurSel(0);
        list->GetLBText(0, text);
    }
}

}  // namespace

// The cast is unchecked: the page's command target has to be a kstOptions or null.
kstOptions* dlgOptions::Options() const
{
    return static_cast<kstOptions*>(GetCommandTarget());
}

BOOL dlgOptions::OnInitDialog()
{
    nCmdDialog::OnInitDialog();
    Log("InitDialog Options");
    kstOptions* options = Options();
    if (!options)
        return TRUE;
    FillLists(*options);

    HMODULE burn = LoadBurnEngineDll();
    // Loading goes on without the DLL. BindExport then returns null for both functions, and each
    // of them reports the failure again.
    if (!burn)
        ReportIllegalBurningDll();
    Log("BurnOptions: InternalASPI=%d", options->m_nUseInternalASPI);
    CheckDlgButton(IDC_OPT_INTERNAL_ASPI, options->m_nUseInternalASPI ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_SHUTDOWN, options->m_nShutDown ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_DSHOW_MUX, options->m_nDshowMux ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_VCD_MENU, options->m_nEnableVCDMenu ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_VERIFY, options->m_nVerifyAfterBurn ? BST_CHECKED : BST_UNCHECKED);

    if (auto setUseInternal = BindExport<BurnSetUseInternalFn>(burn, BURN_EXPORT_SET_USE_INTERNAL))
        setUseInternal(options->m_nUseInternalASPI);
    else
        ReportIllegalBurningDll();
    if (auto getInformations = BindExport<BurnGetInformationsFn>(burn, BURN_EXPORT_GET_INFORMATIONS)) {
        // Stays null if the engine supplies no list; ListBurnDevices counts that as zero devices.
        BurnDeviceList* list = nullptr;
        getInformations(&list);
        options->m_pDeviceList = list;
        ListBurnDevices(*options);
    } else {
        ReportIllegalBurningDll();
    }
    ListNeroDrives();
    SelectBurners(*options);
    return TRUE;
}

void dlgOptions::FillLists(kstOptions& options)
{
    nCmdComboBox& language = GetCommandCombo(IDC_OPT_LANGUAGE);
    language.AddCommand(ID_LANGUAGE_AUTOMATIC);
    language.AddCommand(ID_LANGUAGE_GERMAN);
    language.AddCommand(ID_LANGUAGE_ENGLISH);
    // The language takes effect at the next start, so the list always
    // opens on "Automatic".
    language.SelectCommand(ID_LANGUAGE_AUTOMATIC);

    nCmdComboBox& engine = GetCommandCombo(IDC_OPT_BURN_ENGINE);
    engine.AddCommand(ID_BURN_ENGINE_VEXABURN);
    engine.AddCommand(ID_BURN_ENGINE_NERO);
    // Only the value 1 selects Nero; any other value shows the first engine. The timestamp list
    // treats its option the same way.
    engine.SelectCommand(options.m_nBurnEngine == 1 ? ID_BURN_ENGINE_NERO : ID_BURN_ENGINE_VEXABURN);

    nCmdComboBox& stamps = GetCommandCombo(IDC_OPT_TIMESTAMPS);
    stamps.AddCommand(ID_TIMESTAMPS_INTERNAL);
    stamps.AddCommand(ID_TIMESTAMPS_EXTERNAL);
    stamps.SelectCommand(options.m_nTimestampCreation == 1 ? ID_TIMESTAMPS_EXTERNAL : ID_TIMESTAMPS_INTERNAL);

    nCmdComboBox& splitter = GetCommandCombo(IDC_OPT_SPLITTER);
    // Relies on the splitter ids being consecutive.
    for (UINT id = ID_SPLITTER_MS_DEMUXER; id <= ID_SPLITTER_INTERNAL; ++id)
        splitter.AddCommand(id);
    // The option's values are not list positions: 1, 2 and 4 have their own entries, and any other
    // value, 3 included, shows the demuxer.
    UINT chosen = ID_SPLITTER_MS_DEMUXER;
    if (options.m_nMPEGSplitter == 1)
        chosen = ID_SPLITTER_MS_SPLITTER;
    else if (options.m_nMPEGSplitter == 2)
        chosen = ID_SPLITTER_THIRD_PARTY;
    else if (options.m_nMPEGSplitter == 4)
        chosen = ID_SPLITTER_INTERNAL;
    splitter.SelectCommand(chosen);

    nCmdComboBox& autofit = GetCommandCombo(IDC_OPT_AUTOFIT);
    autofit.AddCommand(ID_AUTOFIT_MINIMIZED);
    autofit.AddCommand(ID_AUTOFIT_BEST_QUALITY);
    autofit.SelectCommand(options.m_nAutofitDefaultMode == 0 ? ID_AUTOFIT_MINIMIZED : ID_AUTOFIT_BEST_QUALITY);
}

void dlgOptions::ListBurnDevices(kstOptions& options)
{
    const BurnDeviceList* list = options.m_pDeviceList;
    int count = list ? list->count : 0;
    Log("Found %d CD/DVD devices", count);
    nCmdComboBox& devices = GetCommandCombo(IDC_OPT_DEVICES);
    for (int i = 0; i < count; ++i) {
        const BurnDevice* device = list->devices[i];
        // LogBurnDeviceCaps also decides whether a device is listed. The command keeps the
        // engine's index: if device 1 is skipped, device 2 stands at position 1 but still carries
        // ID_BURN_DEVICE_FIRST + 2.
        if (LogBurnDeviceCaps(device))
            devices.AddCommand(ID_BURN_DEVICE_FIRST + i, device->name ? device->name : "");
    }
}

void dlgOptions::ListNeroDrives()
{
    Log("NeroAPI Init");
    CWnd* drives = GetDlgItem(IDC_OPT_NERO_DRIVES);
    if (!drives)
        return;
    CNeroBurn* nero = new CNeroBurn(g_pApp ? g_pApp->GetMainWnd() : nullptr);
    CComboBox box;
    box.Attach(drives->GetSafeHwnd());
    int result = nero->InitNeroApi(&box);
    // The box only borrows the control's handle. Without Detach its destructor would destroy the
    // list on the page.
    box.Detach();
    if (result != 0 && g_Logger) {
        g_Logger->Warning("NeroAPI not found (%d)", result);
        g_Logger->WarningId(IDS_NERO_INIT_ERROR);
    }
    // Called after a failed init too, and before the window and the object go.
    nero->DoneNeroApi();
    nero->DestroyWindow();
    delete nero;
    // The two lists share one place; the burn engine decides which shows.
    if (CWnd* devices = GetDlgItem(IDC_OPT_DEVICES)) {
        CRect place;
        devices->GetWindowRect(&place);
        // GetWindowRect gives screen coordinates, while MoveWindow expects the dialog's client
        // coordinates.
        ScreenToClient(&place);
        drives->MoveWindow(&place);
    }
}

void dlgOptions::SelectBurners(kstOptions& options)
{
    // The stored name is passed by reference, so falling back to the first entry also changes the
    // option itself.
    SelectByPrefix(&GetCommandCombo(IDC_OPT_DEVICES), options.m_strBurner);
    CComboBox drives;
    if (CWnd* window = GetDlgItem(IDC_OPT_NERO_DRIVES)) {
        drives.Attach(window->GetSafeHwnd());
        SelectByPrefix(&drives, options.m_strNeroBurner);
        drives.Detach();
    }
}
