// The application log: switches, cutting, the trace, the entry list,
// saving, threads, and how an error reaches the user without the UI
// framework's dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "FileHelpers.h"
#include "FoundationTestFiles.h"
#include "ModalScript.h"
#include "ProgramRoot.h"
#include "nLogger.h"

namespace {

// Collects column 0 of the entries by index, so a whole log can be compared in one assertion.
std::vector<std::string> Texts(nLogger& log)
{
    std::vector<std::string> texts;
    for (int i = 0; i < log.GetCount(); ++i)
        texts.push_back(log.GetItemText(i, 0));
    return texts;
}

// The cast is unchecked and relies on the log holding kstLogEntry items. The pointer refers to the
// log's own entry, so it must not be used once that entry is gone.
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

// With information switched off, even the usual start line is missing, so the warning is entry 0.
// The message box switch is 0 too, which lets Error run without a dialog that would block the
// test.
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
    // The level goes to the trace as a line of its own before the text, while the stored entry
    // holds the text alone.
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"WARNING:", "a warning here", "ERROR:", "an error"}));
}

TEST(ApplicationLog, LongTextsAreCutAfterAWarning)
{
    ProgramRoot root("MvxTest-LogQuiet");
    TraceCapture trace;
    nLogger log;
    EXPECT_EQ(log.GetInfoSwitch(), 1);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"Logging started. LogErrorMessageBoxes = 0, LogInfo = 1"}));
    // Every 50th character is a different letter, from 'a' at 0 to 'l' at 550, so a text that was
    // shifted or cut from the wrong end would not match.
    std::string long600(600, 'x');
    for (int i = 0; i < 600; i += 50)
        long600[static_cast<size_t>(i)] = static_cast<char>('a' + i / 50);
    log.Error("%s", long600.c_str());
    log.LogText(long600.c_str(), 1, E_FAIL);
    std::vector<std::string> texts = Texts(log);
    // One start line, then two entries for each long text: the notice that it was cut and its
    // first 511 characters.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1], "Warning: String too long!");
    EXPECT_EQ(texts[2], long600.substr(0, 511));
    EXPECT_EQ(texts[3], "Warning: String too long!");
    EXPECT_EQ(texts[4], long600.substr(0, 511));
    // The notice is stored at level 0, although it reads like a warning. The cut text keeps the
    // level of its own call: 2 from Error, 1 as passed to LogText.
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
    // Info takes its text literally, so the percent signs need no arguments. Log does format, but
    // just once: the "%d" inside the inserted "50%d done" is left alone.
    log.Info("100% sure, %s %d");
    Log("%s", "50%d done");
    log.Log("%d%%", 7);
    // Line breaks are removed and nothing is put in their place, which keeps an entry on one line.
    log.Info("one\r\ntwo\nthree");
    log.Log(nullptr);
    Log(nullptr);
    log.AddEntry(1, "from somewhere", nullptr);
    log.AddEntry(2, "named", "E_FAIL");
    std::vector<std::string> texts = Texts(log);
    // The start line is compared with itself because its wording is not the point here. The list
    // still fixes the count at seven, which shows that the two null texts added no entry.
    EXPECT_EQ(texts, (std::vector<std::string>{texts[0], "100% sure, %s %d", "50%d done", "7%", "onetwothree",
                                               "from somewhere", "named"}));
    EXPECT_STREQ(log.GetItemText(6, 1), "E_FAIL");
    EXPECT_STREQ(log.GetItemText(5, 1), "");
    EXPECT_STRNE(log.GetItemText(5, 2), "");
    EXPECT_STREQ(log.GetItemText(5, 3), "");
    // Keys 0, 1, 2 ... in order.
    POSITION pos = log.GetStartPosition();
    // GetNext moves pos on and sets it to null after the last entry, which ends the loop. The key
    // comes back as a pointer to the stored one.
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
    // The flag belongs to the exception's owner and is passed by reference. The first call sets it
    // and the second then adds nothing, so the count is 2 with the start line.
    bool logged = false;
    log.LogException(E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory", logged);
    log.LogException(E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory", logged);
    EXPECT_TRUE(logged);
    ASSERT_EQ(log.GetCount(), 2);
    CString system;
    // The expected text is asked from the system rather than written out, since its wording
    // depends on the Windows language. It takes the place of the description that was passed in.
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
    // The text holds a tab, which is also the column separator. It is saved as it is, without
    // escaping, so this line has one tab more than the first.
    log.AddEntry(2, "second\tentry", "E_FAIL");
    ASSERT_EQ(log.GetCount(), 2);
    std::string file = CaseFolder() + "\\log.txt";
    ASSERT_TRUE(log.SaveToFile(file.c_str()));
    std::string expected;
    // The time is taken from the stored entry, so the comparison does not depend on the clock.
    for (int i = 0; i < 2; ++i)
        expected += std::string(EntryAt(log, i)->m_strTime) + "\t" + log.GetItemText(i, 0) + "\t" +
                    log.GetItemText(i, 1) + "\r\n";
    EXPECT_EQ(mvxtest::readWholeText(file), expected);
    EXPECT_FALSE(log.SaveToFile((ReadOnlyFolder() + "\\log.txt").c_str()));
    EXPECT_FALSE(log.SaveToFile(static_cast<const char*>(nullptr)));
}

namespace {

struct Writer {
    nLogger* log;
    int id;
};

// The running number in the text lets the reader check later that nothing is missing, doubled or
// out of order within a thread.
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
        // Waits up to 5 ms for both threads to end. A timeout leads back to the message loop, so
        // the view's notifications are handled while the writers are still busy.
        if (WaitForMultipleObjects(2, threads, TRUE, 5) != WAIT_TIMEOUT)
            break;
    }
    for (HANDLE thread : threads)
        CloseHandle(thread);
    // The last notifications may still be queued when the threads end, so the queue is emptied
    // once more before the view's count is checked.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);

    ASSERT_EQ(log.GetCount(), 1 + 20000);
    std::set<std::string> seen;
    // Indexed directly by the writer ids 1 and 2, so slot 0 stays unused. It holds the number
    // expected next from that thread.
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
    // The view was declared after the log and is destroyed first, so it is detached while both
    // still exist.
    log.AddClient(&view, false);
}

