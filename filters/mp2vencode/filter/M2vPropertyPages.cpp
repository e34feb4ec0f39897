/*
 * Provides two property pages for the encoder: an information page that shows placeholders and an
 * options page that edits the process-wide m2vOptions. On activation the options page fills its
 * lists and then sets its controls from M2vProcessOptions. Messages from the controls only mark
 * the page as changed; the values are read back in OnApplyChanges, which writes them straight into
 * the same shared options and then passes them to the connected filter through SetOptions2. List
 * positions double as table indexes in both directions, so the order of the tables and of the list
 * entries must agree.
 */
#include "M2vPropertyPages.h"

#include <commctrl.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>

#include "M2vEncoderPins.h"
#include "M2vEncoderResource.h"
#include "M2vProcessOptions.h"

namespace {

// Lives outside the page objects, so the setting outlasts a closed page; it is not part of
// m2vOptions.
int g_debugFlag;

struct ProfileEntry {
    const char* text;
    int code;
};
// The position here is the position in the list box, while the code is what the options store.
// They agree up to 19, then part: position 20 holds code 51. Custom Settings must stay first,
// because the page takes position 0 as the choice that enables the custom controls.
const ProfileEntry kProfiles[] = {
    {"Custom Settings", 0},
    {"MPEG-1 VideoCD 1.150 MBits/s", 1},
    {"MPEG-2 S-VCD 2.4 MBits/s", 2},
    {"MPEG-2 DVD 6 MBits/s", 3},
    {"MPEG-2 4 MBits/s MP@LL", 4},
    {"MPEG-2 8 MBits/s MP@ML", 5},
    {"MPEG-2 12 MBits/s MP@HL", 6},
    {"MPEG-2 15 MBits/s MP@HL", 7},
    {"MPEG-2 30 MBits/s MP@HL", 8},
    {"MPEG-2 45 MBits/s MP@HL", 9},
    {"MPEG-2 50 MBits/s D-10/IMX", 10},
    {"MPEG-2 I-FrameOnly", 11},
    {"MPEG-2 I-FrameOnly 4:2:2Profile", 12},
    {"MPEG-2 I-FrameOnly 4:2:2Profile (Fast Compatible)", 13},
    {"MPEG-2 HDTV 1080p", 14},
    {"MPEG-2 HDTV 1080i", 15},
    {"MPEG-1 2 MBits/s", 16},
    {"MPEG-1 3 MBits/s", 17},
    {"MPEG-1 4 MBits/s", 18},
    {"MPEG-1 6 MBits/s", 19},
    {"MPEG-1 VBR High Performance", 51},
    {"MPEG-2 VBR High Performance", 52},
};
// Values are in thousandths of a frame per second, the scale in which getVideo compares
// frame_rate.
const struct {
    const char* text;
    int value;
} kFrameRates[] = {{"23.98", 23976}, {"24", 24000}, {"25", 25000},    {"29.97", 29970},
                   {"30", 30000},    {"50", 50000}, {"59,94", 59940}, {"60", 60000}};
// OnApplyChanges and ShowOptions use these positions as fixed numbers: 0 progressive, 1 top field
// first, 2 bottom field first.
const char* const kInterlace[] = {"Progressive", "TopFieldFirst", "BottomFieldFirst"};
// Enabled only for the custom profile; EnableCustom greys them out for the others.
const int kCustomControls[] = {IDC_OPT_QUALITY_GROUP, IDC_OPT_CODEC_GROUP,   IDC_OPT_MPEG1,  IDC_OPT_MPEG2,
                               IDC_OPT_DEBUG,         IDC_OPT_BITRATE_LABEL, IDC_OPT_BITRATE};

// Turns a speed mask back into a slider position, the reverse of (1 << pos) - 1 in OnApplyChanges:
// 7 is binary 111 and gives 3. The result stops at 8.
int SignificantBits(int v)
{
    int n = 0;
    for (unsigned u = static_cast<unsigned>(v); u; u >>= 1)
        ++n;
    return n > 8 ? 8 : n;
}

void SetNumber(HWND dlg, int id, int v)
{
    char t[16];
    snprintf(t, sizeof t, "%d", v);
    SetDlgItemTextA(dlg, id, t);
}

int GetNumber(HWND dlg, int id)
{
    char t[20] = {0};
    GetDlgItemTextA(dlg, id, t, sizeof t);
    return M2vParsePageNumber(t);
}

// A value other than 0 or 1 leaves the box as it is.
void ShowCheck(HWND dlg, int id, int v)
{
    if (v == 0 || v == 1)
        CheckDlgButton(dlg, id, v ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(HWND dlg, int id)
{
    return IsDlgButtonChecked(dlg, id) == BST_CHECKED;
}

LRESULT Send(HWND dlg, int id, UINT msg, WPARAM w = 0, LPARAM l = 0)
{
    return SendDlgItemMessageA(dlg, id, msg, w, l);
}

}  // namespace

int M2vDebugFlag()
{
    return g_debugFlag;
}

// Reads blanks, one optional sign and then digits up to the first other character, so " -12x"
// gives -12 and an empty field gives 0.
int M2vParsePageNumber(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Held at the int maximum after each digit, so a long row of digits can overflow neither v
        // nor the int returned.
        v = v * 10 + (*p - '0');
        if (v > 0x7FFFFFFFLL)
            v = 0x7FFFFFFFLL;
    }
    return static_cast<int>(negative ? -v : v);
}

// --- information page ---------------------------------------------------------

CUnknown* WINAPI M2vInfoPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    // With nothrow a lack of memory comes back as a null page and E_OUTOFMEMORY, not as an
    // exception through the COM caller.
    auto* page = new (std::nothrow) M2vInfoPage(outer);
    if (!page)
        *phr = E_OUTOFMEMORY;
    return page;
}

