// The application log: switches, cutting, the trace, the entry list,
// saving, threads, and its two views.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "AppRegistry.h"
#include "CDlgError.h"
#include "FileHelpers.h"
#include "FoundationResource.h"
#include "FoundationTestFiles.h"
#include "FoundationTestIds.h"
#include "ModalScript.h"
#include "dlgLog.h"
#include "nLogger.h"

namespace {

// Points the program's registry root at a key the fixture preset.
class ProgramRoot {
public:
    explicit ProgramRoot(const char* key)
    {
        std::strcpy(g_AppRegistryRoot, "Software\\Tervalis\\");
        std::strcat(g_AppRegistryRoot, key);
    }
    ~ProgramRoot() { std::strcpy(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT); }
};

std::vector<std::string> Texts(nLogger& log)
{
    std::vector<std::string> texts;
    for (int i = 0; i < log.GetCount(); ++i)
        texts.push_back(log.GetItemText(i, 0));
    return texts;
}

kstLogEntry* EntryAt(nLogger& log, int i)
{
    return static_cast<kstLogEntry*>(log.GetItem(i));
}

// A view that records what it is told and on which thread.
class CountingView : public iMapClient {
public:
    void SetItemCount(int count) override
    {
        lastCount = count;
        threads.insert(GetCurrentThreadId());
    }
    int lastCount = -1;
    std::set<DWORD> threads;
};

}  // namespace

TEST(ApplicationLog, InfoOffDropsInformationOnly)
{
    ProgramRoot root("MvxTest-LogInfoOff");
    TraceCapture trace;
    nLogger log;
    EXPECT_EQ(g_Logger, &log);
    EXPECT_EQ(log.GetInfoSwitch(), 0);
    EXPECT_EQ(log.GetMessageBoxSwitch(), 0);
    log.Log("information %d", 1);
    log.Info("more information");
    Log("global information");
    log.Warning("a warning %s", "here");
    log.Error("an error");
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"a warning here", "an error"}));
    EXPECT_EQ(EntryAt(log, 0)->m_nLevel, 1);
    EXPECT_EQ(EntryAt(log, 1)->m_nLevel, 2);
    EXPECT_EQ(log.GetItemImage(1, 0), 2);
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"WARNING:", "a warning here", "ERROR:", "an error"}));
}

TEST(ApplicationLog, LongTextsAreCutAfterAWarning)
{
    ProgramRoot root("MvxTest-LogQuiet");
    TraceCapture trace;
    nLogger log;
    EXPECT_EQ(log.GetInfoSwitch(), 1);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"Logging started. LogErrorMessageBoxes = 0, LogInfo = 1"}));
    std::string long600(600, 'x');
    for (int i = 0; i < 600; i += 50)
        long600[static_cast<size_t>(i)] = static_cast<char>('a' + i / 50);
    log.Error("%s", long600.c_str());
    log.LogText(long600.c_str(), 1, E_FAIL);
    std::vector<std::string> texts = Texts(log);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1], "Warning: String too long!");
    EXPECT_EQ(texts[2], long600.substr(0, 511));
    EXPECT_EQ(texts[3], "Warning: String too long!");
    EXPECT_EQ(texts[4], long600.substr(0, 511));
    EXPECT_EQ(EntryAt(log, 1)->m_nLevel, 0);
    EXPECT_EQ(EntryAt(log, 2)->m_nLevel, 2);
    EXPECT_EQ(EntryAt(log, 4)->m_nLevel, 1);
    std::vector<std::string> lines = trace.Lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Warning: String too long!");
    EXPECT_EQ(lines[2], "ERROR:");
    EXPECT_EQ(lines[3], long600.substr(0, 511));
}

