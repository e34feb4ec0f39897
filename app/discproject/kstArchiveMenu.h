// kstArchiveMenu: a disc's start menu: a background picture, header and
// footer texts and one thumbnail with its title per track. It renders the
// picture (for the preview and for the disc), writes the menu file that
// image creation puts on the disc (an MPEG still, multiplexed into a
// program stream for VCD and SVCD) and lays out the DVD menu buttons over
// the thumbnails.
//
//   iArchiveMenu* menu = kstArchiveMenu::Create();
//   menu->Create(&tracks, 2, 1);        // renders and writes TempDir\menu_<time>.m2v
//   const char* still = menu->GetMenuFile();
//   AddMenuButtons(&params.menuTracks[0].buttons, titleCount);
//   menu->Destroy();
#pragma once

#include <vector>

#include "AfxWin.h"
#include "DvdAuthorParams.h"
#include "MenuPicture.h"
#include "iArchiveMenu.h"
#include "nFilePath.h"

class kstArchiveMenu : public CCmdTarget, public iArchiveMenu {
    DECLARE_DYNCREATE(kstArchiveMenu)

public:
    class MenuLabel : public iArchiveItem {
    public:
        MenuLabel();
        // "Text", "Font" (the raw LOGFONT), "Color", "FontSize".
        void Serialize(iArchive* archive) override;
        // Text, face and colour; the font height of the point size on the
        // screen. FontSize stays as it is.
        void Set(const char* text, int points, const char* face, COLORREF colour);
        bool ChooseFont(HWND owner);
        bool ChooseColor(HWND owner);

        CString Text;
        LOGFONT Font;
        COLORREF Color = 0;
        int FontSize = 16;
    };

    kstArchiveMenu();
    ~kstArchiveMenu() override;

    // A new start menu with the defaults; null when it cannot be made.
    static iArchiveMenu* Create();

    void Serialize(iArchive* archive) override;
    bool Edit(const ThumbSourceArray* sources, const DvdSourceArray* dvdSources, const FilePathArray* sourcePaths,
              int projectType, int tvStandard, const TitleArray* titles) override;
    bool Create(const ArchiveTrackArray* tracks, int projectType, int tvStandard) override;
    const char* GetMenuFile() override;
    void RemoveMenuFiles() override;
    void Destroy() override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // 0, or 1 when the menu file could not be written.
    int Render(bool writeFile);
    void RefreshPreview();
    // The open preview dialog, which receives each refreshed picture as
    // message 0x8001 (wParam the bitmap); null when none is open.
    void SetPreviewWindow(HWND window) { m_PreviewWindow = window; }

    // The menu standard of a project type and TV standard.
    static int MenuStandard(int projectType, int tvStandard);
    // Where the header and footer stand on a picture of this size, and the
    // point size a label's size draws at there (scaled on the VCD sizes).
    static RECT HeaderRect(int width, int height);
    static RECT FooterRect(int width, int height);
    static int LabelPointSize(int fontSize, int height);

    ThumbSourceArray m_Sources;
    DvdSourceArray* m_pDvdSources = nullptr;
    FilePathArray* m_pSourcePaths = nullptr;
    TitleArray* m_pTitles = nullptr;
    MenuPicture* m_pPicture = nullptr;
    int m_ProjectType = 2;
    int m_TVStandard = 0;
    MenuLabel m_Header;
    MenuLabel m_Footer;
    MenuLabel m_Title;
    nFilePath m_Background;
    nFilePath m_MenuVideoFile;
    nFilePath m_MenuProgramFile;

private:
    void DropOptionalArrays();
    bool TakeFocusedText(UINT id, int code, CString& target);
    HWND m_PreviewWindow = nullptr;
};

// The DVD menu's buttons over the thumbnails of count titles: 0, or 1 for
// a null list; no buttons for a count outside 1..kMenuButtonsMax.
const int kMenuButtonsMax = 10;
int AddMenuButtons(std::vector<DvdMenuButton>* buttons, int count);
