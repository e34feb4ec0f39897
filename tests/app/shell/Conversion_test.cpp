// A conversion from the converter page as a user makes it: a 3 s AVI
// dropped on the convert list, the AVI line of the profile drop-down, a
// click on the start zone 255 of "convert_control". The AVI sub-profile
// as it comes names no video compressor, so that first start is refused
// with 5101 and writes nothing; with the MPEG video encoder chosen (Wine
// brings no video compressor) the start converts. The output in the
// movies folder's AVI folder is judged by ffprobe
// (check_conversion_output.sh).
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AppRegistry.h"
#include "DialogDriver.h"
#include "DialogsResource.h"
#include "RegistryTestKey.h"
#include "ShellDoubles.h"
#include "ShellResource.h"
#include "iConvertModule.h"
#include "iSkinManager.h"
#include "kstMainDlg.h"
#include "kstConvertModule.h"
#include "kstOptions.h"
#include "nLogger.h"

using namespace dialogdriver;

namespace {

void Pump(int milliseconds)
{
    DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (GetTickCount() < end);
}

std::string NewestAvi(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.avi").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return "";
    std::string name = found.cFileName;
    FindClose(search);
    return folder + "\\" + name;
}

// True when the AVI multiplexer the graph asks for (CLSID_AviDest) is our
// own avimux.ax; Wine's takes no audio stream, so the conversion cannot run.
bool OwnAviMultiplexer()
{
    char path[MAX_PATH] = {};
    LONG size = sizeof(path);
    if (RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{E2510970-F137-11CE-8B67-00AA00A3F1A6}\\InprocServer32", path,
                       &size) != ERROR_SUCCESS)
        return false;
    CharLowerA(path);
    return strstr(path, "avimux") != nullptr;
}

// True when some entry of the log contains text.
bool Logged(nLogger& log, const char* text)
{
    for (int i = 0; i < log.GetCount(); ++i)
        if (strstr(static_cast<kstLogEntry*>(log.GetItem(i))->m_strText, text))
            return true;
    return false;
}

void PrintLog(nLogger& log)
{
    for (int i = 0; i < log.GetCount(); ++i)
        printf("log: %s\n", static_cast<const char*>(static_cast<kstLogEntry*>(log.GetItem(i))->m_strText));
}

}  // namespace

TEST(Conversion, ADroppedAviBecomesAnAviOfItsLengthInTheMoviesFolder)
{
    std::string marker = FixturePath("shell/tools/converted.txt");
    DeleteFileA(marker.c_str());
    RegistryTestKey key;
    key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 0);
    lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
    // Wine's multiplexer under that class would refuse the sound.
    EXPECT_TRUE(OwnAviMultiplexer()) << "CLSID_AviDest is not our AVI multiplexer";
    nLogger log;
    nLogger::SetErrorPresenter([](const char*) {});
    TestApp app;
    app.m_pConvertModule = CreateConvertModule();
    ASSERT_NE(app.m_pConvertModule, nullptr);
    kstConvertModule* module = dynamic_cast<kstConvertModule*>(app.m_pConvertModule);
    ASSERT_NE(module, nullptr);
    std::string movies = FixturePath("shell/tools/movies");
    CreateDirectoryA(movies.c_str(), nullptr);
    CreateDirectoryA((movies + "\\AVI").c_str(), nullptr);
    DeleteFileA((movies + "\\AVI\\source.avi").c_str());
    g_Options.m_MovieDir = movies.c_str();
    g_Options.m_nUIMode = UIMODE_CONVERTER;
    app.m_pSkins = InitSkins(FixturePath(kTestSkins).c_str());
    ASSERT_TRUE(app.m_pSkins->LoadSkin("english_pro_tv"));
    kstMainDlg* dialog = CreateMainDlg();
    app.m_pMainWnd = dialog;
    ASSERT_TRUE(dialog->Create(IDD_MAIN, nullptr));
    dialog->ShowWindow(SW_SHOW);
    Pump(200);
    HWND page = dialog->m_Pages.GetDialog(ID_MODE_CONVERTER).GetSafeHwnd();

    // The drop.
    std::string source = FixturePath("shell/tools/source.avi");
    std::string names = source + std::string(2, '\0');
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    memcpy(drop + 1, names.data(), names.size());
    GlobalUnlock(memory);
    SendMessageA(GetDlgItem(page, IDC_CONVERT_LIST), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump(500);

    // The AVI line of the drop-down: the entry of the whole format 128.
    nArray<nConvertFormatProfile*>& entries = dialog->m_ProfileList.GetEntries();
    int aviLine = -1;
    for (int i = 0; i < entries.GetSize(); ++i)
        if (entries[i] && entries[i]->profileIndex == -1 && entries[i]->formatCode == 128)
            aviLine = i;
    ASSERT_GE(aviLine, 0);
    dialog->m_ProfileList.GetList().SetCurSel(aviLine);
    SendMessageA(dialog->GetSafeHwnd(), RegisterWindowMessageA("CloseCTXConvertProfileList"), 0, 0);
    Pump(200);

    POINT centre;
    ASSERT_TRUE(SkinZoneCentre("convert_control", 255, centre, kTestSkins));
    HWND control = GetDlgItem(page, IDC_CONVERT_CONTROL);
    LPARAM at = MAKELPARAM(centre.x, centre.y);
    auto start = [&] {
        SendMessageA(control, WM_MOUSEMOVE, 0, at);
        SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(control, WM_LBUTTONUP, 0, at);
    };

    // Without a video compressor: refused before anything is written.
    dsuAVICompressProfile* avi = module->m_Profile.GetCurrentAVIProfile();
    ASSERT_NE(avi, nullptr);
    EXPECT_TRUE(avi->CompressVideo) << "a new user's AVI profile names a compressor";
    EXPECT_EQ(std::string(avi->m_VideoCompressor.m_sDisplayName), kDefaultAviVideoCompressor);
    avi->CompressVideo = false;
    start();
    for (int waited = 0; waited < 40 && !Logged(log, "Conversion failed."); ++waited)
        Pump(250);
    EXPECT_TRUE(Logged(log, "No compressor selected. Please select a compressor in the coding options."));
    EXPECT_TRUE(NewestAvi(movies + "\\AVI").empty());

    // The sub-profile as a new user has it, started again.
    avi->CompressVideo = true;
    start();

    // The conversion runs on this thread's messages; the track loop logs
    // the end of the list once the completion has reached it.
    for (int waited = 0; waited < 240 && !Logged(log, "TrackNext ok."); ++waited)
        Pump(250);
    const std::string output = NewestAvi(movies + "\\AVI");
    EXPECT_TRUE(Logged(log, "TrackNext ok."));
    if (output.empty())
        PrintLog(log);
    ASSERT_FALSE(output.empty());
    std::ofstream(marker) << output;

    app.m_pMainWnd = nullptr;
    dialog->DestroyWindow();
    GetMainDlg()->Destroy();
    app.m_pConvertModule->Release();
    app.m_pConvertModule = nullptr;
    lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
}