TEST(ApplicationLog, TextsAreStoredAsGiven)
{
    ProgramRoot root("MvxTest-LogQuiet");
    nLogger log;
    log.Info("100% sure, %s %d");
    Log("%s", "50%d done");
    log.Log("%d%%", 7);
    log.Info("one\r\ntwo\nthree");
    log.Log(nullptr);
    Log(nullptr);
    log.AddEntry(1, "from somewhere", nullptr);
    log.AddEntry(2, "named", "E_FAIL");
    std::vector<std::string> texts = Texts(log);
    EXPECT_EQ(texts, (std::vector<std::string>{texts[0], "100% sure, %s %d", "50%d done", "7%", "onetwothree",
                                               "from somewhere", "named"}));
    EXPECT_STREQ(log.GetItemText(6, 1), "E_FAIL");
    EXPECT_STREQ(log.GetItemText(5, 1), "");
    EXPECT_STRNE(log.GetItemText(5, 2), "");
    EXPECT_STREQ(log.GetItemText(5, 3), "");
    // Keys 0, 1, 2 ... in order.
    POSITION pos = log.GetStartPosition();
    for (int key = 0; pos; ++key) {
        const int* stored = nullptr;
        log.GetNext(pos, stored);
        EXPECT_EQ(*stored, key);
    }
}

TEST(ApplicationLog, ExceptionRecordsAreLoggedOnce)
{
    ProgramRoot root("MvxTest-LogQuiet");
    nLogger log;
    bool logged = false;
    log.LogException(E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory", logged);
    log.LogException(E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory", logged);
    EXPECT_TRUE(logged);
    ASSERT_EQ(log.GetCount(), 2);
    CString system;
    ASSERT_TRUE(GetSystemErrorText(static_cast<DWORD>(E_OUTOFMEMORY), system));
    EXPECT_STREQ(log.GetItemText(1, 0), system);
    EXPECT_STREQ(log.GetItemText(1, 1), "E_OUTOFMEMORY");
    EXPECT_EQ(EntryAt(log, 1)->m_nLevel, 2);
    // Without a system text the description is the text.
    bool other = false;
    log.LogException(static_cast<HRESULT>(0x80FEDCBA), "0x80FEDCBA", "Our own failure", other);
    EXPECT_STREQ(log.GetItemText(2, 0), "Our own failure");
}

TEST(ApplicationLog, SavedLogIsByteExact)
{
    ProgramRoot root("MvxTest-LogQuiet");
    nLogger log;
    log.AddEntry(2, "second\tentry", "E_FAIL");
    ASSERT_EQ(log.GetCount(), 2);
    std::string file = CaseFolder() + "\\log.txt";
    ASSERT_TRUE(log.SaveToFile(file.c_str()));
    std::string expected;
    for (int i = 0; i < 2; ++i)
        expected += std::string(EntryAt(log, i)->m_strTime) + "\t" + log.GetItemText(i, 0) + "\t" +
                    log.GetItemText(i, 1) + "\r\n";
    EXPECT_EQ(ReadTextFile(file), expected);
    EXPECT_FALSE(log.SaveToFile((ReadOnlyFolder() + "\\log.txt").c_str()));
    EXPECT_FALSE(log.SaveToFile(static_cast<const char*>(nullptr)));
}

namespace {

struct Writer {
    nLogger* log;
    int id;
};

DWORD WINAPI WriteEntries(void* data)
{
    auto* writer = static_cast<Writer*>(data);
    for (int i = 0; i < 10000; ++i)
        writer->log->Log("thread %d entry %d", writer->id, i);
    return 0;
}

}  // namespace

TEST(ApplicationLog, TwoThreadsLoseNothing)
{
    ProgramRoot root("MvxTest-LogQuiet");
    nLogger log;
    CountingView view;
    log.AddClient(&view, true);
    Writer writers[2] = {{&log, 1}, {&log, 2}};
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = CreateThread(nullptr, 0, WriteEntries, &writers[i], 0, nullptr);
    // The UI thread keeps reading the list and taking the log's messages
    // while they write.
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        int count = log.GetCount();
        if (count > 0)
            log.GetItemText(count - 1, 0);
        if (WaitForMultipleObjects(2, threads, TRUE, 5) != WAIT_TIMEOUT)
            break;
    }
    for (HANDLE thread : threads)
        CloseHandle(thread);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);

    ASSERT_EQ(log.GetCount(), 1 + 20000);
    std::set<std::string> seen;
    int next[3] = {0, 0, 0};
    for (int i = 1; i < log.GetCount(); ++i) {
        std::string text = log.GetItemText(i, 0);
        EXPECT_TRUE(seen.insert(text).second) << text;
        int thread = 0, entry = -1;
        ASSERT_EQ(sscanf(text.c_str(), "thread %d entry %d", &thread, &entry), 2) << text;
        // Each thread's entries keep their order.
        EXPECT_EQ(entry, next[thread]++);
    }
    EXPECT_EQ(seen.size(), 20000u);
    // The view heard of the last count, and only on this thread.
    EXPECT_EQ(view.lastCount, 20001);
    EXPECT_EQ(view.threads, std::set<DWORD>{GetCurrentThreadId()});
    log.AddClient(&view, false);
}