M2vInfoPage::M2vInfoPage(LPUNKNOWN outer)
    : CBasePropertyPage("Tervalis MPEG Video Property Page", outer, IDD_M2V_INFO_PAGE, IDS_M2V_INFO_TITLE)
{}

HRESULT M2vInfoPage::OnActivate()
{
    for (int id : {IDC_INFO_COLORS, IDC_INFO_WIDTH, IDC_INFO_HEIGHT, IDC_INFO_BITRATE, IDC_INFO_FRAMETIME})
        SetDlgItemTextA(m_hwnd, id, "?");
    return S_OK;
}

// --- options page ---------------------------------------------------------------

CUnknown* WINAPI M2vOptionsPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    auto* page = new (std::nothrow) M2vOptionsPage(outer);
    if (!page)
        *phr = E_OUTOFMEMORY;
    return page;
}

M2vOptionsPage::M2vOptionsPage(LPUNKNOWN outer)
    : CBasePropertyPage("Tervalis MPEG Video Options Page", outer, IDD_M2V_OPTIONS_PAGE, IDS_M2V_OPTIONS_TITLE),
      m_pOptions(nullptr), m_bInitialising(false)
{}

M2vOptionsPage::~M2vOptionsPage()
{
    if (m_pOptions)
        m_pOptions->Release();
}

// Drops an interface from an earlier connection first, so connecting twice does not leak a
// reference. The one obtained here is kept until OnDisconnect or the destructor releases it.
HRESULT M2vOptionsPage::OnConnect(IUnknown* pUnknown)
{
    if (m_pOptions) {
        m_pOptions->Release();
        m_pOptions = nullptr;
    }
    if (!pUnknown || FAILED(pUnknown->QueryInterface(IID_IM2vEncoderOptions2, reinterpret_cast<void**>(&m_pOptions))))
        return E_NOINTERFACE;
    return S_OK;
}

HRESULT M2vOptionsPage::OnDisconnect()
{
    if (m_pOptions) {
        m_pOptions->Release();
        m_pOptions = nullptr;
    }
    return S_OK;
}

HRESULT M2vOptionsPage::OnActivate()
{
    HWND d = m_hwnd;
    // The lists are filled before ShowOptions runs, since it selects entries by position and an
    // empty list has none to select.
    for (const ProfileEntry& p : kProfiles)
        Send(d, IDC_OPT_PROFILE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.text));
    for (const char* t : {"0", "1", "2", "3"})
        Send(d, IDC_OPT_ME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    for (const auto& f : kFrameRates)
        Send(d, IDC_OPT_FRAMERATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.text));
    for (const char* t : kInterlace)
        Send(d, IDC_OPT_INTERLACE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // Position pos stands for a speed of (1 << pos) - 1, so the range runs from 0 to 2047.
    Send(d, IDC_OPT_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(0, 11));
    Send(d, IDC_OPT_N_SPIN, UDM_SETRANGE32, 0, 32767);
    Send(d, IDC_OPT_M_SPIN, UDM_SETRANGE32, 0, 32767);
    // Set before ShowOptions, because writing text into an edit field raises EN_CHANGE just as
    // typing does.
    m_bInitialising = true;
    ShowOptions();
    return S_OK;
}

void M2vOptionsPage::EnableCustom(bool on)
{
    for (int id : kCustomControls)
        EnableWindow(GetDlgItem(m_hwnd, id), on);
}

