/*
 * Renders a start menu into one picture and, for a disc, encodes that picture into a still. Edit
 * and Create first copy the sources, project type and TV standard into members; Render then draws
 * from the members alone. Commands change a label or the background and call RefreshPreview, which
 * renders again and sends the bitmap to the preview window. Each Render replaces both the picture
 * and the file names, so GetMenuFile and RemoveMenuFiles speak of the latest one. AddMenuButtons
 * uses only the layout table, so its count must match the number of sources for the buttons to lie
 * over the thumbnails.
 */
#include "kstArchiveMenu.h"

#include <commdlg.h>

#include <cstring>

#include "CDVDSource.h"
#include "DebugTrace.h"
#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "FileHelpers.h"
#include "TranslateText.h"
#include "iArchiveTrack.h"
#include "nLogger.h"

IMPLEMENT_DYNCREATE(kstArchiveMenu, CCmdTarget)

namespace {

const UINT kPreviewPictureMessage = 0x8001;

// Used to turn points into pixels; 96 stands in when there is no screen device context.
int ScreenPixelsPerInchY()
{
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi;
}

nFilePath DefaultBackground()
{
    return nFilePath(-1).Combine("background.bmp");
}

void LogMenuError(const char* text)
{
    if (g_Logger)
        g_Logger->ErrorId(IDS_DVDCREATE, text);
}

}  // namespace

// ---- labels -------------------------------------------------------------------

kstArchiveMenu::MenuLabel::MenuLabel()
{
    // Serialize stores Font as raw bytes, so the whole structure is cleared before the face and
    // character set are filled in.
    std::memset(&Font, 0, sizeof(Font));
    std::strcpy(Font.lfFaceName, "Arial");
    Font.lfCharSet = DEFAULT_CHARSET;
}

void kstArchiveMenu::MenuLabel::Serialize(iArchive* archive)
{
    SerializeString(archive, "Text", Text);
    SerializeBinary(archive, "Font", Font);
    SerializeBinary(archive, "Color", Color);
    SerializeBinary(archive, "FontSize", FontSize);
}

// A null text becomes an empty one and a null face becomes Arial.
void kstArchiveMenu::MenuLabel::Set(const char* text, int points, const char* face, COLORREF colour)
{
    Text = text ? text : "";
    std::strncpy(Font.lfFaceName, face ? face : "Arial", LF_FACESIZE - 1);
    // strncpy writes no terminator when the face name fills the field, so the last character is
    // set by hand.
    Font.lfFaceName[LF_FACESIZE - 1] = 0;
    Color = colour;
    // A negative height asks Windows for the character height without internal leading. 40 points
    // at 96 pixels per inch give MulDiv(40, 96, 72) = 53, so lfHeight is -53.
    Font.lfHeight = -::MulDiv(points, ScreenPixelsPerInchY(), 72);
}

bool kstArchiveMenu::MenuLabel::ChooseFont(HWND owner)
{
    // The dialog edits a copy, so Cancel leaves the label as it was.
    LOGFONT font = Font;
    CHOOSEFONTA choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = owner;
    choose.lpLogFont = &font;
    choose.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    if (!::ChooseFontA(&choose))
        return false;
    Font = font;
    // The dialog reports tenths of a point, and the division drops the fraction: 125 becomes 12.
    FontSize = choose.iPointSize / 10;
    return true;
}

bool kstArchiveMenu::MenuLabel::ChooseColor(HWND owner)
{
    // Static, so the user's custom colours last from one call to the next and are shared by all
    // labels. The dialog needs an array of 16 here.
    static COLORREF custom[16] = {};
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = owner;
    choose.rgbResult = Color;
    choose.lpCustColors = custom;
    choose.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!::ChooseColorA(&choose))
        return false;
    Color = choose.rgbResult;
    return true;
}

// ---- the menu -------------------------------------------------------------------

kstArchiveMenu::kstArchiveMenu() : m_Background(DefaultBackground())
{
    const COLORREF white = RGB(255, 255, 255);
    m_Title.Set("", 40, "Arial", white);
    m_Header.Set("", 20, "Arial", white);
    m_Footer.Set("", 20, "Arial", white);
}

kstArchiveMenu::~kstArchiveMenu()
{
    delete m_pPicture;
    m_pPicture = nullptr;
    DropOptionalArrays();
}

iArchiveMenu* kstArchiveMenu::Create()
{
    kstArchiveMenu* menu = new (std::nothrow) kstArchiveMenu;
    return menu;
}

void kstArchiveMenu::Destroy()
{
    delete this;
}

