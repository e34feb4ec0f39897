/*
 * Searches the DirectShow filter mapper by media type, copies the results into a fixed table and
 * shows the details of one row in a dialog. SetKind turns a list entry into input type pairs,
 * Enumerate runs the search with them, and Refill and ShowDetails bring the controls up to date.
 * m_nSelected is an index into m_Filters, so it has meaning just for the latest search. Searching
 * needs no window, which lets a caller enumerate and select before DoModal, but COM must be
 * initialised on the thread.
 */
#include "CDecoderSelectDlg.h"

#include <dshow.h>
#include <initguid.h>

#include <cstdio>

#include "DialogsResource.h"
#include "FilterMerit.h"
#include "TranslateText.h"

namespace {

// The subtypes of the stream kinds; DirectShow's standard values.
DEFINE_GUID(kMpeg2Video, 0xE06D8026, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
DEFINE_GUID(kMpeg2Program, 0xE06D8022, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
DEFINE_GUID(kMpeg2Transport, 0xE06D8023, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
DEFINE_GUID(kMpeg2Audio, 0xE06D802B, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
DEFINE_GUID(kDolbyAc3, 0xE06D802C, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);
DEFINE_GUID(kMpeg1System, 0xE436EB84, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(kMpeg1Video, 0xE436EB86, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(kMpeg1Packet, 0xE436EB80, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(kMpeg1AudioPayload, 0x00000050, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
DEFINE_GUID(kStreamType, 0xE436EB83, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(kVideoType, 0x73646976, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
DEFINE_GUID(kAudioType, 0x73647561, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);

// The filter mapper takes GUID_NULL as a wildcard for a major type or a subtype.
const GUID kAny = GUID_NULL;

// count is the number of pairs, not of pointers: a count of 2 means types[0] to types[3] are set.
// Six slots hold three pairs, the same limit as MAX_TYPES.
struct KindTypes {
    const char* item;
    int count;
    const GUID* types[6];  // major, subtype pairs
};
// The rows must stay in the order of the Kind enum: the combo box is filled from this table, and
// its row number goes to SetKind as the index.
const KindTypes kKinds[CDecoderSelectDlg::KIND_COUNT] = {
    {"MPEG2 Video Decoder ", 1, {&kVideoType, &kMpeg2Video}},
    {"MPEG2 Splitter/Demultiplexer ", 1, {&kStreamType, &kMpeg2Program}},
    {"MPEG2 Transport Stream Splitter ", 2, {&kAny, &kMpeg2Transport, &kStreamType, &kMpeg2Transport}},
    {"MPEG1 Video/Demux", 2, {&kStreamType, &kMpeg1System, &kStreamType, &kMpeg1Video}},
    {"MPEG Audio", 3, {&kAudioType, &kMpeg1AudioPayload, &kAudioType, &kMpeg1Packet, &kAudioType, &kMpeg2Audio}},
    {"AC3 Audio Decoder ", 1, {&kAudioType, &kDolbyAc3}},
    {"All Listed Codec Types", 1, {&kAny, &kAny}},
};

// Gives an empty text when the property is missing or is not a string, so callers need no separate
// error path.
CString ReadText(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT value;
    VariantInit(&value);
    CString text;
    if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR) {
        char narrow[512] = "";
        WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, narrow, sizeof narrow, nullptr, nullptr);
        text = narrow;
    }
    VariantClear(&value);
    return text;
}

// The merit is the second 32-bit value of the binary FilterData, bytes 4 to 7, low byte first: 00
// 00 60 00 gives 0x00600000. Missing data, another type or a short array gives 0.
unsigned long ReadMerit(IPropertyBag* bag)
{
    VARIANT value;
    VariantInit(&value);
    unsigned long merit = 0;
    if (SUCCEEDED(bag->Read(L"FilterData", &value, nullptr)) && value.vt == (VT_ARRAY | VT_UI1) && value.parray) {
        void* data = nullptr;
        long upper = -1;
        SafeArrayGetUBound(value.parray, 1, &upper);
        // The bound is the last index, not the size: 7 means eight bytes, just enough for the four
        // copied from offset 4.
        if (upper >= 7 && SUCCEEDED(SafeArrayAccessData(value.parray, &data))) {
            memcpy(&merit, static_cast<const BYTE*>(data) + 4, 4);
            SafeArrayUnaccessData(value.parray);
        }
    }
    VariantClear(&value);
    return merit;
}

// Reads the default value of the class's InprocServer32 key under HKEY_LOCAL_MACHINE. A class
// registered for the current user alone is not found there and gives an empty path.
CString ServerPath(const CString& clsidText)
{
    char key[128];
    snprintf(key, sizeof key, "Software\\Classes\\CLSID\\%s\\InprocServer32", static_cast<const char*>(clsidText));
    char path[MAX_PATH + 1] = "";
    // One byte is held back so that the terminator set below stays inside the buffer even if the
    // stored text fills the rest.
    LONG size = sizeof path - 1;
    if (RegQueryValueA(HKEY_LOCAL_MACHINE, key, path, &size) != ERROR_SUCCESS)
        return CString();
    path[MAX_PATH] = 0;
    return path;
}

}  // namespace

// 0x00600000 becomes 0x01600000 with the large step, 0x0F000000 becomes 0x0F100000 with the small
// one. The sum is formed in 64 bits because a 32-bit long would wrap before the upper limit could
// be tested.
unsigned long RaiseFilterMerit(unsigned long merit)
{
    long long step = static_cast<long>(merit) >= 0x0F000000 ? 0x100000 : 0x1000000;
    long long raised = static_cast<long long>(merit) + step;
    return raised > 0xFFFFFFFFLL ? 0xFFFFFFFFUL : static_cast<unsigned long>(raised);
}

// 0x04000000 becomes 0x03000000 with the large step, and 0x03000000 becomes 0x02F00000 with the
// small one. The signed 64-bit difference can go below zero, so 0x00080000 ends at 0 instead of
// wrapping to a huge merit.
unsigned long LowerFilterMerit(unsigned long merit)
{
    long long step = static_cast<long>(merit) <= 0x03000000 ? 0x100000 : 0x1000000;
    long long lowered = static_cast<long long>(merit) - step;
    return lowered < 0 ? 0UL : static_cast<unsigned long>(lowered);
}

BEGIN_MESSAGE_MAP(CDecoderSelectDlg, CDialog)
ON_CBN_SELCHANGE(IDC_CODEC_KIND, OnKindChange)
ON_LBN_SELCHANGE(IDC_CODEC_LIST, OnFilterChange)
ON_BN_CLICKED(IDC_CODEC_HIGHER, OnHigher)
ON_BN_CLICKED(IDC_CODEC_LOWER, OnLower)
END_MESSAGE_MAP()

CDecoderSelectDlg::CDecoderSelectDlg(CWnd* parent) : CDialog(IDD_CODECS, parent)
{
    // The search types are set here so that Enumerate works on a dialog that has not been opened.
    // The single output pair asks for video of whatever subtype.
    SetKind(KIND_MPEG2_VIDEO);
    m_nOutputTypes = 1;
    m_OutputTypes[0] = kVideoType;
    m_OutputTypes[1] = GUID_NULL;
}

CDecoderSelectDlg::~CDecoderSelectDlg() = default;

void CDecoderSelectDlg::SetKind(int kind)
{
    // This also catches the -1 a combo box reports when nothing is selected.
    if (kind < 0 || kind >= KIND_COUNT)
        kind = KIND_MPEG2_VIDEO;
    const KindTypes& types = kKinds[kind];
    m_nInputTypes = types.count;
    // Copies the GUIDs themselves into one flat array, major type and subtype in turn, which is
    // the layout EnumMatchingFilters reads.
    for (int i = 0; i < types.count * 2; ++i)
        m_InputTypes[i] = *types.types[i];
}

bool CDecoderSelectDlg::Enumerate()
{
    // Emptied first, so a failed search leaves no rows of the previous one; the return value is
    // true in that case too.
    m_nCount = 0;
    IFilterMapper2* mapper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(&mapper))))
        return true;
    IEnumMoniker* monikers = nullptr;
    // Asks for exact type matches, a merit of at least 1 and an input pin. A filter whose merit
    // has been lowered to 0 therefore drops out of the list.
    HRESULT hr = mapper->EnumMatchingFilters(&monikers, 0, TRUE, 1, TRUE, static_cast<DWORD>(m_nInputTypes),
                                             m_InputTypes, nullptr, nullptr, FALSE, FALSE, static_cast<DWORD>(m_nOutputTypes), m_OutputTypes, nullptr,
                                             nullptr);
    if (SUCCEEDED(hr) && monikers) {
        IMoniker* moniker = nullptr;
        // The room is tested before Next is called; the other way round, a moniker fetched for a
        // full table would never be released.
        while (m_nCount < MAX_FILTERS && monikers->Next(1, &moniker, nullptr) == S_OK) {
            Filter& filter = m_Filters[m_nCount];
            // Rows are reused between searches, so old texts must go before properties are read
            // that may be missing.
            filter = Filter();
            filter.clsid = GUID_NULL;
            filter.merit = 0;
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
                filter.name = ReadText(bag, L"FriendlyName");
                CString text = ReadText(bag, L"CLSID");
                wchar_t wide[64] = L"";
                MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64);
                // The text is kept only if it converts to a class id, so the path lookup below is
                // skipped for a filter without a usable id.
                if (!text.IsEmpty() && SUCCEEDED(CLSIDFromString(wide, &filter.clsid)))
                    filter.clsidText = text;
                filter.merit = ReadMerit(bag);
                bag->Release();
            }
            if (!filter.clsidText.IsEmpty())
                filter.serverPath = ServerPath(filter.clsidText);
            moniker->Release();
            // The row counts even if its property bag could not be opened; its name is then empty.
            ++m_nCount;
        }
        monikers->Release();
    }
    mapper->Release();
    return true;
}

// Without a match the earlier selection stays. An empty text matches the first row, since strstr
// finds it in every name.
bool CDecoderSelectDlg::SelectByName(const char* text)
{
    for (int i = 0; i < m_nCount; ++i) {
        if (strstr(m_Filters[i].name, text)) {
            m_nSelected = i;
            // Before DoModal there are no controls to update; OnInitDialog shows the selection
            // later.
            if (GetSafeHwnd() && IsWindowVisible())
                ShowDetails();
            return true;
        }
    }
    return false;
}

void CDecoderSelectDlg::GetSelectedName(CString& name) const
{
    // The index may be -1 or, after a shorter search result, past the end; both count as no
    // selection.
    name = m_nSelected >= 0 && m_nSelected < m_nCount ? m_Filters[m_nSelected].name : CString("undefined");
}

void CDecoderSelectDlg::GetSelectedClsid(GUID& clsid) const
{
    clsid = m_nSelected >= 0 && m_nSelected < m_nCount ? m_Filters[m_nSelected].clsid : GUID_NULL;
}

void CDecoderSelectDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CODEC_KIND, m_Kinds);
    DDX_Control(pDX, IDC_CODEC_LIST, m_List);
}

BOOL CDecoderSelectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Kinds.ResetContent();
    for (const KindTypes& kind : kKinds)
        m_Kinds.AddString(kind.item);
    m_Kinds.SetCurSel(KIND_MPEG2_VIDEO);
    // Opening the dialog searches for MPEG2 video whatever kind was set before. A selection made
    // earlier is carried over as a row number, so it fits only if that earlier search gave the
    // same list.
    int selected = m_nSelected;
    SetKind(KIND_MPEG2_VIDEO);
    Enumerate();
    m_nSelected = selected;
    Refill();
    return TRUE;
}