void M2vOptionsPage::ShowOptions()
{
    HWND d = m_hwnd;
    // Works on a copy, so the values shown all come from one reading of the shared options.
    const m2vOptions o = *M2vProcessOptions();
    EnableCustom(o.profile == 0);
    // A profile code that is not in the table selects nothing.
    for (int i = 0; i < static_cast<int>(sizeof kProfiles / sizeof kProfiles[0]); ++i)
        if (kProfiles[i].code == o.profile)
            Send(d, IDC_OPT_PROFILE, CB_SETCURSEL, i);
    Send(d, IDC_OPT_SPEED, TBM_SETPOS, TRUE, SignificantBits(o.speed));
    Send(d, IDC_OPT_SPEED, TBM_SETTIC, 0, 1);
    // M and N are written before the bitrate: its change notification clears m_bInitialising, and
    // until then changes to these two do not mark the page.
    SetNumber(d, IDC_OPT_M, o.M);
    SetNumber(d, IDC_OPT_N, o.N);
    SetNumber(d, IDC_OPT_BITRATE, o.bitrate);
    SetNumber(d, IDC_OPT_WIDTH, o.width);
    SetNumber(d, IDC_OPT_HEIGHT, o.height);
    Send(d, IDC_OPT_ME, CB_SETCURSEL, o.motion_estimation);
    for (int i = 0; i < static_cast<int>(sizeof kFrameRates / sizeof kFrameRates[0]); ++i)
        if (kFrameRates[i].value == o.frame_rate)
            Send(d, IDC_OPT_FRAMERATE, CB_SETCURSEL, i);
    if (o.codec == 1 || o.codec == 2) {
        CheckDlgButton(d, IDC_OPT_MPEG1, o.codec == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(d, IDC_OPT_MPEG2, o.codec == 2 ? BST_CHECKED : BST_UNCHECKED);
    }
    ShowCheck(d, IDC_OPT_DEBUG, g_debugFlag);
    ShowCheck(d, IDC_OPT_ALLOW_RGB, M2vRgbAllowed() ? 1 : 0);
    ShowCheck(d, IDC_OPT_CAPTURE, o.capture_mode);
    if (o.interlaced == 0)
        Send(d, IDC_OPT_INTERLACE, CB_SETCURSEL, 0);
    else if (o.interlaced == 1)
        Send(d, IDC_OPT_INTERLACE, CB_SETCURSEL, o.top_field_first ? 1 : 2);
    ShowCheck(d, IDC_OPT_VBR, o.vbr);
    ShowCheck(d, IDC_OPT_PREFILTER, o.prefilter);
    ShowCheck(d, IDC_OPT_AUTORESIZE, o.resize);
}

void M2vOptionsPage::MarkDirty()
{
    SetDirty();
}

// Decides which control messages count as an edit and then hands every message on to the base
// class, whether or not it was handled here.
INT_PTR M2vOptionsPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COMMAND || uMsg == WM_HSCROLL) {
        // A scroll message names its control by window handle in lParam, a command by its id in
        // the low word of wParam.
        const int id = uMsg == WM_HSCROLL ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case IDC_OPT_DEBUG:
        case IDC_OPT_ALLOW_RGB:
        case IDC_OPT_CAPTURE:
        case IDC_OPT_PREFILTER:
        case IDC_OPT_AUTORESIZE:
        case IDC_OPT_VBR:
        case IDC_OPT_RESIZE:
        case IDC_OPT_MPEG1:
        case IDC_OPT_MPEG2:
        case IDC_OPT_N_SPIN:
        case IDC_OPT_M_SPIN:
            MarkDirty();
            break;
        case IDC_OPT_ME:
        case IDC_OPT_FRAMERATE:
        case IDC_OPT_INTERLACE:
            // A list box also reports things such as opening and focus; only a new selection is an
            // edit.
            if (code == CBN_SELCHANGE)
                MarkDirty();
            break;
        case IDC_OPT_N:
        case IDC_OPT_M:
            if (code == EN_CHANGE && !m_bInitialising)
                MarkDirty();
            break;
        case IDC_OPT_BITRATE:
        case IDC_OPT_WIDTH:
        case IDC_OPT_HEIGHT:
            if (code == EN_CHANGE) {
                if (m_bInitialising)
                    m_bInitialising = false;
                else
                    MarkDirty();
            }
            break;
        case IDC_OPT_SPEED: {
            const int pos = static_cast<int>(Send(m_hwnd, IDC_OPT_SPEED, TBM_GETPOS));
            // Scroll messages also arrive when the slider ends where it began. Position 3 stands
            // for 7, and if the speed is already 7 the page is not marked.
            if ((1 << pos) - 1 != M2vProcessOptions()->speed)
                MarkDirty();
            break;
        }
        case IDC_OPT_PROFILE:
            if (code == CBN_SELCHANGE) {
                // Position 0 is the custom profile, so the extra controls follow the choice at
                // once, before it is applied.
                EnableCustom(Send(m_hwnd, IDC_OPT_PROFILE, CB_GETCURSEL) == 0);
                MarkDirty();
            }
            break;
        default:
            break;
        }
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