TEST(LogViews, ErrorDialogOpensShortAndShowsTheLogOnRequest)
{
    ProgramRoot root("MvxTest-LogDefaults");  // no such key: both switches 1
    nLogger log;
    ASSERT_EQ(log.GetMessageBoxSwitch(), 1);
    std::string message;
    int shortHeight = 0, tallHeight = 0, clientHeight = 0, templateHeight = 0;
    bool listHidden = false, listShown = false;
    int listRows = -1;
    ModalScript script([&] {
        HWND dialog = FindModalDialog();
        if (!dialog)
            return false;
        char text[256] = {};
        GetDlgItemTextA(dialog, IDC_ERROR_MESSAGE, text, sizeof(text));
        message = text;
        RECT window, client, mapped = {0, 0, 321, 151};
        GetWindowRect(dialog, &window);
        GetClientRect(dialog, &client);
        MapDialogRect(dialog, &mapped);
        shortHeight = window.bottom - window.top;
        clientHeight = client.bottom;
        templateHeight = mapped.bottom;
        HWND list = GetDlgItem(dialog, IDC_LOG_LIST);
        listHidden = !IsWindowVisible(list);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ERROR_DETAILS, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ERROR_DETAILS)));
        GetWindowRect(dialog, &window);
        tallHeight = window.bottom - window.top;
        listShown = IsWindowVisible(list) != FALSE;
        listRows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    log.ErrorId(IDS_TEST_FORMAT, 3, "Holiday.mpg");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(message, "Track 3 of Holiday.mpg");
    EXPECT_EQ(clientHeight, templateHeight - 100);
    EXPECT_EQ(tallHeight - shortHeight, 100);
    EXPECT_TRUE(listHidden);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(listRows, log.GetCount());
    EXPECT_EQ(log.GetClientCount(), 0);  // the dialog's list detached itself
    EXPECT_STREQ(log.GetItemText(log.GetCount() - 1, 0), "Track 3 of Holiday.mpg");
}

TEST(LogViews, LogWindowListsTheEntries)
{
    ProgramRoot root("MvxTest-LogQuiet");
    nLogger log;
    log.Warning("careful");
    dlgLog window(nullptr);
    ASSERT_TRUE(window.Create(IDD_LOG, nullptr));
    window.ShowWindow(SW_SHOW);
    EXPECT_EQ(window.m_List.GetItemCount(), 2);
    EXPECT_EQ(window.m_List.GetItemText(1, 0), CString("careful"));
    CHeaderCtrl* header = window.m_List.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 3);
    EXPECT_NE(CWnd::FromHandlePermanent(header->GetSafeHwnd()), nullptr);
    DWORD extended = static_cast<DWORD>(window.m_List.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
    EXPECT_EQ(extended, static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));
    log.Log("one more");
    EXPECT_EQ(window.m_List.GetItemCount(), 3);
    window.SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    CRect client, list;
    window.GetClientRect(&client);
    window.m_List.GetWindowRect(&list);
    EXPECT_EQ(list.Width(), client.Width());
    EXPECT_EQ(list.Height(), client.Height());
    window.DestroyWindow();
    EXPECT_EQ(log.GetClientCount(), 0);
}
