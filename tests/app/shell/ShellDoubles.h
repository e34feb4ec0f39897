// Recording doubles of the shell's later neighbours and a test application
// whose outside effects (documents opened, message boxes, file dialogs,
// playback, the player's menu) are recorded instead of shown.
#pragma once

#include <string>
#include <vector>

#include "kstApp.h"
#include "ShellNeighbours.h"

// One message a RecordingTarget took, kept in the order of arrival. The code tells a command
// (CN_COMMAND) from an update request (CN_UPDATE_COMMAND_UI), so a test can check what arrived and
// as which kind.
struct RoutedCall {
    UINT id;
    int code;
};

// A command target that records the commands it is given; it claims the
// ids it is told to (commands, updates and queries alike).
class RecordingTarget : public CCmdTarget {
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override
    {
        for (UINT claimed : claims)
            if (claimed == id) {
                // A non-null info only asks whether a handler exists. It is answered without being
                // recorded, so the calls hold commands and updates alone.
                if (info)
                    return TRUE;
                // A claimed item is enabled here, so a disabled result in a test comes from the
                // application and not from this target.
                if (code == CN_UPDATE_COMMAND_UI && extra)
                    static_cast<CCmdUI*>(extra)->Enable(TRUE);
                calls.push_back({id, code});
                return TRUE;
            }
        return FALSE;
    }
    std::vector<UINT> claims;
    std::vector<RoutedCall> calls;
};

class RecordingConvertModule : public iConvertModule {
public:
    CCmdTarget* GetCmdTarget() override { return &target; }
    iMapServer* GetTracks() override { return nullptr; }
    void AddFile(const char* path) override { added.push_back(path); }
    void AddFilesFromDialog(const nArray<CString, const CString&>* paths, bool replace) override
    {
        lastReplace = replace;
        // A null list is accepted and adds nothing: the pointer is tested before GetSize is
        // called.
        for (int i = 0; paths && i < paths->GetSize(); ++i)
            added.push_back(static_cast<const char*>((*paths)[i]));
    }
    bool Cancel() override
    {
        ++cancelAsked;
        return allowCancel;
    }
    void FillProfileList() override {}
    void UpdateOutputFormat() override {}
    void Refresh() override { ++refreshed; }
    void SetParentWindow(CWnd*) override {}
    void Serialize(iArchive*) override {}
    void Release() override {}

    RecordingTarget target;
    std::vector<std::string> added;
    bool lastReplace = false;
    bool allowCancel = true;
    int cancelAsked = 0;
    int refreshed = 0;
};

class RecordingEditModule : public iEditModule {
public:
    CCmdTarget* GetCmdTarget() override { return &target; }
    iMapServer* GetClipList() override { return nullptr; }
    void Serialize(iArchive*) override {}
    void Destroy() override {}
    RecordingTarget target;
};

class TestApp : public kstApp {
public:
    TestApp() = default;
    ~TestApp() override
    {
        // The player goes and the pointer is cleared before the base destructor runs, which then
        // finds no player.
        if (m_pPlayer)
            m_pPlayer->Destroy();
        m_pPlayer = nullptr;
    }
    bool PlayFile(const char* path) override
    {
        played.push_back(path);
        // The file becomes the current one although nothing plays, so that next and previous
        // commands count on from it.
        m_CurrentFile = path;
        return true;
    }
    std::vector<std::string> opened;
    std::vector<UINT> messages;
    std::vector<std::string> played;
    int playerMenus = 0;
    bool browseResult = false;
    std::vector<std::string> browsePaths;

protected:
    HINSTANCE ShellOpen(HWND, const char* file) override
    {
        opened.push_back(file);
        // ShellExecute reports success by a value above 32, so 42 passes for an opened document.
        return reinterpret_cast<HINSTANCE>(42);
    }
    int ShowMessage(UINT stringId, UINT) override
    {
        messages.push_back(stringId);
        return IDOK;
    }
    bool BrowseMediaFiles(UINT, nArray<CString, const CString&>& paths, const char*) override
    {
        // The paths are handed over even when browseResult is false; only the result tells an
        // accepted dialog from a cancelled one.
        for (const std::string& p : browsePaths)
            paths.Add(CString(p.c_str()));
        return browseResult;
    }
    void ShowPlayerMenu() override { ++playerMenus; }
};
