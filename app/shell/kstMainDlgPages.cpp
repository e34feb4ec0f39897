// The main window's player, cutter and DV capture pages: their skinned
// button panels with the commands of each zone, the position and length
// texts, and what the DV capture controller needs of its page.
#include "DvCaptureController.h"
#include "PagesResource.h"
#include "ShellResource.h"
#include "TranslateText.h"
#include "iSkinManager.h"
#include "iSkinPanel.h"
#include "kstApp.h"
#include "kstMainDlg.h"

namespace {

// The convert panel's source has a struct of the same name without the repeat time; the unnamed
// namespaces keep the two types apart.
struct ZoneCommand {
    UINT zone;
    UINT command;
    int repeat;  // ms while held, 0 for none
};

// Shared by the player and the cutter page, so a change here shows on both.
const ZoneCommand kBtnPlayer[] = {{110, 435, 0},   {119, 430, 0},   {129, 32813, 0}, {44, 2271, 0}, {53, 2276, 200},
                                  {62, 2275, 200}, {72, 2270, 0},   {81, 416, 0},    {90, 417, 0},  {100, 418, 0}};
// A repeat time makes a held button send its command again: zone 66 sends 2271 every 500 ms, while
// the same command in zone 44 of kBtnPlayer is sent without repeating.
const ZoneCommand kAudioControl[] = {{66, 2271, 500}, {127, 2270, 500}, {96, 2273, 300},  {255, 1084, 0},
                                     {37, 2272, 300}, {36, 32829, 0},   {225, 32830, 0}, {160, 32831, 0}};
const ZoneCommand kTracksButtons[] = {{96, 2253, 0}, {128, 1081, 0}, {164, 2271, 0}, {192, 2270, 0}};
const ZoneCommand kCutterControl[] = {{37, 3095, 0}, {96, 3094, 0},   {255, 3107, 0},
                                      {36, 32829, 0}, {225, 32830, 0}, {160, 32831, 0}};
// The ids 2400 to 2404 and 2409 to 2411 are also given to the capture controller by CreateDvPanel,
// as is 2413 from kDvControl; change them in both places.
const ZoneCommand kBtnDvCapture[] = {{110, 2400, 0}, {119, 2401, 0}, {129, 2402, 0}, {81, 2403, 0}, {90, 2404, 0},
                                     {44, 2408, 0},  {72, 2409, 0},  {53, 2410, 0},  {62, 2411, 0}, {100, 2414, 0}};
const ZoneCommand kDvControl[] = {{96, 2273, 300}, {255, 2413, 0}, {37, 2272, 300}};

// Takes the table by reference, so its length comes from the type and cannot disagree with the
// items. The control is placed before the panel is made on it. A page without that control gets no
// panel, and the result is null.
template <size_t N>
iSkinPanel* MakePanel(iSkinManager* skins, CWnd* page, UINT controlId, const char* element,
                      const ZoneCommand (&items)[N])
{
    skins->ApplyPosition(page, controlId);
    CWnd* control = page->GetDlgItem(static_cast<int>(controlId));
    iSkinPanel* panel = control ? skins->CreatePanel(control->GetSafeHwnd(), element) : nullptr;
    if (panel)
        for (const ZoneCommand& item : items)
            panel->AddItem(item.zone, item.command, iSkinPanel::KindButton, 0, item.repeat);
    return panel;
}

// Moves a page to an empty rectangle and back, so that its skinned
// children lay themselves out once it has its real size.
void RoundTrip(CWnd* page)
{
    CRect place;
    page->GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, but a child window is moved in those of its parent.
    // A page at 110, 150 on the screen, in a parent whose client area starts at 100, 100, has to
    // go back to 10, 50.
    if (CWnd* parent = page->GetParent())
        parent->ScreenToClient(&place);
    // Moving a window to the rectangle it already has sends no WM_SIZE, so it is emptied first to
    // make the second move a real change of size. Neither move repaints.
    page->MoveWindow(0, 0, 0, 0, FALSE);
    page->MoveWindow(place.left, place.top, place.Width(), place.Height(), FALSE);
}

}  // namespace