void CDecoderSelectDlg::Refill()
{
    static const struct {
        int control;
        UINT text;
    } labels[] = {{IDC_CODEC_NAME_LABEL, IDS_CODEC_NAME},     {IDC_CODEC_PATH_LABEL, IDS_CODEC_PATH},
                  {IDC_CODEC_CLSID_LABEL, IDS_CODEC_CLSID},   {IDC_CODEC_MERIT_LABEL, IDS_CODEC_PRIORITY},
                  {IDC_CODEC_LOWER, IDS_CODEC_LOWER},         {IDC_CODEC_HIGHER, IDS_CODEC_HIGHER}};
    for (const auto& label : labels)
        SetDlgItemText(label.control, TranslateText(label.text));
    m_List.ResetContent();
    // InsertString does not sort, so list row i stays m_Filters[i]; the handlers rely on this when
    // they use GetCurSel as a table index.
    for (int i = 0; i < m_nCount; ++i)
        m_List.InsertString(i, m_Filters[i].name);
    m_List.SetCurSel(m_nSelected);
    ShowDetails();
}

void CDecoderSelectDlg::ShowDetails()
{
    if (m_nSelected < 0 || m_nSelected >= m_nCount) {
        for (int id : {IDC_CODEC_NAME, IDC_CODEC_PATH, IDC_CODEC_CLSID, IDC_CODEC_MERIT})
            SetDlgItemText(id, "");
        return;
    }
    const Filter& filter = m_Filters[m_nSelected];
    SetDlgItemText(IDC_CODEC_NAME, filter.name);
    SetDlgItemText(IDC_CODEC_PATH, filter.serverPath);
    SetDlgItemText(IDC_CODEC_CLSID, filter.clsidText);
    char merit[16];
    snprintf(merit, sizeof merit, "%08lX", filter.merit);
    SetDlgItemText(IDC_CODEC_MERIT, merit);
}

