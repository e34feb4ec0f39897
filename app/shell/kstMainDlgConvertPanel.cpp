// The converter page: its three skinned panels with their zones, the
// profile drop-down, the convert list's columns and row height, and the
// texts the convert module keeps current. The page's commands and its
// panels' zone commands go to the convert module.
#include "kstMainDlg.h"

#include <commctrl.h>

#include "DialogsResource.h"
#include "ShellResource.h"
#include "TranslateText.h"
#include "iSkinManager.h"
#include "iSkinPanel.h"
#include "kstApp.h"

namespace {

struct ZoneCommand {
    UINT zone;
    UINT command;
};

// "convert_control": the mode buttons and the start button.
const ZoneCommand kControlButtons[] = {{36, ID_MODE_CONVERTER}, {225, ID_MODE_PLAYER}, {160, ID_MODE_CUTTER},
                                       {255, 2258}};

// "convert_progress": two plain items, then texts and progress bars.
const ZoneCommand kProgressPlain[] = {{128, 1518}, {192, 1517}};
struct ZoneControl {
    UINT zone;
    UINT command;
    int kind;
};
// Zone 196 comes twice: the second record replaces the first.
const ZoneControl kProgressControls[] = {
    {214, IDS_CONVERTING_PROGRESS, iSkinPanel::KindText}, {196, 1277, iSkinPanel::KindText},
    {196, 1277, iSkinPanel::KindText}, {164, 1278, iSkinPanel::KindText}, {236, 1279, iSkinPanel::KindText},
    {212, 1280, iSkinPanel::KindText}, {247, 1172, iSkinPanel::KindProgress}, {124, 1173, iSkinPanel::KindProgress},
};

// "convert_panel": the push buttons in the order they are added. Zone 225
// is given 1511 first and then 1150; the later item is the one that stays.
const ZoneCommand kPanelButtons[] = {
    {95, 1216},  {116, ID_ADD_DVD_FOLDER}, {100, 1504}, {124, ID_FORMAT_VCD}, {162, ID_FORMAT_SVCD},
    {208, ID_FORMAT_DVD}, {229, ID_FORMAT_AVI}, {161, ID_FORMAT_REAL}, {156, ID_FORMAT_WMV}, {50, 1509},
    {160, 2306}, {175, 1155}, {206, 1149}, {225, 1511}, {225, 1150}, {91, 2318}, {92, ID_TITLE_MENU}, {86, 1506},
};

struct Column {
    UINT title;
    int width;
    int format;
};
const Column kColumns[] = {{IDS_COLUMN_SOURCE, 120, LVCFMT_LEFT},     {IDS_COLUMN_FORMAT, 100, LVCFMT_LEFT},
                           {IDS_COLUMN_BITRATE, 50, LVCFMT_LEFT},     {IDS_COLUMN_LENGTH, 70, LVCFMT_CENTER},
                           {IDS_COLUMN_DESTINATION, 100, LVCFMT_LEFT}};

const UINT kTexts[] = {IDC_CONVERT_LENGTH_LABEL, IDC_CONVERT_LENGTH, IDC_CONVERT_SIZE_LABEL, IDC_CONVERT_SIZE,
                       IDC_CONVERT_VOLUMES_LABEL, IDC_CONVERT_VOLUMES, IDC_CONVERT_MEDIUM_LABEL, IDC_CONVERT_MEDIUM,
                       IDC_CONVERT_BITRATE_LABEL, IDC_CONVERT_BITRATE};

// Centred on both axes, one line, ellipsis at the end.
const UINT kProgressTextFormat = 0x8025;
// Centred on both axes, one line.
const UINT kProfileTextFormat = 37;

// An empty image list of 16 x 42 makes every row 42 pixels high, whatever
// the font. Some list views add a pixel of padding to the image height; the
// list is measured with one row and the image list made that much lower.
void SetRowHeight(HWND list, CImageList& images)
{
    const int rowHeight = 42;
    int imageHeight = rowHeight;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (images.GetSafeHandle())
            images.DeleteImageList();
        images.Create(16, imageHeight, ILC_COLOR, 0, 1);
        ListView_SetImageList(list, images.GetSafeHandle(), LVSIL_NORMAL);
        ListView_SetImageList(list, images.GetSafeHandle(), LVSIL_SMALL);
        int count = ListView_GetItemCount(list);
        ListView_SetItemCountEx(list, count > 0 ? count : 1, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
        RECT row = {};
        bool measured = ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS) != FALSE;
        ListView_SetItemCountEx(list, count, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
        int height = row.bottom - row.top;
        if (!measured || height == rowHeight || height <= 0)
            return;
        imageHeight -= height - rowHeight;
    }
}

iSkinPanel* PanelOf(iSkinManager* skins, nCmdDialog& page, UINT controlId, const char* element)
{
    skins->ApplyPosition(&page, controlId);
    HWND control = ::GetDlgItem(page.GetSafeHwnd(), static_cast<int>(controlId));
    return control ? skins->CreatePanel(control, element) : nullptr;
}

}  // namespace