// Builds either page from one sequence; the flag picks the list, the video window, the lower
// button panel, the title and the label colours. Without a skin only the command target is set,
// and the "player_panel" group is not registered.
void kstMainDlg::CreatePlayerPanels(nCmdDialog& page, bool player)
{
    iSkinManager* skins = g_pApp ? g_pApp->m_pSkins : nullptr;
    if (!page.GetSafeHwnd())
        return;
    page.SetCommandTarget(g_pApp);
    if (!skins)
        return;
    skins->SkinWindow(&page, false);
    // Has to follow SkinWindow, since it is the skinned children that must react to the change of
    // size.
    RoundTrip(&page);
    skins->ApplyPosition(&page, IDC_POSITION);
    skins->ApplyPosition(&page, player ? IDC_PLAYLIST : IDC_CUT_LIST);
    skins->ApplyPosition(&page, player ? IDC_PLAYER_VIDEO : IDC_CUTTER_VIDEO);
    MakePanel(skins, &page, IDC_BTN_PLAYER, "btn_player", kBtnPlayer);
    if (player) {
        MakePanel(skins, &page, IDC_PAGE_CONTROL, "audio_control", kAudioControl);
        MakePanel(skins, &page, IDC_TRACKS_BUTTONS, "tracks_buttons", kTracksButtons);
    } else {
        MakePanel(skins, &page, IDC_PAGE_CONTROL, "cutter_control", kCutterControl);
    }

    skins->ApplyPosition(&page, IDC_PLAYER_PANEL);
    if (CWnd* control = page.GetDlgItem(IDC_PLAYER_PANEL)) {
        // Keeps the panel from painting over sibling controls that overlap it.
        control->ModifyStyle(0, WS_CLIPSIBLINGS);
        if (iSkinPanel* panel = skins->CreatePanel(control->GetSafeHwnd(), "player_panel")) {
            LOGFONTA font = {};
            font.lfHeight = m_nFontHeight;
            font.lfWeight = 800;
            lstrcpynA(font.lfFaceName, m_strFontFace, LF_FACESIZE);
            panel->SetFont(&font, 0xCCCCCC, 0xAAAAAA);
            // The player's labels stand out in their own colours.
            const COLORREF label = player ? 0x5E5EDA : m_TextColor;
            // A COLORREF holds blue, green and red from the high byte to the low one, so 0x5E5EDA
            // is a red (red 0xDA) and 0xDA5E5E, used when disabled, a blue.
            const COLORREF labelDisabled = player ? 0xDA5E5E : m_DisabledTextColor;
            // The formats are DrawText flags: 37 is 32 + 4 + 1, one line centred both ways, and 38
            // is 32 + 4 + 2, one line aligned right. The first two texts start empty and carry the
            // ids that OnInitDialog gives the player for position and length.
            const struct {
                UINT zone, command;
                CString text;
                COLORREF color, disabled;
                UINT format;
            } texts[] = {
                {212, IDC_POSITION_TEXT, "", m_TextColor, m_DisabledTextColor, 37},
                {169, IDC_LENGTH_TEXT, "", m_TextColor, m_DisabledTextColor, 37},
                {242, IDS_POSITION_LABEL, TranslateText(IDS_POSITION_LABEL), label, labelDisabled, 38},
                {115, IDS_LENGTH_LABEL, TranslateText(IDS_LENGTH_LABEL), label, labelDisabled, 38},
            };
            for (const auto& t : texts) {
                SkinControlDesc desc;
                desc.zoneId = t.zone;
                desc.commandId = t.command;
                desc.kind = iSkinPanel::KindText;
                desc.text = t.text;
                desc.textColor = t.color;
                desc.disabledTextColor = t.disabled;
                desc.format = t.format;
                panel->AddControl(desc);
            }
        }
    }
    skins->ApplyPosition(&page, IDC_CURRENT_CLIP);
    skins->ApplyPosition(&page, IDC_CLIP_NAME);
    skins->ApplyPosition(&page, player ? IDC_PLAYLIST_TITLE : IDC_CUTLIST_TITLE);
    // OnPlayerEvent refreshes the group by this name, so the two strings must stay equal.
    page.AddCommandGroup("player_panel", IDC_PLAYER_PANEL, 0);
}

void kstMainDlg::CreatePlayerPanel()
{
    nCmdDialog& page = m_Pages.GetDialog(ID_MODE_PLAYER);
    // Gives the player a first pair of windows; SetMode replaces it whenever the player or cutter
    // mode is entered.
    if (g_pApp && g_pApp->m_pPlayer && page.GetSafeHwnd())
        g_pApp->m_pPlayer->SetWindows(page.GetSafeHwnd(), ::GetDlgItem(page.GetSafeHwnd(), IDC_PLAYER_VIDEO));
    CreatePlayerPanels(page, true);
}

void kstMainDlg::CreateCutterPanel()
{
    // Passes no windows to the player, which would take them from the player page; SetMode does
    // that when the cutter opens.
    CreatePlayerPanels(m_Pages.GetDialog(ID_MODE_CUTTER), false);
}

void kstMainDlg::CreateDvPanel()
{
    nCmdDialog& page = m_Pages.GetDialog(ID_MODE_DV);
    if (!page.GetSafeHwnd())
        return;
    // The controller and the command target are set up before the skin is looked at, so the page's
    // commands have their receivers even without skinned panels.
    if (g_pDvCaptureController)
        g_pDvCaptureController->SetWindows(page.GetSafeHwnd(), ::GetDlgItem(page.GetSafeHwnd(), IDC_DV_VIDEO));
    page.SetCommandTarget(g_pApp);
    iSkinManager* skins = g_pApp ? g_pApp->m_pSkins : nullptr;
    if (skins) {
        skins->SkinWindow(&page, false);
        RoundTrip(&page);
        skins->ApplyPosition(&page, IDC_BTN_DVCAPTURE);
        skins->ApplyPosition(&page, IDC_DV_VIDEO);
        MakePanel(skins, &page, IDC_BTN_DVCAPTURE, "btn_dvcapture", kBtnDvCapture);
    }
    // The page's transport: play, stop, pause, fast forward, rewind,
    // shuttle, a slot without function, step forward, step back, record and
    // the time-code text.
    if (g_pDvCaptureController)
        g_pDvCaptureController->SetCommandIds({2400, 2402, 2401, 2404, 2403, 2409, 2410, 2411, 2410, 2413, 1051});
    if (skins)
        MakePanel(skins, &page, IDC_PAGE_CONTROL, "dv_control", kDvControl);
}