void CDecoderSelectDlg::OnKindChange()
{
    // The row number is kept across the change of kind, so the same position, not the same filter,
    // is selected in the new list. If that list is shorter, the detail fields are cleared.
    m_nSelected = m_List.GetCurSel();
    SetKind(m_Kinds.GetCurSel());
    Enumerate();
    Refill();
}

void CDecoderSelectDlg::OnFilterChange()
{
    m_nSelected = m_List.GetCurSel();
    ShowDetails();
}

void CDecoderSelectDlg::OnHigher()
{
    ChangeMerit(true);
}

void CDecoderSelectDlg::OnLower()
{
    ChangeMerit(false);
}

void CDecoderSelectDlg::ShowMeritError()
{
    AfxMessageBox("Could not change filter merit.", MB_OK | MB_ICONSTOP);
}

void CDecoderSelectDlg::ChangeMerit(bool higher)
{
    int index = m_List.GetCurSel();
    if (index < 0 || index >= m_nCount)
        return;
    const Filter& filter = m_Filters[index];
    unsigned long merit = higher ? RaiseFilterMerit(filter.merit) : LowerFilterMerit(filter.merit);
    if (SetFilterMerit(filter.clsid, merit) != 0)
        ShowMeritError();
    // Shown is what the registry now holds. The mapper lists by merit, so
    // the filter may have moved: it stays selected wherever it is now.
    CLSID changed = filter.clsid;
    // filter is a reference into m_Filters, which this call overwrites. That is why the class id
    // was copied beforehand and filter must not be used from here on.
    Enumerate();
    // The old row is the fallback for a filter that is no longer listed, for example one lowered
    // to merit 0.
    m_nSelected = index;
    for (int i = 0; i < m_nCount; ++i)
        if (IsEqualCLSID(m_Filters[i].clsid, changed))
            m_nSelected = i;
    Refill();
}

void CDecoderSelectDlg::OnOK()
{
    // Read while the list box still exists, so that GetSelectedName and GetSelectedClsid work
    // after DoModal has returned.
    m_nSelected = m_List.GetCurSel();
    CDialog::OnOK();
}