void kstMainDlg::CreateConvertPanel()
{
    nCmdDialog& page = m_Pages.GetDialog(ID_MODE_CONVERTER);
    if (!page.GetSafeHwnd())
        return;
    iSkinManager* skins = g_pApp ? g_pApp->m_pSkins : nullptr;
    if (skins) {
        skins->SkinWindow(&page, false);
        // Laid out again, the page's skinned children place themselves.
        CRect place;
        page.GetWindowRect(&place);
        ScreenToClient(&place);
        page.MoveWindow(0, 0, 0, 0, FALSE);
        page.MoveWindow(&place, FALSE);
    }

    LOGFONTA font = {};
    font.lfHeight = m_nFontHeight;
    font.lfWeight = 800;
    lstrcpynA(font.lfFaceName, m_strFontFace, LF_FACESIZE);

    if (skins) {
        if (iSkinPanel* control = PanelOf(skins, page, IDC_CONVERT_CONTROL, "convert_control"))
            for (const ZoneCommand& item : kControlButtons)
                control->AddItem(item.zone, item.command, iSkinPanel::KindButton, 0, 0);

        if (iSkinPanel* progress = PanelOf(skins, page, IDC_CONVERT_PROGRESS, "convert_progress")) {
            for (const ZoneCommand& item : kProgressPlain)
                progress->AddItem(item.zone, item.command, iSkinPanel::KindPlain, 0, 0);
            SkinControlDesc desc;
            desc.textColor = m_TextColor;
            desc.disabledTextColor = m_DisabledTextColor;
            desc.format = kProgressTextFormat;
            for (const ZoneControl& item : kProgressControls) {
                desc.zoneId = item.zone;
                desc.commandId = item.command;
                desc.kind = item.kind;
                progress->AddControl(desc);
            }
            progress->SetFont(&font, 0xCCCCCC, 0xAAAAAA);
        }

        if (iSkinPanel* panel = PanelOf(skins, page, IDC_CONVERT_PANEL, "convert_panel")) {
            panel->SetFont(&font, 0xCCCCCC, 0xAAAAAA);
            for (const ZoneCommand& item : kPanelButtons)
                panel->AddItem(item.zone, item.command, iSkinPanel::KindButton, 0, 0);
            panel->AddPopupItem(83, 1519, &m_ProfileList, 82);
            if (!m_ProfileList.GetSafeHwnd())
                m_ProfileList.Create(CTXConvertProfileList::IDD, this);
            if (m_ProfileList.GetSafeHwnd()) {
                CTXListBox& list = m_ProfileList.GetList();
                list.SetBackgroundColors(0x333333, 0x333333);
                list.SetColors(0xB5B5B5, 0xFFFFFF);
                list.SetImageSize(30, 30);
            }
            SkinControlDesc desc;
            desc.kind = iSkinPanel::KindText;
            desc.textColor = m_TextColor;
            desc.disabledTextColor = m_DisabledTextColor;
            desc.format = kProfileTextFormat;
            desc.zoneId = 82;
            desc.commandId = 1520;
            panel->AddControl(desc);
            desc.zoneId = 10;
            desc.commandId = 1521;
            panel->AddControl(desc);
            panel->AddItem(165, 1510, iSkinPanel::KindSlider, 0, 0);
        }
        skins->ApplyPosition(&page, IDC_CONVERT_LIST);
    }

    if (HWND list = ::GetDlgItem(page.GetSafeHwnd(), IDC_CONVERT_LIST)) {
        if (ListView_GetItemCount(list) >= 0 && !::SendMessageA(ListView_GetHeader(list), HDM_GETITEMCOUNT, 0, 0)) {
            for (int i = 0; i < 5; ++i) {
                CString title = TranslateText(kColumns[i].title);
                LVCOLUMNA column = {};
                column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
                column.fmt = kColumns[i].format;
                column.cx = kColumns[i].width;
                column.pszText = const_cast<char*>(static_cast<const char*>(title));
                column.iSubItem = i;
                ::SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
            }
        }
        ListView_SetExtendedListViewStyleEx(list, LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT,
                                            LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
        SetRowHeight(list, m_RowHeight);
        if (g_pApp)
            g_pApp->m_Settings.RestoreListColumns("ConvertList", list);
    }

    page.AddCommandGroup("progress", IDC_CONVERT_CONTROL, IDC_CONVERT_PROGRESS, 0);
    if (skins)
        for (UINT id : kTexts)
            skins->ApplyPosition(&page, id);
    if (g_pApp && g_pApp->m_pConvertModule)
        g_pApp->m_pConvertModule->SetParentWindow(&page);
}
