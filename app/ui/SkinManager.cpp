/*
 * Finds the available skins, loads one of them and answers questions about its positions, fonts
 * and colours. InitSkins comes first: it scans the skins folder and returns either the real
 * manager or the null manager. LoadSkin then reads pictures, image sets, colours and font into the
 * manager and the global SkinColors, from which the windows are rendered; SelectSkin does this by
 * index and also redraws. The position, font and text colour queries reopen the skin's ini files
 * through GetSkinFile, so they need the skin name that only a successful LoadSkin sets.
 */
#include "SkinManager.h"

#include "NullSkinManager.h"
#include "SkinColors.h"
#include "nFilePath.h"
#include "nIniFile.h"
#include "nListCtrl.h"
#include "nLogger.h"

#include <cstdio>
#include <cstring>

const char* const SkinManager::FallbackFolder = "../../plvk/bin/skin";
const char* const SkinManager::NoSkinsMessage =
    "The application cannot find any skins on path:\n%s.\nSkinning will be disabled.";

namespace {

// A folder relative to the current folder stays relative: it is combined
// onto an empty base.
nFilePath FolderPath(const char* folder)
{
    return nFilePath().Combine(folder);
}

// A missing entry reads as an empty string, which ParseSkinColor turns into 0, so a skin without
// the key gets black and not the previous skin's colour.
COLORREF ReadColor(const nIniFile& ini, const char* section, const char* key)
{
    return ParseSkinColor(ini[section].GetEntry(key, "").GetString());
}

int ReadLevel(const nIniFile& ini, const char* section, const char* key)
{
    return ini[section](key, 0).GetInt();
}

}  // namespace

// Constructed on the first call and destroyed at process exit, when the destructor removes the
// hook.
SkinManager& TheSkinManager()
{
    static SkinManager manager;
    return manager;
}

iSkinManager& TheNullSkinManager()
{
    static NullSkinManager manager;
    return manager;
}

// Never returns null, so the result can be used without a check. A second call works on the same
// manager object: it scans again and replaces its skins folder and skin list.
iSkinManager* InitSkins(const char* skinsFolder)
{
    SkinManager& manager = TheSkinManager();
    if (manager.Init(skinsFolder))
        return &manager;
    return &TheNullSkinManager();
}

SkinManager::SkinManager() : m_skinsFolder("skins") {}

// Both limits are inclusive: 1024 x 768 qualifies, 1280 x 720 does not because of its height.
bool SkinManager::UsesLargeLayout(int screenWidth, int screenHeight, bool allowed)
{
    return allowed && screenWidth >= 1024 && screenHeight >= 768;
}

// ScanSkins reads m_skinsFolder, so the folder is set before each scan. The hook is installed only
// when a skin was found. No skin is loaded yet; that takes LoadSkin or SelectSkin.
bool SkinManager::Init(const char* skinsFolder)
{
    m_skinsFolder = skinsFolder ? skinsFolder : "";
    bool found = ScanSkins();
    if (!found) {
        m_skinsFolder = FallbackFolder;
        found = ScanSkins();
    }
    if (found) {
        InstallHook();
        return true;
    }
    // By now m_skinsFolder holds the fallback, so that is the path the message names. snprintf
    // cuts a text that is longer than the buffer.
    char text[MAX_PATH + 128];
    std::snprintf(text, sizeof text, NoSkinsMessage, static_cast<const char*>(FolderPath(m_skinsFolder)));
    AfxMessageBox(text, MB_OK);
    return false;
}