TEST(ApplicationLog, WithoutTheErrorDialogAnErrorShowsInAMessageBox)
{
    ProgramRoot root("MvxTest-LogDefaults");  // no such key: both switches 1
    nLogger log;
    ASSERT_EQ(log.GetMessageBoxSwitch(), 1);
    std::string caption, text;
    // Error does not return while its box is open, so the script has to be in place before the
    // call. The function returns false until the box is found and true once it has been answered.
    ModalScript script([&] {
        HWND box = FindModalDialog();
        if (!box)
            return false;
        char buffer[256] = {};
        GetWindowTextA(box, buffer, sizeof(buffer));
        caption = buffer;
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof(buffer));  // the box's text
        text = buffer;
        // Posted rather than sent, so the script can return before the box handles the button and
        // closes.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    log.Error("Track %d of %s", 3, "Holiday.mpg");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(text, "Track 3 of Holiday.mpg");
}

TEST(ApplicationLog, AnInstalledPresenterShowsTheErrorsInstead)
{
    // The presenter captures nothing, so the list it fills needs static storage. It is cleared
    // because its contents would outlast a repeated run of the test.
    static std::vector<std::string> shown;
    shown.clear();
    nLogger::SetErrorPresenter([](const char* text) { shown.push_back(text); });
    {
        ProgramRoot root("MvxTest-LogDefaults");
        nLogger log;
        log.Warning("not shown");
        log.Error("shown %d", 1);
    }
    // The presenter is set for the class and not for one log, so it would stay in force for later
    // tests if it were not taken out here.
    nLogger::SetErrorPresenter(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"shown 1"}));
}
