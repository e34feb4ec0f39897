// SkinManager: the skin engine. It finds the skins below a skins folder
// (every subfolder without an extension that holds a skin.ini), loads one
// skin (its pictures, its six fixed image sets, the colours and the font of
// its skin.ini), places controls where the skin's skinpos.ini puts them and
// answers the font, colour and list-colour questions of the windows.
//
//   iSkinManager* skins = InitSkins("..\\skin");
//   skins->SetLargeLayoutAllowed(false);
//   if (!skins->LoadSkin("german_pro_tv")) ...
//   skins->ApplyPosition(mainWindow, 1202);
#pragma once

#include "CSkinImageSet.h"
#include "KitImage.h"
#include "iSkinManager.h"
#include "nMap.h"

struct SkinWindowInfo;

class SkinManager : public iSkinManager {
public:
    // The fixed image sets, in the order they are loaded.
    enum FixedSet { SetSlider, SetButtons, SetRounds, SetCheck, SetBackground, SetList, FixedSetCount };

    SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // --- iSkinManager
    void CreateRoundSlider(HWND trackbar, int minimum, int maximum, int knobRadius, int dotRadius, int zeroAngle,
                           int angleRange, UINT commandId) override;
    void Reserved(int) override {}
    BOOL OnCmdMsg(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    iSkinPanel* CreatePanel(HWND window, const char* elementName) override;
    void SetNotifier(iSkinNotify* notifier) override { m_pNotifier = notifier; }
    void SkinWindow(CWnd* window, bool ownBackground) override;
    bool LoadSkin(const char* name) override;
    bool SelectSkin(int index) override;
    void SetButtonStrip(UINT controlId, UINT stripIndex) override;
    void GetSkinNames(nArray<CString>& names) override;
    void SetFont(const LOGFONTA* font) override;
    int ApplyPosition(CWnd* parent, UINT controlId) override;
    int GetDefaultFont(CString& face, int& height) override;
    int GetDefaultTextColors(COLORREF& text, COLORREF& disabledText) override;
    int ApplyListColors(nListCtrl* list) override;
    void SetLargeLayoutAllowed(bool allowed) override { m_bLargeLayoutAllowed = allowed; }

    virtual ~SkinManager();
    virtual void Reserved2(int) {}

    // Scans the folder, then the fallback folder; false (after telling the
    // user) when neither holds a skin.
    bool Init(const char* skinsFolder);
    // True when at least one skin was found in the skins folder.
    bool ScanSkins();

    // Re-renders and repaints every skinned window whose place relative to
    // the main window changed since its last rendering, and the main window.
    void RefreshMovedWindows();
    // Re-renders and repaints every skinned window (after another skin).
    void RenderAllWindows();
    // The named image set of a panel element, loaded on first request.
    CSkinImageSet* GetNamedSet(const char* elementName);

    // The large layout is used on screens of at least 1024 x 768 when the
    // application allowed it.
    static bool UsesLargeLayout(int screenWidth, int screenHeight, bool allowed);

    // What the skinned windows and controls draw from.
    CSkinImageSet& GetFixedSet(FixedSet which) { return m_sets[which]; }
    KitImage& GetBackgroundImage() { return m_background; }
    KitImage& GetForegroundImage() { return m_foreground; }
    KitImage& GetModuleImage() { return m_module; }
    HFONT GetSkinFont() const { return static_cast<HFONT>(m_font.GetSafeHandle()); }
    // The strip index set for a push button's control id; false when none.
    bool GetButtonStrip(UINT controlId, UINT& stripIndex);
    // The skin list: index as counted by the scan -> folder name.
    nMap<int, int, CString, const CString&>& GetSkinList() { return m_skins; }
    const CString& GetSkinsFolder() const { return m_skinsFolder; }
    const CString& GetSkinName() const { return m_skinName; }
    const CString& GetBackgroundName() const { return m_backgroundName; }
    bool IsLargeLayout() const { return m_nLargeLayout != 0; }
    // The folder of the current skin and a file in it.
    CString GetSkinFile(const char* fileName) const;
    // Why the last LoadSkin failed (empty after one that succeeded).
    const CString& GetLoadProblem() const { return m_loadProblem; }
    // False when the last LoadSkin refused pictures of the skin's own or of
    // its fixed sets, which it logged each with file and reason; the skin is
    // in use all the same. Panels' sets log theirs when first requested.
    bool IsComplete() const { return m_refused.GetCount() == 0; }
    const nArray<CString>& GetRefusedPictures() const { return m_refused; }

    // The fallback skins folder and the message shown when nothing is found.
    static const char* const FallbackFolder;
    static const char* const NoSkinsMessage;

private:
    void InstallHook();
    void SkinChild(SkinWindowInfo& info, HWND child);
    static LRESULT CALLBACK SkinCallWndProc(int code, WPARAM wParam, LPARAM lParam);
    // A warning entry per refused picture: "Skin <name>: picture refused, <file>: <reason>".
    static void ReportRefusedPictures(const char* skin, const nArray<CString>& refused);

    nMap<int, int, CString, const CString&> m_skins;
    nMap<CString, const char*, CSkinImageSet, CSkinImageSet&> m_namedSets;
    CSkinImageSet m_sets[FixedSetCount];
    CFont m_font;
    KitImage m_background;
    KitImage m_foreground;
    KitImage m_module;
    CString m_backgroundName;
    CString m_skinsFolder;
    CString m_skinName;
    CString m_loadProblem;
    nArray<CString> m_refused;
    bool m_bLargeLayoutAllowed = false;
    nMap<UINT, UINT, UINT, UINT> m_buttonStrips;
    iSkinNotify* m_pNotifier = nullptr;
    int m_nLargeLayout = 0;
    HHOOK m_hHook = nullptr;
    bool m_bRefreshing = false;
};

// The process-wide managers InitSkins chooses from.
SkinManager& TheSkinManager();
iSkinManager& TheNullSkinManager();