bool SkinManager::ScanSkins()
{
    m_skins.RemoveAll();
    nFilePath folder = FolderPath(m_skinsFolder);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder.Combine("*."), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // The index counts every entry the pattern "*." matches, the skipped
    // ones too. The pattern means names without an extension; not every
    // file system honours that, so entries with one are passed over here.
    int index = 0;
    // In a do-while, continue still evaluates the condition, so a name with a dot moves on to the
    // next entry without raising the index. With the entries ".", "..", "blue", "old.bak", "notes"
    // and "red", where only blue and red are folders with a skin.ini, blue is stored under 2 and
    // red under 4.
    do {
        CString name = found.cFileName;
        if (name != "." && name != ".." && std::strchr(name, '.'))
            continue;
        if (name != "." && name != ".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            folder.Combine(name).Combine("skin.ini").IsFile())
            m_skins[index] = name;
        ++index;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return m_skins.GetCount() > 0;
}

// Returns a copy, because the combined path is a temporary that ends with the statement.
CString SkinManager::GetSkinFile(const char* fileName) const
{
    return CString(static_cast<const char*>(FolderPath(m_skinsFolder).Combine(m_skinName).Combine(fileName)));
}

// The layout and the background name are settled before the folder is checked, so they are updated
// even when the load fails; pictures, colours, font and skin name then stay those of the previous
// skin. Unusable pictures do not make the load fail. Windows already rendered are not redrawn
// here.
bool SkinManager::LoadSkin(const char* name)
{
    m_nLargeLayout =
        UsesLargeLayout(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), m_bLargeLayoutAllowed) ? 1 : 0;
    m_backgroundName = m_nLargeLayout ? "background_1024_768" : "background";

    nFilePath folder = FolderPath(m_skinsFolder).Combine(name ? name : "");
    if (!name || !*name || !folder.Exists()) {
        m_loadProblem = "there is no skin folder ";
        m_loadProblem += static_cast<const char*>(folder);
        return false;
    }
    m_loadProblem.Empty();
    m_refused.RemoveAll();

    // Pictures that cannot be loaded stay empty: nothing is drawn for them.
    // Each is reported, so that a damaged skin says what it lacks; the
    // module's alpha picture is optional (the overlay is then opaque).
    struct Picture {
        KitImage& image;
        CString file;
    } pictures[] = {{m_background, static_cast<const char*>(folder.Combine(m_backgroundName))},
                    {m_foreground, static_cast<const char*>(folder.Combine("foreground"))},
                    {m_module, static_cast<const char*>(folder.Combine("module_front"))}};
    for (Picture& picture : pictures)
        if (!picture.image.LoadBmp(picture.file))
            m_refused.Add(DescribeRefusedPicture(picture.file));
    // The module picture has to be loaded before this, since the alpha is applied to it. The text
    // ": missing" tells an absent file, which is accepted, from one that exists but cannot be
    // used, which is reported.
    KitImage alpha;
    const CString alphaFile = static_cast<const char*>(folder.Combine("module_alpha"));
    if (alpha.LoadBmp(alphaFile))
        m_module.AlphaSet(alpha);
    else if (DescribeRefusedPicture(alphaFile).Find(": missing") < 0)
        m_refused.Add(DescribeRefusedPicture(alphaFile));

    static const char* const setNames[FixedSetCount] = {"slider", "buttons", "rounds", "check", "background", "list"};
    for (int i = 0; i < FixedSetCount; ++i) {
        m_sets[i].Load(folder, setNames[i]);
        for (int j = 0; j < m_sets[i].GetRefusedPictures().GetCount(); ++j)
            m_refused.Add(m_sets[i].GetRefusedPictures()[j]);
    }
    ReportRefusedPictures(name, m_refused);
    if (m_refused.GetCount() > 0 && g_Logger)
        g_Logger->Warning("Skin %s is incomplete: %d of its pictures could not be used.", name, m_refused.GetCount());

    nIniFile ini(folder.Combine("skin.ini"));
    // Each field of SkinColors is assigned below, so no colour or level of the previous skin
    // remains.
    SkinColors.ModuleTextColor = ReadColor(ini, "Module", "TextColor");
    SkinColors.ModuleTextColorOver = ReadColor(ini, "Module", "TextColorOver");
    SkinColors.ModuleDisabledTextColor = ReadColor(ini, "Module", "DisabledTextColor");
    SkinColors.ListTextColor = ReadColor(ini, "ListView", "TextColor");
    SkinColors.ListSelectionTextColor = ReadColor(ini, "ListView", "SelectionTextColor");
    SkinColors.ListSelectionBackgroundColor = ReadColor(ini, "ListView", "SelectionBackgroundColor");
    SkinColors.ListFocusTextColor = ReadColor(ini, "ListView", "FocusTextColor");
    SkinColors.ListFocusBackgroundColor = ReadColor(ini, "ListView", "FocusBackgroundColor");
    SkinColors.MenuTextColor = ReadColor(ini, "Menu", "TextColor");
    SkinColors.MenuTextColorOver = ReadColor(ini, "Menu", "TextColorOver");
    SkinColors.GroupCaptionBackgroundAlpha = ReadLevel(ini, "GroupBox", "CaptionBackgroundAlpha");
    SkinColors.GroupBorderAlpha = ReadLevel(ini, "GroupBox", "BorderAlpha");
    SkinColors.GroupBackgroundAlpha = ReadLevel(ini, "GroupBox", "BackgroundAlpha");

    CString face = ini["Common"].GetEntry("Font", "Tahoma").GetString();
    // A negative lfHeight asks GDI for a character height of 11 and not a cell height. lstrcpynA
    // cuts the face name to 31 characters and the terminator. The old font is deleted first
    // because a CFont holds a single handle.
    LOGFONTA font = {};
    font.lfHeight = -11;
    font.lfCharSet = ANSI_CHARSET;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&font);

    // Set last, so GetSkinFile points at the previous skin until the new one is loaded.
    m_skinName = name;
    return true;
}