// Only the settings are stored. The sources, the rendered picture and the menu file names belong
// to the running session and are set again by Edit, Create and Render.
void kstArchiveMenu::Serialize(iArchive* archive)
{
    SerializeBinary(archive, "projectType", m_ProjectType);
    SerializeBinary(archive, "projectTVStandard", m_TVStandard);
    archive->SerializeItem("BackgroundPicture", &m_Background);
    archive->SerializeItem("Header", &m_Header);
    archive->SerializeItem("Footer", &m_Footer);
    archive->SerializeItem("Title", &m_Title);
}

// Leaves all three pointers null, so it can run again at any time: Edit calls it before taking new
// arrays and the destructor calls it at the end.
void kstArchiveMenu::DropOptionalArrays()
{
    if (m_pDvdSources)
        m_pDvdSources->RemoveAll();
    if (m_pSourcePaths)
        m_pSourcePaths->RemoveAll();
    if (m_pTitles)
        m_pTitles->RemoveAll();
    delete m_pDvdSources;
    delete m_pSourcePaths;
    delete m_pTitles;
    m_pDvdSources = nullptr;
    m_pSourcePaths = nullptr;
    m_pTitles = nullptr;
}

// An array not given stays a null pointer, which differs from an empty array. The menu's own
// arrays must not be passed in, since they are emptied or deleted before the copying starts.
// m_Sources holds pointers, so the sources must live as long as the menu may render.
bool kstArchiveMenu::Edit(const ThumbSourceArray* sources, const DvdSourceArray* dvdSources,
                          const FilePathArray* sourcePaths, int projectType, int tvStandard, const TitleArray* titles)
{
    m_ProjectType = projectType;
    m_TVStandard = tvStandard;
    m_Sources.RemoveAll();
    DropOptionalArrays();
    if (sources)
        m_Sources.Append(*sources);
    if (dvdSources)
        m_pDvdSources = new DvdSourceArray(*dvdSources);
    if (sourcePaths)
        m_pSourcePaths = new FilePathArray(*sourcePaths);
    if (titles)
        m_pTitles = new TitleArray(*titles);
    return GetDiscProjectHost().EditMenu(*this);
}

// Writes the menu file without any dialog. Null tracks give a menu with background, header and
// footer but no thumbnails.
bool kstArchiveMenu::Create(const ArchiveTrackArray* tracks, int projectType, int tvStandard)
{
    m_ProjectType = projectType;
    m_TVStandard = tvStandard;
    m_Sources.RemoveAll();
    if (tracks)
        for (int i = 0; i < tracks->GetSize(); ++i)
            m_Sources.Add((*tracks)[i]);
    return Render(true) == 0;
}

const char* kstArchiveMenu::GetMenuFile()
{
    return m_ProjectType == 2 ? m_MenuVideoFile.GetPath() : m_MenuProgramFile.GetPath();
}

// Deletes the files named by the latest Render. The names stay set, and a failed deletion is
// ignored, so a second call does no harm.
void kstArchiveMenu::RemoveMenuFiles()
{
    for (const nFilePath* file : {&m_MenuVideoFile, &m_MenuProgramFile})
        if (!file->IsEmpty())
            ::DeleteFileA(file->GetPath());
}

// Each project type has a pair of numbers, PAL first: type 1 with standard 1 gives 3, type 2 with
// standard 0 gives 6. Any TV standard other than 1 counts as not PAL.
int kstArchiveMenu::MenuStandard(int projectType, int tvStandard)
{
    bool pal = tvStandard == 1;
    switch (projectType) {
    case 0:
        return pal ? 1 : 2;
    case 1:
        return pal ? 3 : 4;
    default:
        return pal ? 5 : 6;
    }
}

// Right and bottom are coordinates, not sizes: a 720 x 576 picture gives left 8, top 20, right
// 704, bottom 77.
RECT kstArchiveMenu::HeaderRect(int width, int height)
{
    return RECT{8, 20, width - 16, height / 10 + 20};
}

// At 720 x 576 the top is 489 (489.6 cut off) and the bottom 546, which leaves 30 lines below the
// footer.
RECT kstArchiveMenu::FooterRect(int width, int height)
{
    int top = static_cast<int>(height * 0.85);
    return RECT{8, top, width - 16, height / 10 + top};
}

// Sizes are meant for a height of 576 and shrink only below 400 lines: 16 becomes 8 at 288 and 6
// at 240, but stays 16 at 480.
int kstArchiveMenu::LabelPointSize(int fontSize, int height)
{
    return height < 400 ? fontSize * height / 576 : fontSize;
}

