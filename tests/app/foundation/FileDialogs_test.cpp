// The dialogs of nFilePath, driven by a helper thread that answers them as
// a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "ArchiveItemFile.h"
#include "FoundationTestFiles.h"
#include "nFilePath.h"

namespace {

BOOL CALLBACK TakeDialog(HWND window, LPARAM data)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof(name));
    if (std::string(name) == "#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindDialogOf(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(thread, TakeDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL CALLBACK TakeTree(HWND window, LPARAM data)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof(name));
    if (std::string(name) == WC_TREEVIEWA) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// The text of the selected item of the dialog's tree view ("" when none).
std::string TreeSelection(HWND dialog)
{
    HWND tree = nullptr;
    EnumChildWindows(dialog, TakeTree, reinterpret_cast<LPARAM>(&tree));
    if (!tree)
        return std::string();
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return std::string();
    char text[MAX_PATH] = {};
    TVITEMA info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = sizeof(text);
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    return text;
}

// Answers the next dialog of the calling thread as a user would: types the
// name (when given) and presses OK, or presses Cancel. Under load a dialog
// may take seconds to settle, so the answer is repeated until the dialog
// has gone (30 s at most). With a tree selection given, OK waits (25 s at
// most) until the dialog's tree shows that item selected, and gives Cancel
// when it never does.
class DialogAnswer {
public:
    explicit DialogAnswer(std::string name, bool ok = true, std::string treeSelection = std::string())
        : m_Thread(GetCurrentThreadId()), m_Name(std::move(name)), m_Ok(ok), m_TreeSelection(std::move(treeSelection)),
          m_Helper([this] { Answer(); })
    {}
    ~DialogAnswer() { m_Helper.join(); }

private:
    void Answer()
    {
        DWORD start = GetTickCount();
        bool answered = false;
        while (GetTickCount() - start < 30000) {
            HWND dialog = FindDialogOf(m_Thread);
            if (!dialog) {
                if (answered)
                    return;
                Sleep(50);
                continue;
            }
            // Returns once the dialog's thread takes messages again, that is
            // when the dialog has initialised itself.
            DWORD_PTR ignored;
            SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &ignored);
            Sleep(200);
            int button = m_Ok ? IDOK : IDCANCEL;
            if (!m_TreeSelection.empty() && m_Ok && !WaitForTreeSelection(dialog))
                button = IDCANCEL;
            if (!m_Name.empty()) {
                for (int id : {0x47c, 0x480})  // file-name combo or edit
                    if (HWND field = GetDlgItem(dialog, id))
                        SetWindowTextA(field, m_Name.c_str());
            }
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
            answered = true;
            for (int wait = 0; wait < 60 && IsWindow(dialog); ++wait)
                Sleep(50);
        }
    }
    bool WaitForTreeSelection(HWND dialog)
    {
        for (int wait = 0; wait < 250; ++wait) {
            if (TreeSelection(dialog) == m_TreeSelection)
                return true;
            Sleep(100);
        }
        std::printf("tree selection stays at '%s'\n", TreeSelection(dialog).c_str());
        return false;
    }
    DWORD m_Thread;
    std::string m_Name;
    bool m_Ok;
    std::string m_TreeSelection;
    std::thread m_Helper;
};

}  // namespace

TEST(FileDialogs, SaveAddsTheDefaultExtensionOnlyWhenNoneWasTyped)
{
    std::string folder = CaseFolder();
    struct Case {
        const char* typed;
        const char* result;
    };
    for (Case c : {Case{"movie", "movie.mpg"}, Case{"movie.ts", "movie.ts"}}) {
        nFilePath path;
        bool chosen;
        {
            DialogAnswer answer(folder + "\\" + c.typed);
            chosen = path.BrowseSave("MPEG files (*.mpg)|*.mpg||", "mpg");
        }
        ASSERT_TRUE(chosen) << c.typed;
        EXPECT_EQ(std::string(path), folder + "\\" + c.result);
        EXPECT_STREQ(path.Name, c.result);
    }
}

TEST(FileDialogs, CancelledDialogsLeaveThePath)
{
    nFilePath path("C:\\kept\\film.mpg");
    {
        DialogAnswer answer("", false);
        EXPECT_FALSE(path.BrowseSave("MPEG files (*.mpg)|*.mpg||", "mpg"));
    }
    {
        DialogAnswer answer("", false);
        EXPECT_FALSE(path.BrowseOpen("MPEG files (*.mpg)|*.mpg||"));
    }
    EXPECT_STREQ(path, "C:\\kept\\film.mpg");
}

TEST(FileDialogs, OpenTakesTheChosenFile)
{
    std::string folder = CaseFolder();
    std::string file = folder + "\\clip.mpg";
    ASSERT_TRUE(WriteTextFile(file, "x"));
    nFilePath path;
    bool chosen;
    {
        DialogAnswer answer(file);
        chosen = path.BrowseOpen("MPEG files (*.mpg)|*.mpg|All files|*.*||");
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::string(path), file);
    EXPECT_STREQ(path.Extension, ".mpg");

    const char* result;
    {
        DialogAnswer answer(file);
        result = RunFileDialog("All files|*.*||", true, nullptr);
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), file);
    {
        DialogAnswer answer("", false);
        result = RunFileDialog("All files|*.*||", true, nullptr);
    }
    EXPECT_EQ(result, nullptr);
}

TEST(FileDialogs, FolderBrowserStartsAtThePath)
{
    OleInitialize(nullptr);
    // A folder at the top of the prefix's own drive: to select a folder the
    // shell tree expands every ancestor, and below Z: (the whole Linux file
    // system, with every build and fixture folder) that can take Wine many
    // seconds under a parallel run, while below the user's profile Wine's
    // tree now and then stops at the profile folder.
    std::string folder = "C:\\FileDialogs_FolderBrowserStartsAtThePath";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(std::string(folder, 0, 2), "C:");
    nFilePath path(folder.c_str());
    bool chosen;
    {
        DialogAnswer answer("", true, "FileDialogs_FolderBrowserStartsAtThePath");
        chosen = path.BrowseFolder("Choose the output folder", true);
    }
    EXPECT_TRUE(chosen);
    EXPECT_STREQ(path, folder.c_str());
    RemoveDirectoryA(folder.c_str());
    OleUninitialize();
}

TEST(FileDialogs, ItemFileGoesThroughTheDialogs)
{
    class Playlist : public iArchiveItem {
    public:
        void Serialize(iArchive* ar) override { SerializeBinary(ar, "count", count); }
        int count = 0;
    };
    std::string folder = CaseFolder();
    Playlist saved;
    saved.count = 3;
    bool ok;
    {
        DialogAnswer answer(folder + "\\mine");
        ok = ArchiveItemFile(&saved, false, ITEMFILE_PLAYLIST_FILTER, ITEMFILE_PLAYLIST_TAG, ITEMFILE_PLAYLIST_EXT);
    }
    ASSERT_TRUE(ok);
    std::string file = folder + "\\mine.pro.qzpl";
    Playlist loaded;
    {
        DialogAnswer answer(file);
        ok = ArchiveItemFile(&loaded, true, ITEMFILE_PLAYLIST_FILTER, ITEMFILE_PLAYLIST_TAG, ITEMFILE_PLAYLIST_EXT);
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(loaded.count, 3);
    {
        DialogAnswer answer("", false);
        EXPECT_FALSE(
            ArchiveItemFile(&loaded, true, ITEMFILE_PLAYLIST_FILTER, ITEMFILE_PLAYLIST_TAG, ITEMFILE_PLAYLIST_EXT));
    }
}