void SkinManager::ReportRefusedPictures(const char* skin, const nArray<CString>& refused)
{
    if (!g_Logger)
        return;
    for (int i = 0; i < refused.GetCount(); ++i)
        g_Logger->Warning("Skin %s: picture refused, %s", skin, static_cast<const char*>(refused[i]));
}

// Valid indexes run from 0 to the number of found skins minus 1. When the load fails, nothing is
// redrawn and the notifier hears nothing; otherwise the windows are already rendered with the new
// skin when OnSkinChanged runs.
bool SkinManager::SelectSkin(int index)
{
    if (index < 0 || index >= m_skins.GetCount())
        return false;
    CString name = *m_skins.GetAtIndex(index);
    if (!LoadSkin(name))
        return false;
    RenderAllWindows();
    if (m_pNotifier)
        m_pNotifier->OnSkinChanged(name);
    return true;
}

// Appends to the array; names already in it stay.
void SkinManager::GetSkinNames(nArray<CString>& names)
{
    POSITION position = m_skins.GetStartPosition();
    while (position)
        names.Add(m_skins.GetNext(position));
}

// Has to be called before SkinWindow, because SkinChild looks the strip up while it skins the
// button and leaves a push button without one untouched.
void SkinManager::SetButtonStrip(UINT controlId, UINT stripIndex)
{
    m_buttonStrips[controlId] = stripIndex;
}

bool SkinManager::GetButtonStrip(UINT controlId, UINT& stripIndex)
{
    return m_buttonStrips.Lookup(controlId, stripIndex);
}

// Replaces the font LoadSkin made; the next successful LoadSkin replaces it in turn.
void SkinManager::SetFont(const LOGFONTA* font)
{
    if (!font)
        return;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(font);
}

// Returns 0 whether or not the control was moved.
int SkinManager::ApplyPosition(CWnd* parent, UINT controlId)
{
    char section[32];
    // Control 1202 is looked up in section "1202", or in "1202_1024_768" with the large layout.
    // The longest name, ten digits and the suffix, takes 20 bytes with its terminator.
    std::snprintf(section, sizeof section, m_nLargeLayout ? "%u_1024_768" : "%u", controlId);
    nIniFile ini(GetSkinFile("skinpos.ini"));
    int left = ini[section]("Left").GetInt();
    int top = ini[section]("Top").GetInt();
    int width = ini[section]("Width").GetInt();
    int height = ini[section]("Height").GetInt();
    // A control at x = 0 or y = 0 cannot be placed by the skin.
    if (left != 0 && top != 0 && parent && parent->GetSafeHwnd()) {
        HWND item = ::GetDlgItem(parent->GetSafeHwnd(), static_cast<int>(controlId));
        if (item)
            ::MoveWindow(item, left, top, width, height, FALSE);
    }
    return 0;
}

// The face stays as the caller set it when the skin names none, while the height is overwritten in
// either case. This is the section "DefaultFont", not the "Common" font that LoadSkin uses.
int SkinManager::GetDefaultFont(CString& face, int& height)
{
    nIniFile ini(GetSkinFile("skin.ini"));
    CString font = ini["DefaultFont"].GetEntry("Font", "").GetString();
    if (!font.IsEmpty())
        face = font;
    height = ini["DefaultFont"]("Height").GetInt();
    return 0;
}

// The caller's values serve as defaults. The text is tested before it is parsed, because
// ParseSkinColor gives 0 for an empty string and black could not be told from a missing entry.
int SkinManager::GetDefaultTextColors(COLORREF& text, COLORREF& disabledText)
{
    nIniFile ini(GetSkinFile("skin.ini"));
    CString value = ini["DefaultFont"].GetEntry("TextColor", "").GetString();
    if (!value.IsEmpty())
        text = ParseSkinColor(value);
    value = ini["DefaultFont"].GetEntry("TextColorDisabled", "").GetString();
    if (!value.IsEmpty())
        disabledText = ParseSkinColor(value);
    return 0;
}

// Passes the colours as they are at the time of the call, so a skin has to be loaded before. The
// entries are positional and must follow the order nListCtrl expects.
int SkinManager::ApplyListColors(nListCtrl* list)
{
    if (!list)
        return 0;
    // The background is the program's own dark grey, not the skin's; lists
    // get no grid lines (delta 0).
    const COLORREF colors[nListCtrl::SKIN_COLOR_COUNT] = {
        0x333333,
        SkinColors.ListTextColor,
        SkinColors.ListSelectionTextColor,
        SkinColors.ListSelectionBackgroundColor,
        SkinColors.ListFocusTextColor,
        SkinColors.ListFocusBackgroundColor,
        0,
    };
    list->SetSkinColors(colors);
    return 0;
}