int kstArchiveMenu::Render(bool writeFile)
{
    delete m_pPicture;
    m_pPicture = nullptr;

    CString base = GetDiscProjectHost().GetTempDir();
    // The empty test must come first, because the index of the last character would be -1.
    if (base.IsEmpty() || (base[base.GetLength() - 1] != '\\' && base[base.GetLength() - 1] != '/'))
        base += "\\";
    base += "menu";
    base += GetTimestampSuffix();
    // The program file name is cleared for the other types, so that no name from an earlier render
    // with type 0 or 1 is encoded to or deleted later.
    if (m_ProjectType == 0 || m_ProjectType == 1)
        m_MenuProgramFile = static_cast<const char*>(base + ".mpg");
    else
        m_MenuProgramFile = "";
    m_MenuVideoFile = static_cast<const char*>(base + ".m2v");
    m_MenuVideoFile.EnsureFolder();
    if (!m_MenuProgramFile.IsEmpty())
        m_MenuProgramFile.EnsureFolder();

    m_pPicture = new MenuPicture(MenuStandard(m_ProjectType, m_TVStandard));
    MenuPicture& picture = *m_pPicture;

    // The default replaces the missing file in m_Background itself, so the background field and a
    // saved project show it too. A picture that fails to load is only logged, and the menu is
    // drawn without it.
    if (!m_Background.IsFile())
        m_Background = DefaultBackground();
    if (m_Background.IsFile() && picture.LoadImage(m_Background, 0, 0, picture.width, picture.height) != 0)
        LogMenuError("Could not load background");

    // A null source still gets an entry, with no thumbnail and an empty title, so that entry i
    // keeps belonging to source i and to button i of AddMenuButtons. m_Title lends the entries its
    // font, colour and size; its own Text is not drawn.
    std::vector<ThumbnailEntry> entries;
    for (int i = 0; i < m_Sources.GetSize(); ++i) {
        iThumbSource* source = m_Sources[i];
        ThumbnailEntry entry;
        entry.thumbnail = source ? source->GetThumbnail() : nullptr;
        const char* title = source ? source->GetTitle() : "";
        std::strncpy(entry.title, title ? title : "", sizeof(entry.title) - 1);
        entry.font = &m_Title.Font;
        entry.colour = m_Title.Color;
        entry.pointSize = m_Title.FontSize;
        entries.push_back(entry);
    }
    if (!entries.empty())
        picture.DrawThumbnails(entries);

    const int w = picture.width;
    const int h = picture.height;
    RECT header = HeaderRect(w, h);
    RECT footer = FooterRect(w, h);
    int headerSize = LabelPointSize(m_Header.FontSize, h);
    int footerSize = LabelPointSize(m_Footer.FontSize, h);
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    picture.DrawTextRect2(&header, headerSize, m_Header.Text, &m_Header.Font, m_Header.Color, flags);
    picture.DrawTextRect2(&footer, footerSize, m_Footer.Text, &m_Footer.Font, m_Footer.Color, flags);

    // A preview ends here with the picture ready in m_pPicture. The file names are set by now, but
    // nothing has been written under them.
    if (!writeFile)
        return 0;
    const char* programFile = m_MenuProgramFile.IsEmpty() ? nullptr : m_MenuProgramFile.GetPath();
    // A return of 0 is not enough: the video file must also be on the disk.
    if (picture.EncodeStill(m_MenuVideoFile, programFile) != 0 || !m_MenuVideoFile.IsFile()) {
        LogMenuError("Could not create menu file");
        return 1;
    }
    return 0;
}

void kstArchiveMenu::RefreshPreview()
{
    if (Render(false) != 0) {
        LogMenuError("Could not create menus");
        return;
    }
    // SendMessage returns only after the window has handled the picture, so this happens before a
    // later Render deletes m_pPicture.
    if (m_PreviewWindow && ::IsWindow(m_PreviewWindow) && m_pPicture)
        ::SendMessageA(m_PreviewWindow, kPreviewPictureMessage, reinterpret_cast<WPARAM>(m_pPicture->bitmap), 0);
}

// An edit field also sends EN_CHANGE when the program sets its text. Only the field with the focus
// counts as typed in, so a text set by an update request does not come back as an edit. At most
// 1023 characters are taken.
bool kstArchiveMenu::TakeFocusedText(UINT id, int code, CString& target)
{
    if (code != EN_CHANGE)
        return false;
    HWND focus = ::GetFocus();
    if (!focus || static_cast<UINT>(::GetDlgCtrlID(focus)) != id)
        return false;
    char text[1024] = {};
    ::GetWindowTextA(focus, text, sizeof(text));
    target = text;
    return true;
}