// Reads the controls into the shared options in place. Later steps build on earlier ones: the
// automatic size and the chroma choice need the profile, and the last interlace step needs the
// speed.
HRESULT M2vOptionsPage::OnApplyChanges()
{
    HWND d = m_hwnd;
    m2vOptions* o = M2vProcessOptions();
    const LRESULT profile = Send(d, IDC_OPT_PROFILE, CB_GETCURSEL);
    // Without a selection the list returns -1, which falls back to profile 0, the custom settings.
    o->profile = profile >= 0 && profile < static_cast<LRESULT>(sizeof kProfiles / sizeof kProfiles[0])
                     ? kProfiles[profile].code
                     : 0;
    o->codec = Checked(d, IDC_OPT_MPEG1) ? 1 : 2;
    g_debugFlag = Checked(d, IDC_OPT_DEBUG) ? 1 : 0;
    M2vAllowInputs(true, Checked(d, IDC_OPT_ALLOW_RGB));
    o->capture_mode = Checked(d, IDC_OPT_CAPTURE) ? 1 : 0;
    // With nothing selected the interlace settings stay as they were.
    switch (Send(d, IDC_OPT_INTERLACE, CB_GETCURSEL)) {
    case 0:
        o->interlaced = 0;
        break;
    case 1:
        o->interlaced = 1;
        o->top_field_first = 1;
        break;
    case 2:
        o->interlaced = 1;
        o->top_field_first = 0;
        break;
    default:
        break;
    }
    o->vbr = Checked(d, IDC_OPT_VBR) ? 1 : 0;
    o->prefilter = Checked(d, IDC_OPT_PREFILTER) ? 1 : 0;
    if (Checked(d, IDC_OPT_AUTORESIZE)) {
        o->resize = 1;
        // Indexed by profile code, with row 0 as filler: profile 2 gives 480x576. Other profiles
        // keep the width and height already stored, and the fields are then rewritten to show what
        // applies.
        static const int sizes[4][2] = {{0, 0}, {352, 288}, {480, 576}, {704, 576}};
        if (o->profile >= 1 && o->profile <= 3) {
            o->width = sizes[o->profile][0];
            o->height = sizes[o->profile][1];
        }
        SetNumber(d, IDC_OPT_WIDTH, o->width);
        SetNumber(d, IDC_OPT_HEIGHT, o->height);
    } else {
        const int w = GetNumber(d, IDC_OPT_WIDTH), h = GetNumber(d, IDC_OPT_HEIGHT);
        // A manual size needs the box checked and both sides above 16; 352x16 turns resizing off
        // and leaves the stored size alone.
        if (Checked(d, IDC_OPT_RESIZE) && w > 16 && h > 16) {
            o->resize = 1;
            o->width = w;
            o->height = h;
        } else {
            o->resize = 0;
        }
    }
    o->N = GetNumber(d, IDC_OPT_N);
    o->M = GetNumber(d, IDC_OPT_M);
    o->motion_estimation = static_cast<int>(Send(d, IDC_OPT_ME, CB_GETCURSEL));
    o->reserved32 = 0;
    // Position 4 gives 15, a mask of the four lowest bits; position 0 gives 0.
    o->speed = (1 << static_cast<int>(Send(d, IDC_OPT_SPEED, TBM_GETPOS))) - 1;
    o->bitrate = GetNumber(d, IDC_OPT_BITRATE);
    const LRESULT rate = Send(d, IDC_OPT_FRAMERATE, CB_GETCURSEL);
    o->frame_rate = rate >= 0 && rate < static_cast<LRESULT>(sizeof kFrameRates / sizeof kFrameRates[0])
                        ? kFrameRates[rate].value
                        : 0;
    // Only 29.97 counts here; 23.98 and 59,94 get -1 like the rest.
    o->ntsc = o->frame_rate == 29970 ? 1 : -1;
    // Bits 10, 12 and 13 are set in 0x3400, which picks the D-10/IMX profile and the two 4:2:2
    // ones. The check against 32 keeps the shift defined for codes 51 and 52.
    if (o->profile >= 0 && o->profile < 32 && ((0x3400u >> o->profile) & 1))
        o->chroma422 = 1;
    // Applies from slider position 2 on, where the speed is 3 or more; positions 0 and 1 leave the
    // interlace value as chosen.
    if (o->interlaced != 0 && o->speed > 1)
        o->interlaced = 5;
    // Called last, so the filter gets the options with every field above already settled; without
    // a connection only the shared options change.
    if (m_pOptions)
        m_pOptions->SetOptions2(o);
    return S_OK;
}