BOOL kstArchiveMenu::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // With handlerInfo the framework only asks whether the command has a handler, so nothing may
    // be carried out here.
    if (handlerInfo)
        return TRUE;
    if (code == CN_UPDATE_COMMAND_UI) {
        CCmdUI* state = static_cast<CCmdUI*>(extra);
        if (!state)
            return TRUE;
        state->Enable(TRUE);
        const CString* text = nullptr;
        CString background;
        switch (id) {
        case 1004:
            background = m_Background.GetPath();
            text = &background;
            break;
        case 1008:
            text = &m_Header.Text;
            break;
        case 1007:
            text = &m_Footer.Text;
            break;
        case 1009:
            text = &m_Title.Text;
            break;
        default:
            break;
        }
        // The field being typed in is left alone, because setting its text would move the caret
        // under the user's hands.
        HWND control = state->m_pOther ? state->m_pOther->GetSafeHwnd() : nullptr;
        if (text && !(control && ::GetFocus() == control))
            state->SetText(*text);
        return TRUE;
    }
    if (code < 0 || code > 0x8000)
        return TRUE;
    DbgLog((LOG_TRACE, 1, "ACTION %d", id));
    HWND owner = m_PreviewWindow;
    switch (id) {
    case 60:
        RefreshPreview();
        break;
    case 1004: {
        CString text;
        if (TakeFocusedText(id, code, text)) {
            m_Background = static_cast<const char*>(text);
            // The path arrives keystroke by keystroke. Rendering on a half-typed one would make
            // Render replace it with the default background.
            if (m_Background.IsFile())
                RefreshPreview();
        }
        break;
    }
    case 1008:
    case 1007:
    case 1009: {
        MenuLabel& label = id == 1008 ? m_Header : id == 1007 ? m_Footer : m_Title;
        if (TakeFocusedText(id, code, label.Text))
            RefreshPreview();
        break;
    }
    case 1221: {
        // Browsing works on a copy, so the current background stays unless a file is chosen.
        nFilePath chosen(m_Background);
        if (chosen.BrowseOpen(TranslateText(4015).IsEmpty() ? CString("Bitmap files (*.bmp)|*.bmp||")
                                                            : TranslateText(4015))) {
            m_Background = chosen;
            RefreshPreview();
        }
        break;
    }
    case 1231:
    case 1229:
    case 1237: {
        MenuLabel& label = id == 1231 ? m_Header : id == 1229 ? m_Footer : m_Title;
        label.ChooseFont(owner);
        RefreshPreview();
        break;
    }
    case 1235:
    case 1233:
    case 1239: {
        MenuLabel& label = id == 1235 ? m_Header : id == 1233 ? m_Footer : m_Title;
        label.ChooseColor(owner);
        // InvalidateRect with a null window would repaint all windows on the screen, hence the
        // test.
        if (owner)
            ::InvalidateRect(owner, nullptr, TRUE);
        RefreshPreview();
        break;
    }
    // Here extra points to a COLORREF of the sender, which receives the label's colour.
    case 1240:
    case 1241:
    case 1242:
        if (extra)
            *static_cast<COLORREF*>(extra) = (id == 1240 ? m_Header : id == 1241 ? m_Footer : m_Title).Color;
        break;
    default:
        break;
    }
    return TRUE;
}

// Buttons are numbered from 1, and up and down run in a ring. With three titles, button 1 goes up
// to 3 and down to 2, and button 3 goes up to 2 and down to 1; a single button leads to itself.
// Left and right stay on the same button. New buttons are appended to what the list already holds.
int AddMenuButtons(std::vector<DvdMenuButton>* buttons, int count)
{
    if (!buttons)
        return 1;
    if (count < 1 || count > kMenuButtonsMax)
        return 0;
    for (int i = 0; i < count; ++i) {
        // Unscaled: the DVD menu's picture has the table's own size.
        RECT r = MenuPicture::LayoutRect(count - 1, i);
        DvdMenuButton button;
        button.x0 = r.left;
        button.y0 = r.top;
        button.x1 = r.right;
        button.y1 = r.bottom;
        button.up = i == 0 ? count : i;
        button.down = i == count - 1 ? 1 : i + 2;
        button.left = button.right = i + 1;
        button.paint = 128;
        button.program = 0;
        button.title = i + 1;
        buttons->push_back(button);
    }
    return 0;
}
